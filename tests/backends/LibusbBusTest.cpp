/*
 * Runs the libusb bus against a scripted fake of libusb that records calls, lengths and time-outs,
 * so the tests check both the results and the traffic that led to them. Refresh builds the list of
 * printers, and Open and PortStatus take an index into it. Opening detaches the kernel driver and
 * claims the interface, and destroying the last open device undoes this. The tests keep a share in
 * the fake's state and change it between calls to replug a device or make a step fail. The last
 * test uses the real libusb and is skipped where that cannot start.
 */
#include "backends/linux/LibusbBus.h"

#include "comm/USBPrinterPort.h"
#include "platform/UdevRule.h"
#include "support/FakeLibusbApi.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>

namespace ps::test {
namespace {

// The SN here equals the default serial string of AddPrinter. A test that must tell the two
// sources apart has to pass different values.
const QByteArray kQuilloryId = "MFG:Quillory;MDL:TX-300;CMD:ESC/P;CLS:PRINTER;SN:A1B2C3;";

class LibusbBusTest : public testing::Test {
protected:
    // Declared before the bus because members are initialised in order and the bus's initialiser
    // already uses it. The test and the fake share this one state.
    std::shared_ptr<FakeUsbState> usb = std::make_shared<FakeUsbState>();
    LibusbBus bus{std::make_unique<FakeLibusbApi>(usb)};

    // Addresses count up from 4 by the number of devices already on the bus, so the first printer
    // is 1-4 in the recorded calls. The reference points into the shared list; finish changing the
    // device through it before adding another.
    FakeUsbDevice& AddPrinter(const QByteArray& idText = kQuilloryId, const QByteArray& serialString = "A1B2C3") {
        usb->devices.push_back(FakePrinter(static_cast<std::uint8_t>(4 + usb->devices.size()), idText, serialString));
        return usb->devices.back();
    }
    bool Called(const std::string& call) const { return usb->Count(call) > 0; }
    // The calls made on one device, in order, without its name.
    std::vector<std::string> CallsOf(const std::string& device) const {
        std::vector<std::string> calls;
        for (const std::string& call : usb->calls) {
            // rfind from position 0 is a test for a prefix. The space after the name keeps 1-4
            // from also matching 1-40; "1-4 claim 0" gives "claim 0".
            if (call.rfind(device + " ", 0) == 0) calls.push_back(call.substr(device.size() + 1));
        }
        return calls;
    }
};

TEST_F(LibusbBusTest, ListsPrinterInterfacesAndSkipsOtherDevices) {
    AddPrinter();
    FakeUsbDevice storage;
    storage.address = 5;
    storage.settings = {FakeMassStorageInterface()};
    usb->devices.push_back(storage);
    FakeUsbDevice ieee1284dot4 = FakePrinter(6, "MFG:Other;MDL:Dot4;");
    // Its one interface is a printer interface of protocol 3, IEEE 1284.4, which the bus leaves
    // out, while protocols 1 and 2 are listed.
    ieee1284dot4.settings = {FakePrinterInterface(0, 3)};
    usb->devices.push_back(ieee1284dot4);
    // This is the fourth device on the bus but index 1 of the list, since skipped devices take no
    // index.
    AddPrinter("MFG:Quillory;MDL:QP-10;SN:Z9;", "Z9");

    const std::vector<UsbDeviceInfo> devices = bus.Refresh();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].portName, QStringLiteral("USB://Quillory/TX-300?serial=A1B2C3"));
    // The path holds vendor and product id, then the serial, then bus, address and interface
    // number. Address 4 becomes dev004.
    EXPECT_EQ(devices[0].devicePath, QStringLiteral("usb#vid_1a2b&pid_3c4d#A1B2C3#bus001-dev004-if0"));
    EXPECT_EQ(devices[0].deviceId, kQuilloryId);
    EXPECT_EQ(devices[1].portName, QStringLiteral("USB://Quillory/QP-10?serial=Z9"));
    EXPECT_FALSE(Called("1-5 open"));  // the storage device is never touched
}

