/*
 * Checks the vertical commands in their two encodings. The item name picks the encoding, which
 * then decides the read request, the reply length, how the value bytes are decoded, and how
 * positions map to values and back. Setting runs the other way, from a position through its value
 * to the framed bytes.
 */
#include "protocol/VerticalCommands.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ps::vertical {
namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

constexpr Encoding kOne = Encoding::OneByte;
constexpr Encoding kTwo = Encoding::TwoBytes;

TEST(VerticalCommands, ItemNameChoosesTheEncoding) {
    EXPECT_EQ(EncodingOfItem(QStringLiteral("Ink_Horizontal2")), kOne);
    EXPECT_EQ(EncodingOfItem(QStringLiteral("Ink_Horizontal")), kTwo);
    EXPECT_EQ(EncodingOfItem(QStringLiteral("ink_horizontal2")), kTwo);  // names compare exactly
    EXPECT_EQ(EncodingOfItem(QString()), kTwo);
}

TEST(VerticalCommands, ReadRequestsAndReplyLengths) {
    EXPECT_EQ(ReadRequest(kOne), Hex("1B 1D 1E 12 16 00 1B 1D 1F"));
    EXPECT_EQ(ReadRequest(kTwo), Hex("1B 1D 1E 12 14 00 1B 1D 1F"));
    // 6 bytes before the value, 1 or 2 for the value and 3 of tail: 10 or 11.
    EXPECT_EQ(ReplyLength(kOne), 10);
    EXPECT_EQ(ReplyLength(kTwo), 11);
    EXPECT_EQ(PrintPatternCommand(), Hex("1B 1D 1E 10 25 00 1B 1D 1F"));
}

TEST(VerticalCommands, DecodeReply) {
    struct Case {
        const char* name;
        Encoding encoding;
        QByteArray reply;
        std::optional<std::int32_t> value;
    };
    // One byte is not a plain signed byte: values up to 199 stay positive and from 200 on 256 is
    // subtracted, so C8 is -56 and FB is -5. Two bytes are a signed 16-bit number, low byte first:
    // 6A FF is 0xFF6A, or -150. Decoding needs the value bytes but not the tail.
    const std::vector<Case> cases = {
        {"one byte zero", kOne, Hex("1B 1D 1E 12 16 00 00 1B 1D 1F"), 0},
        {"one byte 4", kOne, Hex("1B 1D 1E 12 16 00 04 1B 1D 1F"), 4},
        {"one byte 199 stays positive", kOne, Hex("1B 1D 1E 12 16 00 C7 1B 1D 1F"), 199},
        {"one byte 200 is -56", kOne, Hex("1B 1D 1E 12 16 00 C8 1B 1D 1F"), -56},
        {"one byte FB is -5", kOne, Hex("1B 1D 1E 12 16 00 FB 1B 1D 1F"), -5},
        {"one byte, value only", kOne, Hex("1B 1D 1E 12 16 00 FD"), -3},
        {"one byte, ends before the value", kOne, Hex("1B 1D 1E 12 16 00"), std::nullopt},
        {"one byte, empty", kOne, QByteArray(), std::nullopt},
        {"two bytes -150", kTwo, Hex("1B 1D 1E 12 14 00 6A FF 1B 1D 1F"), -150},
        {"two bytes 180", kTwo, Hex("1B 1D 1E 12 14 00 B4 00 1B 1D 1F"), 180},
        {"two bytes 32767", kTwo, Hex("1B 1D 1E 12 14 00 FF 7F 1B 1D 1F"), 32767},
        {"two bytes 32768 is negative", kTwo, Hex("1B 1D 1E 12 14 00 00 80 1B 1D 1F"), -32768},
        {"two bytes, high byte missing", kTwo, Hex("1B 1D 1E 12 14 00 6A"), std::nullopt},
        {"two bytes, empty", kTwo, QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeReply(c.encoding, c.reply), c.value);
    }
}

TEST(VerticalCommands, PositionsAndValues) {
    struct Case {
        Encoding encoding;
        int position;
        std::int32_t value;
    };
    // One-byte positions are the values themselves. Two-byte positions are steps of 30 around
    // position 6: 1 is (1 - 6) * 30 = -150 and 12 is 180.
    const std::vector<Case> both = {
        {kOne, -5, -5}, {kOne, -3, -3}, {kOne, 0, 0},  {kOne, 4, 4},    {kTwo, 1, -150},
        {kTwo, 5, -30}, {kTwo, 6, 0},   {kTwo, 7, 30}, {kTwo, 12, 180},
    };
    for (const Case& c : both) {
        SCOPED_TRACE(testing::Message() << (c.encoding == kOne ? "one " : "two ") << c.position);
        EXPECT_EQ(ValueFromPosition(c.encoding, c.position), c.value);
        EXPECT_EQ(PositionFromValue(c.encoding, c.value), c.position);
    }
    // A value between steps takes the position of its quotient truncated toward zero.
    EXPECT_EQ(PositionFromValue(kTwo, -15), 6);
    // -45 / 30 truncates to -1 and gives 6 - 1 = 5; rounding down would give 4.
    EXPECT_EQ(PositionFromValue(kTwo, -45), 5);
    EXPECT_EQ(PositionFromValue(kTwo, 59), 7);
}

TEST(VerticalCommands, SetCommands) {
    struct Case {
        Encoding encoding;
        int position;
        QByteArray bytes;
    };
    // Both encodings set through the same 11 31 00 command although their read requests differ, so
    // only the number of value bytes tells them apart. Position 6 of the two-byte form sends value
    // 0, not 6.
    const std::vector<Case> cases = {
        {kOne, -3, Hex("1B 1D 1E 11 31 00 FD 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")},
        {kOne, -5, Hex("1B 1D 1E 11 31 00 FB 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")},
        {kOne, 4, Hex("1B 1D 1E 11 31 00 04 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")},
        {kTwo, 1, Hex("1B 1D 1E 11 31 00 6A FF 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")},
        {kTwo, 6, Hex("1B 1D 1E 11 31 00 00 00 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")},
        {kTwo, 12, Hex("1B 1D 1E 11 31 00 B4 00 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const QByteArray command = SetCommand(c.encoding, c.position);
        EXPECT_EQ(command.toHex(' '), c.bytes.toHex(' '));
        // The value frame is 10 or 11 bytes and the closing frame 9.
        EXPECT_EQ(command.size(), c.encoding == kOne ? 19 : 20);
    }
}

}  // namespace
}  // namespace ps::vertical
