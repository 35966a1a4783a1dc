/*
 * Checks how USB printers are found, listed, opened, written to, read and asked for their status.
 * Two set-ups stand beneath the same calls: emulated printers that answer by themselves, and a
 * fake bus whose devices, errors and transfer results the test lays down in advance. A device's
 * number is its place in the enumerated list, and the free functions and the port class both work
 * from that list. So devices are added first, then the list is refreshed, and only then are ports
 * opened or written. On the fake bus a test then reads back what was sent, to which device and
 * when.
 */
#include "comm/USBPrinterPort.h"

#include "platform/Clock.h"
#include "platform/UsbPortLibrary.h"
#include "support/FakeUsbBus.h"
#include "support/UsbEmulatorRig.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <limits>

namespace ps::test {
namespace {

// These names carry the same serials that TwoPrinters gives its rig, so kPort1 is found as device
// 0 and kPort2 as device 1. Changing a serial in one place without the other breaks the lookups.
const QString kPort1 = QStringLiteral("USB://Quillory/TX-300?serial=QY20240001");
const QString kPort2 = QStringLiteral("USB://Quillory/TX-300?serial=QY20240002");

// Two emulated printers, the port library over them, and the port class on a fake clock.
struct TwoPrinters {
    // The order of the serials is the order of the printers: rig.printers[0] answers for
    // QY20240001 and rig.printers[1] for QY20240002.
    UsbEmulatorRig rig{{QStringLiteral("QY20240001"), QStringLiteral("QY20240002")}};
    // Drives the port class only. The emulated printers run on rig.printerClock, so time spent
    // waiting for a reply has to be measured there.
    FakeClock clock;
};

// Devices with any ids at all, for the cases no emulated printer shows.
struct OddDevices {
    // The order of these three members matters: the bus is built on the clock and the library on
    // the bus, and members are initialised in the order they are declared.
    FakeClock clock;
    FakeUsbBus bus{clock};
    UsbPortLibrary ports{bus};

