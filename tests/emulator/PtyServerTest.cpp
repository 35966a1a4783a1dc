/*
 * Drives a VirtualPrinter through a pseudo-terminal as a host drives a serial line. The server is
 * opened and started, item values are planted, and two rounds follow; in each, ExchangeOnLine
 * opens the slave path anew, writes one page read, collects the reply and closes. The second round
 * shows that the printer still answers after the host has closed the line.
 */
#include "EmulatorTestSupport.h"

#include "emulator/PtyServer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace ps::emu::test {
namespace {

// Opens the line like a serial port (raw) and exchanges one command with bounded waits.
QByteArray ExchangeOnLine(const QString& path, const QByteArray& command, qsizetype want) {
    // O_NOCTTY keeps the line from becoming the controlling terminal of the test process.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) return {};
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    QByteArray out;
    if (::write(fd, command.constData(), static_cast<std::size_t>(command.size())) == command.size()) {
        while (out.size() < want) {
            pollfd p{fd, POLLIN, 0};
            // Each wait is capped at 5 seconds; on a timeout the bytes so far go back to the
            // caller.
            if (::poll(&p, 1, 5000) <= 0) break;
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, n);
        }
    }
    ::close(fd);
    return out;
}

TEST(PtyServerTest, AnswersOnTheLineAndSurvivesAHostReopeningIt) {
    SystemClock clock;
    VirtualPrinter printer(TestProfile(), clock);
    PtyServer pty(printer);
    QString error;
    ASSERT_TRUE(pty.Open({}, &error)) << qPrintable(error);
    pty.Start();
    // Bytes that a cooked terminal would change (0D, 11, 13, 7F) pass unchanged.
    printer.Modify([](PrinterState& s) {
        s.values[0x30] = 0x0D;
        // Goes out low byte first, 7F 13.
        s.values[0x31] = 0x137F;
    });
    for (int round = 0; round < 2; ++round) {
        const auto entries =
            ReadPageReply(ExchangeOnLine(pty.SlavePath(), Hex("1B 1D 1E 05 03 02 30 31 1B 1D 1F"), 16));
        ASSERT_TRUE(entries.has_value()) << round;
        ASSERT_EQ(entries->size(), 2u) << round;
        EXPECT_EQ(entries->at(0x30).value, Hex("0D")) << round;
        EXPECT_EQ(entries->at(0x31).value, Hex("7F 13")) << round;
    }
    pty.Stop();
}

}  // namespace
}  // namespace ps::emu::test
