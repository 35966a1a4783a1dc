#pragma once

// The version every program reports with --version: the project's version in CMakeLists.txt
// (library ps_version, generated at configure time, so that only the programs rebuild when
// it changes).

#include <QString>

namespace ps {

QString ProgramVersion();

// "NAME VERSION" and a line end, as --version prints it.
QString VersionLine(const QString& program);

}  // namespace ps