    // Appends a device whose number is its position in bus.devices. The path is built so that the
    // serial stands between the second and third hash, and the device part counts from 4: the
    // first device with serial S1 gets "usb#vid_1a2b&pid_3c4d#S1#bus001-dev004-if0", the next one
    // dev005. The library lists the device only after the next refresh, so add before refreshing
    // or before building a port that enumerates.
    void Add(const QString& port, const QString& serial, const QByteArray& id) {
        bus.devices.push_back(FakeUsbPrinter(port,
                                             QStringLiteral("usb#vid_1a2b&pid_3c4d#%1#bus001-dev%2-if0")
                                                 .arg(serial)
                                                 .arg(bus.devices.size() + 4, 3, 10, QLatin1Char('0')),
                                             id));
    }
};

struct FindCase {
    QString portName;
    // The device number, or -1 when no listed port has this name.
    std::int32_t expected;
};

class FindUSBPrinterIndexTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindUSBPrinterIndexTest, MatchesThePortNameExactly) {
    TwoPrinters two;
    EXPECT_EQ(FindUSBPrinterIndex(two.rig.ports, GetParam().portName), GetParam().expected)
        << GetParam().portName.toStdString();
}

// The near misses differ in one respect each: the case of the scheme, the case of the serial, or a
// missing serial. All give -1, so neither case folding nor prefix matching may enter the lookup.
INSTANTIATE_TEST_SUITE_P(Cases, FindUSBPrinterIndexTest,
                         testing::Values(FindCase{kPort1, 0}, FindCase{kPort2, 1},
                                         FindCase{QStringLiteral("usb://Quillory/TX-300?serial=QY20240002"), -1},
                                         FindCase{QStringLiteral("USB://Quillory/TX-300?serial=qy20240002"), -1},
                                         FindCase{QStringLiteral("USB://Quillory/TX-300"), -1},
                                         FindCase{QStringLiteral("LPT1:"), -1}, FindCase{QString(), -1}));

TEST(USBPrinterPortTest, TheNumberFoundIsTheDeviceThatOpens) {
    // A device without a model in its id, and one whose id could not be read (no access, busy
    // with a job), sit before the printer: they must not shift its number onto another device.
    OddDevices odd;
    odd.Add(QStringLiteral("USB://A/One?serial=S1"), QStringLiteral("S1"), "MFG:A;MDL:One;");
    // Has a make but no MDL field. It keeps number 1 and can be found by port name, yet it is left
    // out of the list that ListUSBPrinters builds.
    odd.Add(QStringLiteral("USB://B/Unknown%20Model?serial=S2"), QStringLiteral("S2"), "MFG:B;CMD:ESC;");
    // An empty byte array plays the id that could not be read. It takes number 2, which is why the
    // printer after it must come out as 3.
    odd.Add(QStringLiteral("USB://Unknown/Printer?serial=S4"), QStringLiteral("S4"), QByteArray());
    odd.Add(QStringLiteral("USB://C/Three?serial=S3"), QStringLiteral("S3"), "MFG:C;MDL:Three;");
    odd.ports.USBPrintRefresh();
    const std::int32_t three = FindUSBPrinterIndex(odd.ports, QStringLiteral("USB://C/Three?serial=S3"));
    EXPECT_EQ(three, 3);
    EXPECT_EQ(FindUSBPrinterIndex(odd.ports, QStringLiteral("USB://B/Unknown%20Model?serial=S2")), 1);
    // The number found is passed on unchanged, so the write must land on bus device 3. A lookup
    // that counted only devices with a model would give 1 and send the bytes to B.
    ASSERT_TRUE(WriteUSBPrinter(odd.ports, QByteArray("\x1B@"), three));
    ASSERT_EQ(odd.bus.writes.size(), 1u);
    EXPECT_EQ(odd.bus.writes[0].device, 3);

    QStringList names;
    QStringList files;
    EXPECT_EQ(ListUSBPrinters(odd.ports, &names, &files, QStringLiteral("=")), 2);
    EXPECT_EQ(names, (QStringList{QStringLiteral("AOne=USB://A/One?serial=S1"),
                                  QStringLiteral("CThree=USB://C/Three?serial=S3")}));
    EXPECT_TRUE(files[1].contains(QStringLiteral("#S3#")));
}

// Both devices match the name exactly, and the answer is 1, not 0. A search that stopped at its
// first match would change which printer is used.
TEST(USBPrinterPortTest, TheLastOfTwoDevicesWithTheSamePortNameWins) {
    OddDevices odd;
    odd.Add(QStringLiteral("USB://A/One"), QStringLiteral("S1"), "MFG:A;MDL:One;");
    odd.Add(QStringLiteral("USB://A/One"), QStringLiteral("S2"), "MFG:A;MDL:One;");
    EXPECT_EQ(FindUSBPrinterIndex(odd.ports, QStringLiteral("USB://A/One")), 1);
}

TEST(USBPrinterPortTest, ListUSBPrintersAppendsAndCountsAllLines) {
    TwoPrinters two;
    QStringList names{QStringLiteral("earlier")};
    QStringList files{QStringLiteral("earlier")};
    // The result is the length of the list after appending, not the number of printers found: one
    // earlier line plus two printers gives 3. The earlier line stays at index 0, so the second
    // printer is at index 2.
    EXPECT_EQ(ListUSBPrinters(two.rig.ports, &names, &files, QStringLiteral(" - ")), 3);
    EXPECT_EQ(names[2], QStringLiteral("QuilloryTX-300 - ") + kPort2);
    // A missing list gives -1, which a caller can tell apart from an empty result.
    EXPECT_EQ(ListUSBPrinters(two.rig.ports, nullptr, &files, QStringLiteral("=")), -1);
}

TEST(USBPrinterPortTest, DisplayLineJoinsPortMakeModelAndSerial) {
    OddDevices odd;
    odd.Add(QStringLiteral("USB://Quillory/TX-300?serial=ABC123"), QStringLiteral("ABC123"),
            "MFG:Quillory;MDL:TX-300;CLS:PRINTER;");
    TUSBPrinterPort port(odd.ports, odd.ports, odd.clock, true);
    // The old line must be gone afterwards: unlike ListUSBPrinters, this call replaces the
    // contents of the list it is given.
    QStringList lines{QStringLiteral("old line")};
    port.GetActiveUSBPrinters(lines, false);
    // The exact spacing is part of the format: a colon and two spaces after the port name, make
    // and model run together, then three spaces and the serial in angle brackets.
    EXPECT_EQ(lines, QStringList{QStringLiteral("USB://Quillory/TX-300?serial=ABC123:  QuilloryTX-300   <ABC123>")});
}

TEST(USBPrinterPortTest, EnumerationFillsTheThreeLists) {
    TwoPrinters two;
    TUSBPrinterPort port(two.rig.ports, two.rig.ports, two.clock, true);
    ASSERT_EQ(port.FileNames().size(), 2);
    // The three lists run in parallel, so the same index means the same printer in each. This one
    // joins port name and device file with an equals sign.
    EXPECT_EQ(port.PortFileNames()[1], kPort2 + QLatin1Char('=') + port.FileNames()[1]);
    EXPECT_EQ(port.PrinterNameLines()[0], kPort1 + QStringLiteral(":  QuilloryTX-300   <QY20240001>"));
    // The waiting time in milliseconds that holds until SetTimeout is called.
    EXPECT_EQ(port.Timeout(), 5000);
}

TEST(USBPrinterPortTest, WithoutRefreshNothingIsListedUntilAsked) {
    TwoPrinters two;
    // With false the constructor does not enumerate, so even a connected printer is unknown to
    // this object and its status request is refused.
    TUSBPrinterPort port(two.rig.ports, two.rig.ports, two.clock, false);
    std::uint8_t status = 0;
    EXPECT_FALSE(port.GetPrinterStatusByte(kPort1, status));
    QStringList lines;
    // Passing true enumerates before the lines are filled. The refresh also serves later calls,
    // which is why the same status request now succeeds.
    port.GetActiveUSBPrinters(lines, true);
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(port.GetPrinterStatusByte(kPort1, status));
}

struct FieldCase {
    QString id;
    QString make;
    QString model;      // the display lines' extraction
    // False means the key was not found and the output string is left as it was. True with an
    // empty listModel means the key was there but gave no usable value.
    bool listed;        // the list extraction finds "MDL:"
    QString listModel;  // and gives this value
};

class DeviceIdFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(DeviceIdFieldTest, BothExtractionsFollowTheirRules) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(DeviceIdField(c.id, QStringLiteral("MFG")), c.make);
    EXPECT_EQ(DeviceIdField(c.id, QStringLiteral("MDL")), c.model);
    // Starts with a value no case expects from an extraction, so that a call which fails and still
    // writes to its output is noticed.
    QString listModel = QStringLiteral("untouched");
    EXPECT_EQ(ListDeviceIdField(c.id, QStringLiteral("MDL:"), listModel), c.listed);
    EXPECT_EQ(listModel, c.listed ? c.listModel : QStringLiteral("untouched"));
}

