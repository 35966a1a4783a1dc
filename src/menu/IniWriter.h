#pragma once

#include <QString>

namespace ps {

// Sets one key of an INI file, keeping everything else in it: the key's first occurrence in
// the section is replaced, a missing key is added at the end of the section, a missing section
// at the end of the file. The file is written whole (UTF-8) through a temporary file, so that
// a crash never leaves half a file. False when the file cannot be written.
bool WriteIniString(const QString& path, const QString& section, const QString& key, const QString& value);

}  // namespace ps
