// The USB/IP client bus against the emulator's USB/IP server: in process on one fake clock,
// and as the printer-emulator program. Names as the other USB backends give them, exchanges
// through the port library, each printer hearing only its own commands, and the faults: server
// absent, import refused, a transfer that never completes, and replies that break the protocol.

#include "backends/emulated/EmulatedUsbBus.h"
#include "backends/usbip/UsbipBus.h"
#include "platform/UsbPortLibrary.h"

#include "emulator/UsbipServer.h"
#include "emulator/VirtualPrinter.h"

#include "emulator/TcpTestClient.h"
#include "support/UsbEmulatorRig.h"
#include "usbip/FaultyUsbipServer.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace ps {
namespace {

// Time-out in milliseconds for port calls that are expected to succeed. It runs on the clock
// handed to the bus, which is a FakeClock in most of these tests.
constexpr int kReadMs = 2000;

// Printers on a fake clock, exported by an in-process USB/IP server, and the client bus and
// port library over it on the same clock.
struct UsbipRig {
    // Builds from the printers outwards, because each step needs the one before. Listen on port 0
    // lets the system pick a free port, so server->Port() has a number for the bus only after that
    // call. A constructor cannot use ASSERT, so the result of Listen is kept in listening for a
    // test to check.
    explicit UsbipRig(const QStringList& serials = {QStringLiteral("QY20240001")}) {
        // The server is given plain pointers while the printers member keeps ownership. Each
        // printer sits behind a unique_ptr, so its address stays the same when the vector grows.
        std::vector<emu::VirtualPrinter*> exported;
        for (const QString& serial : serials) {
            emu::PrinterProfile profile;
            profile.serial = serial;
            profile.AddBuiltInItems();
            printers.push_back(std::make_unique<emu::VirtualPrinter>(std::move(profile), clock));
            exported.push_back(printers.back().get());
        }
        server = std::make_unique<emu::UsbipServer>(exported);
        listening = server->Listen(QStringLiteral("127.0.0.1"), 0);
        server->Start();
        bus = std::make_unique<UsbipBus>(std::vector<UsbipServerAddress>{{QStringLiteral("127.0.0.1"), server->Port()}},
                                         clock);
        ports = std::make_unique<UsbPortLibrary>(*bus);
    }
    // The client side goes first: ports was built on *bus, so it must be gone before the bus, and
    // the server stops once both are gone. The printers the server points to are members declared
    // before it, so they are destroyed after it.
    ~UsbipRig() {
        ports.reset();
        bus.reset();
        server->Stop();
    }