TEST_F(LibusbBusTest, TheSerialNumberComesBackOutOfTheDevicePath) {
    AddPrinter();
    // This id has no SN, so the serial can only come from the device's string. Its dash and dot
    // must pass through the path and the port name unchanged.
    AddPrinter("MFG:Quillory;MDL:TX-300;", "QY-77.1");
    const std::vector<UsbDeviceInfo> devices = bus.Refresh();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(SerialFromDevicePath(devices[0].devicePath), QStringLiteral("A1B2C3"));
    EXPECT_EQ(SerialFromDevicePath(devices[1].devicePath), QStringLiteral("QY-77.1"));
    EXPECT_EQ(devices[1].portName, QStringLiteral("USB://Quillory/TX-300?serial=QY-77.1"));
}

TEST_F(LibusbBusTest, TheDevicesOwnStringsNameItAsCupsDoes) {
    // The serial number is the iSerialNumber string as read, never the id's SN; without MFG and
    // MDL in the id, the iManufacturer and iProduct strings give make and model.
    AddPrinter("MFG:Quillory;MDL:TX-300;SN:FROMID;", {});
    AddPrinter("MFG:Quillory;MDL:TX-300;", " AB ");
    FakeUsbDevice& bare = AddPrinter("CMD:ESC/P;CLS:PRINTER;", "QY9");
    bare.manufacturerString = "Quillory";
    bare.productString = "TX-300";
    const std::vector<UsbDeviceInfo> devices = bus.Refresh();
    ASSERT_EQ(devices.size(), 3u);
    // Without a serial string the whole query part is left out, even though the id offers
    // SN:FROMID.
    EXPECT_EQ(devices[0].portName, QStringLiteral("USB://Quillory/TX-300"));
    // The spaces around AB belong to the serial and are encoded as %20, not trimmed.
    EXPECT_EQ(devices[1].portName, QStringLiteral("USB://Quillory/TX-300?serial=%20AB%20"));
    EXPECT_EQ(devices[2].portName, QStringLiteral("USB://Quillory/TX-300?serial=QY9"));
}

TEST(LibusbBusWithoutLibusb, ListsNothingAndSaysWhyNothingOpens) {
    // A null API is a valid way to build the bus. The list is then empty, and the reason given
    // here becomes the error text of Open.
    LibusbBus bus(nullptr, QStringLiteral("libusb did not start"));
    EXPECT_TRUE(bus.Refresh().empty());
    QString error;
    EXPECT_EQ(bus.Open(0, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("libusb did not start"));
    EXPECT_FALSE(bus.PortStatus(0).has_value());
}

TEST_F(LibusbBusTest, SpecialCharactersOfMakeAndModelArePercentEncoded) {
    AddPrinter("MFG:Acme & Sons/Ltd;MDL:Jet 5 \xb5;SN:7 7;", "7 7");
    const std::vector<UsbDeviceInfo> devices = bus.Refresh();
    ASSERT_EQ(devices.size(), 1u);
    // The slash inside the make becomes %2F, so it cannot be taken for the one between make and
    // model. The ampersand stays as it is, and the single byte 0xB5 becomes %B5, not the two bytes
    // it would have in UTF-8.
    EXPECT_EQ(devices[0].portName, QStringLiteral("USB://Acme%20&%20Sons%2FLtd/Jet%205%20%B5?serial=7%207"));
}

TEST_F(LibusbBusTest, ASecondPrinterInterfaceIsNamedWithItsNumber) {
    FakeUsbDevice& device = AddPrinter();
    // Interface 1 has two alternate settings, protocol 1 as setting 0 and protocol 2 as setting 1.
    // They are one interface and so give one entry, and its number is added to the port name
    // because it is not 0.
    device.settings = {FakeMassStorageInterface(), FakePrinterInterface(1, 1), FakePrinterInterface(1, 2, 1)};
    const std::vector<UsbDeviceInfo> devices = bus.Refresh();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].portName, QStringLiteral("USB://Quillory/TX-300?serial=A1B2C3&interface=1"));
    EXPECT_EQ(devices[0].devicePath, QStringLiteral("usb#vid_1a2b&pid_3c4d#A1B2C3#bus001-dev004-if1"));
    // The bidirectional alternate setting 1 of interface 1 was chosen and asked for its id.
    EXPECT_TRUE(Called("1-4 altsetting 1 1"));
    // The last field is the index of the request: its high byte is interface 1 and its low byte
    // alternate setting 1.
    EXPECT_TRUE(Called("1-4 control a1 00 0000 0101"));
}

