// The device transport against real devices: a loopback TCP peer, a pseudo-terminal standing in
// for a serial printer, and plain files.

#include "backends/linux/LinuxDeviceTransport.h"
#include "backends/linux/LinuxDeviceTransportOpen.h"
#include "backends/linux/LinuxDeviceTransportPort.h"

#include "support/LoopbackListener.h"
#include "support/TempFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace ps {
namespace {

// Upper bounds for bytes that are on their way; reached only when something is broken.
constexpr int kArrivalMs = 5000;

// --- Port names ---

struct ParseCase {
    // The text as a caller would hand it over. Quotes added in PrintTo keep odd names readable in
    // test output.
    const char* portName;
    DevicePort::Kind kind;
    // Compared with host for a Socket row and with path for the other two kinds.
    const char* hostOrPath;
    // The TCP port for a Socket row and the speed for a Serial row. WriteOnly rows have no such
    // number, so their 0 is never compared.
    int tcpPortOrBaud;
};

// GoogleTest finds this overload through the namespace of ParseCase and uses it to show the
// parameter; without it a failure would show the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.portName << '"';
}

class ParseDevicePortTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseDevicePortTest, ReadsTheDeviceFromThePortName) {
    const ParseCase& c = GetParam();
    QString error;
    const auto port = ParseDevicePort(QString::fromUtf8(c.portName), &error);
    // Fatal on purpose: the lines below dereference port, which must not happen when nothing was
    // parsed.
    ASSERT_TRUE(port.has_value()) << error.toStdString();
    EXPECT_EQ(port->kind, c.kind);
    if (c.kind == DevicePort::Kind::Socket) {
        EXPECT_EQ(port->host, QString::fromUtf8(c.hostOrPath));
        EXPECT_EQ(port->tcpPort, c.tcpPortOrBaud);
    } else {
        EXPECT_EQ(port->path, QString::fromUtf8(c.hostOrPath));
    }
    if (c.kind == DevicePort::Kind::Serial) {
        EXPECT_EQ(port->serial.baud, c.tcpPortOrBaud);
    }
}

// Rows without a number pin the defaults: 9100 for a socket, 9600 for a serial line. The IPv6 row
// expects the brackets gone and the query kept out of the port, so "[::1]:9101?waiteof=false"
// gives "::1" and 9101. COM2 becomes ttyS1 because DOS counts from one and Linux from zero. Names
// without a known scheme end up as write-only paths.
INSTANTIATE_TEST_SUITE_P(
    Names, ParseDevicePortTest,
    testing::Values(ParseCase{"SOCKET://127.0.0.1:9100", DevicePort::Kind::Socket, "127.0.0.1", 9100},
                    ParseCase{"socket://printer.local", DevicePort::Kind::Socket, "printer.local", 9100},
                    ParseCase{"SOCKET://[::1]:9101?waiteof=false", DevicePort::Kind::Socket, "::1", 9101},
                    ParseCase{"SERIAL:/dev/ttyS0?baud=19200+bits=8+parity=none+flow=none", DevicePort::Kind::Serial,
                              "/dev/ttyS0", 19200},
                    ParseCase{"SERIAL:/dev/ttyUSB1", DevicePort::Kind::Serial, "/dev/ttyUSB1", 9600},
                    ParseCase{"COM2", DevicePort::Kind::Serial, "/dev/ttyS1", 9600},
                    ParseCase{"PARALLEL:/dev/lp0", DevicePort::Kind::WriteOnly, "/dev/lp0", 0},
                    ParseCase{"LPT1:", DevicePort::Kind::WriteOnly, "/dev/lp0", 0},
                    ParseCase{"FILE:///tmp/out.prn", DevicePort::Kind::WriteOnly, "/tmp/out.prn", 0},
                    ParseCase{"/dev/usb/lp0", DevicePort::Kind::WriteOnly, "/dev/usb/lp0", 0},
                    ParseCase{"out.prn", DevicePort::Kind::WriteOnly, "out.prn", 0}));

