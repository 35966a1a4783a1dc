/*
 * Loads and saves the two stand-alone settings and turns them into file paths. The Find functions
 * try the data folders first and fall back to a path beside the program. Options have to be loaded
 * before a menu path is asked for, because that path is built from the DefaultScheme text.
 */
#include "session/Options.h"

#include "menu/IniFile.h"
#include "menu/IniWriter.h"
#include "platform/DataFolders.h"

#include <QDir>
#include <QFileInfo>

namespace ps {

void TIniOptions::LoadFromFile(const QString& fileName) {
    // The defaults in LoadSettings are not applied here either: they stand in for keys absent from
    // a file that was opened.
    if (!QFileInfo(fileName).isFile()) return;
    const std::optional<IniFile> ini = IniFile::Open(fileName);
    if (ini) LoadSettings(&*ini);
}

void TIniOptions::LoadSettings(const IniFile* ini) {
    if (ini == nullptr) return;
    const QString section = QStringLiteral("Settings");
    FSettingsLocalPorts = ini->ReadString(section, QStringLiteral("LocalPorts"), QStringLiteral("LPT1  COM1  _USB"));
    FSettingsDefaultScheme =
        ini->ReadString(section, QStringLiteral("DefaultScheme"), QStringLiteral("Scheme\\TX-300_Settings.Dat"));
}

bool TIniOptions::SaveToFile(const QString& fileName) const {
    const QString section = QStringLiteral("Settings");
    // The second write is tried only after the first succeeds, so false can still mean that
    // LocalPorts was stored.
    return WriteIniString(fileName, section, QStringLiteral("LocalPorts"), FSettingsLocalPorts) &&
           WriteIniString(fileName, section, QStringLiteral("DefaultScheme"), FSettingsDefaultScheme);
}

QString OptionsFileFor(const QString& programFile) {
    const QFileInfo info(programFile);
    // completeBaseName drops just the last extension, so "tool.v2.exe" gives "tool.v2.ini".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".ini"));
}

QString StandAloneMenuFile(const QString& programFolder, const TIniOptions& options) {
    QString relative = options.SettingsDefaultScheme();
    // Where a backslash is an ordinary file name character, the folder part would not be seen
    // without this: "Scheme\TX-300_Settings.Dat" becomes "Scheme/TX-300_Settings.Dat".
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(programFolder).filePath(relative);
}

QString FindOptionsFile(const QStringList& dataFolders, const QString& programFile) {
    const QString besideProgram = OptionsFileFor(programFile);
    const QString found = FindDataFile(dataFolders, QFileInfo(besideProgram).fileName());
    return found.isEmpty() ? besideProgram : found;
}

QString FindStandAloneMenuFile(const QStringList& dataFolders, const QString& programFolder,
                               const TIniOptions& options) {
    const QString found = FindDataFile(dataFolders, options.SettingsDefaultScheme());
    return found.isEmpty() ? StandAloneMenuFile(programFolder, options) : found;
}

}  // namespace ps