TEST_F(LibusbBusTest, DeviceIdIsAskedForWithABoundedLength) {
    AddPrinter();
    bus.Refresh();
    ASSERT_FALSE(usb->controlLengths.empty());
    // The length asked for is the fixed limit, as the device's own length is not known before it
    // answers.
    EXPECT_EQ(usb->controlLengths.front(), kUsbDeviceIdMaxBytes);
    // Zero is ruled out because libusb takes a time-out of 0 as no limit, and a silent device
    // would then block the enumeration.
    EXPECT_TRUE(
        std::all_of(usb->timeouts.begin(), usb->timeouts.end(), [](unsigned ms) { return ms > 0 && ms <= 5000; }));
}

// The reply is what the device sends, with its two length bytes in front; idSize is what must
// remain once they are taken off. An empty reply stands for a stalled request.
struct IdBoundCase {
    const char* what;
    QByteArray reply;
    qsizetype idSize;
    const char* portName;
};

void PrintTo(const IdBoundCase& c, std::ostream* out) {
    *out << c.what;
}

class LibusbBusIdBoundsTest : public LibusbBusTest, public testing::WithParamInterface<IdBoundCase> {};

TEST_P(LibusbBusIdBoundsTest, AnnouncedLengthsAreCheckedBeforeUse) {
    const IdBoundCase& c = GetParam();
    FakeUsbDevice& device = AddPrinter();
    device.deviceIdReply = c.reply;
    device.serialString = "SER1";
    const std::vector<UsbDeviceInfo> devices = bus.Refresh();
    ASSERT_EQ(devices.size(), 1u) << c.what;
    EXPECT_EQ(devices[0].deviceId.size(), c.idSize) << c.what;
    EXPECT_EQ(devices[0].portName, QString::fromLatin1(c.portName)) << c.what;
}

// Puts the length in front as two bytes, high byte first: 40000 is 0x9C40 and gives 0x9C, 0x40.
// The length is not derived from the text, so a case can announce more or less than it sends.
QByteArray Announcing(int length, const QByteArray& text) {
    return QByteArray(1, static_cast<char>(length >> 8)) + QByteArray(1, static_cast<char>(length & 0xFF)) + text;
}

// An announced 40000 is cut to the request limit, less the two length bytes. An announced 1 is
// smaller than the length bytes themselves, so the id is empty. Without an id the make and model
// fall back to Unknown and Printer, but the serial string still counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibusbBusIdBoundsTest,
    testing::Values(IdBoundCase{"40000 bytes announced", Announcing(40000, "MFG:Q;MDL:T;" + QByteArray(3000, 'x')),
                                kUsbDeviceIdMaxBytes - 2, "USB://Q/T?serial=SER1"},
                    IdBoundCase{"a 1-byte id", Announcing(1, {}), 0, "USB://Unknown/Printer?serial=SER1"},
                    IdBoundCase{"no id at all (stall)", {}, 0, "USB://Unknown/Printer?serial=SER1"}));

TEST_F(LibusbBusTest, OpenDetachesTheKernelDriverAndGivesItBackOnClose) {
    AddPrinter();
    bus.Refresh();
    // Refresh opens the device itself to read the id; clearing here leaves only the calls made by
    // Open.
    usb->calls.clear();
    {
        QString error;
        std::unique_ptr<UsbDevice> device = bus.Open(0, &error);
        ASSERT_NE(device, nullptr) << error.toStdString();
        // The driver has to be detached before the claim, because an interface cannot be claimed
        // while a kernel driver holds it.
        EXPECT_EQ(CallsOf("1-4"), (std::vector<std::string>{"open", "driver? 0", "detach 0", "claim 0"}));
        usb->calls.clear();
    }
    // The end of the block destroyed the device, which undoes the steps in reverse. The release
    // comes before the attach because the kernel driver cannot bind to an interface that is still
    // claimed.
    EXPECT_EQ(CallsOf("1-4"), (std::vector<std::string>{"release 0", "attach 0", "close"}));
}

