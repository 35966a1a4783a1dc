#pragma once

#include "base/WholeFile.h"

#include <QList>
#include <QString>

#include <utility>

namespace ps {

// Sets keys of an INI file, keeping everything else in it: a key's first occurrence in the
// section is replaced, a missing key is added at the end of the section, a missing section at
// the end of the file. The file is replaced whole (UTF-8), so that a crash of the program or a
// full disk never leaves half a file. False when the file cannot be written; the old one stays.
bool WriteIniStrings(const QString& path, const QString& section, const QList<std::pair<QString, QString>>& values,
                     FileSync sync = FileSync::ToDisk);
bool WriteIniString(const QString& path, const QString& section, const QString& key, const QString& value);

}  // namespace ps
