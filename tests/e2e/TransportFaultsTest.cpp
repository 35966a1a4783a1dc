// printer-settings-cli as a process against printers that misbehave below the replies: a reply
// that comes after its read has given up (on a socket, a serial line and USB/IP), a printer that
// serves one connection at a time with two front ends at it, many socket printers under a low
// limit of open files, and a restore killed at any point. The built-in spooler holds the queues,
// so no CUPS server is needed.

#include "support/EmulatorProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <map>
#include <ostream>

namespace ps {
namespace {

const QString kCli = kBin + QStringLiteral("/printer-settings-cli");
constexpr int kRunMs = 120000;  // a bound for one run; reached only when something is broken

// In the sample menu PrintSpeed is item 08 of page 100, whose first item is 01; Low is 2.
const QString kSpeedLow = QStringLiteral("PrintSpeed=Low");

struct CliRun {
    int exit = -1;
    QString out;
    QString err;
};

// Folders, driver menu and queues of one program's runs.
class Workspace {
public:
    Workspace() {
        QDir().mkpath(m_dir.filePath(QStringLiteral("drivers/3")));
        QFile::copy(kMenuV0, m_dir.filePath(QStringLiteral("drivers/3/TX-300_Settings.Dat")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("home")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Queues by name and port.
    void SetQueues(const std::vector<std::pair<QString, QString>>& queues) {
        QByteArray ini;
        for (const auto& [name, port] : queues)
            ini +=
                QStringLiteral("[Printer %1]\nPort=%2\nDriver=Quillory TX-300\nOffline=0\n\n").arg(name, port).toUtf8();
        QFile file(Path(QStringLiteral("printers.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
        m_usbip.clear();
    }
    // The emulator's USB/IP printers instead (one queue, TX-300).
    void UseUsbip(const QString& address) { m_usbip = address; }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"PRINTER_SETTINGS_USB", "PRINTER_SETTINGS_USBIP", "PRINTER_SETTINGS_PRINTERS",
                                 "PRINTER_SETTINGS_LOG", "PRINTER_SETTINGS_EMULATOR_MENU"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("PRINTER_SETTINGS_BACKEND"), QStringLiteral("emulator"));
        env.insert(QStringLiteral("PRINTER_SETTINGS_DRIVERS"), Path(QStringLiteral("drivers")));
        env.insert(QStringLiteral("PRINTER_SETTINGS_LANG"), QStringLiteral("EN"));
        env.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), Path(QStringLiteral("state")));
        if (m_usbip.isEmpty()) {
            env.insert(QStringLiteral("PRINTER_SETTINGS_PRINTERS"), Path(QStringLiteral("printers.ini")));
        } else {
            env.insert(QStringLiteral("PRINTER_SETTINGS_USB"), QStringLiteral("usbip"));
            env.insert(QStringLiteral("PRINTER_SETTINGS_USBIP"), m_usbip);
        }
        return env;
    }

    void Start(QProcess& process, const QStringList& arguments, const QString& shell = {}) const {
        process.setProcessEnvironment(Environment());
        if (shell.isEmpty()) {
            process.start(kCli, arguments);
        } else {
            // The shell's own settings (a limit) apply to the program it becomes.
            process.start(
                QStringLiteral("bash"),
                QStringList{QStringLiteral("-c"), shell + QStringLiteral(" && exec \"$0\" \"$@\""), kCli} + arguments);
        }
    }
    static CliRun Finish(QProcess& process) {
        CliRun run;
        if (!process.waitForFinished(kRunMs)) process.kill();
        process.waitForFinished(5000);
        run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    CliRun Cli(const QStringList& arguments, const QString& shell = {}) const {
        QProcess process;
        Start(process, arguments, shell);
        return Finish(process);
    }

private:
    QTemporaryDir m_dir;
    QString m_usbip;
};

QList<QJsonObject> LogLines(const QString& path) {
    QFile file(path);
    QList<QJsonObject> lines;
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty()) lines.append(QJsonDocument::fromJson(line).object());
    return lines;
}

// "confirmed" as a status of its own, not inside "unconfirmed".
bool SaysConfirmed(const QString& output) {
    static const QRegularExpression confirmed(QStringLiteral("\\bconfirmed\\b"));
    return confirmed.match(output).hasMatch();
}

// The values of a profile file, by item id.
std::map<QString, QJsonValue> ProfileValues(const QString& path) {
    QFile file(path);
    std::map<QString, QJsonValue> values;
    if (!file.open(QIODevice::ReadOnly)) return values;
    for (const QJsonValue& item :
         QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("items")).toArray())
        values[item.toObject().value(QStringLiteral("id")).toString()] = item.toObject().value(QStringLiteral("value"));
    return values;
}

// The shared blocks of the driver channel that a process left in /dev/shm.
QStringList BlocksOf(qint64 pid) {
    const QString prefix = QStringLiteral("printer-settings-%1-%2-").arg(::getuid()).arg(pid);
    return QDir(QStringLiteral("/dev/shm")).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::System);
}

struct Line {
    const char* name;
    bool pty;
    bool usbip;
    int delayMs;  // later than the read waits
};

void PrintTo(const Line& line, std::ostream* out) {
    *out << line.name;
}

class LateReply : public testing::TestWithParam<Line> {};

// The printer keeps its old values (item sets are taken and ignored) and answers every command
// later than the program waits. The page read after the write gives up; its reply comes while
// the read-back of PrintSpeed waits, and holds the page's first item, whose value is the one
// written. Taken as the read-back, it would say "confirmed"; it is discarded as stale, and the
// write is not confirmed.
TEST_P(LateReply, ALateReplyIsNeverTakenAsTheReadBack) {
    const Line& line = GetParam();
    EmulatorProcess emulator(line.usbip ? EmulatorProcess::Transport::Usbip : EmulatorProcess::Transport::Tcp);
    QStringList options{QStringLiteral("--fault-ignore-sets"),
                        QStringLiteral("--fault-delay"),
                        QString::number(line.delayMs),
                        QStringLiteral("--value"),
                        QStringLiteral("01=2"),
                        QStringLiteral("--value"),
                        QStringLiteral("08=1")};
    if (line.pty) options << QStringLiteral("--pty");
    ASSERT_TRUE(emulator.Start(options));
    Workspace work;
    QString printer = QStringLiteral("Q");
    if (line.usbip) {
        work.UseUsbip(emulator.Address());
        printer = QStringLiteral("TX-300");
    } else if (line.pty) {
        work.SetQueues({{printer, QStringLiteral("SERIAL:%1?baud=9600").arg(emulator.PtyPath())}});
    } else {
        work.SetQueues({{printer, QStringLiteral("SOCKET://%1").arg(emulator.Address())}});
    }
    const QString log = work.Path(QStringLiteral("exchanges.jsonl"));
    const CliRun run = work.Cli({QStringLiteral("set"), printer, kSpeedLow, QStringLiteral("--log"), log});

    EXPECT_NE(run.exit, 0) << qPrintable(run.out + run.err);
    EXPECT_FALSE(SaysConfirmed(run.out)) << qPrintable(run.out);
    EXPECT_TRUE(run.err.contains(QStringLiteral("PrintSpeed"))) << qPrintable(run.err);
    const QString itemRead = QStringLiteral("1B 1D 1E 05 03 01 08 1B 1D 1F");
    bool staleLogged = false;
    for (const QJsonObject& entry : LogLines(log)) {
        const QString reply = entry.value(QStringLiteral("replyHex")).toString();
        if (entry.value(QStringLiteral("outcome")).toString() == QLatin1String("stale"))
            staleLogged = staleLogged || reply.startsWith(QStringLiteral("1B 1D 1E 05 03 0F 01"));
        if (entry.value(QStringLiteral("hex")).toString() == itemRead) {
            EXPECT_FALSE(reply.startsWith(QStringLiteral("1B 1D 1E 05 03 0F")))
                << "the page reply answered the item read";
        }
    }
    EXPECT_TRUE(staleLogged) << "the late page reply is logged as stale";
}

// The USB worker's page read waits the menu's TimeOutPage (3500 ms): its reply is late at 4000.
INSTANTIATE_TEST_SUITE_P(Lines, LateReply,
                         testing::Values(Line{"Socket", false, false, 3500}, Line{"Serial", true, false, 3500},
                                         Line{"Usbip", false, true, 4000}),
                         [](const testing::TestParamInfo<Line>& line) { return line.param.name; });

// Two front ends at a printer that serves one connection at a time, answers each command 2 s
// late and keeps its old values: the second one's commands wait while the first holds the
// printer, its page read gives up, and the page reply comes while its read-back waits. Neither
// calls the write confirmed.
TEST(TransportFaults, TwoFrontEndsAtAOneConnectionPrinterConfirmNothingItDoesNotHold) {
    EmulatorProcess emulator;
    ASSERT_TRUE(
        emulator.Start({QStringLiteral("--connections"), QStringLiteral("1"), QStringLiteral("--fault-ignore-sets"),
                        QStringLiteral("--fault-delay"), QStringLiteral("2000"), QStringLiteral("--value"),
                        QStringLiteral("01=2"), QStringLiteral("--value"), QStringLiteral("08=1")}));
    Workspace work;
    work.SetQueues({{QStringLiteral("Q"), QStringLiteral("SOCKET://%1").arg(emulator.Address())}});
    QProcess first;
    QProcess second;
    work.Start(first, {QStringLiteral("set"), QStringLiteral("Q"), kSpeedLow});
    // The second starts once the first holds the printer.
    QElapsedTimer waited;
    waited.start();
    while (emulator.Commands().isEmpty() && first.state() != QProcess::NotRunning && waited.elapsed() < kRunMs)
        first.waitForFinished(5);
    work.Start(second, {QStringLiteral("set"), QStringLiteral("Q"), kSpeedLow});
    for (const CliRun& run : {Workspace::Finish(first), Workspace::Finish(second)}) {
        EXPECT_NE(run.exit, 0) << qPrintable(run.out + run.err);
        EXPECT_FALSE(SaysConfirmed(run.out)) << qPrintable(run.out);
    }
}

// Kept connections are bounded: apply over 200 socket printers works with 64 open files.
TEST(TransportFaults, ApplyOverManySocketPrintersWorksUnderALowLimitOfOpenFiles) {
    constexpr int kPrinters = 200;
    EmulatorProcess emulator;
    // One printer behind many loopback addresses: each queue has a port of its own.
    ASSERT_TRUE(emulator.Start({QStringLiteral("--tcp"), QStringLiteral("0.0.0.0:0"), QStringLiteral("--connections"),
                                QStringLiteral("1024")}));
    Workspace work;
    std::vector<std::pair<QString, QString>> queues;
    QStringList names;
    for (int i = 1; i <= kPrinters; ++i) {
        names << QStringLiteral("N%1").arg(i);
        queues.emplace_back(names.back(), QStringLiteral("SOCKET://127.0.1.%1:%2").arg(i).arg(emulator.Port()));
    }
    work.SetQueues(queues);
    const QString profile = work.Path(QStringLiteral("profile.json"));
    const CliRun backup = work.Cli({QStringLiteral("backup"), QStringLiteral("N1"), QStringLiteral("-o"), profile});
    ASSERT_EQ(backup.exit, 0) << qPrintable(backup.err);

    const CliRun apply =
        work.Cli(QStringList{QStringLiteral("apply"), profile} + names +
                     QStringList{QStringLiteral("--jobs"), QStringLiteral("8"), QStringLiteral("--json")},
                 QStringLiteral("ulimit -n 64"));
    EXPECT_EQ(apply.exit, 0) << qPrintable(apply.err.left(2000));
    const QJsonArray printers =
        QJsonDocument::fromJson(apply.out.toUtf8()).object().value(QStringLiteral("printers")).toArray();
    ASSERT_EQ(printers.size(), kPrinters);
    for (const QJsonValue& printer : printers)
        EXPECT_EQ(printer.toObject().value(QStringLiteral("exitCode")).toInt(-1), 0)
            << qPrintable(QString::fromUtf8(QJsonDocument(printer.toObject()).toJson(QJsonDocument::Compact)));
}

// A restore killed at several points (each right after the printer took a command, so inside an
// exchange that holds a shared block), then the same restore run whole: the printer holds what
// the profile says, and no block of a killed process is left in /dev/shm.
TEST(TransportFaults, ARestoreKilledAtAnyPointThenRunAgainLeavesTheProfileAndNoBlock) {
    EmulatorProcess emulator;
    // Each reply a little late, so that a kill lands inside an exchange.
    ASSERT_TRUE(emulator.Start({QStringLiteral("--fault-delay"), QStringLiteral("40")}));
    Workspace work;
    work.SetQueues({{QStringLiteral("Q"), QStringLiteral("SOCKET://%1").arg(emulator.Address())}});
    const QString profile = work.Path(QStringLiteral("profile.json"));
    ASSERT_EQ(work.Cli({QStringLiteral("backup"), QStringLiteral("Q"), QStringLiteral("-o"), profile}).exit, 0);
    const std::map<QString, QJsonValue> wanted = ProfileValues(profile);
    ASSERT_FALSE(wanted.empty());
    const QStringList diverge{QStringLiteral("set"), QStringLiteral("Q"), kSpeedLow, QStringLiteral("LineSpacing=8"),
                              QStringLiteral("--item-by-item")};

    QList<qint64> killed;
    int killedInsideAnExchange = 0;
    for (const int frames : {1, 2, 3, 5, 8, 13}) {
        ASSERT_EQ(work.Cli(diverge).exit, 0) << frames;
        const qsizetype before = emulator.Commands().size();
        QProcess restore;
        work.Start(restore, {QStringLiteral("restore"), QStringLiteral("Q"), profile});
        ASSERT_TRUE(restore.waitForStarted(5000));
        const qint64 pid = restore.processId();
        QElapsedTimer waited;
        waited.start();
        while (emulator.Commands().size() < before + frames && restore.state() == QProcess::Running &&
               waited.elapsed() < kRunMs)
            restore.waitForFinished(5);
        if (restore.state() != QProcess::Running) continue;  // the restore ended before this point
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        restore.waitForFinished(5000);
        killed << pid;
        if (!BlocksOf(pid).isEmpty()) ++killedInsideAnExchange;

        const CliRun again = work.Cli({QStringLiteral("restore"), QStringLiteral("Q"), profile});
        EXPECT_EQ(again.exit, 0) << frames << qPrintable(again.out + again.err);
        const QString after = work.Path(QStringLiteral("after.json"));
        ASSERT_EQ(work.Cli({QStringLiteral("backup"), QStringLiteral("Q"), QStringLiteral("-o"), after}).exit, 0);
        const std::map<QString, QJsonValue> held = ProfileValues(after);
        for (const auto& [id, value] : wanted) EXPECT_EQ(held.at(id), value) << frames << " " << qPrintable(id);
        for (const qint64 gone : killed)
            EXPECT_TRUE(BlocksOf(gone).isEmpty()) << frames << qPrintable(BlocksOf(gone).join(u' '));
    }
    EXPECT_FALSE(killed.isEmpty());
    // The case this is about happened: a kill left a block that the next start removed.
    EXPECT_GT(killedInsideAnExchange, 0);
}

}  // namespace
}  // namespace ps
