/*
 * Collects the SVG files directly inside one folder into an index and draws a single file into an
 * image; a caller upper-cases a name, finds its path in the index and hands that path to the
 * renderer.
 */
#include "widgets/SvgPictureFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace ps {

SvgPictureFolder IndexSvgPictureFolder(const QString& folder) {
    SvgPictureFolder index;
    QDirIterator it(folder, {QStringLiteral("*.svg")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).completeBaseName();
        // Names that differ only in case share one key: the later file replaces the path, while
        // both names stay in the list.
        index.pathByKey.insert(name.toUpper(), path);
        index.names.append(name);
    }
    std::sort(index.names.begin(), index.names.end());
    return index;
}

QImage RenderSvgPicture(const QString& path, int width, int height) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    return image;
}

}  // namespace ps
