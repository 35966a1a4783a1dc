/*
 * Works out the language id and the temporary folder from environment variables, read afresh on
 * each call. Each answer has a fallback: an unknown language choice falls to the locale, and an
 * unfit runtime folder to one named after the user id.
 */
#include "backends/linux/LinuxEnvironment.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace ps {

std::uint16_t LinuxEnvironment::SystemLanguageId() const {
    const QString chosen = qEnvironmentVariable("PRINTER_SETTINGS_LANG").trimmed().toUpper();
    if (chosen == QLatin1String("CN")) return 0x0804;
    if (chosen == QLatin1String("CHT")) return 0x0404;
    if (chosen == QLatin1String("JP")) return 0x0411;
    if (chosen == QLatin1String("EN")) return 0x0409;
    // The first variable that is not empty decides, in the order in which POSIX lets one override
    // the next.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(var);
        if (!value.isEmpty()) return LanguageIdFromLocaleName(value);
    }
    return 0x0409;
}

namespace {

// A folder we own with mode 0700, or false.
bool IsPrivateFolder(const QString& path) {
    // lstat does not follow links, so a link fails the S_ISDIR test. The mask 077 covers group and
    // others: mode 0750 leaves 050 and is refused.
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

QString LinuxEnvironment::TempPath() const {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime)) return QDir(runtime).absolutePath() + QLatin1Char('/');

    QString base = qEnvironmentVariable("TMPDIR");
    if (base.isEmpty()) base = QStringLiteral("/tmp");
    const QString own = QDir(base).absoluteFilePath(QStringLiteral("printer-settings-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(own);
    // A failed mkdir is no error when the folder is left from an earlier run; its owner and mode
    // are checked next.
    if (::mkdir(native.constData(), 0700) != 0 && !QFileInfo::exists(own)) return {};
    // Somebody else's folder (or a link planted by somebody else) must not be used.
    if (!IsPrivateFolder(own)) return {};
    return own + QLatin1Char('/');
}

}  // namespace ps