// One length on each side of the list extraction's limit: 49 characters are returned, 50 give an
// empty value. The display extraction returns both in full.
const QString k49 = QString(49, QLatin1Char('m'));
const QString k50 = QString(50, QLatin1Char('m'));

// The second case shows the two rules parting: without a closing semicolon the display extraction
// reads "TX-300" up to the end, while the list extraction reports the key as found but with an
// empty value. Keys are matched by case, so "mfg:" and "mdl:" find nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceIdFieldTest,
    testing::Values(FieldCase{QStringLiteral("MFG:Quillory;MDL:TX-300;"), QStringLiteral("Quillory"),
                              QStringLiteral("TX-300"), true, QStringLiteral("TX-300")},
                    FieldCase{QStringLiteral("MFG:Quillory;MDL:TX-300"), QStringLiteral("Quillory"),
                              QStringLiteral("TX-300"), true, QString()},
                    FieldCase{QStringLiteral("mfg:Quillory;mdl:TX-300;"), QString(), QString(), false, QString()},
                    FieldCase{QStringLiteral("MFG:Quillory;CMD:ESC;"), QStringLiteral("Quillory"), QString(), false,
                              QString()},
                    FieldCase{QStringLiteral("MDL:") + k49 + QStringLiteral(";"), QString(), k49, true, k49},
                    FieldCase{QStringLiteral("MDL:") + k50 + QStringLiteral(";"), QString(), k50, true, QString()},
                    FieldCase{QStringLiteral("MDL:;MFG:;"), QString(), QString(), true, QString()}));

TEST(USBPrinterPortTest, AModelWithoutClosingSemicolonStillShowsInTheDisplayLine) {
    OddDevices odd;
    odd.Add(QStringLiteral("USB://Quillory/Unknown%20Model?serial=ABC123"), QStringLiteral("ABC123"),
            "MFG:Quillory;MDL:TX-300");
    // The port name says "Unknown Model" while the id does hold one. The line must show TX-300, so
    // the model comes from the id through the display extraction and not from the port name.
    TUSBPrinterPort port(odd.ports, odd.ports, odd.clock, true);
    ASSERT_EQ(port.PrinterNameLines().size(), 1);
    EXPECT_TRUE(port.PrinterNameLines()[0].endsWith(QStringLiteral(":  QuilloryTX-300   <ABC123>")));
}

