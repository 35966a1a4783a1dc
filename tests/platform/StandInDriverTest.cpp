// Our stand-in driver's connections to socket printers: kept open between exchanges, so that
// bytes a printer sends after an exchange has ended reach the next one, and closed once idle for
// the linger time.

#include "platform/LingeringConnections.h"
#include "platform/StandInDriver.h"

#include "platform/DeviceTransport.h"
#include "platform/Spooler.h"

#include "backends/linux/LinuxDeviceTransport.h"
#include "backends/linux/PosixSharedMemory.h"

#include "support/LoopbackListener.h"

#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace ps {
namespace {

namespace b = driver_block;

// Upper bound for bytes on their way; reached only when something is broken.
constexpr int kArrivalMs = 5000;

class OneSocketPrinter final : public Spooler {
public:
    explicit OneSocketPrinter(quint16 port) : m_port(QStringLiteral("SOCKET://127.0.0.1:%1").arg(port)) {}
    bool OpenPrinter(const QString& name) override { return name == QStringLiteral("P"); }
    std::optional<SpoolerPrinter> GetPrinter(const QString& name) override {
        if (name != QStringLiteral("P")) return std::nullopt;
        return SpoolerPrinter{m_port, QStringLiteral("Local Raw Printer"), true};
    }
    int ActiveJobCount(const QString&) override { return 0; }
    bool SendRawJob(const QString&, const QByteArray&, const QString&) override { return true; }
    QString DriverDirectory() override { return {}; }
    std::optional<QByteArray> GetTimeData(const QString&) override { return std::nullopt; }
    bool SetTimeData(const QString&, const QByteArray&) override { return true; }

private:
    QString m_port;
};

class StandInDriverSocket : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(printer.Valid()); }

    // One exchange through the channel's block, as the program makes it; the reply, or nullopt
    // when the driver reports a failure.
    std::optional<QByteArray> Exchange(const QByteArray& command, qsizetype wanted) {
        const QString name = QStringLiteral("Session\\%1\\QYPRW_APP1").arg(memory.SessionId());
        std::optional<QByteArray> reply;
        {
            const std::unique_ptr<SharedBlock> block = memory.Open(name, b::kSize, nullptr);
            if (!block) return std::nullopt;
            char* data = block->Data();
            qToLittleEndian(static_cast<std::uint32_t>(command.size()), data + b::kWriteLength);
            qToLittleEndian(static_cast<std::uint32_t>(wanted), data + b::kReplyLength);
            if (!command.isEmpty()) std::memcpy(data + b::kData, command.constData(), static_cast<size_t>(command.size()));
            if (driver.QueryValue(QStringLiteral("P"), name) == 1u)
                reply = QByteArray(data + b::kData, qFromLittleEndian<std::uint32_t>(data + b::kReplyLength));
        }
        memory.Remove(name);
        return reply;
    }

    // The printer's side of an exchange on a new connection: takes the command, sends the reply.
    std::thread Answer(QByteArray command, QByteArray reply) {
        return std::thread([this, command, reply] {
            if (printer.Accept(kArrivalMs) && printer.ReadAtLeast(command.size(), kArrivalMs) == command)
                printer.Send(reply);
        });
    }

    test::LoopbackListener printer;
    OneSocketPrinter spooler{printer.Port()};
    LinuxDeviceTransport transport;
    PosixSharedMemory memory;
    StandInDriver driver{spooler, &transport, nullptr, memory,
                         StandInDriver::Timing{.writeTimeoutMs = kArrivalMs, .replyTimeoutMs = kArrivalMs, .quietMs = 50,
                                               .lingerMs = 60000}};
};

