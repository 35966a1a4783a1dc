#include "widgets/ItemPicture.h"

#include "widgets/SvgPictureFolder.h"

#include <QImage>

// The pictures live in a static library: nothing else references the resource's object file,
// so it is registered explicitly (Q_INIT_RESOURCE works at global scope only).
static void InitPictureResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace ps {
namespace {

const QString kItemsFolder = QStringLiteral(":/pictures/items");
const QString kAppIconPath = QStringLiteral(":/pictures/app/printer-settings.svg");

// Built once, on first use; C++ guarantees a thread-safe initialisation of the static.
const SvgPictureFolder& Index() {
    static const SvgPictureFolder index = [] {
        InitPictureResources();
        return IndexSvgPictureFolder(kItemsFolder);
    }();
    return index;
}

}  // namespace

bool HasItemPicture(const QString& name) {
    return Index().pathByKey.contains(name.toUpper());
}

QPixmap LoadItemPicture(const QString& name, bool* found) {
    const auto& index = Index();
    const auto it = index.pathByKey.constFind(name.toUpper());
    if (found) *found = it != index.pathByKey.constEnd();
    if (it == index.pathByKey.constEnd()) return {};
    return QPixmap::fromImage(RenderSvgPicture(it.value(), kItemPictureWidth, kItemPictureHeight));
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
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage image = RenderSvgPicture(kAppIconPath, size, size);
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace ps