    // Declared first and so destroyed last, since the printers and the bus are constructed with
    // it.
    FakeClock clock;
    std::vector<std::unique_ptr<emu::VirtualPrinter>> printers;
    std::unique_ptr<emu::UsbipServer> server;
    bool listening = false;
    std::unique_ptr<UsbipBus> bus;
    std::unique_ptr<UsbPortLibrary> ports;
};

// Writes the drying time query on an open handle and reads the reply.
QByteArray DryingTimeExchange(UsbPortLibrary& ports, int handle, PortRead* result = nullptr) {
    const QByteArray query = test::DryingTimeQuery();
    // A short or failed write returns an empty array without reading, and leaves result untouched.
    // Callers compare the return value with startsWith, so the failure shows up there.
    if (ports.WritePort(handle, query, kReadMs) != query.size()) return {};
    char buffer[64] = {};
    const PortRead read = ports.ReadPort(handle, buffer, sizeof buffer, kReadMs);
    if (result) *result = read;
    // A negative count would make QByteArray measure the buffer up to its first null byte, so it
    // is clamped: a count of -2 gives an empty array.
    return QByteArray(buffer, std::max(read.count, 0));
}

TEST(UsbipBus, NamesPrintersAsTheOtherUsbBackendsDo) {
    UsbipRig rig({QStringLiteral("QY20240001"), QStringLiteral("QY20240002")});
    ASSERT_TRUE(rig.listening);
    const std::vector<UsbDeviceInfo> devices = rig.bus->Refresh();
    // ASSERT rather than EXPECT, because the lines below index devices[0] and devices[1].
    ASSERT_EQ(devices.size(), 2u) << rig.bus->LastRefreshError().toStdString();
    EXPECT_EQ(devices[0].portName, QStringLiteral("USB://Quillory/TX-300?serial=QY20240001"));
    EXPECT_EQ(devices[1].portName, QStringLiteral("USB://Quillory/TX-300?serial=QY20240002"));
    EXPECT_TRUE(devices[1].devicePath.startsWith(QStringLiteral("usb#vid_1a2b&pid_3c4d#QY20240002#")))
        << devices[1].devicePath.toStdString();
    EXPECT_NE(devices[0].devicePath, devices[1].devicePath);
    // The id text that came through the USB/IP route must equal the text built directly from the
    // printer's own id.
    EXPECT_EQ(devices[0].deviceId, UsbDeviceIdText(rig.printers[0]->DeviceId()));

    // The in-process bus names the same printer the same way.
    EmulatedUsbBus emulated;
    emulated.AddPrinter(*rig.printers[1]);
    EXPECT_EQ(emulated.Refresh().at(0).portName, devices[1].portName);
}

TEST(UsbipBus, EachPrinterGetsOnlyItsOwnCommands) {
    UsbipRig rig({QStringLiteral("QY20240001"), QStringLiteral("QY20240002")});
    ASSERT_EQ(rig.ports->USBPrintRefresh(), 2);
    // Open counts printers from 1, while GetUSBPrintFileName and rig.printers count from 0. So
    // OpenPrinterUSBPort(2), GetUSBPrintFileName(1) and rig.printers[1] all mean the printer with
    // serial QY20240002.
    const int handle = rig.ports->OpenPrinterUSBPort(2);
    ASSERT_GT(handle, 0) << rig.ports->LastOpenError().toStdString();
    PortRead read;
    EXPECT_TRUE(DryingTimeExchange(*rig.ports, handle, &read).startsWith(test::DryingTimeReplyStart()));
    EXPECT_EQ(read.error, kErrorSuccess);
    rig.ports->CloseUSBPort(handle);
    // One write must arrive as one frame, and the read must add none. The empty frame list of the
    // other printer shows that the command was not sent to both.
    EXPECT_EQ(rig.printers[1]->Frames().size(), 1u);
    EXPECT_TRUE(rig.printers[0]->Frames().empty());

    // The status is asked for by device name after the handle has been closed, so it does not
    // depend on an open port.
    EXPECT_EQ(rig.ports->PortStatusOfDevice(rig.ports->GetUSBPrintFileName(1)), rig.printers[1]->StatusByte());
}

TEST(UsbipBus, ATransferThatNeverCompletesTimesOutAndIsUnlinked) {
    UsbipRig rig;
    ASSERT_EQ(rig.ports->USBPrintRefresh(), 1);
    const int handle = rig.ports->OpenPrinterUSBPort(1);
    ASSERT_GT(handle, 0);
    char buffer[64];
    const std::int64_t before = rig.clock.NowMs();
    // Nothing was written before this read, so no reply can arrive and the full 300 ms pass on the
    // rig's fake clock.
    const PortRead read = rig.ports->ReadPort(handle, buffer, sizeof buffer, 300);  // the printer has nothing to say
    EXPECT_EQ(read.count, 0);
    EXPECT_EQ(read.error, kErrorTimeout);
    EXPECT_GE(rig.clock.NowMs() - before, 300);
    // The bulk IN that timed out is withdrawn with a single unlink. If it stayed queued at the
    // server, it could swallow the bytes of the next reply.
    EXPECT_EQ(rig.server->UnlinkCount(), 1);
    // Nothing was left pending: the next exchange gets its own reply.
    EXPECT_TRUE(DryingTimeExchange(*rig.ports, handle).startsWith(test::DryingTimeReplyStart()));
}

TEST(UsbipBus, AnAbsentServerIsNamedInTheError) {
    std::uint16_t closedPort = 0;
    {
        // Listening on port 0 and then leaving the scope yields a port number that was free a
        // moment ago. A fixed number could belong to a real service on the machine running the
        // test.
        emu::UsbipServer gone({});
        ASSERT_TRUE(gone.Listen(QStringLiteral("127.0.0.1"), 0));
        closedPort = gone.Port();
    }
    FakeClock clock;
    UsbipBus bus({{QStringLiteral("127.0.0.1"), closedPort}}, clock);
    UsbPortLibrary ports(bus);
    EXPECT_EQ(ports.USBPrintRefresh(), 0);
    // Just the beginning of the message is compared, so whatever reason follows the address may
    // vary between systems.
    const QString expected = QStringLiteral("The USB/IP server 127.0.0.1:%1 cannot be reached").arg(closedPort);
    EXPECT_TRUE(bus.LastRefreshError().startsWith(expected)) << bus.LastRefreshError().toStdString();
    QString error;
    // Opening an index after a failed refresh must return null and name the unreachable server,
    // not merely report that there is no such device.
    EXPECT_EQ(bus.Open(0, &error), nullptr);
    EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
}

TEST(UsbipBus, AnImportTheServerRefusesSaysWhy) {
    UsbipRig rig;
    // The refresh comes before the other client's import, so position 1 is already known and the
    // open below fails at the import, not at the lookup.
    ASSERT_EQ(rig.ports->USBPrintRefresh(), 1);
    // Another computer imports the printer first.
    emu::test::Client other(rig.server->Port());
    ASSERT_TRUE(other.Send(usbip::EncodeImportRequest("1-1")));
    // Waiting for the whole import reply, header and device record, makes sure the server has
    // handed the printer to the other client before the port library tries. Without it the two
    // imports would race. The client object lives to the end of the test and keeps its import.
    ASSERT_EQ(other.Read(usbip::kOpHeaderSize + usbip::kDeviceRecordSize).size(),
              usbip::kOpHeaderSize + usbip::kDeviceRecordSize);
    EXPECT_EQ(rig.ports->OpenPrinterUSBPort(1), -1);
    EXPECT_TRUE(rig.ports->LastOpenError().contains(
        QStringLiteral("refused to hand over the printer 1-1: the device is in use by another computer")))
        << rig.ports->LastOpenError().toStdString();
    // A printer that cannot be asked gives an empty optional, so the failure cannot be mistaken
    // for a status byte. Index 0 here is the printer opened as 1 above.
    EXPECT_FALSE(rig.ports->PortStatusOfDevice(rig.ports->GetUSBPrintFileName(0)).has_value());
}

// The name becomes the last part of the test's name, so it may hold just letters, digits and
// underscores, and must be unique in the list.
struct FaultCase {
    const char* name;
    test::BulkInFault fault;
};

class UsbipBusFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(UsbipBusFaults, FailTheReadAndBreakOnlyThatImport) {
    FakeClock clock;
    emu::PrinterProfile profile;
    profile.AddBuiltInItems();
    emu::VirtualPrinter printer(profile, clock);
    // Declared after the printer it uses and before the bus and ports. The client is therefore
    // destroyed first, and the destructor's join need not sit through the server thread's 5000 ms
    // wait for another header. The printer outlives that thread.
    test::FaultyUsbipServer server(printer, GetParam().fault);
    UsbipBus bus({{QStringLiteral("127.0.0.1"), server.Port()}}, clock);
    UsbPortLibrary ports(bus);
    ASSERT_EQ(ports.USBPrintRefresh(), 1);
    const int handle = ports.OpenPrinterUSBPort(1);
    ASSERT_GT(handle, 0) << ports.LastOpenError().toStdString();
    // The write has to succeed, since the server answers control and bulk OUT requests correctly
    // and misbehaves from the first bulk IN.
    ASSERT_EQ(ports.WritePort(handle, test::DryingTimeQuery(), kReadMs), test::DryingTimeQuery().size());
    char buffer[64];
    const std::int64_t before = clock.NowMs();
    const PortRead read = ports.ReadPort(handle, buffer, sizeof buffer, 100);
    EXPECT_EQ(read.count, 0);
    // Even the silent server must give kErrorFailed and not kErrorTimeout. A plain time-out is
    // reported when the unlink is answered; without that answer the state of the connection is
    // unknown and the import is given up.
    EXPECT_EQ(read.error, kErrorFailed);
    // The server counts bulk IN requests, so 1 shows that the failed read was not tried again.
    EXPECT_EQ(server.FaultsSent(), 1);
    // Bounded: at most the read's time-out and the wait for the unlink's answer.
    EXPECT_LE(clock.NowMs() - before, 100 + UsbipUrbChannel::kUnlinkTimeoutMs + UsbipSocket::kPollStepMs);
    // The broken import fails at once from then on; a fresh open imports again.
    EXPECT_EQ(ports.WritePort(handle, test::DryingTimeQuery(), kReadMs), -2);
    // The server handles one client at a time, so the old connection has to end before a new
    // import can be answered.
    ports.CloseUSBPort(handle);
    const int again = ports.OpenPrinterUSBPort(1);
    // Checked no further than the open, because the next bulk IN would meet the same fault.
    EXPECT_GT(again, 0) << ports.LastOpenError().toStdString();
}

// SlowReply is left out because its read must succeed; it has a test of its own below.
INSTANTIATE_TEST_SUITE_P(Cases, UsbipBusFaults,
                         testing::Values(FaultCase{"GarbageInsteadOfAHeader", test::BulkInFault::Garbage},
                                         FaultCase{"ReplyLongerThanAsked", test::BulkInFault::LongerThanAsked},
                                         FaultCase{"ConnectionDroppedDuringBulkIn", test::BulkInFault::DropConnection},
                                         FaultCase{"UnlinkNeverAnswered", test::BulkInFault::NeverAnswers}),
                         [](const testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

// The server sends 10 bytes, less than a header, then waits 300 ms before sending the rest. The
// read allows 300 / 3 = 100 ms, so its deadline falls inside that gap. Giving up there would leave
// the remaining bytes in the stream, where they would be taken for the start of the next header.
TEST(UsbipBus, AReplyThatBeganBeforeTheTimeOutIsReadWhole) {
    FakeClock clock;
    emu::PrinterProfile profile;
    profile.AddBuiltInItems();
    emu::VirtualPrinter printer(profile, clock);
    test::FaultyUsbipServer server(printer, test::BulkInFault::SlowReply);
    UsbipBus bus({{QStringLiteral("127.0.0.1"), server.Port()}}, clock);
    UsbPortLibrary ports(bus);
    ASSERT_EQ(ports.USBPrintRefresh(), 1);
    const int handle = ports.OpenPrinterUSBPort(1);
    ASSERT_GT(handle, 0) << ports.LastOpenError().toStdString();
    ASSERT_EQ(ports.WritePort(handle, test::DryingTimeQuery(), kReadMs), test::DryingTimeQuery().size());
    char buffer[64];
    // The read's time-out passes inside the reply's header.
    const PortRead read = ports.ReadPort(handle, buffer, sizeof buffer, test::FaultyUsbipServer::kSlowReplyGapMs / 3);
    // ASSERT guards the QByteArray built from read.count below: the buffer is uninitialised, and a
    // negative count would make Qt search it for a null byte.
    ASSERT_GT(read.count, 0);
    EXPECT_EQ(read.error, kErrorSuccess);
    EXPECT_TRUE(QByteArray(buffer, read.count).startsWith(test::DryingTimeReplyStart()));
    EXPECT_TRUE(
        DryingTimeExchange(ports, handle).startsWith(test::DryingTimeReplyStart()));  // the channel is still in step
}

TEST(UsbipBus, PrinterThatDropsItsConnectionMidReplyEndsTheImport) {
    UsbipRig rig;
    emu::FaultPlan faults;
    faults.disconnectAfter = 3;
    rig.printers[0]->SetFaults(faults);
    ASSERT_EQ(rig.ports->USBPrintRefresh(), 1);
    const int handle = rig.ports->OpenPrinterUSBPort(1);
    ASSERT_GT(handle, 0);
    PortRead read;
    const QByteArray partial = DryingTimeExchange(*rig.ports, handle, &read);
    // How much of the reply gets through before the break is left open: anything from nothing to
    // the 3 bytes of the fault plan passes.
    EXPECT_LE(partial.size(), 3);
    char buffer[64];
    // Once the connection is gone, a further read reports a failure and not a time-out, whatever
    // the first read managed to deliver.
    EXPECT_EQ(rig.ports->ReadPort(handle, buffer, sizeof buffer, kReadMs).error, kErrorFailed);
    rig.ports->CloseUSBPort(handle);
    // The fault plan must be cleared before the new import, or the next reply would be cut off
    // after 3 bytes as well.
    rig.printers[0]->SetFaults({});
    const int again = rig.ports->OpenPrinterUSBPort(1);
    ASSERT_GT(again, 0) << rig.ports->LastOpenError().toStdString();
    EXPECT_TRUE(DryingTimeExchange(*rig.ports, again).startsWith(test::DryingTimeReplyStart()));
}

struct ServerListCase {
    const char* text;
    std::vector<UsbipServerAddress> servers;  // empty: refused
};

class UsbipServerList : public testing::TestWithParam<ServerListCase> {};

TEST_P(UsbipServerList, ParsesHostsAndPorts) {
    QString error;
    const auto servers = ParseUsbipServers(QString::fromUtf8(GetParam().text), &error);
    // A refused text must give both no list and an error message.
    if (GetParam().servers.empty()) {
        EXPECT_FALSE(servers.has_value());
        EXPECT_FALSE(error.isEmpty());
    } else {
        ASSERT_TRUE(servers.has_value()) << error.toStdString();
        // Vector equality also checks that the servers keep the order of the text.
        EXPECT_EQ(*servers, GetParam().servers);
    }
}

// 3240 is the registered USB/IP port and applies when the text names none. Brackets separate an
// IPv6 address from its port, so [::1]:5000 gives host ::1 and port 5000, while a bare ::1 is a
// host as a whole. Blanks around the commas and names are dropped. Port 0 and 70000, which is
// above 65535, are refused, and so is an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsbipServerList,
    testing::Values(ServerListCase{"printserver", {{QStringLiteral("printserver"), 3240}}},
                    ServerListCase{"10.0.0.5:3241", {{QStringLiteral("10.0.0.5"), 3241}}},
                    ServerListCase{" a:1 , b ", {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 3240}}},
                    ServerListCase{"[::1]:5000", {{QStringLiteral("::1"), 5000}}},
                    ServerListCase{"[fe80::1]", {{QStringLiteral("fe80::1"), 3240}}},
                    ServerListCase{"::1", {{QStringLiteral("::1"), 3240}}}, ServerListCase{"", {}},
                    ServerListCase{"host:", {}}, ServerListCase{"host:0", {}}, ServerListCase{"host:70000", {}},
                    ServerListCase{"host:port", {}}, ServerListCase{"[::1", {}}, ServerListCase{"[::1]x", {}},
                    ServerListCase{":3240", {}}));

// The printer-emulator program exporting two printers, on the real clock.
TEST(UsbipBus, ReachesThePrinterEmulatorProgram) {
    QProcess emulator;
    // With port 0 the program chooses a free port and prints it in its first line, which is parsed
    // below.
    emulator.start(QStringLiteral(PS_EMULATOR_PROGRAM), {QStringLiteral("--usbip"), QStringLiteral("127.0.0.1:0"),
                                                         QStringLiteral("--usbip-count"), QStringLiteral("2")});
    ASSERT_TRUE(emulator.waitForStarted(5000));
    // waitForReadyRead may return after part of a line, so the loop goes on until a whole line is
    // there, for at most 100 x 100 ms = 10 s.
    for (int i = 0; i < 100 && !emulator.canReadLine(); ++i) emulator.waitForReadyRead(100);
    const QString line = QString::fromUtf8(emulator.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith(QStringLiteral("usbip listening 127.0.0.1:"))) << line.toStdString();
    // The emulator is a separate process and cannot share a FakeClock, so the time-outs here are
    // real time.
    SystemClock clock;
    UsbipBus bus({{QStringLiteral("127.0.0.1"), static_cast<std::uint16_t>(line.section(u':', -1).toUInt())}}, clock);
    UsbPortLibrary ports(bus);
    ASSERT_EQ(ports.USBPrintRefresh(), 2) << bus.LastRefreshError().toStdString();
    QString first, second, id;
    ASSERT_TRUE(ports.GetUSBHWID(0, first, id));
    ASSERT_TRUE(ports.GetUSBHWID(1, second, id));
    EXPECT_EQ(first, QStringLiteral("USB://Quillory/TX-300?serial=QY20240001"));
    EXPECT_EQ(second, QStringLiteral("USB://Quillory/TX-300?serial=QY20240002"));
    const int handle = ports.OpenPrinterUSBPort(2);
    ASSERT_GT(handle, 0) << ports.LastOpenError().toStdString();
    EXPECT_TRUE(DryingTimeExchange(ports, handle).startsWith(test::DryingTimeReplyStart()));
    ports.CloseUSBPort(handle);
    emulator.terminate();
    EXPECT_TRUE(emulator.waitForFinished(5000));
    // The exit code means something only once the process has finished, hence the wait before it.
    // Zero shows that the program ended in good order when asked to terminate.
    EXPECT_EQ(emulator.exitCode(), 0);
}

}  // namespace
}  // namespace ps