TEST_F(LibusbBusTest, WithoutAKernelDriverNothingIsDetachedOrAttached) {
    AddPrinter().kernelDriverBound = false;
    bus.Refresh();
    // Resetting the returned pointer closes the device at once, so the checks below cover closing
    // as well: a driver that was not bound before must not be bound afterwards.
    bus.Open(0, nullptr).reset();
    EXPECT_FALSE(Called("1-4 detach 0"));
    EXPECT_FALSE(Called("1-4 attach 0"));
    EXPECT_TRUE(Called("1-4 claim 0"));
}

TEST_F(LibusbBusTest, EnumerationGivesTheKernelDriverBackAndReadsTheIdOncePerPlugIn) {
    AddPrinter();
    bus.Refresh();
    bus.Refresh();
    // Two refreshes send one id request, so the second takes the id from what the bus remembers.
    EXPECT_EQ(usb->Count("1-4 control a1 00 0000 0000"), 1);
    // The counts are compared with each other and not with a number: what matters is that each
    // detach has its attach.
    EXPECT_EQ(usb->Count("1-4 detach 0"), usb->Count("1-4 attach 0"));
    EXPECT_TRUE(usb->devices[0].kernelDriverBound);

    // A replugged device gets a new address, and that alone must make the bus read the id again.
    usb->devices[0].address = 9;  // plugged in again
    bus.Refresh();
    EXPECT_EQ(usb->Count("1-9 control a1 00 0000 0000"), 1);
}

TEST_F(LibusbBusTest, NoPermissionGivesAClearMessage) {
    // The device refuses every open from here on, including the one Refresh makes, and must still
    // be listed so that Open has an index to report on.
    AddPrinter().openCode = libusb_code::kAccess;
    ASSERT_EQ(bus.Refresh().size(), 1u);
    QString error;
    EXPECT_EQ(bus.Open(0, &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("No permission"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("udev rule"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("ID_USB_INTERFACES"))) << error.toStdString();
}

// A user without access to the device still finds it under its queue's name (from what the
// kernel read of it), so that the program can say that the permission is missing instead of
// not finding the printer at all.
TEST_F(LibusbBusTest, ADeviceThatCannotBeOpenedIsNamedFromWhatTheKernelRead) {
    AddPrinter().openCode = libusb_code::kAccess;
    const std::vector<UsbDeviceInfo> devices = bus.Refresh();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].portName, QStringLiteral("USB://Quillory/TX-300?serial=A1B2C3"));
    EXPECT_EQ(devices[0].devicePath, QStringLiteral("usb#vid_1a2b&pid_3c4d#A1B2C3#bus001-dev004-if0"));
    EXPECT_EQ(devices[0].deviceId, kQuilloryId);  // as usblp read it
    QString error;
    EXPECT_EQ(bus.Open(0, &error), nullptr);
    EXPECT_TRUE(
        error.contains(QStringLiteral("No permission to open the USB printer USB://Quillory/TX-300?serial=A1B2C3")))
        << error.toStdString();

    // Without usblp the kernel has only the device's strings, as CUPS names it then.
    usb->devices[0].kernelDriverBound = false;
    // The id is no longer to be had from the kernel, so make and model now come from these
    // strings, with the same port name as the result.
    usb->devices[0].manufacturerString = "Quillory";
    usb->devices[0].productString = "TX-300";
    EXPECT_EQ(bus.Refresh()[0].portName, QStringLiteral("USB://Quillory/TX-300?serial=A1B2C3"));
}

