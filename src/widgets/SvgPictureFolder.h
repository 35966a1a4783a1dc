#pragma once

// A folder of SVG pictures in the program's Qt resources, looked up by name without regard to
// case, and the rendering of one of them at a given size.

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

namespace ps {

struct SvgPictureFolder {
    QHash<QString, QString> pathByKey;  // upper-case name -> resource path
    QStringList names;                  // names as stored, sorted
};

// Lists the "*.svg" files of a resource folder (its resources must be registered first).
SvgPictureFolder IndexSvgPictureFolder(const QString& folder);

// The drawing at that size on a transparent background; a null image when it cannot be read.
QImage RenderSvgPicture(const QString& path, int width, int height);

}  // namespace ps