// The option text mixes '&' and '+' as separators, so both have to split it. Each value differs
// from the usual 9600, 8, none, none, 1, which shows that it was read and not just left at a
// default. The null error pointer is part of the call's contract for names that parse.
TEST(ParseDevicePortTest, SerialOptionsAreRead) {
    const auto port =
        ParseDevicePort(QStringLiteral("SERIAL:/dev/ttyS0?baud=4800&bits=7+parity=even+flow=soft+stop=2"), nullptr);
    ASSERT_TRUE(port.has_value());
    EXPECT_EQ(port->serial.baud, 4800);
    EXPECT_EQ(port->serial.dataBits, 7);
    EXPECT_EQ(port->serial.parity, SerialSettings::Parity::Even);
    EXPECT_EQ(port->serial.flow, SerialSettings::Flow::Soft);
    EXPECT_EQ(port->serial.stopBits, 2);
}

class UnreachablePortTest : public testing::TestWithParam<const char*> {};

// The same name goes through the parser alone and then through Connect, so a refusal must reach
// the caller of either with a message. The two calls use separate strings; a message left by the
// first cannot satisfy the check on the second.
TEST_P(UnreachablePortTest, IsRefusedWithAMessage) {
    QString error;
    EXPECT_FALSE(ParseDevicePort(QString::fromUtf8(GetParam()), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    LinuxDeviceTransport transport;
    QString connectError;
    EXPECT_EQ(transport.Connect(QString::fromUtf8(GetParam()), &connectError), nullptr);
    EXPECT_FALSE(connectError.isEmpty());
}

// Among the reasons for refusal are schemes the transport does not serve, a socket without a host,
// a TCP port above 65535, a serial path that is not absolute, a speed that is no number, and
// parity or data bits outside the supported set. None of these needs a device to be present.
INSTANTIATE_TEST_SUITE_P(Names, UnreachablePortTest,
                         testing::Values("", "USB://Quillory/TX-300?serial=1", "IPP://host/printers/q", "SOCKET://",
                                         "SOCKET://host:99999", "SERIAL:ttyS0", "SERIAL:/dev/ttyS0?baud=fast",
                                         "SERIAL:/dev/ttyS0?parity=mark", "SERIAL:/dev/ttyS0?bits=9"));

struct DosCase {
    const char* name;
    const char* path;
};

void PrintTo(const DosCase& c, std::ostream* os) {
    *os << c.name;
}

class DosDeviceToPathTest : public testing::TestWithParam<DosCase> {};

TEST_P(DosDeviceToPathTest, MapsToTheLinuxDevice) {
    EXPECT_EQ(DosDeviceToPath(QString::fromUtf8(GetParam().name)), QString::fromUtf8(GetParam().path));
}

// The accepted rows subtract one from the DOS number, so "lpt3:" gives lp2 and "COM9:" gives
// ttyS8. Case and a trailing colon make no difference.
INSTANTIATE_TEST_SUITE_P(Names, DosDeviceToPathTest,
                         testing::Values(DosCase{"LPT1", "/dev/lp0"}, DosCase{"lpt3:", "/dev/lp2"},
                                         DosCase{"COM1", "/dev/ttyS0"}, DosCase{"COM9:", "/dev/ttyS8"},
                                         DosCase{"LPT0", ""}, DosCase{"COM10", ""}, DosCase{"LPT1.txt", ""},
                                         DosCase{"/dev/lp0", ""}));

// --- TCP ---

class SocketTransportTest : public testing::Test {
protected:
    // The listener has to exist before Connect is called. Connect can finish before Accept runs
    // because the kernel completes the handshake for a listening socket, which is why one thread
    // is enough for both ends. A failed ASSERT here also keeps the test body from running with a
    // null connection.
    void SetUp() override {
        ASSERT_TRUE(m_printer.Valid());
        QString error;
        m_connection = m_transport.Connect(QStringLiteral("SOCKET://127.0.0.1:%1").arg(m_printer.Port()), &error);
        ASSERT_NE(m_connection, nullptr) << error.toStdString();
        ASSERT_TRUE(m_printer.Accept(kArrivalMs));
    }

    test::LoopbackListener m_printer;
    LinuxDeviceTransport m_transport;
    // Declared last and therefore destroyed first, while the transport and the peer still exist.
    std::unique_ptr<DeviceConnection> m_connection;
};

TEST_F(SocketTransportTest, BytesTravelUnchangedBothWays) {
    // The length is given explicitly because the text holds a NUL byte, at which a plain C string
    // would end after one byte.
    const QByteArray command("\x1B\x00\xFF\r\n?", 6);
    EXPECT_TRUE(m_connection->CanRead());
    EXPECT_EQ(m_connection->Write(command, kArrivalMs), command.size());
    EXPECT_EQ(m_printer.ReadAtLeast(command.size(), kArrivalMs), command);

    const QByteArray reply("\x06\x00\x1B\xFF", 4);
    ASSERT_TRUE(m_printer.Send(reply));
    bool ok = false;
    QByteArray received = m_connection->Read(64, kArrivalMs, &ok);
    EXPECT_TRUE(ok);
    // The reply may arrive in pieces; take the rest the same way.
    while (ok && received.size() < reply.size() && !received.isEmpty())
        received += m_connection->Read(64, kArrivalMs, &ok);
    EXPECT_EQ(received, reply);
}

// Ten bytes are sent and four asked for. The other six must stay available for later reads instead
// of being dropped with the first.
TEST_F(SocketTransportTest, ReadTakesAtMostMaxBytes) {
    ASSERT_TRUE(m_printer.Send("0123456789"));
    bool ok = false;
    const QByteArray first = m_connection->Read(4, kArrivalMs, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(first, QByteArray("0123"));
    QByteArray rest;
    // TCP keeps no message boundaries, so the six bytes may come in several pieces. An empty piece
    // ends the loop, since waiting again would only repeat the time-out.
    while (ok && rest.size() < 6) {
        const QByteArray piece = m_connection->Read(100, kArrivalMs, &ok);
        if (piece.isEmpty()) break;
        rest += piece;
    }
    EXPECT_EQ(rest, QByteArray("456789"));
}

TEST_F(SocketTransportTest, SilentDeviceGivesAnEmptyReadThatIsNoFailure) {
    // Starts as false so that the check below passes only if Read sets it. An empty result with ok
    // true means "nothing yet", and a caller may try again.
    bool ok = false;
    EXPECT_TRUE(m_connection->Read(64, 30, &ok).isEmpty());
    EXPECT_TRUE(ok);
}

// A byte is sent first, so the empty result comes from the limit of zero and not from a silent
// peer.
TEST_F(SocketTransportTest, ZeroMaxBytesReadsNothing) {
    ASSERT_TRUE(m_printer.Send("x"));
    bool ok = false;
    EXPECT_TRUE(m_connection->Read(0, kArrivalMs, &ok).isEmpty());
    EXPECT_TRUE(ok);
}

TEST_F(SocketTransportTest, PeerThatClosedIsAFailedRead) {
    m_printer.CloseClient();
    // Starts as true for the opposite reason to the silent device: a closed peer also gives no
    // bytes, and ok is the one thing that tells the two apart.
    bool ok = true;
    EXPECT_TRUE(m_connection->Read(64, kArrivalMs, &ok).isEmpty());
    EXPECT_FALSE(ok);
}

// A connection kept between exchanges is worth using while the peer is there or has left
// bytes behind.
TEST_F(SocketTransportTest, StillOpenUntilThePeerHasClosedAndNothingIsLeft) {
    EXPECT_TRUE(m_connection->StillOpen());
    ASSERT_TRUE(m_printer.Send("late"));
    m_printer.CloseClient();
    EXPECT_TRUE(m_connection->StillOpen());  // the bytes are on their way or waiting
    bool ok = true;
    QByteArray received;
    while (ok && received.size() < 4) {
        const QByteArray piece = m_connection->Read(64, kArrivalMs, &ok);
        if (piece.isEmpty()) break;
        received += piece;
    }
    EXPECT_EQ(received, QByteArray("late"));
    // The peer's close can reach this side after its last bytes, so the state is polled. Each
    // round sleeps 5000 microseconds, which matches the 5 ms added to waited.
    bool open = true;
    for (int waited = 0; open && waited < kArrivalMs; waited += 5) {
        open = m_connection->StillOpen();
        if (open) usleep(5000);
    }
    EXPECT_FALSE(open);
}

// By default, writing to a socket whose peer is gone raises SIGPIPE, which would end the whole
// test program; the failure has to come back as a return value instead.
TEST_F(SocketTransportTest, WritingToAClosedPeerFailsWithoutEndingTheProcess) {
    m_printer.CloseClient();
    // The first writes may still be taken by the kernel; a later one must report the failure.
    qint64 result = 0;
    const QByteArray block(4096, 'x');
    // Stops at the first negative result. At most 100 blocks of 4096 bytes, 409,600 in all, are
    // offered.
    for (int i = 0; i < 100 && result >= 0; ++i) result = m_connection->Write(block, kArrivalMs);
    EXPECT_EQ(result, -1);
}

TEST_F(SocketTransportTest, WriteToAPeerThatDoesNotReadStopsAtItsTimeOut) {
    // Far more than the socket buffers hold; the peer never reads.
    const QByteArray huge(64 * 1024 * 1024, 'x');
    // Running out of time is not reported as -1 here: the result is the count of bytes taken so
    // far, which must lie below the 67,108,864 offered.
    const qint64 written = m_connection->Write(huge, 100);
    EXPECT_GE(written, 0);
    EXPECT_LT(written, huge.size());
}

TEST(SocketConnectTest, RefusedConnectionGivesAMessage) {
    LinuxDeviceTransport transport;
    QString error;
    // Port 1 on the loopback address is expected to have no listener, so the kernel refuses at
    // once. The message must name the host and port that were tried.
    EXPECT_EQ(transport.Connect(QStringLiteral("SOCKET://127.0.0.1:1"), &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("127.0.0.1:1"))) << error.toStdString();
}

TEST(SocketConnectTest, PeerThatNeverAnswersTimesOut) {
    // A listener whose accept queue is full drops further connection requests unanswered.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays zero, which lets the kernel choose a free one at bind. getsockname then
    // writes the chosen port back into this same struct, for the fillers and for Connect.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Linux still admits a connection with a backlog of 0, so the queue has to be filled before
    // further requests go unanswered.
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because a filler that finds the queue full would otherwise hang in
        // connect. The results are not looked at; some fillers are meant to stay pending.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }

    // Built with a limit of its own instead of the default, to keep the wait in this test short.
    LinuxDeviceTransport transport(200);
    QString error;
    const auto connection =
        transport.Connect(QStringLiteral("SOCKET://127.0.0.1:%1").arg(ntohs(address.sin_port)), &error);
    // The fillers must stay open until Connect has returned, as they are what keeps the queue
    // full. Closing comes before the checks so that it happens whatever they find.
    for (const int filler : fillers) ::close(filler);
    ::close(listener);
    EXPECT_EQ(connection, nullptr);
    EXPECT_FALSE(error.isEmpty());
}

// --- Serial (a pseudo-terminal) ---

class SerialTransportTest : public testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        // No terminal settings are passed, so the pair starts with the system's own and the
        // transport has to switch to raw mode itself.
        ASSERT_EQ(::openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        m_slavePath = QString::fromLocal8Bit(name);
    }
    void TearDown() override {
        // TearDown runs even after SetUp has failed, so a descriptor may still be -1.
        if (m_master >= 0) ::close(m_master);
        if (m_slave >= 0) ::close(m_slave);
    }

    // What the "printer" side receives, until count bytes or the bound.
    QByteArray ReadMaster(qsizetype count) const {
        QByteArray received;
        char buffer[4096];
        while (received.size() < count) {
            pollfd pfd{m_master, POLLIN, 0};
            if (::poll(&pfd, 1, kArrivalMs) <= 0) break;
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, n);
        }
        return received;
    }

    int m_master = -1;
    // Kept open for the whole test: once the last slave descriptor is closed, reading the master
    // fails on Linux. It also gives the tests a way to look at the terminal's settings.
    int m_slave = -1;
    QString m_slavePath;
};

TEST_F(SerialTransportTest, BytesTravelUnchangedBothWaysInRawMode) {
    LinuxDeviceTransport transport;
    QString error;
    const auto connection =
        transport.Connect(QStringLiteral("SERIAL:%1?baud=9600+bits=8+parity=none+flow=none").arg(m_slavePath), &error);
    ASSERT_NE(connection, nullptr) << error.toStdString();
    EXPECT_TRUE(connection->CanRead());

    // Line endings, XON/XOFF, NUL, ESC and 0xFF: a cooked tty would change or eat these.
    const QByteArray command("\x1B\x00\n\r\x11\x13\xFF\x03", 8);
    EXPECT_EQ(connection->Write(command, kArrivalMs), command.size());
    EXPECT_EQ(ReadMaster(command.size()), command);

    const QByteArray reply("\r\n\x00\x7F\x04\x11", 6);
    // What is written to the master arrives as terminal input. In cooked mode 0x04 would mean end
    // of file, 0x7F would erase and '\r' could turn into '\n', so this direction needs raw mode as
    // well.
    ASSERT_EQ(::write(m_master, reply.constData(), static_cast<size_t>(reply.size())), reply.size());
    bool ok = false;
    QByteArray received;
    while (received.size() < reply.size()) {
        const QByteArray piece = connection->Read(64, kArrivalMs, &ok);
        if (!ok || piece.isEmpty()) break;
        received += piece;
    }
    EXPECT_EQ(received, reply);
}

struct LineCase {
    const char* options;
    // The termios constant, such as B9600, and not the number from the option text.
    speed_t speed;
    tcflag_t size;
    bool parity;
    // Only meaningful together with parity: even parity sets PARENB alone, odd parity sets PARENB
    // and PARODD.
    bool oddParity;
    bool twoStopBits;
    bool hardwareFlow;
    bool softwareFlow;
};

// Shared by the test on a bare termios struct and the one on a pseudo-terminal. The last row names
// neither parity, stop bits nor flow, so it checks that leaving them out means none, one and none.
const LineCase kLineCases[] = {
    {"baud=9600+bits=8+parity=none+flow=none", B9600, CS8, false, false, false, false, false},
    {"baud=19200+bits=7+parity=even+flow=hard", B19200, CS7, true, false, false, true, false},
    {"baud=115200+bits=8+parity=odd+stop=2+flow=soft", B115200, CS8, true, true, true, false, true},
    {"baud=2400&bits=6", B2400, CS6, false, false, false, false, false},
};

TEST(SerialSettingsTest, PortNameOptionsBecomeRawTermios) {
    for (const LineCase& c : kLineCases) {
        const auto port =
            ParseDevicePort(QStringLiteral("SERIAL:/dev/ttyS0?%1").arg(QLatin1String(c.options)), nullptr);
        ASSERT_TRUE(port.has_value()) << c.options;
        termios tio{};
        // The struct starts out cooked, so the checks for cleared flags can fail if
        // ApplySerialSettings merely adds bits. IXON is set as well: a row without flow=soft has
        // to clear it.
        tio.c_lflag = ICANON | ECHO | ISIG;
        tio.c_oflag = OPOST | ONLCR;
        tio.c_iflag = ICRNL | IXON;
        ApplySerialSettings(&tio, port->serial, SpeedFor(port->serial.baud));
        EXPECT_EQ(::cfgetospeed(&tio), c.speed) << c.options;
        EXPECT_EQ(::cfgetispeed(&tio), c.speed) << c.options;
        EXPECT_EQ(tio.c_cflag & CSIZE, c.size) << c.options;
        EXPECT_EQ((tio.c_cflag & PARENB) != 0, c.parity) << c.options;
        EXPECT_EQ((tio.c_cflag & PARODD) != 0, c.oddParity) << c.options;
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.options;
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.hardwareFlow) << c.options;
        EXPECT_EQ((tio.c_iflag & IXON) != 0, c.softwareFlow) << c.options;
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.options;
        EXPECT_EQ(tio.c_oflag & OPOST, 0u) << c.options;
        EXPECT_EQ(tio.c_iflag & ICRNL, 0u) << c.options;
    }
}