// A file request answered with a header, and the image a moment later, as its own transfer.
TEST_F(StandInDriverSocket, BytesSentAfterAnExchangeReachTheNextOne) {
    std::thread answer = Answer("\x1B\x1D\x1E\x06\x03", "HEAD");
    EXPECT_EQ(Exchange("\x1B\x1D\x1E\x06\x03", 1000), QByteArray("HEAD"));
    answer.join();
    ASSERT_TRUE(printer.Send("IMAGE"));  // after the exchange has ended
    EXPECT_EQ(Exchange({}, 5), QByteArray("IMAGE"));
    // Still the same connection: the printer reads the next command on it.
    EXPECT_EQ(Exchange("PING", 0), QByteArray());
    EXPECT_EQ(printer.ReadAtLeast(4, kArrivalMs), QByteArray("PING"));
}

TEST_F(StandInDriverSocket, AConnectionThePrinterClosedIsReplacedByANewOne) {
    std::thread first = Answer("ONE", "1");
    EXPECT_EQ(Exchange("ONE", 10), QByteArray("1"));
    first.join();
    printer.CloseClient();
    QThread::msleep(50);  // the close travels over loopback
    std::thread second = Answer("TWO", "2");
    EXPECT_EQ(Exchange("TWO", 10), QByteArray("2"));
    second.join();
}

// A connection that counts how many of its kind are open.
class CountedConnection final : public DeviceConnection {
public:
    CountedConnection(int& open, bool stillOpen = true) : m_open(open), m_stillOpen(stillOpen) { ++m_open; }
    ~CountedConnection() override { --m_open; }
    qint64 Write(QByteArrayView data, int) override { return data.size(); }
    QByteArray Read(qint64, int, bool* ok) override {
        *ok = true;
        return {};
    }
    bool CanRead() const override { return true; }
    bool StillOpen() const override { return m_stillOpen; }

private:
    int& m_open;
    bool m_stillOpen;
};

TEST(LingeringConnections, KeptForTheLingerTimeThenClosed) {
    FakeClock clock;
    int open = 0;
    LingeringConnections kept(clock, 1000);
    kept.Keep(QStringLiteral("A"), std::make_unique<CountedConnection>(open));
    kept.Keep(QStringLiteral("B"), std::make_unique<CountedConnection>(open));
    EXPECT_EQ(kept.Take(QStringLiteral("C")), nullptr);
    std::unique_ptr<DeviceConnection> a = kept.Take(QStringLiteral("A"));
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(kept.Take(QStringLiteral("A")), nullptr);  // taken: no longer kept
    clock.Advance(999);
    kept.CloseIdle();
    EXPECT_EQ(kept.Count(), 1);
    kept.Keep(QStringLiteral("A"), std::move(a));  // idle again from now
    clock.Advance(1);
    kept.CloseIdle();
    EXPECT_EQ(kept.Count(), 1);  // B went, A stays
    EXPECT_EQ(open, 1);
    EXPECT_NE(kept.Take(QStringLiteral("A")), nullptr);
    EXPECT_EQ(open, 0);
}

TEST(LingeringConnections, ClosedConnectionsAndNoLingerTimeKeepNothing) {
    FakeClock clock;
    int open = 0;
    LingeringConnections kept(clock, 1000);
    kept.Keep(QStringLiteral("A"), std::make_unique<CountedConnection>(open, false));
    EXPECT_EQ(kept.Take(QStringLiteral("A")), nullptr);
    EXPECT_EQ(open, 0);

    LingeringConnections none(clock, 0);
    none.Keep(QStringLiteral("A"), std::make_unique<CountedConnection>(open));
    EXPECT_EQ(open, 0);
    EXPECT_EQ(none.Take(QStringLiteral("A")), nullptr);
}

// The closing thread on the system clock: an idle program does not hold the printer's port.
TEST(LingeringConnections, TheClosingThreadClosesIdleConnections) {
    SystemClock clock;
    int open = 0;
    {
        LingeringConnections kept(clock, 20);
        kept.Keep(QStringLiteral("A"), std::make_unique<CountedConnection>(open));
        for (int waited = 0; kept.Count() > 0 && waited < kArrivalMs; waited += 5) QThread::msleep(5);
        EXPECT_EQ(kept.Count(), 0);
    }
    EXPECT_EQ(open, 0);
}

}  // namespace
}  // namespace ps