TEST_F(LibusbBusTest, TheKernelsNameIsNotKeptOnceTheDeviceCanBeOpened) {
    AddPrinter().openCode = libusb_code::kBusy;
    usb->devices[0].kernelKnowsIdentity = false;
    // The kernel knows nothing of this device either, so the name falls back to the placeholders,
    // without a serial.
    EXPECT_EQ(bus.Refresh()[0].portName, QStringLiteral("USB://Unknown/Printer"));
    usb->devices[0].openCode = libusb_code::kSuccess;
    // The address has not changed, so this fails if the bus remembers a placeholder name as it
    // remembers an id that was read.
    EXPECT_EQ(bus.Refresh()[0].portName, QStringLiteral("USB://Quillory/TX-300?serial=A1B2C3"));
    // The one request belongs to the second refresh; the first could not open the device and so
    // sent none.
    EXPECT_EQ(usb->Count("1-4 control a1 00 0000 0000"), 1);
}

// Without access the kernel's name of the printer still names it by make, model and serial
// number, the bus says that access was refused, and the message names the package's udev rule.
TEST(LibusbBusWithoutAccess, SaysAccessWasRefusedAndNamesTheUdevRule) {
    auto usb = std::make_shared<FakeUsbState>();
    // The serial string differs from the SN in the id, so the checks below show which of the two
    // was used.
    usb->devices.push_back(FakePrinter(4, kQuilloryId, "QY20240001"));
    usb->devices.back().openCode = libusb_code::kAccess;
    LibusbBus bus(std::make_unique<FakeLibusbApi>(usb), {});
    const std::vector<UsbDeviceInfo> devices = bus.Refresh();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].portName, QStringLiteral("USB://Quillory/TX-300?serial=QY20240001"));
    EXPECT_EQ(devices[0].strings.serialNumber, QByteArray("QY20240001"));
    EXPECT_TRUE(devices[0].noAccess);
    QString error;
    EXPECT_EQ(bus.Open(0, &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("/usr/lib/udev/rules.d/70-printer-settings.rules")))
        << error.toStdString();
    EXPECT_EQ(PackagedUdevRule(), QStringLiteral("/usr/lib/udev/rules.d/70-printer-settings.rules"));

    // Once it opens, the device itself names it, and access is no longer refused.
    usb->devices.back().openCode = libusb_code::kSuccess;
    // The device is at the same address as before, so neither the earlier refusal nor the kernel's
    // name may be kept.
    EXPECT_EQ(bus.Refresh()[0].deviceId, kQuilloryId);
    EXPECT_FALSE(bus.Refresh()[0].noAccess);
}

// A device another program holds is named the same way, but access was not refused.
TEST(LibusbBusWithoutAccess, ABusyDeviceIsNotOneWithoutAccess) {
    auto usb = std::make_shared<FakeUsbState>();
    usb->devices.push_back(FakePrinter(4, kQuilloryId, "QY20240001"));
    usb->devices.back().openCode = libusb_code::kBusy;
    LibusbBus bus(std::make_unique<FakeLibusbApi>(usb), {});
    const std::vector<UsbDeviceInfo> devices = bus.Refresh();
    ASSERT_EQ(devices.size(), 1u);
    // Only a refusal for lack of permission sets this flag. A busy device reported this way would
    // send the user to the udev rule, which does not help while another program holds it.
    EXPECT_FALSE(devices[0].noAccess);
    EXPECT_EQ(devices[0].portName, QStringLiteral("USB://Quillory/TX-300?serial=QY20240001"));
}

// Each code is the answer to one step of opening, with 0 for success. The list of calls is
// compared with the end of the traffic and starts, in the table, with the failing call itself.
struct OpenFailureCase {
    const char* what;
    int openCode;
    int detachCode;
    int claimCode;
    const char* messagePart;
    std::vector<std::string> undone;  // the calls after the failing one
};

void PrintTo(const OpenFailureCase& c, std::ostream* out) {
    *out << c.what;
}

class LibusbBusOpenFailureTest : public LibusbBusTest, public testing::WithParamInterface<OpenFailureCase> {};

