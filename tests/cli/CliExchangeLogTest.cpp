// The exchange log (--log FILE, PRINTER_SETTINGS_LOG) on the USB route and on the driver data
// channel, a log file that cannot be written, and doctor --report.

#include "CliRig.h"
#include "cli/DoctorReport.h"
#include "support/ScopedEnv.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>

namespace ps::test {
namespace {

// Runs commands against emulated printers, mostly through the rigs and once as a separate process,
// then reads back the files they leave: the exchange log, one JSON object per line, and the doctor
// report. LogLines turns a log into objects, and ExpectReplies holds each of them to the printer,
// port and route the test expects. Tests that call ExpectReplies take the clock before the run, so
// that an entry's time is bounded on both sides. Both kinds of file have to end up with exactly
// the permissions OwnerOnly spells out.
const QString kLineSpacing = QStringLiteral("LineSpacing");

// Uses EXPECT rather than ASSERT because the function returns a value, which a fatal assertion
// does not allow. A file that does not open therefore gives an empty list, and a line that does
// not parse still adds an empty object, so the number of entries stays that of the lines.
QList<QJsonObject> LogLines(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<QJsonObject> lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Splitting "a\nb\n" gives "a", "b" and an empty piece after the last newline, which is no
        // entry.
        if (line.isEmpty()) continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        lines.append(document.object());
    }
    return lines;
}

// How many of a transfer's bytes its hex shows.
qint64 HexBytes(qint64 length) {
    // The length field counts the whole transfer while the hex stops at the limit, so the expected
    // text follows the smaller of the two.
    return std::min<qint64>(length, LoggedBytes::kMaxHexBytes);
}

// Every line names the printer, port and route, its bytes both ways as the emulator's log spells
// them, its time and its outcome; a read brings a reply.
void ExpectReplies(const QList<QJsonObject>& lines, const QString& printer, const QString& port, const QString& route,
                   qint64 fromMs) {
    // Without this an empty log would pass, since the loop would check nothing. The assertion
    // leaves only this function; the calling test goes on.
    ASSERT_FALSE(lines.isEmpty());
    // Upper-case pairs with one space between them and none at either end, which the length
    // arithmetic below relies on.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{2}( [0-9A-F]{2})*$"));
    for (const QJsonObject& line : lines) {
        const std::string text = QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(line.value(QStringLiteral("printer")).toString(), printer) << text;
        EXPECT_EQ(line.value(QStringLiteral("port")).toString(), port) << text;
        EXPECT_EQ(line.value(QStringLiteral("route")).toString(), route) << text;
        EXPECT_EQ(line.value(QStringLiteral("outcome")).toString(), QStringLiteral("reply")) << text;
        const QString sent = line.value(QStringLiteral("hex")).toString();
        EXPECT_TRUE(sent.startsWith(QStringLiteral("1B 1D 1E"))) << text;
        EXPECT_TRUE(hex.match(sent).hasMatch()) << text;
        // A run of n bytes is written in 3n - 1 characters: four bytes such as "1B 1D 1E 05" take
        // 11, and 11 + 1 = 3 * 4. A missing length reads as 0 and fails, because the left side is
        // at least 1.
        EXPECT_EQ(sent.size() + 1, 3 * HexBytes(line.value(QStringLiteral("length")).toInteger())) << text;
        const QString received = line.value(QStringLiteral("replyHex")).toString();
        EXPECT_TRUE(hex.match(received).hasMatch()) << text;
        // The same arithmetic for the reply, so an entry with a reply length of 0 fails here too.
        EXPECT_EQ(received.size() + 1, 3 * HexBytes(line.value(QStringLiteral("replyLength")).toInteger())) << text;
        // The default of -1 makes a missing duration fail, while 0 stays valid for an exchange
        // that took less than a millisecond.
        EXPECT_GE(line.value(QStringLiteral("ms")).toInteger(-1), 0) << text;
        // The time is in milliseconds since the epoch. A missing one reads as 0 and falls below
        // the lower bound.
        EXPECT_GE(line.value(QStringLiteral("t")).toInteger(), fromMs) << text;
        EXPECT_LE(line.value(QStringLiteral("t")).toInteger(), QDateTime::currentMSecsSinceEpoch()) << text;
    }
}

// QFile reports the current user's access in the User bits beside those of the owner, so a
// comparison for equality needs both sets. One extra group, other or execute bit makes it fail.
QFile::Permissions OwnerOnly() {
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
}

TEST(CliExchangeLog, TheUsbRouteLogsOneLinePerExchange) {
    UsbCliRig cli;
    const QString log = cli.rig.dir.filePath(QStringLiteral("exchanges.jsonl"));
    const qint64 from = QDateTime::currentMSecsSinceEpoch();
    const CliRun run =
        cli({QStringLiteral("get"), QStringLiteral("TX-300"), kLineSpacing, QStringLiteral("--log"), log});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QList<QJsonObject> lines = LogLines(log);
    // On this route the log names the printer by its port, not by the TX-300 given on the command
    // line, so the port name is passed twice.
    ExpectReplies(lines, cli.rig.portName, cli.rig.portName, QStringLiteral("usb"), from);
    // One command went to the printer per exchange.
    EXPECT_EQ(lines.size(), cli.rig.printer->Frames().size());
    EXPECT_EQ(QFile::permissions(log), OwnerOnly());
}

// Also covers the joined spelling --log=FILE, where the USB test gives the file as an argument of
// its own.
TEST(CliExchangeLog, TheDriverChannelLogsOneLinePerExchange) {
    NetCliRig cli(1);
    const QString log = cli.dir.filePath(QStringLiteral("exchanges.jsonl"));
    const qint64 from = QDateTime::currentMSecsSinceEpoch();
    const CliRun run =
        cli({QStringLiteral("get"), QStringLiteral("Net1"), kLineSpacing, QStringLiteral("--log=") + log});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QList<QJsonObject> lines = LogLines(log);
    // Here the printer is the queue's name and the port its socket address. The port number is
    // asked of the running server, as the test does not fix it.
    ExpectReplies(lines, QStringLiteral("Net1"),
                  QStringLiteral("SOCKET://127.0.0.1:%1").arg(cli.servers.front()->Port()),
                  QStringLiteral("driver/socket"), from);
    EXPECT_EQ(lines.size(), cli.printers.front()->Frames().size());
    EXPECT_EQ(QFile::permissions(log), OwnerOnly());
}

// Seeds the file with one line and wider permissions, then expects the run to keep the line, add
// its own after it and narrow the permissions.
TEST(CliExchangeLog, AnExistingLogIsAppendedToAndBecomesTheUsersAlone) {
    UsbCliRig cli;
    const QString log = cli.rig.dir.filePath(QStringLiteral("exchanges.jsonl"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"earlier\":true}\n");
    file.close();
    // Starting from a file that others can read makes the last check fail if permissions were
    // applied only when a log is created.
    ASSERT_TRUE(QFile::setPermissions(log, OwnerOnly() | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_EQ(cli({QStringLiteral("get"), QStringLiteral("TX-300"), kLineSpacing, QStringLiteral("--log"), log}).exit,
              0);
    const QList<QJsonObject> lines = LogLines(log);
    // The seeded line and at least one exchange. It has to be fatal, since front() and back()
    // below need entries to look at.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.front().value(QStringLiteral("earlier")).toBool());
    EXPECT_EQ(lines.back().value(QStringLiteral("route")).toString(), QStringLiteral("usb"));
    EXPECT_EQ(QFile::permissions(log), OwnerOnly());
}

// A run without a log gives the reference, and the exit code and the JSON on standard output must
// match it exactly when the log fails to open.
TEST(CliExchangeLog, ALogThatCannotBeWrittenChangesNothingElse) {
    UsbCliRig cli;
    const QStringList get = {QStringLiteral("get"), QStringLiteral("TX-300"), kLineSpacing, QStringLiteral("--json")};
    const CliRun plain = cli(get);
    ASSERT_EQ(plain.exit, 0) << plain.err.toStdString();
    const QString missingFolder = cli.rig.dir.filePath(QStringLiteral("missing/exchanges.jsonl"));
    // Two ways to fail: a path that is a folder, and a file inside a folder that does not exist.
    for (const QString& log : {cli.rig.dir.path(), missingFolder}) {
        const CliRun logged = cli(get + QStringList{QStringLiteral("--log"), log});
        EXPECT_EQ(logged.exit, plain.exit) << log.toStdString();
        EXPECT_EQ(logged.out, plain.out) << log.toStdString();
        EXPECT_FALSE(cli.log.IsOpen()) << log.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missingFolder));
}

// The program itself, with the log asked for by the variable: the emulated printer's menu is
// fetched and a value read, each exchange over the emulated USB bus one line.
TEST(CliExchangeLog, TheVariableLogsTheProgramsExchanges) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
    ASSERT_TRUE(QDir().mkdir(dir.filePath(QStringLiteral("runtime"))));
    // The runtime folder is given to its owner alone, as XDG_RUNTIME_DIR requires.
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString log = dir.filePath(QStringLiteral("exchanges.jsonl"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Settings inherited from whoever runs the tests are dropped first, so that these four cannot
    // steer the child process.
    for (const char* name : {"PRINTER_SETTINGS_USB", "PRINTER_SETTINGS_PRINTERS", "PRINTER_SETTINGS_DRIVERS",
                             "PRINTER_SETTINGS_EMULATOR_MENU"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("PRINTER_SETTINGS_BACKEND"), QStringLiteral("emulator"));
    env.insert(QStringLiteral("PRINTER_SETTINGS_LOG"), log);
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    QProcess program;
    program.setProcessEnvironment(env);
    const qint64 from = QDateTime::currentMSecsSinceEpoch();
    program.start(QStringLiteral(PS_CLI_PROGRAM), {QStringLiteral("get"), QStringLiteral("TX-300"), kLineSpacing});
    // On a timeout the test stops here, before an exit code that would mean nothing is read.
    ASSERT_TRUE(program.waitForFinished(60000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QList<QJsonObject> lines = LogLines(log);
    ASSERT_FALSE(lines.isEmpty());
    // The test does not know the full port name beforehand. It takes it from the first entry,
    // checks how it starts, and then requires the same port of all the others.
    const QString port = lines.front().value(QStringLiteral("port")).toString();
    EXPECT_TRUE(port.startsWith(QStringLiteral("USB://Quillory/TX-300"))) << port.toStdString();
    ExpectReplies(lines, port, port, QStringLiteral("usb"), from);
    EXPECT_EQ(QFile::permissions(log), OwnerOnly());
}

// The three planted secrets share the text "hunter2", so one search finds a leak of any of them.
// CUPS_SERVER shows the finer rule: it stays in the report, but
// "admin:hunter2-server@printhost:631" is cut to "printhost:631".
TEST(CliDoctorReport, HoldsTheChecksVersionsMenuCheckAndLogButNoSecret) {
    const ScopedEnv password("CUPS_PASSWORD", "hunter2-password");
    const ScopedEnv token("PRINTER_SETTINGS_TOKEN", "hunter2-token");
    const ScopedEnv server("CUPS_SERVER", "admin:hunter2-server@printhost:631");
    const ScopedEnv language("PRINTER_SETTINGS_LANG", "EN");
    UsbCliRig cli;
    const QString log = cli.rig.dir.filePath(QStringLiteral("exchanges.jsonl"));
    const QString path = cli.rig.dir.filePath(QStringLiteral("report.txt"));
    const CliRun run = cli({QStringLiteral("doctor"), QStringLiteral("--report"), path, QStringLiteral("--log"), log,
                            QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.Json().value(QStringLiteral("report")).toString(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(file.readAll());
    const std::string shown = report.toStdString();
    // Parts that begin or end with a newline also pin where a line starts or stops, so "\nQt "
    // does not match in the middle of a line.
    for (const QString& part :
         {QStringLiteral("== Versions\nprinter-settings-cli "), QStringLiteral("\nQt "), QStringLiteral("\nlibcups "),
          QStringLiteral("\nlibusb "), QStringLiteral("== Environment\n"), QStringLiteral("PRINTER_SETTINGS_LANG=EN\n"),
          QStringLiteral("CUPS_SERVER=printhost:631\n"), QStringLiteral("== Checks\nok   spooler"),
          QStringLiteral("ok   answer TX-300"), QStringLiteral("== Menu check: TX-300 ("),
          QStringLiteral("no rule errors"), QStringLiteral("BlackMark"), QStringLiteral("== Exchange log: ") + log,
          QStringLiteral("\"route\":\"usb\"")})
        EXPECT_TRUE(report.contains(part)) << part.toStdString() << "\nin:\n" << shown;
    EXPECT_FALSE(report.contains(QStringLiteral("hunter2"))) << shown;
    // The names of the secret variables must be absent as well, not only their values.
    EXPECT_FALSE(report.contains(QStringLiteral("CUPS_PASSWORD"))) << shown;
    EXPECT_FALSE(report.contains(QStringLiteral("PRINTER_SETTINGS_TOKEN"))) << shown;
    EXPECT_EQ(QFile::permissions(path), OwnerOnly());
}

// The log's section keeps its heading when no log was asked for, and says so instead of being left
// out.
TEST(CliDoctorReport, WithoutALogSaysNoneWasKept) {
    UsbCliRig cli;
    const QString path = cli.rig.dir.filePath(QStringLiteral("report.txt"));
    ASSERT_EQ(cli({QStringLiteral("doctor"), QStringLiteral("--report"), path}).exit, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("== Exchange log\nnone kept")));
    // The option belongs to doctor alone.
    EXPECT_EQ(cli({QStringLiteral("list"), QStringLiteral("--report"), path}).exit, 2);
}

TEST(CliDoctorReport, TheEnvironmentKeepsTheAllowedNamesWithoutSecrets) {
    const QStringList environment = {
        QStringLiteral("PRINTER_SETTINGS_BACKEND=emulator"),
        QStringLiteral("PRINTER_SETTINGS_API_KEY=k1"),
        QStringLiteral("PRINTER_SETTINGS_PASSWORD=p1"),
        QStringLiteral("PRINTER_SETTINGS_AUTH=a1"),
        QStringLiteral("PRINTER_SETTINGS_USBIP=http://bob:pw@host:3240"),
        QStringLiteral("CUPS_SERVER=bob:pw@cups.example:631"),
        QStringLiteral("CUPS_PASSWORD=p2"),
        QStringLiteral("CUPS_USER=bob"),
        QStringLiteral("XDG_RUNTIME_DIR=/run/user/1000"),
        QStringLiteral("XDG_SESSION_COOKIE=c1"),
        QStringLiteral("LANG=en_GB.UTF-8"),
        QStringLiteral("LC_ALL=C"),
        QStringLiteral("QT_QPA_PLATFORM=offscreen"),
        QStringLiteral("GITHUB_TOKEN=t1"),
        QStringLiteral("HOME=/home/bob"),
    };
    EXPECT_EQ(
        cli::ReportableEnvironment(environment),
        (QStringList{QStringLiteral("CUPS_SERVER=cups.example:631"), QStringLiteral("LANG=en_GB.UTF-8"),
                     QStringLiteral("LC_ALL=C"), QStringLiteral("PRINTER_SETTINGS_BACKEND=emulator"),
                     QStringLiteral("PRINTER_SETTINGS_USBIP=http://host:3240"),
                     QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("XDG_RUNTIME_DIR=/run/user/1000")}));
}

}  // namespace
}  // namespace ps::test
