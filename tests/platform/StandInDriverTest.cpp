// Our stand-in driver's connections to socket printers: kept open between exchanges, so that
// bytes a printer sends after an exchange has ended reach the next one, and closed once idle for
// the linger time. And its exchanges with the emulated printer over TCP and a serial line: each
// ends when the reply is whole, and no reply is cut, however slowly its bytes come.

#include "platform/LingeringConnections.h"
#include "platform/StandInDriver.h"

#include "platform/DeviceTransport.h"
#include "platform/Spooler.h"

#include "backends/linux/LinuxDeviceTransport.h"
#include "backends/linux/PosixSharedMemory.h"

#include "emulator/PtyServer.h"
#include "emulator/TcpServer.h"
#include "emulator/VirtualPrinter.h"

#include "support/LoopbackListener.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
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

// The spooler of one printer "P" on the port it is given.
class OnePrinter final : public Spooler {
public:
    explicit OnePrinter(QString port) : m_port(std::move(port)) {}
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

// One exchange through the channel's block, as the program makes it; the reply, or nullopt when
// the driver reports a failure.
std::optional<QByteArray> ExchangeThroughBlock(StandInDriver& driver, PosixSharedMemory& memory,
                                               const QByteArray& command, qsizetype wanted) {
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

class StandInDriverSocket : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(printer.Valid()); }

    std::optional<QByteArray> Exchange(const QByteArray& command, qsizetype wanted) {
        return ExchangeThroughBlock(driver, memory, command, wanted);
    }

    // The printer's side of an exchange on a new connection: takes the command, sends the reply.
    std::thread Answer(QByteArray command, QByteArray reply) {
        return std::thread([this, command, reply] {
            if (printer.Accept(kArrivalMs) && printer.ReadAtLeast(command.size(), kArrivalMs) == command)
                printer.Send(reply);
        });
    }

