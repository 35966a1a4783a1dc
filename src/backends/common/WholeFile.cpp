/*
 * Writes through QSaveFile, where only commit puts the new bytes in place; a short write cancels
 * instead.
 */
#include "backends/common/WholeFile.h"

#include <QSaveFile>

namespace ps {

bool ReplaceFileWhole(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace ps
