#include "backends/common/SpoolerFolders.h"

#include "platform/DataFolders.h"

#include <QDir>

namespace ps {

namespace {

// The XDG rules ignore a relative value, as if the variable were not set.
QString XdgFolder(const char* variable, const QString& underHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + underHome);
}

}  // namespace

QString DefaultDriverDirectory() {
    return UserDataFolder() + QStringLiteral("/drivers");
}

QString DefaultSpoolerStateDirectory() {
    return XdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/printer-settings");
}

}  // namespace ps
