// The USB/IP wire format: the reference's worked example byte for byte, round trips of every
// message, and tables of malformed and incomplete input.

#include "protocol/UsbipWire.h"

#include <gtest/gtest.h>

#include <functional>

namespace ps::usbip {
namespace {

// Spaces only group the digits for the reader and are removed before decoding.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A complete sample record. Only the bus id varies; the path stays the same, so two samples may
// share it.
DeviceRecord Printer(const char* busId = "1-1") {
    DeviceRecord d;
    d.path = "/sys/devices/platform/vhci/usb1/1-1";
    d.busId = busId;
    d.busNumber = 1;
    // Bus 1 and device 2 give the device id 0x00010002 seen in the worked example: the bus number
    // in the upper half, the device number in the lower.
    d.deviceNumber = 2;
    d.speed = 3;
    d.vendorId = 0x1A2B;
    d.productId = 0x3C4D;
    d.bcdDevice = 0x0100;
    d.configurationValue = 1;
    d.numConfigurations = 1;
    // This number is encoded as its own field, so it has to be kept in step with the interfaces
    // list by hand.
    d.numInterfaces = 1;
    d.interfaces = {{7, 1, 2}};
    return d;
}

TEST(UsbipWire, GetDeviceIdSubmitMatchesTheWorkedExample) {
    // In the expected bytes, 7 is the sequence number, 00010002 the device id, 1 the direction and
    // 3FF the length of 1023. The header's words are big-endian, but the setup packet at the end
    // holds the same 1023 as FF 03.
    const UrbHeader h = SubmitHeader(7, Printer().DevId(), kDirIn, 0, 1023, SetupPacket{0xA1, 0, 0, 0, 1023});
    EXPECT_EQ(EncodeUrbHeader(h), Hex("00000001 00000007 00010002 00000001 00000000"
                                      "00000200 000003FF 00000000 00000000 00000000"
                                      "A1 00 00 00 00 00 FF 03"));
    // A reply carries zeros for device id, direction and endpoint, so a client has to match it to
    // its request by sequence number. The length 0x29 is 41 bytes.
    EXPECT_EQ(EncodeUrbHeader(RetSubmitHeader(7, 0, 0x29)), Hex("00000003 00000007 00000000 00000000 00000000"
                                                                "00000000 00000029 00000000 00000000 00000000"
                                                                "0000000000000000"));
}

TEST(UsbipWire, DeviceRecordSitsAtItsOffsets) {
    const QByteArray reply = EncodeDevlistReply({Printer()});
    // One printer makes 8 bytes of header, 4 of device count, 312 of record and 4 of interface.
    ASSERT_EQ(reply.size(), kOpHeaderSize + 4 + kDeviceRecordSize + kInterfaceRecordSize);
    EXPECT_EQ(reply.first(12), Hex("0111 0005 00000000 00000001"));
    // The first record starts at 0x0C, after header and count. The path takes its first 0x100
    // bytes and the bus id the next 0x20.
    EXPECT_EQ(reply.mid(0x0C + 0x100, 4), QByteArray("1-1\0", 4));
    // These 24 bytes are three 32-bit words, three 16-bit ids and six single bytes. The ids are
    // big-endian here, unlike those in a USB device descriptor.
    EXPECT_EQ(reply.mid(0x0C + 0x120, 0x18), Hex("00000001 00000002 00000003 1A2B 3C4D 0100 00 00 00 01 01 01"));
    EXPECT_EQ(reply.right(4), Hex("07 01 02 00"));
}

TEST(UsbipWire, DevlistRoundTrip) {
    DeviceRecord second = Printer("1-2");
    // With two interfaces this device takes more room than the first, so a decoder that assumed
    // one fixed size per device would lose its place.
    second.interfaces = {{7, 1, 1}, {0xFF, 0, 0}};
    second.numInterfaces = 2;
    const std::vector<DeviceRecord> sent{Printer(), second};
    std::vector<DeviceRecord> received;
    qsizetype consumed = 0;
    const QByteArray bytes = EncodeDevlistReply(sent);
    ASSERT_EQ(DecodeDevlistReply(bytes, received, &consumed), Parse::Complete);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(received, sent);
    // Every shorter prefix is incomplete, never malformed.
    for (qsizetype n = 0; n < bytes.size(); n += 7)
        EXPECT_EQ(DecodeDevlistReply(bytes.first(n), received), Parse::NeedMore) << n;
}

TEST(UsbipWire, ImportRoundTrip) {
    QByteArray busId;
    ASSERT_EQ(DecodeImportRequest(EncodeImportRequest("1-1"), busId), Parse::Complete);
    EXPECT_EQ(busId, "1-1");
    EXPECT_EQ(EncodeImportRequest("1-1").size(), kImportRequestSize);

    DeviceRecord sent = Printer();
    // An import reply holds the device record without its interface records. The list is emptied
    // so that the sent and received records can compare equal, while numInterfaces remains 1.
    sent.interfaces.clear();
    DeviceRecord received;
    std::uint32_t status = 99;
    qsizetype consumed = 0;
    ASSERT_EQ(DecodeImportReply(EncodeImportReply(kStatusOk, &sent), status, received, &consumed), Parse::Complete);
    EXPECT_EQ(status, kStatusOk);
    EXPECT_EQ(consumed, kOpHeaderSize + kDeviceRecordSize);
    EXPECT_EQ(received, sent);

    // A refusal ends after the header.
    ASSERT_EQ(DecodeImportReply(EncodeImportReply(kStatusBusy, &sent), status, received, &consumed), Parse::Complete);
    EXPECT_EQ(status, kStatusBusy);
    // The record handed to the encoder is left out when the status is a refusal, so only the
    // header is consumed.
    EXPECT_EQ(consumed, kOpHeaderSize);
}

TEST(UsbipWire, UrbHeaderRoundTripAndPayloads) {
    const UrbHeader out = SubmitHeader(3, 0x10002, kDirOut, 1, 600);
    UrbHeader back;
    ASSERT_EQ(DecodeUrbHeader(EncodeUrbHeader(out), back), Parse::Complete);
    EXPECT_EQ(back, out);
    // Data follows a header in two cases only: after an OUT submit and after the reply to an IN
    // submit. The lines below check the other combinations, such as the reply to an OUT, which
    // reports 600 bytes taken but has none behind it.
    EXPECT_EQ(UrbPayloadSize(back, kDirOut), 600);
    EXPECT_EQ(UrbPayloadSize(SubmitHeader(4, 1, kDirIn, 2, 512), kDirIn), 0);
    EXPECT_EQ(UrbPayloadSize(RetSubmitHeader(4, 0, 41), kDirIn), 41);
    EXPECT_EQ(UrbPayloadSize(RetSubmitHeader(3, 0, 600), kDirOut), 0);
    EXPECT_EQ(UrbPayloadSize(UnlinkHeader(5, 1, 4), kDirOut), 0);

    ASSERT_EQ(DecodeUrbHeader(EncodeUrbHeader(UnlinkHeader(9, 0x10002, 8)), back), Parse::Complete);
    EXPECT_EQ(back.command, kCmdUnlink);
    // An unlink request uses this field for the sequence number of the URB to cancel, here 8,
    // while 9 is its own. In a reply the same field is the status.
    EXPECT_EQ(back.flagsOrStatus, 8u);
    ASSERT_EQ(DecodeUrbHeader(EncodeUrbHeader(RetUnlinkHeader(9, kUrbUnlinked)), back), Parse::Complete);
    EXPECT_EQ(back.Status(), kUrbUnlinked);
}

TEST(UsbipWire, SetupIsLittleEndianInside) {
    const SetupPacket s{0xA1, 0, 0x0102, 0x0304, 1023};
    const QByteArray raw = EncodeSetup(s);
    EXPECT_EQ(raw, Hex("A1 00 02 01 04 03 FF 03"));
    std::array<std::uint8_t, 8> bytes{};
    // The cast turns a possibly negative char into its byte value, as 0xA1 would be negative where
    // char is signed.
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(raw[static_cast<qsizetype>(i)]);
    EXPECT_EQ(DecodeSetup(bytes), s);
    // The top bit of the request type, set in 0xA1, marks a transfer towards the host.
    EXPECT_TRUE(s.IsIn());
}

// One bad message and the verdict it must get. NeedMore means that further bytes could still
// complete the message; Malformed means that no further bytes could. Mixing them up would make a
// reader wait forever or give up too early.
struct BadInput {
    const char* name;
    std::function<QByteArray()> bytes;
    std::function<Parse(QByteArrayView)> decode;
    Parse expected;
};

// This and the next three functions give the decoders one common signature and drop what was
// decoded, since the table looks only at the verdict.
Parse AsDevlist(QByteArrayView b) {
    std::vector<DeviceRecord> d;
    return DecodeDevlistReply(b, d);
}
Parse AsImportReply(QByteArrayView b) {
    std::uint32_t s = 0;
    DeviceRecord d;
    return DecodeImportReply(b, s, d);
}
Parse AsImportRequest(QByteArrayView b) {
    QByteArray busId;
    return DecodeImportRequest(b, busId);
}
Parse AsUrb(QByteArrayView b) {
    UrbHeader h;
    return DecodeUrbHeader(b, h);
}

// Overwrites bytes in place, so the message keeps its length as long as the patch fits inside it.
// That way a case differs from a valid message in one field only.
QByteArray Patched(QByteArray bytes, qsizetype at, const QByteArray& with) {
    return bytes.replace(at, with.size(), with);
}

class UsbipWireBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(UsbipWireBadInput, IsRefusedOrAwaited) {
    const BadInput& c = GetParam();
    EXPECT_EQ(c.decode(c.bytes()), c.expected) << c.name;
}

// The valid messages that most cases are patched from. In the list reply the version is at 0, the
// code at 2, the status at 4 and the count at 8; in the URB header the direction is at 0x0C, the
// endpoint at 0x10 and the length at 0x18.
const QByteArray kDevlist = EncodeDevlistReply({Printer()});
const QByteArray kUrb = EncodeUrbHeader(SubmitHeader(1, 1, kDirOut, 1, 4));

// Close pairs show where the line runs: a count of 2 with one record sent could still be
// completed, but 7FFFFFFF is refused at once rather than waited for. Offset 0x137 is the last byte
// of a record, its interface count. The transfer length 01000001 is one byte over 16 MiB.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsbipWireBadInput,
    testing::Values(
        BadInput{"empty devlist", [] { return QByteArray(); }, AsDevlist, Parse::NeedMore},
        BadInput{"wrong version", [] { return Patched(kDevlist, 0, Hex("0106")); }, AsDevlist, Parse::Malformed},
        BadInput{"devlist with import code", [] { return Patched(kDevlist, 2, Hex("0003")); }, AsDevlist,
                 Parse::Malformed},
        BadInput{"devlist with error status", [] { return Patched(kDevlist, 4, Hex("00000001")); }, AsDevlist,
                 Parse::Malformed},
        BadInput{"too many devices", [] { return Patched(kDevlist, 8, Hex("7FFFFFFF")); }, AsDevlist, Parse::Malformed},
        BadInput{"more devices than sent", [] { return Patched(kDevlist, 8, Hex("00000002")); }, AsDevlist,
                 Parse::NeedMore},
        BadInput{"too many interfaces", [] { return Patched(kDevlist, 0x0C + 0x137, Hex("FF")); }, AsDevlist,
                 Parse::Malformed},
        BadInput{"busid without NUL", [] { return Patched(kDevlist, 0x0C + 0x100, QByteArray(32, 'x')); }, AsDevlist,
                 Parse::Malformed},
        BadInput{"path without NUL", [] { return Patched(kDevlist, 0x0C, QByteArray(256, 'p')); }, AsDevlist,
                 Parse::Malformed},
        BadInput{"empty busid", [] { return Patched(kDevlist, 0x0C + 0x100, QByteArray(1, '\0')); }, AsDevlist,
                 Parse::Malformed},
        BadInput{"garbage header", [] { return QByteArray("HTTP/1.1 200 OK\r\n"); }, AsDevlist, Parse::Malformed},
        BadInput{"import reply with devlist code",
                 [] {
                     return EncodeOpHeader({kVersion, kOpRepDevlist, 0});
                 },
                 AsImportReply, Parse::Malformed},
        BadInput{"accepted import without record",
                 [] {
                     // The header reports success, so a record has to follow and the decoder waits
                     // for it.
                     return EncodeOpHeader({kVersion, kOpRepImport, 0});
                 },
                 AsImportReply, Parse::NeedMore},
        BadInput{"import request without busid",
                 [] {
                     return EncodeOpHeader({kVersion, kOpReqImport, 0});
                 },
                 AsImportRequest, Parse::NeedMore},
        BadInput{"import request busid without NUL",
                 [] {
                     // The 32 letters fill the whole bus id field and leave no room for the
                     // terminating NUL, so more input cannot mend it.
                     return EncodeOpHeader({kVersion, kOpReqImport, 0}) + QByteArray(32, 'b');
                 },
                 AsImportRequest, Parse::Malformed},
        BadInput{"devlist request as import", [] { return EncodeDevlistRequest() + QByteArray(32, '\0'); },
                 AsImportRequest, Parse::Malformed},
        BadInput{"short urb header", [] { return kUrb.first(47); }, AsUrb, Parse::NeedMore},
        BadInput{"unknown urb command", [] { return Patched(kUrb, 0, Hex("00000005")); }, AsUrb, Parse::Malformed},
        BadInput{"urb command zero", [] { return Patched(kUrb, 0, Hex("00000000")); }, AsUrb, Parse::Malformed},
        BadInput{"direction 2", [] { return Patched(kUrb, 0x0C, Hex("00000002")); }, AsUrb, Parse::Malformed},
        BadInput{"endpoint 16", [] { return Patched(kUrb, 0x10, Hex("00000010")); }, AsUrb, Parse::Malformed},
        BadInput{"oversized transfer", [] { return Patched(kUrb, 0x18, Hex("01000001")); }, AsUrb, Parse::Malformed},
        BadInput{"oversized reply",
                 [] { return Patched(EncodeUrbHeader(RetSubmitHeader(1, 0, 0)), 0x18, Hex("FFFFFFFF")); }, AsUrb,
                 Parse::Malformed},
        BadInput{"management header in urb phase", [] { return EncodeDevlistRequest() + QByteArray(40, '\0'); }, AsUrb,
                 Parse::Malformed}),
    [](const testing::TestParamInfo<BadInput>& param) {
        // GoogleTest accepts only letters, digits and underscores here, so "wrong version" becomes
        // "wrong_version". Two names that differ only in punctuation would end up the same and be
        // rejected as duplicates.
        std::string name = param.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
}  // namespace ps::usbip
