#pragma once

// Local options of stand-alone mode, read from the INI file next to the program: which local
// ports to offer and which menu file to load.

#include <QString>
#include <QStringList>

namespace ps {

class IniFile;

class TIniOptions {
public:
    // Reads the file when it exists; otherwise both settings keep their values.
    void LoadFromFile(const QString& fileName);
    void LoadSettings(const IniFile* ini);
    bool SaveToFile(const QString& fileName) const;

    const QString& SettingsLocalPorts() const { return FSettingsLocalPorts; }
    const QString& SettingsDefaultScheme() const { return FSettingsDefaultScheme; }
    void SetSettingsLocalPorts(const QString& value) { FSettingsLocalPorts = value; }
    void SetSettingsDefaultScheme(const QString& value) { FSettingsDefaultScheme = value; }

private:
    QString FSettingsLocalPorts;
    QString FSettingsDefaultScheme;
};

// The options file of a program file: its name with the extension replaced by ".ini".
QString OptionsFileFor(const QString& programFile);
// The menu file of the options: the program's folder joined with the relative path (written
// with either slash).
QString StandAloneMenuFile(const QString& programFolder, const TIniOptions& options);

// Where an installed program finds them: the options file of the program file's name in the
// first data folder that holds it (else next to the program), and the menu file at the
// options' relative path in the first data folder that holds it (else as above).
QString FindOptionsFile(const QStringList& dataFolders, const QString& programFile);
QString FindStandAloneMenuFile(const QStringList& dataFolders, const QString& programFolder,
                               const TIniOptions& options);

}  // namespace ps