struct SerialCase {
    QString path;
    QString serial;
};

class SerialFromDevicePathTest : public testing::TestWithParam<SerialCase> {};

TEST_P(SerialFromDevicePathTest, TakesThePartBetweenTheRightHashes) {
    EXPECT_EQ(SerialFromDevicePath(GetParam().path), GetParam().serial) << GetParam().path.toStdString();
}

// The serial runs from the second hash to the last one, so "A#B#" after the ids gives "A#B", with
// the inner hash kept. With only two hashes there is no closing one and the result is empty.
// "a#b#c#d" has three hashes and still gives nothing, so counting hashes is not enough to accept a
// path.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialFromDevicePathTest,
    testing::Values(
        SerialCase{QStringLiteral("usb#vid_1a2b&pid_3c4d#ABC123#bus001-dev004-if0"), QStringLiteral("ABC123")},
        SerialCase{QStringLiteral("\\\\?\\usb#vid_04b8&pid_0005#ABC123#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"),
                   QStringLiteral("ABC123")},
        SerialCase{QStringLiteral("usb#vid_1a2b&pid_3c4d#A#B#"), QStringLiteral("A#B")},
        SerialCase{QStringLiteral("usb#vid_1a2b&pid_3c4d#ABC123"), QString()},
        SerialCase{QStringLiteral("a#b#c#d"), QString()}, SerialCase{QString(), QString()}));

struct PortsCase {
    QString setting;
    QStringList names;
    // "<usb>" stands for the emulated printer's device file, whose name is known only once the rig
    // is running.
    QStringList files;
};

class GetLocalPortListTest : public testing::TestWithParam<PortsCase> {};

TEST_P(GetLocalPortListTest, ExpandsUsbAndSplitsTokens) {
    UsbEmulatorRig rig;
    const PortsCase& c = GetParam();
    // Both lists start with a stale entry that must not survive, since this function replaces the
    // contents rather than appending to them.
    QStringList names{QStringLiteral("stale")};
    QStringList files{QStringLiteral("stale")};
    // The file name can be asked for only after a refresh has filled the library's list, hence the
    // two steps in this order.
    const QString usbFile = [&] {
        rig.ports.USBPrintRefresh();
        return rig.ports.GetUSBPrintFileName(0);
    }();
    QStringList expectedFiles = c.files;
    expectedFiles.replaceInStrings(QStringLiteral("<usb>"), usbFile);
    // The return value is the number of ports listed, with a USB entry counted by the printers it
    // expands to: "LPT1  COM1  _USB" gives 3 with one printer connected.
    EXPECT_EQ(GetLocalPortList(rig.ports, c.setting, &names, &files), expectedFiles.size());
    EXPECT_EQ(names, c.names) << c.setting.toStdString();
    EXPECT_EQ(files, expectedFiles) << c.setting.toStdString();
}

const QString kUsbLine = QStringLiteral("QuilloryTX-300 - ") + kPort1;

// Blanks, commas and tabs separate tokens, and runs of them yield no empty ports. Quotes keep the
// blank in "My Port", and a doubled quote inside them stands for one quote character. A word with
// a leading underscore that is not known, such as _FOO, is dropped instead of being listed as a
// port. The two USB words in the fourth case produce one line, not two.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetLocalPortListTest,
    testing::Values(PortsCase{QStringLiteral("LPT1  COM1  _USB"),
                              {QStringLiteral("LPT1"), QStringLiteral("COM1"), kUsbLine},
                              {QStringLiteral("LPT1"), QStringLiteral("COM1"), QStringLiteral("<usb>")}},
                    PortsCase{QStringLiteral(" LPT1,COM2 , ,COM3\t"),
                              {QStringLiteral("LPT1"), QStringLiteral("COM2"), QStringLiteral("COM3")},
                              {QStringLiteral("LPT1"), QStringLiteral("COM2"), QStringLiteral("COM3")}},
                    PortsCase{QStringLiteral("\"My Port\" _FOO \"a\"\"b\""),
                              {QStringLiteral("My Port"), QStringLiteral("a\"b")},
                              {QStringLiteral("My Port"), QStringLiteral("a\"b")}},
                    PortsCase{QStringLiteral("\"_USB\" _usb"), {kUsbLine}, {QStringLiteral("<usb>")}},
                    PortsCase{QString(), {}, {}}));

