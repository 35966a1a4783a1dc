#include "platform/UsbPortLibrary.h"

#include "support/FakeUsbBus.h"
#include "support/UsbEmulatorRig.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <limits>
#include <set>

namespace ps::test {
namespace {

TEST(UsbPortLibraryTest, RefreshListsTheDevicesWithPathPortAndId) {
    UsbEmulatorRig rig;
    // This is an ASSERT because the lines below ask for entry 0; with an empty list they would
    // only add misleading failures.
    ASSERT_EQ(rig.ports.USBPrintRefresh(), 1);
    // The search text includes both # signs, so a serial that is cut short or run together with
    // its neighbours in the path does not match.
    EXPECT_TRUE(rig.ports.GetUSBPrintFileName(0).contains(QStringLiteral("#QY20240001#")));
    QString port;
    QString id;
    ASSERT_TRUE(rig.ports.GetUSBHWID(0, port, id));
    EXPECT_EQ(port, QStringLiteral("USB://Quillory/TX-300?serial=QY20240001"));
    EXPECT_TRUE(id.startsWith(QStringLiteral("MFG:Quillory;MDL:TX-300;")));
}

TEST(UsbPortLibraryTest, IndexesOutsideTheListGiveNothing) {
    UsbEmulatorRig rig;
    rig.ports.USBPrintRefresh();
    // The rig has one device, so 0 is the sole valid index: -1 lies just below it and 1 just past
    // the end. The largest int catches a bounds check that adds one to the index before comparing,
    // which would overflow.
    for (const int index : {-1, 1, std::numeric_limits<int>::max()}) {
        // A failed lookup must leave the caller's text alone. Starting from a known word shows a
        // clearing or a partial write, which an empty string would hide.
        QString port = QStringLiteral("kept");
        QString id;
        EXPECT_TRUE(rig.ports.GetUSBPrintFileName(index).isEmpty()) << index;
        EXPECT_FALSE(rig.ports.GetUSBHWID(index, port, id)) << index;
        EXPECT_EQ(port, QStringLiteral("kept")) << index;
    }
}

TEST(UsbPortLibraryTest, OnlyNumbersOneToNOpen) {
    UsbEmulatorRig rig({QStringLiteral("S1"), QStringLiteral("S2")});
    rig.ports.USBPrintRefresh();
    // Port numbers start at 1, unlike the indexes of the list calls, so two devices answer to 1
    // and 2, with 0 and 3 as the nearest misses. The smallest int would overflow if the library
    // turned the number into an index before checking its range.
    for (const int number : {0, -1, 3, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        EXPECT_EQ(rig.ports.OpenPrinterUSBPort(number), -1) << number;
        EXPECT_FALSE(rig.ports.LastOpenError().isEmpty()) << number;
    }
    EXPECT_GE(rig.ports.OpenPrinterUSBPort(1), 0);
    EXPECT_GE(rig.ports.OpenPrinterUSBPort(2), 0);
    // The refused numbers in the loop left an error text behind, so an empty text here shows that
    // a successful open clears it.
    EXPECT_TRUE(rig.ports.LastOpenError().isEmpty());
}

TEST(UsbPortLibraryTest, NothingOpensBeforeTheFirstRefresh) {
    UsbEmulatorRig rig;
    // The rig already holds a printer at this point. Number 1 is refused because the list is still
    // empty, not because the device is absent.
    EXPECT_EQ(rig.ports.OpenPrinterUSBPort(1), -1);
}

TEST(UsbPortLibraryTest, WritesACommandAndReadsThePrintersReply) {
    UsbEmulatorRig rig;
    rig.ports.USBPrintRefresh();
    const int handle = rig.ports.OpenPrinterUSBPort(1);
    ASSERT_GE(handle, 0);
    const QByteArray query = DryingTimeQuery();
    EXPECT_EQ(rig.ports.WritePort(handle, query, 2000), query.size());
    char reply[64] = {};
    const PortRead read = rig.ports.ReadPort(handle, reply, sizeof reply, 2000);
    EXPECT_EQ(read.error, kErrorSuccess);
    // The buffer is not treated as a terminated string: read.count decides how much of it belongs
    // to the reply.
    EXPECT_TRUE(QByteArray(reply, read.count).startsWith(DryingTimeReplyStart()));
    rig.ports.CloseUSBPort(handle);
}

TEST(UsbPortLibraryTest, AReadWithoutReplyReportsTheTimeOutWithNoBytes) {
    UsbEmulatorRig rig;
    rig.ports.USBPrintRefresh();
    const int handle = rig.ports.OpenPrinterUSBPort(1);
    ASSERT_GE(handle, 0);
    // Time is taken from the rig's printer clock, not the wall clock. The difference below proves
    // that the read waited out its full 3000 ms instead of giving up early.
    const std::int64_t before = rig.printerClock.NowMs();
    char reply[16];
    const PortRead read = rig.ports.ReadPort(handle, reply, sizeof reply, 3000);
    EXPECT_EQ(read.error, kErrorTimeout);
    EXPECT_EQ(read.count, 0);
    EXPECT_GE(rig.printerClock.NowMs() - before, 3000);
}

TEST(UsbPortLibraryTest, AClosedHandleNoLongerWorks) {
    UsbEmulatorRig rig;
    rig.ports.USBPrintRefresh();
    const int handle = rig.ports.OpenPrinterUSBPort(1);
    ASSERT_GE(handle, 0);
    rig.ports.CloseUSBPort(handle);
    rig.ports.CloseUSBPort(handle);  // twice is harmless
    char reply[16];
    // A bad handle gives -2, which keeps it apart from 0, the result of a write that timed out
    // before a byte went out.
    EXPECT_EQ(rig.ports.WritePort(handle, "x", 100), -2);
    EXPECT_EQ(rig.ports.ReadPort(handle, reply, sizeof reply, 100).error, kErrorInvalidAccess);
    EXPECT_FALSE(rig.ports.CancelIo(handle));
    // A failed open returns -1, so a caller that passes that result straight on gets the same
    // answer as for a closed handle.
    EXPECT_EQ(rig.ports.WritePort(-1, "x", 100), -2);
}

TEST(UsbPortLibraryTest, RepeatedOpensOfTheSamePortKeepWorking) {
    UsbEmulatorRig rig;
    rig.ports.USBPrintRefresh();
    // The set drops duplicates, so its size after three rounds equals the number of rounds only if
    // no handle came back twice.
    std::set<int> handles;
    for (int round = 0; round < 3; ++round) {
        const int handle = rig.ports.OpenPrinterUSBPort(1);
        ASSERT_GE(handle, 0);
        handles.insert(handle);
        // Each round sends its own query, so the read that follows depends on this round's handle
        // working in both directions.
        EXPECT_EQ(rig.ports.WritePort(handle, DryingTimeQuery(), 1000), DryingTimeQuery().size());
        char reply[64];
        EXPECT_GT(rig.ports.ReadPort(handle, reply, sizeof reply, 1000).count, 0);
        rig.ports.CloseUSBPort(handle);
    }
    EXPECT_EQ(handles.size(), 3u);  // a closed handle is not handed out again

    // Here two handles are open on one port at the same time. Cancelling on the first must not
    // disturb the second, which still has to send its three bytes.
    const int first = rig.ports.OpenPrinterUSBPort(1);
    const int second = rig.ports.OpenPrinterUSBPort(1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_TRUE(rig.ports.CancelIo(first));
    EXPECT_EQ(rig.ports.WritePort(second, "abc", 1000), 3);
}

TEST(UsbPortLibraryTest, PortStatusIsFoundByDevicePath) {
    UsbEmulatorRig rig;
    rig.ports.USBPrintRefresh();
    EXPECT_EQ(rig.ports.PortStatusOfDevice(rig.ports.GetUSBPrintFileName(0)),
              std::optional<std::uint8_t>(rig.printers[0]->StatusByte()));
    EXPECT_EQ(rig.ports.PortStatusOfDevice(QStringLiteral("usb#vid_0000&pid_0000#OTHER#bus000-dev009-if0")),
              std::nullopt);
}

TEST(UsbPortLibraryTest, TheReasonAnOpenFailedIsKept) {
    FakeClock clock;
    FakeUsbBus bus(clock);
    bus.devices.push_back(FakeUsbPrinter(QStringLiteral("USB://Q/T?serial=S1"),
                                         QStringLiteral("usb#vid_1a2b&pid_3c4d#S1#bus001-dev004-if0"), "MFG:Q;MDL:T;"));
    bus.devices.back().openError = QStringLiteral("No permission to open the USB printer");
    UsbPortLibrary ports(bus);
    ports.USBPrintRefresh();
    EXPECT_EQ(ports.OpenPrinterUSBPort(1), -1);
    EXPECT_EQ(ports.LastOpenError(), QStringLiteral("No permission to open the USB printer"));
}

// One scripted result for a 10-byte write and the number WritePort must return for it.
struct WriteCase {
    const char* what;
    // The first value is the count of bytes moved; -1 stands for the whole request, as the first
    // case turns it into 10.
    UsbTransfer outcome;
    int expected;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.what;
}

class UsbPortLibraryWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(UsbPortLibraryWriteTest, TransferOutcomesBecomeCounts) {
    const WriteCase& c = GetParam();
    FakeClock clock;
    FakeUsbBus bus(clock);
    bus.devices.push_back(
        FakeUsbPrinter(QStringLiteral("USB://Q/T"), QStringLiteral("usb#vid_1a2b&pid_3c4d#S1#bus001-dev004-if0"), {}));
    bus.writeOutcomes.push_back(c.outcome);
    UsbPortLibrary ports(bus);
    ports.USBPrintRefresh();
    const int handle = ports.OpenPrinterUSBPort(1);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(ports.WritePort(handle, QByteArray(10, 'w'), 2000), c.expected) << c.what;
}

// A time-out still reports what got through, so 4 bytes give 4 and none give 0. A failure gives -2
// even though 3 bytes had gone out, so a caller cannot take it for a short write.
INSTANTIATE_TEST_SUITE_P(Cases, UsbPortLibraryWriteTest,
                         testing::Values(WriteCase{"all written", {-1, UsbStatus::Ok}, 10},
                                         WriteCase{"timed out part way", {4, UsbStatus::TimedOut}, 4},
                                         WriteCase{"timed out", {0, UsbStatus::TimedOut}, 0},
                                         WriteCase{"failed", {3, UsbStatus::Failed}, -2}));

struct ReadCase {
    const char* what;
    UsbTransfer outcome;
    PortRead expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.what;
}

class UsbPortLibraryReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(UsbPortLibraryReadTest, TransferOutcomesBecomeErrorCodes) {
    const ReadCase& c = GetParam();
    FakeClock clock;
    FakeUsbBus bus(clock);
    bus.devices.push_back(
        FakeUsbPrinter(QStringLiteral("USB://Q/T"), QStringLiteral("usb#vid_1a2b&pid_3c4d#S1#bus001-dev004-if0"), {}));
    bus.readOutcomes.push_back(c.outcome);
    UsbPortLibrary ports(bus);
    ports.USBPrintRefresh();
    const int handle = ports.OpenPrinterUSBPort(1);
    ASSERT_GE(handle, 0);
    char buffer[16];
    const PortRead read = ports.ReadPort(handle, buffer, sizeof buffer, 1000);
    EXPECT_EQ(read.count, c.expected.count) << c.what;
    EXPECT_EQ(read.error, c.expected.error) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsbPortLibraryReadTest,
    testing::Values(ReadCase{"bytes", {5, UsbStatus::Ok}, {5, kErrorSuccess}},
                    ReadCase{"nothing before the time-out", {0, UsbStatus::TimedOut}, {0, kErrorTimeout}},
                    ReadCase{"some before the time-out", {3, UsbStatus::TimedOut}, {3, kErrorSuccess}},
                    ReadCase{"failed", {0, UsbStatus::Failed}, {0, kErrorFailed}},
                    ReadCase{"failed after bytes", {4, UsbStatus::Failed}, {0, kErrorFailed}},
                    ReadCase{"device claims more than asked", {400, UsbStatus::Ok}, {16, kErrorSuccess}}));

// The exchange log: one line per exchange on an opened device, read back from the file.
class UsbExchangeLog {
public:
    UsbExchangeLog() { EXPECT_TRUE(log.Open(dir.filePath(QStringLiteral("log.jsonl")))); }
    // Reads the file through a second handle while the log is still open, so an entry counts only
    // once it has reached the file. Splitting leaves an empty piece after the final line break,
    // which is skipped.
    QList<QJsonObject> Lines() const {
        QFile file(dir.filePath(QStringLiteral("log.jsonl")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QJsonObject> lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) lines.append(QJsonDocument::fromJson(line).object());
        return lines;
    }

    // Must stay declared before the log: members are destroyed in reverse order, so the log goes
    // before the directory that holds its file is removed.
    QTemporaryDir dir;
    ExchangeLog log;
};

TEST(UsbPortLibraryLogTest, EachWriteWithItsReplyIsOneLineOnTheEmulatedPrinter) {
    UsbEmulatorRig rig;
    UsbExchangeLog logged;
    rig.ports.SetExchangeLog(&logged.log, &rig.printerClock, QStringLiteral("usb"));
    rig.ports.USBPrintRefresh();
    const int handle = rig.ports.OpenPrinterUSBPort(1);
    ASSERT_GE(handle, 0);
    char reply[64];
    // Emptying the reply queue first brings nothing: no exchange.
    EXPECT_EQ(rig.ports.ReadPort(handle, reply, sizeof reply, 10).count, 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(rig.ports.WritePort(handle, DryingTimeQuery(), 2000), DryingTimeQuery().size());
        ASSERT_GT(rig.ports.ReadPort(handle, reply, sizeof reply, 2000).count, 0);
    }
    rig.ports.CloseUSBPort(handle);
    const QList<QJsonObject> lines = logged.Lines();
    ASSERT_EQ(lines.size(), 2);
    for (const QJsonObject& line : lines) {
        EXPECT_EQ(line.value(QStringLiteral("printer")).toString(),
                  QStringLiteral("USB://Quillory/TX-300?serial=QY20240001"));
        EXPECT_EQ(line.value(QStringLiteral("route")).toString(), QStringLiteral("usb"));
        EXPECT_EQ(line.value(QStringLiteral("hex")).toString(), QStringLiteral("1B 1D 1E 12 09 1B 1D 1F"));
        EXPECT_EQ(line.value(QStringLiteral("length")).toInt(), 8);
        EXPECT_TRUE(line.value(QStringLiteral("replyHex")).toString().startsWith(QStringLiteral("1B 1D 1E 12 09")));
        EXPECT_EQ(line.value(QStringLiteral("outcome")).toString(), QStringLiteral("reply"));
    }
}

// One scripted exchange with the outcome, length and replyLength that its single log line must
// show.
struct LogCase {
    const char* what;
    std::optional<UsbTransfer> write;  // nullopt: the device does not open
    std::optional<UsbTransfer> read;   // nullopt: no read
    const char* outcome;
    int sent;
    int received;
};

void PrintTo(const LogCase& c, std::ostream* out) {
    *out << c.what;
}

class UsbPortLibraryLogOutcomeTest : public testing::TestWithParam<LogCase> {};

TEST_P(UsbPortLibraryLogOutcomeTest, TheTransfersGiveTheExchangesOutcome) {
    const LogCase& c = GetParam();
    FakeClock clock;
    FakeUsbBus bus(clock);
    bus.devices.push_back(
        FakeUsbPrinter(QStringLiteral("USB://Q/T"), QStringLiteral("usb#vid_1a2b&pid_3c4d#S1#bus001-dev004-if0"), {}));
    if (!c.write) bus.devices.back().openError = QStringLiteral("No permission to open the USB printer");
    UsbExchangeLog logged;
    UsbPortLibrary ports(bus);
    ports.SetExchangeLog(&logged.log, &clock, QStringLiteral("usbip"));
    ports.USBPrintRefresh();
    const int handle = ports.OpenPrinterUSBPort(1);
    if (c.write) {
        ASSERT_GE(handle, 0);
        bus.writeOutcomes.push_back(*c.write);
        ports.WritePort(handle, QByteArray(10, 'w'), 2000);
        if (c.read) {
            bus.readOutcomes.push_back(*c.read);
            char buffer[16];
            ports.ReadPort(handle, buffer, sizeof buffer, 1000);
        }
        ports.CloseUSBPort(handle);
    }
    const QList<QJsonObject> lines = logged.Lines();
    ASSERT_EQ(lines.size(), 1) << c.what;
    EXPECT_EQ(lines.front().value(QStringLiteral("outcome")).toString(), QLatin1String(c.outcome)) << c.what;
    EXPECT_EQ(lines.front().value(QStringLiteral("route")).toString(), QStringLiteral("usbip")) << c.what;
    EXPECT_EQ(lines.front().value(QStringLiteral("length")).toInt(), c.sent) << c.what;
    EXPECT_EQ(lines.front().value(QStringLiteral("replyLength")).toInt(), c.received) << c.what;
    if (!c.write) {
        EXPECT_EQ(lines.front().value(QStringLiteral("note")).toString(),
                  QStringLiteral("No permission to open the USB printer"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsbPortLibraryLogOutcomeTest,
    testing::Values(
        LogCase{"reply", UsbTransfer{-1, UsbStatus::Ok}, UsbTransfer{5, UsbStatus::Ok}, "reply", 10, 5},
        LogCase{"zero-length reply", UsbTransfer{-1, UsbStatus::Ok}, UsbTransfer{0, UsbStatus::Ok}, "no reply", 10, 0},
        LogCase{"write alone", UsbTransfer{-1, UsbStatus::Ok}, std::nullopt, "no reply", 10, 0},
        LogCase{"read timed out", UsbTransfer{-1, UsbStatus::Ok}, UsbTransfer{0, UsbStatus::TimedOut}, "time-out", 10,
                0},
        LogCase{"write timed out part way", UsbTransfer{4, UsbStatus::TimedOut}, std::nullopt, "time-out", 4, 0},
        LogCase{"write failed", UsbTransfer{0, UsbStatus::Failed}, std::nullopt, "refused", 0, 0},
        LogCase{"read failed", UsbTransfer{-1, UsbStatus::Ok}, UsbTransfer{0, UsbStatus::Failed}, "refused", 10, 0},
        LogCase{"device does not open", std::nullopt, std::nullopt, "refused", 0, 0}));

// A USB printer keeps a reply that came after its exchange gave up waiting, for whoever reads
// next. The next exchange is not misled by it: when the reply is there before the next command
// goes out, it is taken out first; when it comes while the next read waits, it is dropped and the
// answer still awaited. Either way the log shows it as stale.
class UsbPortLibraryLateReplyTest : public testing::TestWithParam<bool> {};

TEST_P(UsbPortLibraryLateReplyTest, AReplyThatCameTooLateIsNeverTheNextOnesReply) {
    const bool thereBeforeTheNextCommand = GetParam();
    UsbEmulatorRig rig;
    UsbExchangeLog logged;
    UsbPortLibrary ports(rig.bus, &rig.printerClock);
    ports.SetExchangeLog(&logged.log, &rig.printerClock, QStringLiteral("usb"));
    emu::FaultPlan plan;
    plan.replyDelayMs = 500;
    plan.count = 1;
    rig.printers.front()->SetFaults(plan);
    ports.USBPrintRefresh();
    const QByteArray pageRead = QByteArray::fromHex("1b1d1e 0503 02 24 4f 1b1d1f");
    const QByteArray itemRead = QByteArray::fromHex("1b1d1e 0503 01 50 1b1d1f");
    char reply[256];

    int handle = ports.OpenPrinterUSBPort(1);
    ASSERT_EQ(ports.WritePort(handle, pageRead, 2000), pageRead.size());
    EXPECT_EQ(ports.ReadPort(handle, reply, sizeof reply, 300).count, 0);  // gives up at 300 ms
    ports.CloseUSBPort(handle);
    if (thereBeforeTheNextCommand) rig.printerClock.Advance(300);

    handle = ports.OpenPrinterUSBPort(1);
    ASSERT_EQ(ports.WritePort(handle, itemRead, 2000), itemRead.size());
    const PortRead read = ports.ReadPort(handle, reply, sizeof reply, 2000);
    ports.CloseUSBPort(handle);
    ASSERT_GT(read.count, 6);
    EXPECT_EQ(QByteArray(reply, 7), QByteArray::fromHex("1b1d1e 0503 01 50"))
        << QByteArray(reply, read.count).toHex(' ').constData();

    QStringList outcomes;
    for (const QJsonObject& line : logged.Lines()) outcomes << line.value(QStringLiteral("outcome")).toString();
    EXPECT_EQ(outcomes, (QStringList{QStringLiteral("time-out"), QStringLiteral("stale"), QStringLiteral("reply")}));
    EXPECT_TRUE(logged.Lines()
                    .value(1)
                    .value(QStringLiteral("replyHex"))
                    .toString()
                    .startsWith(QStringLiteral("1B 1D 1E 05 03 02 24")));
}

INSTANTIATE_TEST_SUITE_P(When, UsbPortLibraryLateReplyTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& before) {
                             return before.param ? "ThereBeforeTheNextCommand" : "ComingDuringTheNextRead";
                         });

}  // namespace
}  // namespace ps::test
