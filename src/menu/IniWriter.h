#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace ps {

// Sets keys of an INI file, keeping everything else in it: a key's first occurrence in the
// section is replaced, a missing key is added at the end of the section, a missing section at
// the end of the file. The file is written whole (UTF-8) to a temporary file that then replaces
// it, so that a crash of the program never leaves half a file. (No sync to disk: these are small
// records written after every printer exchange.) False when the file cannot be written.
bool WriteIniStrings(const QString& path, const QString& section, const QList<std::pair<QString, QString>>& values);
bool WriteIniString(const QString& path, const QString& section, const QString& key, const QString& value);

}  // namespace ps
