#pragma once

#include <QByteArray>
#include <QString>

namespace ps {

// Replaces a regular file (or makes a new one) whole: the bytes go to a temporary file that
// then takes the file's place, so a failure leaves the old contents.
bool ReplaceFileWhole(const QString& path, const QByteArray& data);

}  // namespace ps