TEST_P(LibusbBusOpenFailureTest, SaysWhyAndUndoesWhatSucceeded) {
    const OpenFailureCase& c = GetParam();
    AddPrinter();
    bus.Refresh();  // reads the id while all is well
    usb->devices[0].openCode = c.openCode;
    usb->devices[0].detachCode = c.detachCode;
    usb->devices[0].claimCode = c.claimCode;
    usb->calls.clear();
    QString error;
    EXPECT_EQ(bus.Open(0, &error), nullptr) << c.what;
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.messagePart))) << c.what << ": " << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("USB://Quillory/TX-300?serial=A1B2C3"))) << c.what;
    std::vector<std::string> calls = CallsOf("1-4");
    // Stepping back from the end below is only valid if at least that many calls were recorded.
    ASSERT_GE(calls.size(), c.undone.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<long>(c.undone.size()), calls.end()), c.undone)
        << c.what;
}

// What is undone depends on how far the opening got. A refused open leaves nothing to close, and a
// refused detach needs only the close, since the kernel driver is still bound. A refused claim
// gives the driver back and closes, but has nothing to release.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibusbBusOpenFailureTest,
    testing::Values(
        OpenFailureCase{"open refused", libusb_code::kAccess, 0, 0, "No permission", {"open"}},
        OpenFailureCase{"unplugged", libusb_code::kNoDevice, 0, 0, "no longer connected", {"open"}},
        OpenFailureCase{"detach refused", 0, libusb_code::kAccess, 0, "No permission", {"detach 0", "close"}},
        OpenFailureCase{"claimed elsewhere",
                        0,
                        0,
                        libusb_code::kBusy,
                        "in use by another program",
                        {"claim 0", "attach 0", "close"}},
        OpenFailureCase{"other error", 0, 0, libusb_code::kIo, "libusb error -1", {"claim 0", "attach 0", "close"}}));

// Here accepted is the number of bytes the fake takes before it returns the code, with -1 for all
// of them, while count and status are what Write must report.
struct WriteCase {
    const char* what;
    int code;
    int accepted;
    qint64 count;
    UsbStatus status;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.what;
}

class LibusbBusWriteTest : public LibusbBusTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(LibusbBusWriteTest, BulkOutcomesMapToTransfers) {
    const WriteCase& c = GetParam();
    FakeUsbDevice& device = AddPrinter();
    device.bulkOutCode = c.code;
    device.bulkOutAccepted = c.accepted;
    bus.Refresh();
    std::unique_ptr<UsbDevice> opened = bus.Open(0, nullptr);
    ASSERT_NE(opened, nullptr);
    const UsbTransfer written = opened->Write(QByteArray(100, 'a'), 2000);
    EXPECT_EQ(written.count, c.count) << c.what;
    EXPECT_EQ(written.status, c.status) << c.what;
    // A positive time-out reaches libusb unchanged.
    EXPECT_EQ(usb->timeouts.back(), 2000u) << c.what;
}

// A time-out after 30 of 100 bytes reports both facts, so the caller knows that 70 were not sent.
// A stall and an unplugged device count as failures, not as time-outs.
INSTANTIATE_TEST_SUITE_P(Cases, LibusbBusWriteTest,
                         testing::Values(WriteCase{"all taken", 0, -1, 100, UsbStatus::Ok},
                                         WriteCase{"timed out part way", libusb_code::kTimeout, 30, 30,
                                                   UsbStatus::TimedOut},
                                         WriteCase{"timed out", libusb_code::kTimeout, 0, 0, UsbStatus::TimedOut},
                                         WriteCase{"stalled", libusb_code::kPipe, 0, 0, UsbStatus::Failed},
                                         WriteCase{"unplugged", libusb_code::kNoDevice, 0, 0, UsbStatus::Failed}));

// The replies are queued for the bulk transfers of the fake, and an empty queue acts as a device
// that sends nothing.
struct ReadCase {
    const char* what;
    std::vector<FakeBulkReply> replies;
    qint64 wanted;
    qint64 count;
    UsbStatus status;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.what;
}

