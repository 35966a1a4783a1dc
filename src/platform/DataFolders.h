#pragma once

// Where the programs find their data (the sample menus, the drivers folder, the stand-alone
// options file). The folders are searched in this order:
//   1. the user's own: $XDG_DATA_HOME/printer-settings (~/.local/share/printer-settings when
//      XDG_DATA_HOME is unset or relative);
//   2. the installed data: ../share/printer-settings from the program's folder, so that an
//      unpacked package works wherever it lies;
//   3. the build tree: the program's own folder, where the build puts the data beside it.

#include <QString>
#include <QStringList>

namespace ps {

// $XDG_DATA_HOME/printer-settings, or ~/.local/share/printer-settings.
QString UserDataFolder();

// The data folders, in search order, of a program that lies in programFolder.
QStringList DataFolders(const QString& programFolder);

// The path of the first folder's file (or folder) at relativePath; empty when none holds one.
QString FindDataFile(const QStringList& folders, const QString& relativePath);
QString FindDataFolder(const QStringList& folders, const QString& relativePath);

}  // namespace ps
