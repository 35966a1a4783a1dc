#include "protocol/FeedPrecisionCommands.h"

#include "protocol/Command.h"

#include <gtest/gtest.h>

#include <vector>

namespace ps::feedprecision {
namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TEST(FeedPrecisionCommands, FrameInstruction) {
    struct Case {
        const char* text;
        QByteArray expected;
    };
    const std::vector<Case> cases = {
        {"12 14 00", Hex("1B 1D 1E 12 14 00 1B 1D 1F")},     {"12 16 00 02", Hex("1B 1D 1E 12 16 00 02 1B 1D 1F")},
        {"121600 03", Hex("1B 1D 1E 12 16 00 03 1B 1D 1F")}, {"1", Hex("1B 1D 1E 1B 1D 1F")},
        {"10 25 0", Hex("1B 1D 1E 10 25 1B 1D 1F")},         {"", Hex("1B 1D 1E 1B 1D 1F")},
        {"ab cd", Hex("1B 1D 1E AB CD 1B 1D 1F")},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameInstruction(QString::fromLatin1(c.text)), c.expected) << c.text;
    EXPECT_THROW(FrameInstruction(u"12 G4"), HexConversionError);
}

TEST(FeedPrecisionCommands, InstructionsByMechanism) {
    EXPECT_EQ(FrameInstruction(ReadInstruction(false, 0)), Hex("1B 1D 1E 12 14 00 1B 1D 1F"));
    // Without A120 the distance is ignored: 3 is passed in, but no byte for it appears.
    EXPECT_EQ(FrameInstruction(PrintInstruction(false, 3)), Hex("1B 1D 1E 10 25 00 1B 1D 1F"));
    for (int d = 0; d < kA120Distances; ++d) {
        const char distance = static_cast<char>(d);
        // The distance is added as a counted byte because distance 0 would end a C string.
        EXPECT_EQ(FrameInstruction(ReadInstruction(true, d)),
                  Hex("1B 1D 1E 12 16 00") + QByteArray(1, distance) + Hex("1B 1D 1F"));
        EXPECT_EQ(FrameInstruction(PrintInstruction(true, d)),
                  Hex("1B 1D 1E 10 25 00") + QByteArray(1, distance) + Hex("1B 1D 1F"));
    }
}

TEST(FeedPrecisionCommands, WriteCommand) {
    struct Case {
        bool a120;
        int distance;
        int position;
        QByteArray expected;
    };
    // The position goes out as one byte in two's complement, so -3 becomes FD and -5 becomes FB. A
    // second frame, 10 00 01, follows in the same write. The distance byte makes the A120 command
    // 20 bytes long instead of 19.
    const std::vector<Case> cases = {
        {true, 2, 7, Hex("1B 1D 1E 11 31 00 02 07 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")},
        {true, 0, 12, Hex("1B 1D 1E 11 31 00 00 0C 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")},
        {false, 0, -3, Hex("1B 1D 1E 11 31 00 FD 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")},
        {false, 0, 5, Hex("1B 1D 1E 11 31 00 05 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")},
        {false, 3, -5, Hex("1B 1D 1E 11 31 00 FB 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteCommand(c.a120, c.distance, c.position), c.expected) << c.a120 << " " << c.position;
        EXPECT_EQ(WriteCommand(c.a120, c.distance, c.position).size(), c.a120 ? 20 : 19);
    }
}

TEST(FeedPrecisionCommands, DecodeReply) {
    struct Case {
        const char* name;
        bool a120;
        QByteArray reply;
        std::optional<int> expected;
    };
    // Without A120 the value is byte 6, and the sign starts above 200: C8 stays 200, C9 is 201 -
    // 256 = -55. Byte 7 is ignored, as FE FF giving -2 shows. For A120 the value is byte 7 and has
    // no sign, so FE is 254. The reply must reach the value byte, but the tail may be absent.
    const std::vector<Case> cases = {
        {"zero", false, Hex("1B 1D 1E 12 14 00 00 00 1B 1D 1F"), 0},
        {"positive", false, Hex("1B 1D 1E 12 14 00 03 00 1B 1D 1F"), 3},
        {"200 stays positive", false, Hex("1B 1D 1E 12 14 00 C8 00 1B 1D 1F"), 200},
        {"201 is negative", false, Hex("1B 1D 1E 12 14 00 C9 00 1B 1D 1F"), -55},
        {"FE is -2", false, Hex("1B 1D 1E 12 14 00 FE FF 1B 1D 1F"), -2},
        {"just long enough", false, Hex("1B 1D 1E 12 14 00 04"), 4},
        {"too short", false, Hex("1B 1D 1E 12 14 00"), std::nullopt},
        {"empty", false, QByteArray(), std::nullopt},
        {"A120 byte 7", true, Hex("1B 1D 1E 12 16 00 02 09 1B 1D 1F"), 9},
        {"A120 no sign", true, Hex("1B 1D 1E 12 16 00 02 FE 1B 1D 1F"), 254},
        {"A120 too short", true, Hex("1B 1D 1E 12 16 00 02"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeReply(c.a120, c.reply), c.expected) << c.name;
}

TEST(FeedPrecisionCommands, SliderAndDistancesByMechanism) {
    EXPECT_TRUE(IsA120(QStringLiteral("A120")));
    EXPECT_FALSE(IsA120(QStringLiteral("A100")));
    // The mechanism name is compared with case, so "a120" gets the handling of the other
    // mechanisms.
    EXPECT_FALSE(IsA120(QStringLiteral("a120")));
    EXPECT_EQ(SliderRangeFor(true).minimum, 0);
    EXPECT_EQ(SliderRangeFor(true).maximum, 12);
    EXPECT_EQ(SliderRangeFor(false).minimum, -5);
    EXPECT_EQ(SliderRangeFor(false).maximum, 5);
    EXPECT_EQ(DistanceCount(true), 4);
    EXPECT_EQ(DistanceCount(false), 1);
    // The scale's first label has to agree with the slider's minimum, 0 or -5.
    EXPECT_TRUE(ScaleText(true).trimmed().startsWith(QLatin1Char('0')));
    EXPECT_TRUE(ScaleText(false).trimmed().startsWith(QStringLiteral("-5")));
}

}  // namespace
}  // namespace ps::feedprecision
