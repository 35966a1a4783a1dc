#include "platform/UsbPortName.h"

#include "comm/USBPrinterPort.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ps::test {
namespace {

// Inputs and expected name for one call of UsbPrinterPortName; the id text is passed without its
// length prefix.
struct PortNameCase {
    const char* what;
    QByteArray idText;
    UsbDeviceStrings strings;  // the device's iManufacturer, iProduct, iSerialNumber
    int interfaceNumber;
    const char* expected;
};

void PrintTo(const PortNameCase& c, std::ostream* out) {
    *out << c.what;
}

class UsbPortNameTest : public testing::TestWithParam<PortNameCase> {};

TEST_P(UsbPortNameTest, IsSpelledAsCupsSpellsTheDeviceUri) {
    const PortNameCase& c = GetParam();
    EXPECT_EQ(UsbPrinterPortName(c.idText, c.strings, c.interfaceNumber), QString::fromLatin1(c.expected)) << c.what;
}

UsbDeviceStrings Serial(const char* serial) {
    return {{}, {}, serial};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsbPortNameTest,
    testing::Values(
        PortNameCase{"plain", "MFG:Quillory;MDL:TX-300;", Serial("A1B2C3"), 0, "USB://Quillory/TX-300?serial=A1B2C3"},
        PortNameCase{"no serial string", "MFG:Quillory;MDL:TX-300;", {}, 0, "USB://Quillory/TX-300"},
        PortNameCase{"blank and percent", "MFG:Acme Corp;MDL:Jet 5%;", {}, 0, "USB://Acme%20Corp/Jet%205%25"},
        PortNameCase{
            "URL delimiters in the make", "MFG:A/B:C?D#E@F[G];MDL:M;", {}, 0, "USB://A%2FB%3AC%3FD%23E%40F%5BG%5D/M"},
        PortNameCase{"delimiters in the model stay", "MFG:M;MDL:X/Y?Z#1&2;", {}, 0, "USB://M/X/Y?Z#1&2"},
        PortNameCase{"bytes from 0x80", "MFG:Qu\xe9;MDL:T\xfc;", {}, 0, "USB://Qu%E9/T%FC"},
        PortNameCase{
            "make repeated in the model", "MFG:Quillory;MDL:Quillory  TX-300;", {}, 0, "USB://Quillory/TX-300"},
        PortNameCase{"long keys, any case", "manufacturer:Quillory;Model:TX-300;", {}, 0, "USB://Quillory/TX-300"},
        PortNameCase{"old maker name", "MFG:Hewlett-Packard;MDL:DeskJet 990C;", {}, 0, "USB://HP/DeskJet%20990C"},
        PortNameCase{"no make: first word of the model", "MDL:Quillory TX-300;", {}, 0, "USB://Quillory/TX-300"},
        PortNameCase{"no model: the description",
                     "MFG:Quillory;DES:Passbook printer;",
                     {},
                     0,
                     "USB://Quillory/Passbook%20printer"},
        PortNameCase{"nothing known", "", {}, 0, "USB://Unknown/Printer"},
        PortNameCase{
            "last field without ';' is not taken", "MFG:Quillory;MDL:TX-300", {}, 0, "USB://Quillory/Unknown%20Model"},
        PortNameCase{
            "blanks around keys and values", " MFG : Quillory ; MDL: TX-300 ;", {}, 0, "USB://Quillory/TX-300"},
        PortNameCase{"later field wins", "MFG:Old;MDL:TX-300;MFG:Quillory;", {}, 0, "USB://Quillory/TX-300"},
        PortNameCase{"serial with a blank", "MFG:Q;MDL:T;", Serial("A B"), 0, "USB://Q/T?serial=A%20B"},
        PortNameCase{"second interface", "MFG:Q;MDL:T;", Serial("S1"), 1, "USB://Q/T?serial=S1&interface=1"},
        PortNameCase{"second interface, no serial", "MFG:Q;MDL:T;", {}, 2, "USB://Q/T?interface=2"},
        // The serial is the iSerialNumber string as read: any length, not trimmed, and never the
        // id's SN, SERN or SERIALNUMBER field.
        PortNameCase{"short serial string", "MFG:Q;MDL:T;SN:FROMID;", Serial("AB"), 0, "USB://Q/T?serial=AB"},
        PortNameCase{"one-character serial string", "MFG:Q;MDL:T;", Serial("7"), 0, "USB://Q/T?serial=7"},
        PortNameCase{"padded serial string", "MFG:Q;MDL:T;", Serial("  AB12 "), 0, "USB://Q/T?serial=%20%20AB12%20"},
        PortNameCase{"no serial string, serial in the id", "MFG:Q;MDL:T;SN:FROMID;SERN:S2;", {}, 0, "USB://Q/T"},
        PortNameCase{"serial string wins over the id", "MFG:Q;MDL:T;SerialNumber:FROMID;", Serial("DESC"), 0,
                     "USB://Q/T?serial=DESC"},
        // Without MFG and MDL in the id the device's own strings name it.
        PortNameCase{"id without MFG and MDL",
                     "CMD:ESC;CLS:PRINTER;",
                     {"Quillory", "TX-300", "QY1"},
                     0,
                     "USB://Quillory/TX-300?serial=QY1"},
        PortNameCase{
            "the id's MFG and MDL win over the strings", "MFG:Q;MDL:T;", {"Other", "Thing", ""}, 0, "USB://Q/T"},
        PortNameCase{"no id at all",
                     "",
                     {"Quillory Ltd", "Quillory TX-300", "QY2"},
                     0,
                     "USB://Quillory%20Ltd/Quillory%20TX-300?serial=QY2"}));

struct IdReplyCase {
    const char* what;
    QByteArray reply;
    QByteArray expected;
};

void PrintTo(const IdReplyCase& c, std::ostream* out) {
    *out << c.what;
}

// Puts a two-byte length, high byte first, before the text. The announced number is independent of
// the real size, so a case can claim too much or too little: 40000 goes out as 9C 40. Where char
// is signed that 9C is negative, so the decoder has to read it as unsigned.
QByteArray Prefixed(int announced, const QByteArray& text) {
    return QByteArray(1, static_cast<char>(announced >> 8)) + QByteArray(1, static_cast<char>(announced & 0xFF)) + text;
}

// It is 24 bytes long, and as the announced length counts its own two bytes, an honest prefix says
// 26.
const QByteArray kId = "MFG:Quillory;MDL:TX-300;";

class UsbDeviceIdTextTest : public testing::TestWithParam<IdReplyCase> {};

TEST_P(UsbDeviceIdTextTest, TakesOnlyTheBytesThatAreThere) {
    const IdReplyCase& c = GetParam();
    EXPECT_EQ(UsbDeviceIdText(c.reply), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsbDeviceIdTextTest,
    testing::Values(IdReplyCase{"big-endian length", Prefixed(kId.size() + 2, kId), kId},
                    IdReplyCase{"little-endian length",
                                QByteArray(1, static_cast<char>(kId.size() + 2)) + QByteArray(1, '\0') + kId, kId},
                    IdReplyCase{"length shorter than the bytes", Prefixed(2 + 12, kId), kId.left(12)},
                    IdReplyCase{"40000 announced, less sent", Prefixed(40000, kId), kId},
                    IdReplyCase{"1-byte id", Prefixed(1, {}), {}},
                    IdReplyCase{"shorter than 14 bytes", Prefixed(13, "MFG:Q;MDL:T"), {}},
                    IdReplyCase{"empty reply", {}, {}}, IdReplyCase{"one byte", QByteArray(1, '\x10'), {}},
                    IdReplyCase{"ends at a NUL", Prefixed(kId.size() + 6, kId + QByteArray(4, '\0')), kId}));

TEST(UsbDeviceIdTextTest, AnIdOfFortyThousandBytesIsCutAtTheRequestSize) {
    // The prefix is truthful here, 39998 bytes plus its own 2, so only the size limit can shorten
    // the result. The limit covers the prefix too, hence the 2 taken off below.
    const QByteArray huge = Prefixed(40000, QByteArray(39998, 'x'));
    EXPECT_EQ(UsbDeviceIdText(huge).size(), kUsbDeviceIdMaxBytes - 2);
}

// The location lists vendor, product, bus, device address and interface in that order, as the
// expected paths show.
struct DevicePathCase {
    UsbDeviceLocation location;
    QByteArray serial;
    const char* path;
    const char* serialPart;
};

class UsbDevicePathTest : public testing::TestWithParam<DevicePathCase> {};

TEST_P(UsbDevicePathTest, KeepsTheSerialWhereThePortClassFindsIt) {
    const DevicePathCase& c = GetParam();
    const QString path = UsbDevicePath(c.location, c.serial);
    EXPECT_EQ(path, QString::fromLatin1(c.path));
    // The path just built is fed to the reading side, so a change to the # separators in one
    // function without the other fails here.
    EXPECT_EQ(SerialFromDevicePath(path), QString::fromLatin1(c.serialPart));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsbDevicePathTest,
    testing::Values(
        DevicePathCase{{0x1a2b, 0x3c4d, 1, 4, 0}, "A1B2C3", "usb#vid_1a2b&pid_3c4d#A1B2C3#bus001-dev004-if0", "A1B2C3"},
        DevicePathCase{{0x04b8, 0x0005, 3, 127, 1},
                       "QY20240001",
                       "usb#vid_04b8&pid_0005#QY20240001#bus003-dev127-if1",
                       "QY20240001"},
        DevicePathCase{
            {0x1a2b, 0x3c4d, 1, 4, 0}, "A#B=C/D", "usb#vid_1a2b&pid_3c4d#A_B_C_D#bus001-dev004-if0", "A_B_C_D"},
        DevicePathCase{
            {0x1a2b, 0x3c4d, 2, 9, 0}, "", "usb#vid_1a2b&pid_3c4d#bus002-dev009#bus002-dev009-if0", "bus002-dev009"},
        DevicePathCase{
            {0x1a2b, 0x3c4d, 2, 9, 0}, "X", "usb#vid_1a2b&pid_3c4d#bus002-dev009#bus002-dev009-if0", "bus002-dev009"}));

}  // namespace
}  // namespace ps::test