// Both lists are required. Either one missing gives -1, even for a setting that names no USB port.
TEST(GetLocalPortListTest, AMissingListGivesMinusOne) {
    UsbEmulatorRig rig;
    QStringList names;
    EXPECT_EQ(GetLocalPortList(rig.ports, QStringLiteral("LPT1"), &names, nullptr), -1);
    EXPECT_EQ(GetLocalPortList(rig.ports, QStringLiteral("LPT1"), nullptr, &names), -1);
}

TEST(USBPrinterPortTest, WritingSendsChunksOf4096WithTenMillisecondPauses) {
    OddDevices odd;
    odd.Add(QStringLiteral("USB://Q/T?serial=S1"), QStringLiteral("S1"), "MFG:Q;MDL:T;");
    TUSBPrinterPort port(odd.ports, odd.ports, odd.clock, true);
    ASSERT_TRUE(port.OpenUSBPort(QStringLiteral("USB://Q/T?serial=S1")));
    QByteArray data(9000, '\0');
    // The cast keeps the low eight bits: bytes 0, 1 and 2 are 0, 7 and 14, and byte 37 is 259 -
    // 256 = 3. Neighbouring bytes differ, so a byte lost or repeated at a chunk border shows when
    // the pieces are joined again.
    for (int i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    const std::int64_t start = odd.clock.NowMs();

    EXPECT_EQ(port.Write(data.constData(), static_cast<std::int32_t>(data.size())), 9000);
    ASSERT_EQ(odd.bus.writes.size(), 3u);
    EXPECT_EQ(odd.bus.writes[0].bytes.size(), 4096);
    EXPECT_EQ(odd.bus.writes[1].bytes.size(), 4096);
    // The rest: 9000 - 2 * 4096 = 808.
    EXPECT_EQ(odd.bus.writes[2].bytes.size(), 808);
    EXPECT_EQ(odd.bus.writes[0].atMs, start);
    EXPECT_EQ(odd.bus.writes[1].atMs, start + 10);
    EXPECT_EQ(odd.bus.writes[2].atMs, start + 20);
    // The pause follows the last chunk too, so three chunks cost 30 ms although only two gaps lie
    // between them.
    EXPECT_EQ(odd.clock.NowMs(), start + 30);
    EXPECT_EQ(odd.bus.writes[0].bytes + odd.bus.writes[1].bytes + odd.bus.writes[2].bytes, data);
    EXPECT_EQ(port.LastError(), kErrorSuccess);
}

TEST(USBPrinterPortTest, AZeroLengthWriteSendsNothing) {
    OddDevices odd;
    odd.Add(QStringLiteral("USB://Q/T"), QStringLiteral("S1"), "MFG:Q;MDL:T;");
    TUSBPrinterPort port(odd.ports, odd.ports, odd.clock, true);
    ASSERT_TRUE(port.OpenUSBPort(0u));
    const std::int64_t start = odd.clock.NowMs();
    EXPECT_EQ(port.Write("x", 0), 0);
    // A negative length is treated like zero: nothing is sent, no pause is taken and the result is
    // 0, not an error code.
    EXPECT_EQ(port.Write("x", -5), 0);
    EXPECT_TRUE(odd.bus.writes.empty());
    EXPECT_EQ(odd.clock.NowMs(), start);
}

struct FailedChunkCase {
    const char* what;
    UsbTransfer secondChunk;
    // Bytes sent in total, counting the full first chunk and whatever part of the second got
    // through.
    std::int32_t written;
    int lastError;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter, so it has to stay
// in the same namespace as the struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const FailedChunkCase& c, std::ostream* out) {
    *out << c.what;
}

class WriteFailureTest : public testing::TestWithParam<FailedChunkCase> {};

TEST_P(WriteFailureTest, StopsAtTheChunkThatFailedAndSaysWhy) {
    const FailedChunkCase& c = GetParam();
    OddDevices odd;
    odd.Add(QStringLiteral("USB://Q/T"), QStringLiteral("S1"), "MFG:Q;MDL:T;");
    // The first outcome, -1 with Ok, lets the whole chunk of 4096 bytes through. The second is the
    // one under test.
    odd.bus.writeOutcomes = {{-1, UsbStatus::Ok}, c.secondChunk};
    TUSBPrinterPort port(odd.ports, odd.ports, odd.clock, true);
    ASSERT_TRUE(port.OpenUSBPort(0u));
    const QByteArray data(9000, 'd');
    EXPECT_EQ(port.Write(data.constData(), 9000), c.written) << c.what;
    EXPECT_EQ(port.LastError(), c.lastError) << c.what;
    // 9000 bytes would need three chunks. Two writes show that the last 808 bytes were not tried
    // after the failure.
    EXPECT_EQ(odd.bus.writes.size(), 2u) << c.what;
}

// A time-out after 100 bytes gives 4096 + 100 = 4196, so the partial chunk counts. The other two
// both stop at 4096, and only LastError tells a time-out from a failed transfer.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailureTest,
    testing::Values(FailedChunkCase{"timed out part way", {100, UsbStatus::TimedOut}, 4196, kErrorTimeout},
                    FailedChunkCase{"timed out", {0, UsbStatus::TimedOut}, 4096, kErrorTimeout},
                    FailedChunkCase{"failed", {0, UsbStatus::Failed}, 4096, kErrorInvalidAccess}));

