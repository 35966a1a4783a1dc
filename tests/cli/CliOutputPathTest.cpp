// The command line's output paths (backup -o, export -o, doctor --report, --log) when they are
// no regular file: a FIFO read by another program, a symbolic link to a device, a pty, the
// standard output, and a FIFO nobody reads.

#include "CliRig.h"
#include "support/ReadToEnd.h"

#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace ps::test {
namespace {

// lstat does not follow a link, so a symbolic link is reported as itself and not as its target. A
// path that is gone gives 0, which equals no file type, so the comparisons below fail for it.
mode_t TypeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

struct OutputCase {
    const char* name;
    QStringList arguments;  // the path follows
    const char* expected;   // in what the reader gets
};

// Each argument list ends with the option that takes a path, so a test only has to append one. The
// expected text is a short piece found within a single line of the document.
const std::vector<OutputCase>& Cases() {
    static const std::vector<OutputCase> cases = {
        {"backup", {QStringLiteral("backup"), QStringLiteral("TX-300"), QStringLiteral("-o")}, "\"version\": 1"},
        {"export", {QStringLiteral("export"), QStringLiteral("TX-300"), QStringLiteral("-o")}, "[CurrentValues]"},
        {"doctor", {QStringLiteral("doctor"), QStringLiteral("--report")}, "== Checks"},
    };
    return cases;
}

TEST(CliOutputPath, AFifoReadByAnotherProgramGetsTheOutputAndStaysAFifo) {
    UsbCliRig cli;
    const QString fifo = cli.rig.dir.filePath(QStringLiteral("out.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const OutputCase& c : Cases()) {
        QByteArray got;
        // The reader has its own thread because opening a FIFO for reading blocks until a writer
        // opens it. Started after the command, it would leave the command with no reader.
        std::thread reader([&] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
            got = ReadToEnd(fd);
            ::close(fd);
        });
        const CliRun run = cli(c.arguments + QStringList{fifo});
        // The thread fills got without a lock, so it must have ended before got is looked at.
        reader.join();
        EXPECT_EQ(run.exit, 0) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(got.contains(c.expected)) << c.name << ": " << got.left(400).toStdString();
        // Checked in each round, since the next case uses the same FIFO again.
        EXPECT_EQ(TypeOf(fifo), static_cast<mode_t>(S_IFIFO)) << c.name;
    }
}

TEST(CliOutputPath, ALinkToADeviceAndAPtyStayWhatTheyAre) {
    UsbCliRig cli;
    const QString node = cli.rig.dir.filePath(QStringLiteral("null"));
    // A private node of the null device, so that a fault here cannot replace the system's.
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (needs root)";
    const QString link = cli.rig.dir.filePath(QStringLiteral("link-to-null"));
    ASSERT_TRUE(QFile::link(node, link));
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal. The other end
    // can be opened only after grantpt and unlockpt.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a static buffer, so the name is copied at once.
    const QString terminal = QString::fromLocal8Bit(::ptsname(master));
    // The pty's other end is read all along: a terminal holds only a few KiB.
    std::atomic<bool> done{false};
    std::mutex gotMutex;
    QByteArray got;
    std::thread reader([&] {
        char buffer[4096];
        while (!done) {
            pollfd ready{master, POLLIN, 0};
            // The wait is 20 ms at most, so the loop soon looks at done again even when nothing
            // arrives.
            if (::poll(&ready, 1, 20) <= 0) continue;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            // Not an end of input: on Linux the master's read fails while no process has the
            // terminal open, which is the case between two runs. Leaving the loop here would lose
            // the output of later runs.
            if (n <= 0) continue;
            const std::lock_guard lock(gotMutex);
            got.append(buffer, n);
        }
    });
    for (const OutputCase& c : Cases()) {
        for (const QString& path : {link, terminal}) {
            const CliRun run = cli(c.arguments + QStringList{path});
            EXPECT_EQ(run.exit, 0) << c.name << " " << path.toStdString() << ": " << run.err.toStdString();
        }
    }
    // The order matters: the reader must have ended before its descriptor is closed, and after the
    // join got can be read without the lock.
    done = true;
    reader.join();
    ::close(master);
    // Only the terminal's runs can fill got, as the null device discards what it is given. The
    // terminal may turn a line feed into carriage return and line feed, which does not matter to
    // texts that lie within one line.
    for (const OutputCase& c : Cases()) EXPECT_TRUE(got.contains(c.expected)) << c.name;
    EXPECT_EQ(TypeOf(node), static_cast<mode_t>(S_IFCHR));
    EXPECT_EQ(TypeOf(link), static_cast<mode_t>(S_IFLNK));
    const QFileInfo device(node);
    EXPECT_EQ(device.permissions() & QFile::ReadOther,
              QFile::ReadOther);  // not narrowed to the owner
}

TEST(CliOutputPath, TheStandardOutputGetsTheDocumentAlone) {
    UsbCliRig cli;
    const CliRun run =
        cli({QStringLiteral("backup"), QStringLiteral("TX-300"), QStringLiteral("-o"), QStringLiteral("/dev/stdout")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QJsonObject profile = run.Json();  // nothing but the profile
    // toInt() gives 0 for a missing key, so 1 shows that the profile was really read.
    EXPECT_EQ(profile.value(QStringLiteral("version")).toInt(), 1);
    EXPECT_FALSE(profile.value(QStringLiteral("items")).toArray().isEmpty());
}

// The program itself with a log that is a FIFO nobody reads, asked for by --log and by the
// variable: it neither waits nor fails, and says once why nothing is logged.
TEST(CliOutputPath, ALogFifoWithoutAReaderIsRefusedWithoutWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
    ASSERT_TRUE(QDir().mkdir(dir.filePath(QStringLiteral("runtime"))));
    // XDG_RUNTIME_DIR is meant to be open to its owner alone, and Qt warns on standard error about
    // other permissions; standard error is examined below.
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString fifo = dir.filePath(QStringLiteral("log.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Values set in the shell that runs the tests would otherwise reach the program through the
    // copied environment.
    for (const char* name : {"PRINTER_SETTINGS_USB", "PRINTER_SETTINGS_PRINTERS", "PRINTER_SETTINGS_DRIVERS",
                             "PRINTER_SETTINGS_EMULATOR_MENU"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("PRINTER_SETTINGS_BACKEND"), QStringLiteral("emulator"));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    for (const bool byVariable : {false, true}) {
        // A copy for each round, so that the log variable is set only in the round that tests it.
        QProcessEnvironment runEnv = env;
        QStringList arguments{QStringLiteral("list")};
        if (byVariable)
            runEnv.insert(QStringLiteral("PRINTER_SETTINGS_LOG"), fifo);
        else
            arguments << QStringLiteral("--log") << fifo;
        QProcess program;
        program.setProcessEnvironment(runEnv);
        program.start(QStringLiteral(PS_CLI_PROGRAM), arguments);
        // Opening a FIFO for writing normally blocks until a reader comes. The limit of 60 seconds
        // turns such a wait into a failed test, and the program is killed before the assertion
        // leaves the test.
        const bool finished = program.waitForFinished(60000);
        if (!finished) program.kill();
        ASSERT_TRUE(finished) << (byVariable ? "PRINTER_SETTINGS_LOG" : "--log");
        EXPECT_EQ(program.exitCode(), 0);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        // Exactly one mention: none would hide why the log is missing, and two would repeat it.
        EXPECT_EQ(err.count(QStringLiteral("the exchange log")), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("no process reads the FIFO"))) << err.toStdString();
        // The refused FIFO must be left in place, neither removed nor replaced by a regular file.
        EXPECT_EQ(TypeOf(fifo), static_cast<mode_t>(S_IFIFO));
    }
}

}  // namespace
}  // namespace ps::test
