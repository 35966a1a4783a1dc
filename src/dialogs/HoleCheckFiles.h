#pragma once

// The nozzle-check print files. The program carries them as resources; the maintenance page
// of the option dialog keeps copies in a folder of the user's temporary folder and prints them
// from there as RAW jobs.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ps {

struct HoleCheckFilePaths {
    QString a100, a100_2, qv, a600, a700, a200;
};

// The resource names in the order the files are written: "HoleCheckA100", "HoleCheckA100_2",
// "HoleCheckQV", "HoleCheckA600", "HoleCheckA700", "HoleCheckA200". Each file is the name
// followed by ".prn".
QStringList HoleCheckResourceNames();

// The content of one print file ("HoleCheckA700" etc.); empty for an unknown name.
QByteArray HoleCheckFileData(const QString& resourceName);

// The folder of the copies: tempPath followed by the program's file name without extension
// and a slash, e.g. "/run/user/1000/printer-settings/". The second form takes the running
// program's file name.
QString HoleCheckFolder(const QString& tempPath, const QString& programFile);
QString HoleCheckFolder(const QString& tempPath);

// Creates the folder with its missing parents and writes the six files in the order above.
// A file that already holds exactly the resource's bytes is left alone, so that opening an
// item does not write megabytes every time; any other is replaced whole (a temporary file
// renamed over it, so a reader never sees half a file). Returns the six paths even when a
// write failed; *error (when given) is empty on success, otherwise one line for each failure
// saying which file or folder and why.
HoleCheckFilePaths WriteHoleCheckFiles(const QString& folder, QString* error);

}  // namespace ps