TEST_F(SerialTransportTest, TtyIsSetUpFromThePortName) {
    // A pseudo-terminal keeps speed, stop bits and flow control; its kernel driver forces 8 bits
    // without parity, which the table above covers.
    LinuxDeviceTransport transport;
    // The slave stays open between rows, so settings carry over on the terminal. The third row
    // must clear the CRTSCTS set by the second, and the fourth the CSTOPB set by the third.
    for (const LineCase& c : kLineCases) {
        QString error;
        const auto connection =
            transport.Connect(QStringLiteral("SERIAL:%1?%2").arg(m_slavePath, QLatin1String(c.options)), &error);
        ASSERT_NE(connection, nullptr) << error.toStdString();
        termios tio{};
        // Settings belong to the terminal, not to a descriptor, so the test's own slave shows what
        // the transport set through its descriptor.
        ASSERT_EQ(::tcgetattr(m_slave, &tio), 0);
        EXPECT_EQ(::cfgetospeed(&tio), c.speed) << c.options;
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.options;
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.hardwareFlow) << c.options;
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u) << c.options;
    }
}

TEST_F(SerialTransportTest, UnsupportedSpeedIsRefused) {
    LinuxDeviceTransport transport;
    QString error;
    // 12345 is a valid number but has no termios constant. The message must repeat it so that the
    // user can see which value was refused.
    EXPECT_EQ(transport.Connect(QStringLiteral("SERIAL:%1?baud=12345").arg(m_slavePath), &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("12345"))) << error.toStdString();
}

