/*
 * Finds SVG pictures in the program's resources by name and draws them as pixmaps. The lookups go
 * through one index of the items folder, built on first use and unchanged afterwards, while
 * drawing happens anew on each call. The application icon bypasses the index's contents but still
 * needs its construction, because that is what registers the resources.
 */
#include "shell/ItemPicture.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

// The pictures live in a static library: nothing else references the resource's object file,
// so it is registered explicitly (Q_INIT_RESOURCE works at global scope only).
static void InitPictureResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace ps {
namespace {

const QString kItemsFolder = QStringLiteral(":/pictures/items");
const QString kAppIconPath = QStringLiteral(":/pictures/app/printer-settings.svg");

struct PictureIndex {
    QHash<QString, QString> pathByKey;  // upper-case name -> resource path
    QStringList names;                  // names as stored, sorted
};

// Built once, on first use; C++ guarantees a thread-safe initialisation of the static.
const PictureIndex& Index() {
    static const PictureIndex index = [] {
        // This has to come before the folder is listed: with the resources unregistered the
        // listing would be empty, and the static would keep that empty index until the program
        // ends.
        InitPictureResources();
        PictureIndex built;
        QDirIterator it(kItemsFolder, {QStringLiteral("*.svg")}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QFileInfo(path).completeBaseName();
            // Keys are upper-cased here and in the lookups, so "Lock" and "LOCK" find the same
            // picture.
            built.pathByKey.insert(name.toUpper(), path);
            built.names.append(name);
        }
        std::sort(built.names.begin(), built.names.end());
        return built;
    }();
    return index;
}

QImage Render(const QString& path, int width, int height) {
    QSvgRenderer renderer(path);
    // A missing or broken SVG gives a null image, which callers detect with isNull().
    if (!renderer.isValid()) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, width, height));
    // Ended by hand because the return passes the image on before the painter's destructor would
    // run.
    painter.end();
    return image;
}

}  // namespace

bool HasItemPicture(const QString& name) {
    return Index().pathByKey.contains(name.toUpper());
}

// found reports only that the index has the name. An SVG that is listed but cannot be drawn gives
// found = true with a null pixmap, so callers that need a picture must check both.
QPixmap LoadItemPicture(const QString& name, bool* found) {
    const auto& index = Index();
    const auto it = index.pathByKey.constFind(name.toUpper());
    if (found) *found = it != index.pathByKey.constEnd();
    if (it == index.pathByKey.constEnd()) return {};
    return QPixmap::fromImage(Render(it.value(), kItemPictureWidth, kItemPictureHeight));
}

QPixmap LoadItemPictureOrFallback(const QString& name, bool* usedFallback) {
    bool found = false;
    QPixmap picture = LoadItemPicture(name, &found);
    if (found && !picture.isNull()) {
        if (usedFallback) *usedFallback = false;
        return picture;
    }
    if (usedFallback) *usedFallback = true;
    return LoadItemPicture(QString::fromLatin1(kFallbackItemPicture));
}

QStringList ItemPictureNames() {
    return Index().names;
}

QIcon ApplicationIcon() {
    Index();  // registers the resources
    QIcon icon;
    // Each size is drawn from the vector source, which keeps small icons sharper than scaling one
    // bitmap. Sizes that fail are left out.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage image = Render(kAppIconPath, size, size);
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace ps
