/*
 * Lists the data folders in search order and looks up files or folders in them. Both lookups share
 * one search that differs only in its test and stops at the first hit, so a user's file hides an
 * installed one at the same relative path.
 */
#include "platform/DataFolders.h"

#include <QDir>
#include <QFileInfo>

namespace ps {

namespace {

// Menu files are named with either slash, as the driver's Windows paths are.
QString Joined(const QString& folder, QString relativePath) {
    relativePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QDir(folder).filePath(relativePath));
}

template <typename Test>
QString FindFirst(const QStringList& folders, const QString& relativePath, Test exists) {
    // Joined would turn an empty path into the folder itself, and a folder search would then
    // report a hit.
    if (relativePath.isEmpty()) return {};
    for (const QString& folder : folders) {
        const QString path = Joined(folder, relativePath);
        if (exists(QFileInfo(path))) return path;
    }
    return {};
}

}  // namespace

QString UserDataFolder() {
    // The XDG rules ignore a relative value, as if the variable were not set.
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base =
        !value.isEmpty() && QDir::isAbsolutePath(value) ? value : QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/printer-settings"));
}

QStringList DataFolders(const QString& programFolder) {
    const QString program = QDir::cleanPath(programFolder);
    // cleanPath resolves the ".." in the text alone: /opt/app/bin gives
    // /opt/app/share/printer-settings.
    return {UserDataFolder(), QDir::cleanPath(program + QStringLiteral("/../share/printer-settings")), program};
}

QString FindDataFile(const QStringList& folders, const QString& relativePath) {
    return FindFirst(folders, relativePath, [](const QFileInfo& info) { return info.isFile(); });
}

QString FindDataFolder(const QStringList& folders, const QString& relativePath) {
    return FindFirst(folders, relativePath, [](const QFileInfo& info) { return info.isDir(); });
}

}  // namespace ps
