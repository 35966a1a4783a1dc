// The emulator's USB/IP options and the serial numbers of several exported printers; the
// client's reading of descriptors, including ones whose lengths do not fit what arrived.

#include "backends/usbip/UsbipDescriptors.h"
#include "emulator/EmulatorOptions.h"

#include <gtest/gtest.h>

namespace ps {
namespace {

// The argument list starts with the program name, as a real command line does. The list is taken
// by value, so prepending to it leaves the caller's copy alone.
emu::ParsedOptions Parse(QStringList args) {
    args.prepend(QStringLiteral("printer-emulator"));
    return emu::ParseEmulatorOptions(args);
}

TEST(UsbipOptions, UsbipAloneServesNoTcp) {
    const emu::ParsedOptions o = Parse({QStringLiteral("--usbip"), QStringLiteral("0.0.0.0:3240"),
                                        QStringLiteral("--usbip-count"), QStringLiteral("3")});
    ASSERT_EQ(o.outcome, emu::ParsedOptions::Outcome::Run) << o.text.toStdString();
    EXPECT_TRUE(o.config.usbip);
    EXPECT_FALSE(o.config.tcp);
    EXPECT_EQ(o.config.usbipHost, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(o.config.usbipPort, 3240);
    EXPECT_EQ(o.config.usbipCount, 3);

    // Port 0 is accepted for both servers. Naming --tcp beside --usbip keeps TCP on, while --usbip
    // alone turned it off above and an empty command line leaves only TCP running.
    const emu::ParsedOptions both = Parse({QStringLiteral("--usbip"), QStringLiteral("127.0.0.1:0"),
                                           QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    ASSERT_EQ(both.outcome, emu::ParsedOptions::Outcome::Run);
    EXPECT_TRUE(both.config.tcp);
    EXPECT_TRUE(Parse({}).config.tcp);
    EXPECT_FALSE(Parse({}).config.usbip);
}

TEST(UsbipOptions, BadUsbipOptionsAreRefused) {
    // Each row has one reason to be refused: an address without a port, a port above 65535, a
    // count of 0, a count of 17, and a count given without --usbip.
    for (const QStringList& args : QList<QStringList>{{QStringLiteral("--usbip"), QStringLiteral("nohost")},
                                                      {QStringLiteral("--usbip"), QStringLiteral("127.0.0.1:99999")},
                                                      {QStringLiteral("--usbip"), QStringLiteral("127.0.0.1:0"),
                                                       QStringLiteral("--usbip-count"), QStringLiteral("0")},
                                                      {QStringLiteral("--usbip"), QStringLiteral("127.0.0.1:0"),
                                                       QStringLiteral("--usbip-count"), QStringLiteral("17")},
                                                      {QStringLiteral("--usbip-count"), QStringLiteral("2")}}) {
        const emu::ParsedOptions o = Parse(args);
        EXPECT_EQ(o.outcome, emu::ParsedOptions::Outcome::Error) << args.join(u' ').toStdString();
        // An error outcome must also carry a message, so a refusal never goes unexplained.
        EXPECT_FALSE(o.text.isEmpty());
    }
}

TEST(UsbipOptions, SerialNumbersCountUpFromTheFirst) {
    EXPECT_EQ(emu::NumberedSerials(QStringLiteral("QY20240001"), 3),
              (QStringList{QStringLiteral("QY20240001"), QStringLiteral("QY20240002"), QStringLiteral("QY20240003")}));
    // The trailing digits are counted as a number that keeps its width where it can: 09 becomes
    // 10, not 010 or 9 + 1 as text. A serial without trailing digits has nothing to count, so the
    // second one gets "-2" appended.
    EXPECT_EQ(emu::NumberedSerials(QStringLiteral("SN09"), 2),
              (QStringList{QStringLiteral("SN09"), QStringLiteral("SN10")}));
    EXPECT_EQ(emu::NumberedSerials(QStringLiteral("ABC"), 2),
              (QStringList{QStringLiteral("ABC"), QStringLiteral("ABC-2")}));
    EXPECT_EQ(emu::NumberedSerials(QStringLiteral("X"), 1), QStringList{QStringLiteral("X")});
    // The index counts from zero but the suffix from one: index 0 keeps the path as given and
    // index 1 adds ".2".
    EXPECT_EQ(emu::NumberedFile(QStringLiteral("/tmp/log"), 0), QStringLiteral("/tmp/log"));
    EXPECT_EQ(emu::NumberedFile(QStringLiteral("/tmp/log"), 1), QStringLiteral("/tmp/log.2"));
    // An empty path stays empty, so an unset file does not turn into a file called ".2".
    EXPECT_EQ(emu::NumberedFile(QString(), 1), QString());
}

// Taking int lets the lists hold values such as 0xC0 without a narrowing error inside the braces;
// the cast then keeps the low eight bits. Zero bytes are stored like the others.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values) out.append(static_cast<char>(v));
    return out;
}

const QByteArray kConfigHead = Bytes({9, 2, 39, 0, 2, 1, 0, 0xC0, 1});
// Interface 0 has class 0xFF but also a bulk endpoint, so a search that looked at endpoints alone
// would wrongly settle on it.
const QByteArray kOtherInterface = Bytes({9, 4, 0, 0, 1, 0xFF, 0, 0, 0, 7, 5, 0x03, 2, 0x40, 0, 0});
// Interface 1, alternate setting 0: printer class 7, subclass 1, protocol 1, with a single bulk
// OUT endpoint 0x01. The packet size bytes 0x00, 2 are little-endian for 512.
const QByteArray kUnidirectional = Bytes({9, 4, 1, 0, 1, 7, 1, 1, 0, 7, 5, 0x01, 2, 0x00, 2, 0});
// The same interface 1 as alternate setting 1 with protocol 2. It has bulk OUT 0x02 and bulk IN
// 0x83, where the top bit of the address marks the IN direction.
const QByteArray kBidirectional =
    Bytes({9, 4, 1, 1, 2, 7, 1, 2, 0, 7, 5, 0x02, 2, 0x00, 2, 0, 7, 5, 0x83, 2, 0x40, 0, 0});

TEST(UsbipDescriptors, FindsThePrinterInterfaceAsCupsPicksIt) {
    const auto printer = FindPrinterInterface(kConfigHead + kOtherInterface + kUnidirectional + kBidirectional);
    ASSERT_TRUE(printer.has_value());
    EXPECT_EQ(printer->interfaceNumber, 1);
    EXPECT_EQ(printer->alternateSetting, 1);  // the bidirectional setting wins
    EXPECT_EQ(printer->bulkOut, 0x02);
    EXPECT_EQ(printer->bulkIn, std::optional<std::uint8_t>(0x83));
    EXPECT_EQ(printer->bulkInPacketSize, 64);

    // A printer that cannot be read from is still accepted; the empty bulkIn is how the caller
    // learns of it.
    const auto oneWay = FindPrinterInterface(kConfigHead + kUnidirectional);
    ASSERT_TRUE(oneWay.has_value());
    EXPECT_FALSE(oneWay->bulkIn.has_value());
}

TEST(UsbipDescriptors, DescriptorsThatDoNotFitAreNotReadPastTheirEnd) {
    EXPECT_FALSE(FindPrinterInterface({}).has_value());
    EXPECT_FALSE(FindPrinterInterface(kOtherInterface).has_value());                // no configuration header
    EXPECT_FALSE(FindPrinterInterface(kConfigHead + kOtherInterface).has_value());  // no printer
    // An endpoint whose length runs past the bytes received ends the walk before it.
    QByteArray cut = kConfigHead + kBidirectional;
    // Offset 9 past the header is the length byte of the first endpoint, just after the nine-byte
    // interface descriptor. With that endpoint unread the interface has no bulk OUT, so no printer
    // is reported.
    cut[kConfigHead.size() + 9] = static_cast<char>(60);
    EXPECT_FALSE(FindPrinterInterface(cut).has_value());
    // A zero length never loops.
    QByteArray zero = kConfigHead + kBidirectional;
    // This is the interface descriptor's own length; stepping forward by it would stay on the same
    // byte.
    zero[kConfigHead.size()] = 0;
    EXPECT_FALSE(FindPrinterInterface(zero).has_value());

    // The descriptor claims 18 bytes but only four are there, so no partly filled result comes
    // back.
    EXPECT_FALSE(ParseDeviceDescriptor(Bytes({18, 1, 0, 2})).has_value());
    // The text is UTF-16 little-endian after a two-byte head. 0xE9 lies outside ASCII and comes
    // out as a question mark.
    EXPECT_EQ(StringDescriptorText(Bytes({8, 3, 'A', 0, 0xE9, 0, 'B', 0})), "A?B");
    EXPECT_EQ(StringDescriptorText(Bytes({40, 3, 'A', 0})), "A");  // a length beyond the bytes is cut to them
    EXPECT_EQ(StringDescriptorText(Bytes({4, 2, 'A', 0})), "");    // not a string descriptor
    // A descriptor with only its head lists no language, and US English, 0x0409, is used instead.
    // The next case reads the bytes 07 04 as 0x0407.
    EXPECT_EQ(FirstLanguage(Bytes({2, 3})), 0x0409);
    EXPECT_EQ(FirstLanguage(Bytes({4, 3, 0x07, 0x04})), 0x0407);
}

}  // namespace
}  // namespace ps
