// Output paths as a Unix tool treats them: a device node, a pty, a FIFO with and without a
// reader, symbolic links to a device and to a regular file, the standard output and a socket.
// Nothing that is no regular file is ever replaced; the bytes reach it where it is.

#include "../support/ReadToEnd.h"
#include "../support/TempFiles.h"
#include "base/ExchangeLog.h"
#include "base/WholeFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <thread>

namespace ps {
namespace {

// Bounds the tests' own waits; reached only when something is broken.
constexpr int kShortReaderWaitMs = 200;

// Uses lstat, so a symbolic link is reported as S_IFLNK and not as the type of its target. A path
// that cannot be examined gives 0, which equals none of the types the tests expect.
mode_t TypeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// The marker text keeps a file that cannot be opened apart from one that is empty.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Shortens the wait for a FIFO's reader for as long as the object lives, also when a fatal
// assertion leaves the test early. The destructor sets 30000 ms and not a remembered earlier
// value, so nested objects would end the short wait at the inner one's end.
struct ShortReaderWait {
    ShortReaderWait() { whole_file_testing::SetFifoReaderWaitMs(kShortReaderWaitMs); }
    ~ShortReaderWait() { whole_file_testing::SetFifoReaderWaitMs(30000); }
};

TEST(OutputPath, ADeviceNodeIsWrittenInPlaceAndStaysADevice) {
    test::TempFiles dir;
    const QString node = dir.Path(QStringLiteral("null"));
    // A private node of the null device, so that a fault here cannot replace the system's.
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (needs root)";
    const QString link = dir.Path(QStringLiteral("link-to-null"));
    ASSERT_TRUE(QFile::link(node, link));
    // Two sync modes times two paths make four writes, directly to the node and through the link.
    for (const FileSync sync : {FileSync::ToDisk, FileSync::Skip}) {
        for (const QString& path : {node, link}) {
            QString error;
            EXPECT_TRUE(ReplaceFileWhole(path, "5 settings", &error, sync))
                << path.toStdString() << ": " << error.toStdString();
        }
    }
    EXPECT_EQ(TypeOf(node), static_cast<mode_t>(S_IFCHR));
    EXPECT_EQ(TypeOf(link), static_cast<mode_t>(S_IFLNK));
    // Two entries are the node and the link; a temporary file left beside them would be a third.
    // QDir::System is needed for the listing to include device nodes.
    EXPECT_EQ(QDir(dir.Path(QString())).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 2);
}

TEST(OutputPath, APtyGetsTheBytes) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // grantpt and unlockpt have to come before the other end is opened by its name.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString terminal = QString::fromLocal8Bit(::ptsname(master));
    // The text has no line feed on purpose: a terminal's usual output processing would turn it
    // into CR LF and the comparison below would differ.
    ASSERT_TRUE(ReplaceFileWhole(terminal, "backup-bytes"));
    EXPECT_EQ(TypeOf(terminal), static_cast<mode_t>(S_IFCHR));
    char buffer[64] = {};
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    // A failed read gives -1, which is turned into an empty array so that the comparison fails
    // instead of using a negative length.
    EXPECT_EQ(QByteArray(buffer, n > 0 ? static_cast<int>(n) : 0), "backup-bytes");
    ::close(master);
}

TEST(OutputPath, AFifoWithAReaderGetsTheBytesAndStaysAFifo) {
    test::TempFiles dir;
    const QString fifo = dir.Path(QStringLiteral("profile.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.Path(QStringLiteral("link-to-fifo"));
    ASSERT_TRUE(QFile::link(fifo, link));
    const QByteArray data(200000, 'p');  // more than a pipe holds: the writer waits for the reader
    for (const QString& path : {fifo, link}) {
        QByteArray got;
        // The reader needs its own thread. Opening a FIFO for reading blocks until a writer comes,
        // and the 200000 bytes exceed the usual 65536 of a pipe, so one thread doing both would
        // wait for itself. It opens the FIFO by its own name in both rounds; only the writer goes
        // through the link.
        std::thread reader([&] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
            got = test::ReadToEnd(fd);
            ::close(fd);
        });
        QString error;
        EXPECT_TRUE(ReplaceFileWhole(path, data, &error)) << error.toStdString();
        // got is filled by the other thread, so it may be looked at only after the join.
        reader.join();
        EXPECT_EQ(got, data) << path.toStdString();
    }
    EXPECT_EQ(TypeOf(fifo), static_cast<mode_t>(S_IFIFO));
}

TEST(OutputPath, AFifoWithoutAReaderIsWaitedForABoundedTimeThenRefused) {
    test::TempFiles dir;
    const QString fifo = dir.Path(QStringLiteral("nobody.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Has to exist before the write starts and lasts to the end of the test; otherwise the 30000
    // ms wait could apply.
    const ShortReaderWait shortWait;
    QElapsedTimer timer;
    timer.start();
    QString error;
    EXPECT_FALSE(ReplaceFileWhole(fifo, "values", &error));
    // A refusal before 200 ms would mean that the reader was not waited for.
    EXPECT_GE(timer.elapsed(), kShortReaderWaitMs);
    EXPECT_TRUE(error.contains(QStringLiteral("no process reads the FIFO"))) << error.toStdString();
    EXPECT_EQ(TypeOf(fifo), static_cast<mode_t>(S_IFIFO));
    // The one entry is the FIFO itself, so the refused write left no temporary file.
    EXPECT_EQ(QDir(dir.Path(QString())).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 1);
}

TEST(OutputPath, ASymbolicLinkIsFollowedAndTheTargetReplacedWhole) {
    test::TempFiles dir;
    ASSERT_TRUE(QDir().mkpath(dir.Path(QStringLiteral("real"))));
    const QString target = dir.Path(QStringLiteral("real/profile.json"));
    ASSERT_TRUE(ReplaceFileWhole(target, "old"));
    // A relative link, resolved from the link's own folder, and a link to the link.
    const QString link = dir.Path(QStringLiteral("profile.json"));
    // symlink stores the text as given. The relative target therefore counts from the folder of
    // the link, and would not be found if it were resolved from the working folder of the process.
    ASSERT_EQ(::symlink("real/profile.json", QFile::encodeName(link).constData()), 0);
    const QString second = dir.Path(QStringLiteral("again.json"));
    ASSERT_TRUE(QFile::link(link, second));
    for (const FileSync sync : {FileSync::ToDisk, FileSync::Skip}) {
        // Writes through two links: again.json leads to profile.json, which leads to
        // real/profile.json. Both must remain links, so neither may be the name that is replaced.
        ASSERT_TRUE(ReplaceFileWhole(second, "new", nullptr, sync));
        EXPECT_EQ(TypeOf(link), static_cast<mode_t>(S_IFLNK));
        EXPECT_EQ(TypeOf(second), static_cast<mode_t>(S_IFLNK));
        EXPECT_EQ(Contents(target), "new");
        // The temporary file of a whole replacement would lie beside the target, hence the look
        // into real, hidden files included.
        EXPECT_EQ(QDir(dir.Path(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
    // A link to a file not there yet: the file is made where the link points.
    const QString dangling = dir.Path(QStringLiteral("dangling.json"));
    ASSERT_TRUE(QFile::link(dir.Path(QStringLiteral("real/later.json")), dangling));
    ASSERT_TRUE(ReplaceFileWhole(dangling, "later"));
    EXPECT_EQ(TypeOf(dangling), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(Contents(dir.Path(QStringLiteral("real/later.json"))), "later");
}

// Runs body in a child whose standard output is fd; returns the child's exit code.
int WithStandardOutput(int fd, const std::function<bool()>& body) {
    // The child redirects its own descriptor 1, so the output of the test program stays where it
    // was. It leaves with _exit, which skips the exit handlers and the flushing of output buffers
    // copied from the parent.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which cannot be mistaken for the 0 of success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OutputPath, TheStandardOutputIsWrittenWhereItIs) {
    // A pipe: the reader gets the bytes.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Three names for the same descriptor. The children run one after another, each adding one x
    // to the pipe, which makes the "xxx" read below.
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        const QString path = QString::fromLatin1(name);
        EXPECT_EQ(WithStandardOutput(pipeFds[1], [&path] { return ReplaceFileWhole(path, "x"); }), 0) << name;
    }
    ::close(pipeFds[1]);
    // The end of the data is seen only once no write end is open: the children have exited and the
    // parent has just closed its own.
    EXPECT_EQ(test::ReadToEnd(pipeFds[0]), "xxx");
    ::close(pipeFds[0]);

    // A regular file the caller opened to append to: added to, the same file, not replaced.
    test::TempFiles dir;
    const QString log = dir.Path(QStringLiteral("out.txt"));
    ASSERT_TRUE(ReplaceFileWhole(log, "before\n"));
    struct stat was {};
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &was), 0);
    const int fd = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WithStandardOutput(fd, [] { return ReplaceFileWhole(QStringLiteral("/dev/stdout"), "profile\n"); }), 0);
    ::close(fd);
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &now), 0);
    // A replacement by renaming would put another inode under the name; the same number shows that
    // the open file itself was written.
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(Contents(log), "before\nprofile\n");
}

TEST(OutputPath, ASocketIsRefusedAndStays) {
    test::TempFiles dir;
    const QString path = dir.Path(QStringLiteral("s"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Strictly less leaves room for the closing zero byte, which the zero-initialised address
    // already holds after the copied name.
    ASSERT_LT(static_cast<size_t>(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    // bind alone creates the socket's node in the folder; nothing has to listen for the path to be
    // refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QString error;
    EXPECT_FALSE(ReplaceFileWhole(path, "values", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("socket"))) << error.toStdString();
    EXPECT_EQ(TypeOf(path), static_cast<mode_t>(S_IFSOCK));
    ::close(fd);
}

TEST(OutputPath, TheExchangeLogRefusesAFifoWithoutAReaderAtOnce) {
    test::TempFiles dir;
    const QString fifo = dir.Path(QStringLiteral("log.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList reports;
    ExchangeLog log([&reports](const QString& text) { reports.append(text); });
    // No ShortReaderWait is needed here, because the log does not wait for a reader.
    EXPECT_FALSE(log.Open(fifo));
    ExchangeRecord record;
    record.printer = QStringLiteral("Q");
    // Writing to a log that did not open must stay quiet: the one report counted below is that of
    // Open.
    log.Write(record);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.front().contains(QStringLiteral("no process reads the FIFO"))) << reports.front().toStdString();
    EXPECT_EQ(TypeOf(fifo), static_cast<mode_t>(S_IFIFO));
}

TEST(OutputPath, TheExchangeLogWritesToAFifoAndOutlivesItsReader) {
    test::TempFiles dir;
    const QString fifo = dir.Path(QStringLiteral("log.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The reader must be there before Open, which refuses a FIFO nobody reads. O_NONBLOCK lets
    // this same thread open the read end first.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    QStringList reports;
    ExchangeLog log([&reports](const QString& text) { reports.append(text); });
    ASSERT_TRUE(log.Open(fifo));
    ExchangeRecord record;
    record.printer = QStringLiteral("Q");
    log.Write(record);
    char buffer[1024];
    // The short record stays in the pipe until it is read, so writing and reading need no second
    // thread.
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(QByteArray(buffer, static_cast<int>(n)).contains("\"printer\":\"Q\""));
    // The reader goes: the next line fails (no SIGPIPE ends this process), said once.
    ::close(reader);
    log.Write(record);
    log.Write(record);
    // Two writes follow the reader's departure but make one report: the first failure closes the
    // log, and the second write finds it closed and says nothing.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.front().contains(QStringLiteral("the reader went away"))) << reports.front().toStdString();
    EXPECT_FALSE(log.IsOpen());
}

}  // namespace
}  // namespace ps