class LibusbBusReadTest : public LibusbBusTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(LibusbBusReadTest, BulkOutcomesMapToTransfers) {
    const ReadCase& c = GetParam();
    FakeUsbDevice& device = AddPrinter();
    device.bulkInReplies.assign(c.replies.begin(), c.replies.end());
    bus.Refresh();
    std::unique_ptr<UsbDevice> opened = bus.Open(0, nullptr);
    ASSERT_NE(opened, nullptr);
    // At least one byte is allocated, so the buffer has an address even for a row that wants none.
    std::vector<char> buffer(static_cast<std::size_t>(std::max<qint64>(c.wanted, 1)), '\0');
    const UsbTransfer read = opened->Read(buffer.data(), c.wanted, 1500);
    EXPECT_EQ(read.count, c.count) << c.what;
    EXPECT_EQ(read.status, c.status) << c.what;
    if (c.count > 0) {
        // The check on the count also protects front(), because the row without replies expects 0
        // bytes.
        EXPECT_EQ(QByteArray(buffer.data(), c.count), c.replies.front().bytes.left(c.count)) << c.what;
    }
}

// Bytes that came before a time-out are handed over together with the TimedOut status. A reply of
// 100 bytes to a read of 10 is cut to 10 and is still Ok, whereas an overflow reported by libusb
// is a failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibusbBusReadTest,
    testing::Values(ReadCase{"a reply", {{"1B1D1E", 0}}, 64, 6, UsbStatus::Ok},
                    ReadCase{"nothing came", {}, 64, 0, UsbStatus::TimedOut},
                    ReadCase{"part before the time-out", {{"abc", libusb_code::kTimeout}}, 64, 3, UsbStatus::TimedOut},
                    ReadCase{"more than wanted", {{QByteArray(100, 'r'), 0}}, 10, 10, UsbStatus::Ok},
                    ReadCase{"overflow", {{"", libusb_code::kOverflow}}, 64, 0, UsbStatus::Failed}));

TEST_F(LibusbBusTest, ReadsAskForWholePacketsSoTheDeviceCannotOverflowThem) {
    AddPrinter();
    bus.Refresh();
    std::unique_ptr<UsbDevice> opened = bus.Open(0, nullptr);
    ASSERT_NE(opened, nullptr);
    char buffer[100];
    opened->Read(buffer, 10, 100);
    opened->Read(buffer, 65, 100);
    // Lengths are rounded up to whole 64-byte packets: 10 becomes 64 and 65 becomes 128. A packet
    // larger than the space asked for would make libusb report an overflow.
    EXPECT_EQ(usb->bulkInLengths, (std::vector<int>{64, 128}));
}

TEST_F(LibusbBusTest, ATimeOutOfZeroNeverMeansWaitForEver) {
    AddPrinter();
    bus.Refresh();
    std::unique_ptr<UsbDevice> opened = bus.Open(0, nullptr);
    ASSERT_NE(opened, nullptr);
    char buffer[8];
    // Both 0 here and the negative value below must be raised to 1 ms, since 0 means no limit to
    // libusb.
    opened->Write("x", 0);
    opened->Read(buffer, 8, -5);
    ASSERT_GE(usb->timeouts.size(), 2u);
    // The last two entries are the write and then the read; earlier ones come from Refresh and
    // Open.
    EXPECT_EQ(usb->timeouts[usb->timeouts.size() - 2], 1u);
    EXPECT_EQ(usb->timeouts.back(), 1u);
}

TEST_F(LibusbBusTest, AUnidirectionalPrinterCannotBeRead) {
    FakeUsbDevice& device = AddPrinter();
    // Protocol 1 is the unidirectional interface, which has no endpoint to read from. The read
    // must fail without starting a transfer, while writing goes on working.
    device.settings = {FakePrinterInterface(0, 1)};
    bus.Refresh();
    std::unique_ptr<UsbDevice> opened = bus.Open(0, nullptr);
    ASSERT_NE(opened, nullptr);
    char buffer[8];
    EXPECT_EQ(opened->Read(buffer, 8, 100).status, UsbStatus::Failed);
    EXPECT_FALSE(Called("1-4 bulk-in"));
    EXPECT_EQ(opened->Write("abc", 100).count, 3);
}

