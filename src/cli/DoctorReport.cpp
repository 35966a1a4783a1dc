/*
 * Gathers the facts of a support request into one text and writes it to a file readable by its
 * owner alone. DoctorReportText joins titled sections in a fixed order, from versions down to the
 * exchange log. The environment section passes through ReportableEnvironment, which filters by
 * name first and then cuts user information from the values it keeps. The log section is filled by
 * FileTail, so a long log adds only its end. WriteDoctorReport is a separate step that takes the
 * finished text.
 */
#include "cli/DoctorReport.h"

#include "base/ExchangeLog.h"
#include "base/Version.h"
#include "base/WholeFile.h"
#include "cli/CliTypes.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace ps::cli {

namespace {

// Bounds what the exchange log adds to the report: 262144 bytes, less the cut first line.
constexpr qint64 kLogTailBytes = 256 * 1024;

// The secret pattern is tested first and matches anywhere in the name, so it overrules the
// allow-list: PRINTER_SETTINGS_TOKEN is dropped although its prefix is listed.
bool Reportable(const QString& name) {
    static const QRegularExpression secret(QStringLiteral("PASS|TOKEN|SECRET|KEY|COOKIE|AUTH|CREDENTIAL"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (secret.match(name).hasMatch()) return false;
    static const QStringList names = {QStringLiteral("CUPS_SERVER"), QStringLiteral("LANG"), QStringLiteral("LANGUAGE"),
                                      QStringLiteral("QT_QPA_PLATFORM")};
    return names.contains(name) || name.startsWith(QLatin1String("PRINTER_SETTINGS_")) ||
           name.startsWith(QLatin1String("XDG_")) || name.startsWith(QLatin1String("LC_"));
}

// Without an '@', lastIndexOf gives -1 and the cut starts at 0, so the whole value stays. The last
// '@' counts: "me:a@b@host:631" becomes "host:631".
QString WithoutCredentials(const QString& name, QString value) {
    // CUPS_SERVER may be "user:password@host[:port]"; any URL may carry "user:password@".
    if (name == QLatin1String("CUPS_SERVER")) value = value.mid(value.lastIndexOf(QLatin1Char('@')) + 1);
    static const QRegularExpression userInfo(QStringLiteral("(://)[^/@\\s]*@"));
    return value.replace(userInfo, QStringLiteral("\\1"));
}

QString Section(const QString& title, const QString& body) {
    // All three texts go into one arg call, which fills the places in a single pass. With chained
    // calls, a "%2" inside a log or a menu check would be taken for a place to fill.
    return QStringLiteral("\n== %1\n%2%3")
        .arg(title, body, body.endsWith(QLatin1Char('\n')) || body.isEmpty() ? QString() : QStringLiteral("\n"));
}

}  // namespace

QStringList ReportableEnvironment(const QStringList& environment) {
    QStringList kept;
    for (const QString& entry : environment) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // Skips entries without '=' and those that begin with it, which have no name to judge.
        if (eq <= 0) continue;
        const QString name = entry.left(eq);
        if (Reportable(name)) kept.append(name + QLatin1Char('=') + WithoutCredentials(name, entry.mid(eq + 1)));
    }
    kept.sort();
    return kept;
}

QString FileTail(const QString& path, qint64 maxBytes) {
    // A log sent to a terminal or a pipe cannot be read back.
    if (!QFileInfo(path).isFile()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A file shorter than maxBytes is read from 0. One of 300000 bytes with a limit of 262144 is
    // read from 37856.
    const qint64 start = std::max<qint64>(0, file.size() - maxBytes);
    file.seek(start);
    QByteArray bytes = file.readAll();
    // A cut line is left out: every line shown is whole.
    if (start > 0) bytes = bytes.mid(bytes.indexOf('\n') + 1);
    return QString::fromUtf8(bytes);
}

QString DoctorReportText(const Services& services, const DoctorReport& report) {
    QString text = QStringLiteral("printer-settings-cli doctor report, %1\n")
                       .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    QString versions = VersionLine(QStringLiteral("printer-settings-cli"));
    // qVersion() is the Qt loaded at run time, QT_VERSION_STR the one compiled against; the two
    // can differ.
    versions +=
        QStringLiteral("Qt %1 (built with %2)\n").arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
    for (const QString& library : services.libraryVersions) versions += library + QLatin1Char('\n');
    text += Section(QStringLiteral("Versions"), versions);
    text += Section(QStringLiteral("Backend"), services.backendDescription);
    text +=
        Section(QStringLiteral("Environment"),
                ReportableEnvironment(QProcessEnvironment::systemEnvironment().toStringList()).join(QLatin1Char('\n')));
    text += Section(QStringLiteral("Checks"), report.checks);
    for (const ReportedMenu& menu : report.menus)
        text += Section(QStringLiteral("Menu check: %1 (%2)").arg(menu.printer, menu.file), menu.check);
    const ExchangeLog* log = services.exchangeLog;
    if (log && log->IsOpen()) {
        text += Section(QStringLiteral("Exchange log: %1").arg(log->Path()), FileTail(log->Path(), kLogTailBytes));
    } else {
        text += Section(
            QStringLiteral("Exchange log"),
            QStringLiteral("none kept (printer-settings-cli --log FILE or PRINTER_SETTINGS_LOG=FILE keeps one)"));
    }
    return text;
}

bool WriteDoctorReport(const QString& path, const QString& text, QString& error) {
    // The report is the user's alone: a new file starts out so, an old one is narrowed to it.
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A device or FIFO (the report read at once by another program) is written as it is.
    QFile created(path);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too: NewOnly
    // would fail on the link itself. Creating the empty file with its permissions comes before any
    // report text is written to it.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink() &&
        !created.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)) {
        error = created.errorString();
        return false;
    }
    created.close();
    if (!ReplaceFileWhole(path, text.toUtf8(), &error)) return false;
    // Only a regular file is narrowed; a device or FIFO keeps its permissions.
    if (QFileInfo(path).isFile()) QFile::setPermissions(path, ownerOnly);
    return true;
}

}  // namespace ps::cli