TEST(USBPrinterPortTest, AReadWithoutReplyReportsTheTimeOut) {
    TwoPrinters two;
    TUSBPrinterPort port(two.rig.ports, two.rig.ports, two.clock, true);
    port.SetTimeout(1200);
    ASSERT_TRUE(port.OpenUSBPort(kPort1));
    // Taken from the rig's clock because that is the one that advances while the emulated printer
    // is waited for.
    const std::int64_t before = two.rig.printerClock.NowMs();
    char buffer[32];
    // No query was sent, so there is nothing to read. The result is 0, and the reason must be
    // fetched from LastError.
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(port.LastError(), kErrorTimeout);
    EXPECT_GE(two.rig.printerClock.NowMs() - before, 1200);
}

TEST(USBPrinterPortTest, TransfersWithoutAnOpenDeviceAreAMistake) {
    TwoPrinters two;
    TUSBPrinterPort port(two.rig.ports, two.rig.ports, two.clock, true);
    char buffer[4] = {};
    EXPECT_THROW(port.Write(buffer, 4), UsbPortAssertionError);
    EXPECT_THROW(port.Read(buffer, 4), UsbPortAssertionError);
    ASSERT_TRUE(port.OpenUSBPort(1u));
    port.CloseUSBPort();
    // Even a length of zero throws once the port is closed. The check for an open device therefore
    // comes before the early return that an open port gives for empty writes.
    EXPECT_THROW(port.Write(buffer, 0), UsbPortAssertionError);
}

TEST(USBPrinterPortTest, WriteAndReadExchangesWithThePrinterAndCloses) {
    TwoPrinters two;
    TUSBPrinterPort port(two.rig.ports, two.rig.ports, two.clock, true);
    char buffer[64] = {};
    const QByteArray query = DryingTimeQuery();
    std::memcpy(buffer, query.constData(), static_cast<std::size_t>(query.size()));
    // Goes in as the number of bytes to send and comes back as the number received. The same
    // buffer holds first the query and then the reply, so its full size is passed separately.
    std::int32_t count = static_cast<std::int32_t>(query.size());
    port.WriteAndRead(1, buffer, sizeof buffer, count);
    EXPECT_GT(count, 0);
    EXPECT_TRUE(QByteArray(buffer, count).startsWith(DryingTimeReplyStart()));
    // The second printer got the command, the first nothing.
    EXPECT_FALSE(two.rig.printers[1]->Frames().empty());
    EXPECT_TRUE(two.rig.printers[0]->Frames().empty());
    EXPECT_THROW(port.Read(buffer, 4), UsbPortAssertionError);  // closed again
}