TEST_F(LibusbBusTest, PortStatusIsTheClassRequestOnTheInterface) {
    AddPrinter().portStatus = 0x1F;
    bus.Refresh();
    usb->calls.clear();
    EXPECT_EQ(bus.PortStatus(0), std::optional<std::uint8_t>(0x1F));
    // The same kind of request as for the id, but with request number 1, on interface 0 and
    // setting 0.
    EXPECT_TRUE(Called("1-4 control a1 01 0000 0000"));
    EXPECT_TRUE(Called("1-4 attach 0"));  // the interface is given back after the request
    EXPECT_EQ(bus.PortStatus(1), std::nullopt);
    EXPECT_EQ(bus.PortStatus(-1), std::nullopt);
    // The device now gives no status, which must be reported as no value, just as an index outside
    // the list is.
    usb->devices[0].portStatus.reset();
    EXPECT_EQ(bus.PortStatus(0), std::nullopt);
}

TEST_F(LibusbBusTest, OpenDevicesShareOneClaimWithEachOtherAndTheStatusRequest) {
    AddPrinter();
    bus.Refresh();
    // Refresh has opened and closed the device already, so the counts below are only right from a
    // cleared record.
    usb->calls.clear();
    std::unique_ptr<UsbDevice> first = bus.Open(0, nullptr);
    std::unique_ptr<UsbDevice> second = bus.Open(0, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The status is asked for while the interface is claimed, so it has to go through the existing
    // claim; opening the device anew would show in the count below.
    EXPECT_EQ(bus.PortStatus(0), std::optional<std::uint8_t>(0x18));
    EXPECT_EQ(usb->Count("1-4 open"), 1);
    first.reset();
    // Closing one of two users must leave the shared handle open, and the other must still be able
    // to write.
    EXPECT_EQ(usb->Count("1-4 close"), 0);
    EXPECT_EQ(second->Write("ok", 100).status, UsbStatus::Ok);
    second.reset();
    EXPECT_EQ(usb->Count("1-4 close"), 1);
    // The kernel driver comes back once, with the last user, and not once for each device closed.
    EXPECT_EQ(usb->Count("1-4 attach 0"), 1);
}

TEST_F(LibusbBusTest, OpeningOutsideTheListFails) {
    AddPrinter();
    bus.Refresh();
    // One below the list, the first index past its end, and one far outside. With one printer
    // listed, only 0 is valid.
    for (const int index : {-1, 1, 1000}) {
        QString error;
        EXPECT_EQ(bus.Open(index, &error), nullptr) << index;
        EXPECT_FALSE(error.isEmpty()) << index;
    }
}

TEST_F(LibusbBusTest, AFailingDeviceListGivesNoDevices) {
    AddPrinter();
    usb->listCode = libusb_code::kNoDevice;
    // A failing list call gives an empty list and no exception, so index 0 is invalid afterwards
    // although a printer is on the bus.
    EXPECT_TRUE(bus.Refresh().empty());
    EXPECT_EQ(bus.Open(0, nullptr), nullptr);
}

TEST(RealLibusbApiTest, StartsAndListsWhateverTheMachineHas) {
    QString error;
    std::unique_ptr<LibusbApi> api = CreateRealLibusbApi(&error);
    // Whether libusb starts depends on the machine, so this is a skip and not a failure.
    if (!api) GTEST_SKIP() << "libusb cannot start here: " << error.toStdString();
    LibusbBus bus(std::move(api));
    // Machines without a USB bus list nothing; whatever is listed is named the CUPS way.
    const std::vector<UsbDeviceInfo> devices = bus.Refresh();
    for (const UsbDeviceInfo& device : devices) EXPECT_TRUE(device.portName.startsWith(QStringLiteral("USB://")));
    // The index one past the end is invalid whatever is plugged in, so the check holds on every
    // machine without claiming a real printer through Open.
    EXPECT_EQ(bus.Open(static_cast<int>(devices.size()), nullptr), nullptr);
}

}  // namespace
}  // namespace ps::test