TEST(SerialConnectTest, PathThatIsNoTtyIsRefused) {
    test::TempFiles files;
    // An ordinary file can be opened for reading and writing, so opening alone does not prove that
    // the path is a serial line.
    const QString plain = files.Write(QStringLiteral("not-a-tty"), "x");
    LinuxDeviceTransport transport;
    QString error;
    EXPECT_EQ(transport.Connect(QStringLiteral("SERIAL:%1?baud=9600").arg(plain), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

// --- Write-only ports ---

TEST(WriteOnlyTransportTest, FilePortIsWrittenAtItsEndAndCannotBeRead) {
    test::TempFiles files;
    const QString path = files.Write(QStringLiteral("printer.out"), "old|");
    LinuxDeviceTransport transport;
    QString error;
    for (const QString& port : {path, QStringLiteral("FILE://") + path}) {
        const auto connection = transport.Connect(port, &error);
        ASSERT_NE(connection, nullptr) << error.toStdString();
        EXPECT_FALSE(connection->CanRead());
        EXPECT_EQ(connection->Write(QByteArray("\x00\xFF", 2), kArrivalMs), 2);
        bool ok = true;
        EXPECT_TRUE(connection->Read(10, 10, &ok).isEmpty());
        EXPECT_FALSE(ok);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old|\x00\xFF\x00\xFF", 8));
}

TEST(WriteOnlyTransportTest, MissingDeviceIsNotCreated) {
    LinuxDeviceTransport transport;
    // One name goes through the PARALLEL scheme and the other is a bare path. Opening with
    // creation allowed could leave an ordinary file under /dev when run with enough rights, and
    // later jobs would vanish into it.
    for (const char* port : {"PARALLEL:/dev/no-such-lp9", "/dev/no-such-device"}) {
        QString error;
        EXPECT_EQ(transport.Connect(QString::fromUtf8(port), &error), nullptr) << port;
        EXPECT_FALSE(error.isEmpty()) << port;
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/dev/no-such-device")));
}

TEST(WriteOnlyTransportTest, ParallelPortToAnExistingDeviceWrites) {
    LinuxDeviceTransport transport;
    QString error;
    // The null device takes any bytes and drops them, so the successful path can run without a
    // printer.
    const auto connection = transport.Connect(QStringLiteral("PARALLEL:/dev/null"), &error);
    ASSERT_NE(connection, nullptr) << error.toStdString();
    EXPECT_EQ(connection->Write("abc", kArrivalMs), 3);
}

}  // namespace
}  // namespace ps