TEST(USBPrinterPortTest, WriteDataAndReadDataOpenTransferAndClose) {
    TwoPrinters two;
    TUSBPrinterPort port(two.rig.ports, two.rig.ports, two.clock, true);
    const QByteArray query = DryingTimeQuery();
    EXPECT_EQ(port.WriteData(0, query.constData(), static_cast<std::int32_t>(query.size())), query.size());
    EXPECT_EQ(two.rig.printers[0]->Frames().size(), 1u);
    // Each call opens the device afresh; the reply the printer queued is still there, as in a
    // real printer, and once it is taken there is nothing more to read.
    char buffer[16];
    std::int32_t count = sizeof buffer;
    // Shortens the wait of the second read below, which has no reply to find and runs until the
    // time-out.
    port.SetTimeout(100);
    port.ReadData(0, buffer, count);
    EXPECT_GT(count, 0);
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray("\x1B\x1D\x1E"));
    // The first call left the length of the reply in count, so the room in the buffer has to be
    // set again before the next read.
    count = sizeof buffer;
    port.ReadData(0, buffer, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(port.LastError(), kErrorTimeout);
    EXPECT_THROW(port.Read(buffer, 4), UsbPortAssertionError);  // closed again
}

// A negative index is a quiet no-op: count and buffer size play no part, no device is opened and
// nothing is thrown. An index past the end of the list is treated differently and raises
// UsbPrinterNotFoundError.
TEST(USBPrinterPortTest, ANegativeIndexDoesNothing) {
    OddDevices odd;
    odd.Add(QStringLiteral("USB://Q/T"), QStringLiteral("S1"), "MFG:Q;MDL:T;");
    TUSBPrinterPort port(odd.ports, odd.ports, odd.clock, true);
    char buffer[4] = {'a', 'b', 'c', 'd'};
    std::int32_t count = 4;
    EXPECT_EQ(port.WriteData(-1, buffer, 4), 0);
    port.ReadData(-1, buffer, count);
    port.WriteAndRead(-1, buffer, 4, count);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(odd.bus.opens, 0);
}

TEST(USBPrinterPortTest, ADeviceThatCannotBeOpenedRaisesTheUsersErrorWithTheReason) {
    OddDevices odd;
    odd.Add(QStringLiteral("USB://Q/T"), QStringLiteral("S1"), "MFG:Q;MDL:T;");
    // Makes opening this listed device fail, and the text must come back through Reason().
    odd.bus.devices[0].openError = QStringLiteral("No permission to open the USB printer USB://Q/T.");
    TUSBPrinterPort port(odd.ports, odd.ports, odd.clock, true);
    char buffer[4] = {};
    std::int32_t count = 4;
    try {
        port.WriteAndRead(0, buffer, 4, count);
        // Reached only if no error was raised, which would otherwise let the test pass without
        // checking anything.
        ADD_FAILURE() << "no error raised";
    } catch (const UsbPrinterNotFoundError& error) {
        // The user sees one fixed sentence whatever went wrong, while the detail stays in
        // Reason(). The comparison after it holds only if what() carries the message as UTF-8.
        EXPECT_EQ(error.Message(), QStringLiteral("没有找到打印机，请确认打印机已正常开机并连接好USB线！"));
        EXPECT_EQ(QString::fromStdString(error.what()), error.Message());
        EXPECT_TRUE(error.Reason().contains(QStringLiteral("No permission")));
    }
    EXPECT_THROW(port.WriteData(5, buffer, 4), UsbPrinterNotFoundError);  // beyond the list
    // This port was built without enumerating, so its list is empty and index 0 is already beyond
    // it, although the device is on the bus.
    TUSBPrinterPort unlisted(odd.ports, odd.ports, odd.clock, false);
    EXPECT_THROW(unlisted.ReadData(0, buffer, count), UsbPrinterNotFoundError);
}

struct StatusByNameCase {
    QString portName;
    bool found;
};

class StatusByNameTest : public testing::TestWithParam<StatusByNameCase> {};

TEST_P(StatusByNameTest, AsksOnlyEnumeratedUsbPorts) {
    const StatusByNameCase& c = GetParam();
    OddDevices odd;
    odd.Add(kPort1, QStringLiteral("QY20240001"), "MFG:Quillory;MDL:TX-300;");
    odd.bus.devices[0].status = 0x1F;
    TUSBPrinterPort port(odd.ports, odd.ports, odd.clock, true);
    std::uint8_t status = 0;
    EXPECT_EQ(port.GetPrinterStatusByte(c.portName, status), c.found) << c.portName.toStdString();
    // A name that is not listed must be refused before the bus is asked, so the request count
    // stays 0, and the caller's status byte keeps its old value.
    EXPECT_EQ(odd.bus.statusRequests, c.found ? 1 : 0) << c.portName.toStdString();
    EXPECT_EQ(status, c.found ? 0x1F : 0) << c.portName.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusByNameTest,
    testing::Values(StatusByNameCase{kPort1, true},
                    StatusByNameCase{QStringLiteral("usb://Quillory/TX-300?serial=QY20240001"), false},
                    StatusByNameCase{QStringLiteral("USB://Quillory/TX-300?serial=OTHER"), false},
                    StatusByNameCase{QStringLiteral("LPT1:"), false}, StatusByNameCase{QString(), false}));

