// WritePortFile: bytes straight to a device, a FIFO, a network port or a file.

#include "backends/linux/LinuxDeviceTransport.h"

#include "support/LoopbackListener.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ps {
namespace {

// Sends one nine-byte payload through WritePortFile and then looks at what arrived, in a regular
// file, through a FIFO or at a loopback listener. Ports that must fail are checked by the false
// result and, where a path could have appeared, by its absence. The tests share the payload, and
// one of them changes the working folder of the process and puts it back. The payload's length is
// given because its third byte is zero, which would end a C string after two bytes.
const QByteArray kPayload("\x1B@\x00\xFF\r\nend", 9);

// A file that cannot be opened reads as empty, which never equals the payload, so the comparison
// fails without a check of its own.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WritePortFileTest, NewFileIsCreatedWithTheBytes) {
    test::TempFiles files;
    const QString path = files.Path(QStringLiteral("out.prn"));
    ASSERT_TRUE(WritePortFile(kPayload, path));
    EXPECT_EQ(ReadFile(path), kPayload);
}

TEST(WritePortFileTest, ExistingFileIsTruncated) {
    test::TempFiles files;
    // 1000 old bytes against 9 new ones: without truncation 991 of the old bytes would still
    // follow the payload.
    const QString path = files.Write(QStringLiteral("out.prn"), QByteArray(1000, 'o'));
    ASSERT_TRUE(WritePortFile(kPayload, path));
    EXPECT_EQ(ReadFile(path), kPayload);
}

TEST(WritePortFileTest, FailsWithoutCreatingAnything) {
    test::TempFiles files;
    const struct {
        QString port;
        QString mustNotExist;
    } cases[] = {
        {QStringLiteral("/dev/no-such-printer"), QStringLiteral("/dev/no-such-printer")},
        {files.Path(QStringLiteral("missing-folder/out.prn")), files.Path(QStringLiteral("missing-folder"))},
        {QStringLiteral("USB://Quillory/TX-300?serial=1"), {}},
        {QStringLiteral("SOCKET://127.0.0.1:1"), {}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(WritePortFile(kPayload, c.port)) << c.port.toStdString();
        // An empty mustNotExist marks a port that names no path to look for.
        if (!c.mustNotExist.isEmpty()) {
            EXPECT_FALSE(QFile::exists(c.mustNotExist)) << c.port.toStdString();
        }
    }
}

TEST(WritePortFileTest, DosPortNamesAreDevicesNotFiles) {
    // LPT1 is /dev/lp0 (and COM1 /dev/ttyS0): opened as existing devices, never made as files
    // in the working folder.
    test::TempFiles files;
    // The working folder belongs to the whole process, so the results are kept in variables and
    // the folder is restored before anything is expected of them.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(files.Dir()));
    const bool lp0 = QFile::exists(QStringLiteral("/dev/lp0"));
    const bool written = WritePortFile(kPayload, QStringLiteral("LPT1"));
    const bool lptFile = QFile::exists(QStringLiteral("LPT1"));
    QDir::setCurrent(saved);
    // Where /dev/lp0 exists the result depends on the machine's hardware, so it is left open.
    if (!lp0) {
        EXPECT_FALSE(written);
    }
    EXPECT_FALSE(lptFile);
}

TEST(WritePortFileTest, ExistingDeviceIsWritten) {
    EXPECT_TRUE(WritePortFile(kPayload, QStringLiteral("/dev/null")));
    EXPECT_TRUE(WritePortFile(kPayload, QStringLiteral("PARALLEL:/dev/null")));
}

TEST(WritePortFileTest, FifoOutsideDevIsWrittenAsADevice) {
    test::TempFiles files;
    const QString fifo = files.Path(QStringLiteral("printer.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Nobody reads yet: the write fails at once instead of waiting or replacing the FIFO.
    EXPECT_FALSE(WritePortFile(kPayload, fifo));

    // O_NONBLOCK lets the read end open without a writer. It stays open across the write, which
    // keeps the nine bytes in the pipe for the read below.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(WritePortFile(kPayload, fifo));
    QByteArray received(64, '\0');
    const ssize_t n = ::read(reader, received.data(), static_cast<size_t>(received.size()));
    ::close(reader);
    received.truncate(n < 0 ? 0 : n);
    EXPECT_EQ(received, kPayload);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(WritePortFileTest, NetworkPortReceivesTheBytes) {
    test::LoopbackListener printer;
    ASSERT_TRUE(printer.Valid());
    // The kernel completes the connection for a listening socket and buffers the bytes, so one
    // thread can write first and accept afterwards.
    ASSERT_TRUE(WritePortFile(kPayload, QStringLiteral("SOCKET://127.0.0.1:%1").arg(printer.Port())));
    ASSERT_TRUE(printer.Accept(5000));
    EXPECT_EQ(printer.ReadUntilClosed(5000), kPayload);
}

}  // namespace
}  // namespace ps