    test::LoopbackListener printer;
    OnePrinter spooler{QStringLiteral("SOCKET://127.0.0.1:%1").arg(printer.Port())};
    LinuxDeviceTransport transport;
    PosixSharedMemory memory;
    StandInDriver driver{
        spooler, &transport, nullptr, memory,
        StandInDriver::Timing{
            .writeTimeoutMs = kArrivalMs, .replyTimeoutMs = kArrivalMs, .quietMs = 50, .lingerMs = 60000}};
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

// The program's work on the printer is done: the kept connection closes at once, not after the
// linger time (a minute here), so a printer that takes one connection at a time is free.
TEST_F(StandInDriverSocket, AConnectionClosesAsSoonAsThePrintersWorkIsDone) {
    std::thread answer = Answer("ONE", "1");
    EXPECT_EQ(Exchange("ONE", 10), QByteArray("1"));
    answer.join();
    driver.EndWork(QStringLiteral("other printer"));  // not this one's
    driver.EndWork(QStringLiteral("P"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(printer.ReadUntilClosed(kArrivalMs), QByteArray());
    EXPECT_LT(timer.elapsed(), kArrivalMs);  // closed, not given up on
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

// Bytes a printer sends after the exchange that asked for them gave up waiting are not the next
// command's reply: they are taken out before it goes, and logged as stale.
TEST_F(StandInDriverSocket, BytesLeftByAnExchangeThatGaveUpAreDiscardedBeforeTheNextCommand) {
    QTemporaryDir dir;
    ExchangeLog log([](const QString&) {});
    ASSERT_TRUE(log.Open(dir.filePath(QStringLiteral("log.jsonl"))));
    StandInDriver impatient{
        spooler, &transport, nullptr, memory,
        StandInDriver::Timing{.writeTimeoutMs = kArrivalMs, .replyTimeoutMs = 50, .lingerMs = 60000}};
    impatient.SetExchangeLog(&log);
    std::thread answer = Answer("ONE", QByteArray());  // takes the command, answers nothing yet
    EXPECT_EQ(ExchangeThroughBlock(impatient, memory, "ONE", 10), std::nullopt);
    answer.join();
    ASSERT_TRUE(printer.Send("LATE"));  // on loopback, in the driver's socket once sent
    std::thread second([this] {
        if (printer.ReadAtLeast(3, kArrivalMs) == "TWO") printer.Send("2");
    });
    EXPECT_EQ(ExchangeThroughBlock(impatient, memory, "TWO", 10), QByteArray("2"));
    second.join();
    log.Close();
    QFile file(dir.filePath(QStringLiteral("log.jsonl")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("\"outcome\":\"time-out\"")) << lines[0].constData();
    EXPECT_TRUE(lines[1].contains("\"outcome\":\"stale\"") && lines[1].contains("\"replyHex\":\"4C 41 54 45\""))
        << lines[1].constData();
    EXPECT_TRUE(lines[2].contains("\"replyHex\":\"32\"")) << lines[2].constData();
}

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// The emulated printer on its TCP server and on a serial line (a pseudo-terminal at 9600 baud).
class StandInDriverEmulator : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ps::emu::PrinterProfile profile;
        ps::emu::ItemDefinition item;
        for (const auto& [id, width] : {std::pair{0x30, 1}, {0x31, 2}, {0x32, 3}}) {
            item.id = static_cast<std::uint8_t>(id);
            item.setHead = QByteArray("\x01") + static_cast<char>(id);
            item.width = width;
            profile.items.Add(item);
        }
        profile.AddBuiltInItems();
        printer = std::make_unique<ps::emu::VirtualPrinter>(profile, clock);
        // The three-byte value is the frame's own tail: only the reply's layout tells where it
        // ends.
        printer->Modify([](ps::emu::PrinterState& state) {
            state.values[0x30] = 3;
            state.values[0x31] = 660;
            state.values[0x32] = 0x1B1D1F;
        });
        QString port;
        if (Serial()) {
            pty = std::make_unique<ps::emu::PtyServer>(*printer);
            QString error;
            ASSERT_TRUE(pty->Open({}, &error)) << qPrintable(error);
            pty->Start();
            port = QStringLiteral("SERIAL:%1?baud=9600").arg(pty->SlavePath());
        } else {
            tcp = std::make_unique<ps::emu::TcpServer>(*printer);
            ASSERT_TRUE(tcp->Listen(QStringLiteral("127.0.0.1"), 0));
            tcp->Start();
            port = QStringLiteral("SOCKET://127.0.0.1:%1").arg(tcp->Port());
        }
        spooler = std::make_unique<OnePrinter>(port);
    }
    void TearDown() override {
        m_driver.reset();  // closes the kept connection before the servers go
        if (tcp) tcp->Stop();
        if (pty) pty->Stop();
    }
    bool Serial() const { return GetParam(); }
    StandInDriver& Driver(StandInDriver::Timing timing) {
        m_driver = std::make_unique<StandInDriver>(*spooler, &transport, nullptr, memory, timing);
        return *m_driver;
    }

    ps::SystemClock clock;
    std::unique_ptr<ps::emu::VirtualPrinter> printer;
    std::unique_ptr<ps::emu::TcpServer> tcp;
    std::unique_ptr<ps::emu::PtyServer> pty;
    std::unique_ptr<OnePrinter> spooler;
    LinuxDeviceTransport transport;
    PosixSharedMemory memory;
    std::unique_ptr<StandInDriver> m_driver;
};

const char* kPageRead = "1B1D1E 0503 03 30 31 32 1B1D1F";
const char* kPageReply = "1B1D1E 0503 03 30 01 03 31 02 9402 32 03 1B1D1F 1B1D1F";

// Bytes one or two milliseconds apart, as a slow line brings them: every reply arrives whole,
// the page reply whose value holds the tail too, with the program's own buffer sizes.
TEST_P(StandInDriverEmulator, NoReplyIsCutHoweverSlowlyItsBytesCome) {
    StandInDriver& driver = Driver(StandInDriver::Timing{});
    for (const int paceMs : {0, 1, 2}) {
        ps::emu::FaultPlan plan;
        plan.bytePaceMs = paceMs;
        printer->SetFaults(plan);
        EXPECT_EQ(ExchangeThroughBlock(driver, memory, Hex(kPageRead), 4096), Hex(kPageReply)) << paceMs;
        EXPECT_EQ(ExchangeThroughBlock(driver, memory, Hex("1B1D1E 0503 01 32 1B1D1F"), 64),
                  Hex("1B1D1E 0503 01 32 03 1B1D1F 1B1D1F"))
            << paceMs;
        // A set command wants no reply, and the next read finds the new value.
        EXPECT_EQ(ExchangeThroughBlock(driver, memory,
                                       Hex("1B1D1E 0501 1B1D1F 1B1D1E 01 30 07 1B1D1F 1B1D1E 0502 1B1D1F"), 0),
                  QByteArray());
        EXPECT_EQ(ExchangeThroughBlock(driver, memory, Hex("1B1D1E 0503 01 30 1B1D1F"), 64),
                  Hex("1B1D1E 0503 01 30 01 07 1B1D1F"))
            << paceMs;
        printer->Modify([](ps::emu::PrinterState& state) { state.values[0x30] = 3; });
    }
}

// A whole reply ends the exchange at once: the line need not fall quiet (here it would take a
// minute), and bytes the printer sends afterwards are left for the next exchange.
TEST_P(StandInDriverEmulator, AWholeReplyEndsTheExchangeWithoutWaitingForSilence) {
    StandInDriver& driver = Driver(StandInDriver::Timing{.quietMs = 60000, .settleMs = 60000});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(ExchangeThroughBlock(driver, memory, Hex(kPageRead), 4096), Hex(kPageReply));
    EXPECT_LT(timer.elapsed(), 30000);
}

// A page reply that comes after its read gave up, while the next read waits: it is not taken as
// that read's reply (its first entry would pass for the item's value), and the reply that does
// answer is still awaited and taken.
TEST_P(StandInDriverEmulator, ALateReplyIsNeverTheNextReadsReply) {
    StandInDriver& driver = Driver(StandInDriver::Timing{.replyTimeoutMs = 400});
    ps::emu::FaultPlan plan;
    plan.replyDelayMs = 600;
    plan.count = 1;  // only the page read's reply comes late
    printer->SetFaults(plan);
    EXPECT_EQ(ExchangeThroughBlock(driver, memory, Hex(kPageRead), 4096), std::nullopt);
    EXPECT_EQ(ExchangeThroughBlock(driver, memory, Hex("1B1D1E 0503 01 32 1B1D1F"), 64),
              Hex("1B1D1E 0503 01 32 03 1B1D1F 1B1D1F"));
    // Later, the line holds nothing more: the next read gets its own reply at once.
    EXPECT_EQ(ExchangeThroughBlock(driver, memory, Hex("1B1D1E 0503 01 31 1B1D1F"), 64),
              Hex("1B1D1E 0503 01 31 02 9402 1B1D1F"));
}

// Every reply comes after the read has given up: no read takes an earlier one's reply.
TEST_P(StandInDriverEmulator, WhenEveryReplyIsLateEveryReadFails) {
    StandInDriver& driver = Driver(StandInDriver::Timing{.replyTimeoutMs = 150});
    ps::emu::FaultPlan plan;
    plan.replyDelayMs = 250;
    printer->SetFaults(plan);
    EXPECT_EQ(ExchangeThroughBlock(driver, memory, Hex(kPageRead), 4096), std::nullopt);
    for (const char* item : {"1B1D1E 0503 01 30 1B1D1F", "1B1D1E 0503 01 31 1B1D1F"})
        EXPECT_EQ(ExchangeThroughBlock(driver, memory, Hex(item), 64), std::nullopt) << item;
}

INSTANTIATE_TEST_SUITE_P(Lines, StandInDriverEmulator, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& line) { return line.param ? "Serial" : "Tcp"; });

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

// Work over many printers holds a bounded number of connections: past the most kept, the longest
// idle one is closed; a printer whose work is done has its connection closed at once.
TEST(LingeringConnections, AtMostSoManyAreKeptAndADonePrintersIsClosed) {
    FakeClock clock;
    int open = 0;
    constexpr int kMost = 16;
    LingeringConnections kept(clock, 60000, kMost);
    const int ports = kMost + 8;
    for (int i = 0; i < ports; ++i) {
        kept.Keep(QStringLiteral("P%1").arg(i), std::make_unique<CountedConnection>(open));
        clock.Advance(1);
    }
    EXPECT_EQ(kept.Count(), kMost);
    EXPECT_EQ(open, kMost);
    EXPECT_EQ(kept.Take(QStringLiteral("P7")), nullptr);  // among the longest idle
    // Keeping a port's connection again replaces it and closes none of the others.
    kept.Keep(QStringLiteral("P8"), std::make_unique<CountedConnection>(open));
    EXPECT_EQ(open, kMost);
    kept.Close(QStringLiteral("P%1").arg(ports - 1));
    EXPECT_EQ(open, kMost - 1);
    EXPECT_EQ(kept.Take(QStringLiteral("P%1").arg(ports - 1)), nullptr);
    kept.Close(QStringLiteral("unknown"));
    EXPECT_NE(kept.Take(QStringLiteral("P8")), nullptr);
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
