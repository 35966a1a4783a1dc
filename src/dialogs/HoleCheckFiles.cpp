/*
 * Supplies the nozzle-check print files built into the program, either as bytes or as copies in a
 * folder. HoleCheckResourceNames is the shared list: HoleCheckFileData serves only names on it,
 * and WriteHoleCheckFiles walks it to fill its paths and write the copies. A copy that already
 * matches is left untouched, and problems are gathered into one text instead of stopping at the
 * first file.
 */
#include "dialogs/HoleCheckFiles.h"

#include "base/WholeFile.h"
#include "session/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ps {

namespace {

const QString kResourceFolder = QStringLiteral(":/holecheck/");
const QString kExtension = QStringLiteral(".prn");

// True when the file at path holds exactly these bytes. The size is compared first; the
// content is read in pieces so that a large file is never held twice.
bool HoldsExactly(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // isFile keeps a folder of the same name from being taken for a copy.
    if (!QFileInfo(path).isFile() || file.size() != bytes.size()) return false;
    if (!file.open(QIODevice::ReadOnly)) return false;
    constexpr qsizetype kPiece = 64 * 1024;
    for (qsizetype at = 0; at < bytes.size();) {
        const QByteArray piece = file.read(kPiece);
        // The second test also keeps sliced() within bytes when the file has grown since its size
        // was compared.
        if (piece.isEmpty() || piece.size() > bytes.size() - at) return false;  // changed while read
        if (QByteArrayView(bytes).sliced(at, piece.size()) != piece) return false;
        at += piece.size();
    }
    // Catches a file that grew after its last expected byte was read.
    return file.atEnd();
}

// Replaces the file whole; returns an empty text or why it failed.
QString WriteWhole(const QString& path, const QByteArray& bytes) {
    QString error;
    if (!ReplaceFileWhole(path, bytes, &error))
        return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), error);
    return {};
}

}  // namespace

// The order is fixed: WriteHoleCheckFiles pairs these names by position with its path fields. A
// new name needs a field at the same place there, or the loop runs past the end of that array.
QStringList HoleCheckResourceNames() {
    return {QStringLiteral("HoleCheckA100"), QStringLiteral("HoleCheckA100_2"), QStringLiteral("HoleCheckQV"),
            QStringLiteral("HoleCheckA600"), QStringLiteral("HoleCheckA700"),   QStringLiteral("HoleCheckA200")};
}

// Empty for a name that is not on the list as well as for a resource that cannot be opened;
// callers treat empty as no file.
QByteArray HoleCheckFileData(const QString& resourceName) {
    if (!HoleCheckResourceNames().contains(resourceName)) return {};
    QFile file(kResourceFolder + resourceName + kExtension);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Gives the copies a subfolder named after the program: "/tmp/u" with "/usr/bin/tool" gives
// "/tmp/u/tool/". The result ends in a slash whether or not tempPath does.
QString HoleCheckFolder(const QString& tempPath, const QString& programFile) {
    if (tempPath.isEmpty()) return {};  // no private folder: nowhere to put the copies
    QString programName = QFileInfo(programFile).completeBaseName();
    if (programName.isEmpty()) programName = QStringLiteral("printer-settings");
    const QString base = tempPath.endsWith(QLatin1Char('/')) ? tempPath : tempPath + QLatin1Char('/');
    return base + programName + QLatin1Char('/');
}

QString HoleCheckFolder(const QString& tempPath) {
    return HoleCheckFolder(tempPath, ProgramFile());
}

HoleCheckFilePaths WriteHoleCheckFiles(const QString& folder, QString* error) {
    HoleCheckFilePaths paths;
    QStringList failures;
    // Every return goes through here, so *error is set each time and is empty when nothing failed;
    // error itself may be null.
    const auto finish = [&]() {
        if (error) *error = failures.join(QLatin1Char('\n'));
        return paths;
    };
    if (folder.isEmpty()) {
        failures << QStringLiteral("There is no temporary folder for the nozzle-check print files.");
        return finish();
    }

    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QString* const fields[] = {&paths.a100, &paths.a100_2, &paths.qv, &paths.a600, &paths.a700, &paths.a200};
    const QStringList names = HoleCheckResourceNames();
    // The paths are filled in before anything is written. They come back even when the folder or a
    // file fails, so a path alone does not show that its file exists.
    for (qsizetype i = 0; i < names.size(); ++i) *fields[i] = base + names[i] + kExtension;

    if (!QDir().mkpath(base)) {
        failures << QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(base));
        return finish();
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray bytes = HoleCheckFileData(names[i]);
        if (bytes.isEmpty()) {
            failures << QStringLiteral("The program carries no print file %1.").arg(names[i]);
            continue;
        }
        // An exact copy is not written again, so repeated calls leave good files alone and need no
        // write access to them.
        if (HoldsExactly(*fields[i], bytes)) continue;
        const QString failure = WriteWhole(*fields[i], bytes);
        // One file's failure does not keep the others from being written; the texts are joined
        // with one line each.
        if (!failure.isEmpty()) failures << failure;
    }
    return finish();
}

}  // namespace ps