TEST(USBPrinterPortTest, StatusByIndexUsesTheEmulatedPrintersByte) {
    TwoPrinters two;
    emu::FaultPlan busy;
    // An emulated printer set to busy reports 0x1F. Asking by index and by name must both reach
    // this second printer, while the first keeps its own byte.
    busy.busy = true;
    two.rig.printers[1]->SetFaults(busy);
    TUSBPrinterPort port(two.rig.ports, two.rig.ports, two.clock, true);
    std::uint8_t status = 0;
    ASSERT_TRUE(port.GetPrinterStatusByte(1, status));
    EXPECT_EQ(status, 0x1F);
    ASSERT_TRUE(port.GetPrinterStatusByte(kPort2, status));
    EXPECT_EQ(status, 0x1F);
    ASSERT_TRUE(port.GetPrinterStatusByte(0, status));
    EXPECT_EQ(status, two.rig.printers[0]->StatusByte());
    EXPECT_FALSE(port.GetPrinterStatusByte(-1, status));
    EXPECT_FALSE(port.GetPrinterStatusByte(2, status));
}

TEST(USBPrinterPortTest, OpenByPortNameNeedsUsbInTheName) {
    OddDevices odd;
    // This name is listed exactly as given, yet opening it by name is refused: it holds "usb" only
    // in small letters, and capitals are required.
    odd.Add(QStringLiteral("COM1-looking usb port"), QStringLiteral("S1"), "MFG:Q;MDL:T;");
    odd.Add(QStringLiteral("USB://Q/T?serial=S2"), QStringLiteral("S2"), "MFG:Q;MDL:T;");
    TUSBPrinterPort port(odd.ports, odd.ports, odd.clock, true);
    EXPECT_FALSE(port.OpenUSBPort(QStringLiteral("COM1-looking usb port")));
    EXPECT_FALSE(port.OpenUSBPort(QStringLiteral("USB://Q/T?serial=S9")));
    EXPECT_FALSE(port.OpenUSBPort(5u));
    // All three refusals happened before the bus was touched: a name without USB, a serial that is
    // not listed, and an index past the two devices.
    EXPECT_EQ(odd.bus.opens, 0);
    ASSERT_TRUE(port.OpenUSBPort(QStringLiteral("USB://Q/T?serial=S2")));
    EXPECT_EQ(port.Write("abc", 3), 3);
    ASSERT_EQ(odd.bus.writes.size(), 1u);
    EXPECT_EQ(odd.bus.writes[0].device, 1);
}

TEST(WriteUSBPrinterTest, WritesTheBytesToThatPrinter) {
    TwoPrinters two;
    two.rig.ports.USBPrintRefresh();
    EXPECT_TRUE(WriteUSBPrinter(two.rig.ports, "plain text to print", 1));
    EXPECT_TRUE(two.rig.printers[1]->PrintedData().contains("plain text to print"));
    EXPECT_TRUE(two.rig.printers[0]->PrintedData().isEmpty());
    // With two printers 0 and 1 are valid. The first number past the end, a negative one and the
    // largest 32-bit value are all refused with false, not with an exception as in the port class.
    EXPECT_FALSE(WriteUSBPrinter(two.rig.ports, "x", 2));
    EXPECT_FALSE(WriteUSBPrinter(two.rig.ports, "x", -1));
    EXPECT_FALSE(WriteUSBPrinter(two.rig.ports, "x", std::numeric_limits<std::int32_t>::max()));
}

TEST(WriteUSBPrinterTest, APartialWriteIsAFailure) {
    OddDevices odd;
    odd.Add(QStringLiteral("USB://Q/T"), QStringLiteral("S1"), "MFG:Q;MDL:T;");
    // Two of the six bytes go out before the time-out. The function reports only success or
    // failure, so the caller does not learn how many were sent.
    odd.bus.writeOutcomes = {{2, UsbStatus::TimedOut}};
    odd.ports.USBPrintRefresh();
    EXPECT_FALSE(WriteUSBPrinter(odd.ports, "abcdef", 0));
}

}  // namespace
}  // namespace ps::test
