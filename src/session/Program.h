#pragma once

// What printer-settings says about itself, shared by the program the driver starts and by the
// windows program it hands over to: its help, the windows program's name, its own file.

#include <QString>
#include <QStringList>

#include <cstdio>

namespace ps {

QString ProgramHelp();

// The windows program: installed beside printer-settings, it runs the run modes with windows
// for it (the windowless ones never load the window libraries).
inline constexpr char kWindowsProgramName[] = "printer-settings-gui";

// The program as the user and the driver know it: printer-settings, also inside the windows
// program, so that both find the same options file and folders.
QString ProgramFile();

// The two programs' mains: the arguments after the program's name, and a text written as UTF-8.
QStringList ProgramArguments(int argc, char** argv);
void Print(std::FILE* out, const QString& text);

}  // namespace ps
