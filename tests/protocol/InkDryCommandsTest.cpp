/*
 * Pins the drying time bytes in both directions: the read request, the reply decoded to a slider
 * position, and the position turned back into the two bytes of the set command. Mechanisms other
 * than A120 count 50 units per position, low byte first; A120 carries the position itself in the
 * high byte.
 */
#include "protocol/InkDryCommands.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace ps::inkdry {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TimeBytes and outside the unnamed one. The casts print numbers instead of characters.
void PrintTo(const TimeBytes& b, std::ostream* os) {
    *os << int(b.low) << ' ' << int(b.high);
}

namespace {

// Hex text with blanks, "1B 1D 1E", as bytes.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

const QString kA100 = QStringLiteral("A100");
const QString kA120 = QStringLiteral("A120");

TEST(InkDryCommands, ReadRequest) {
    EXPECT_EQ(ReadRequest(), Hex("1B 1D 1E 12 09 1B 1D 1F"));
}

TEST(InkDryCommands, DecodeReply) {
    struct Case {
        const char* name;
        QByteArray reply;
        QString mechanism;
        std::optional<std::uint32_t> expected;
    };
    // The count is low + 256 * high, divided by 50 and rounded down: 2C 01 is 300 and gives 6, 31
    // 00 is 49 and gives 0. Nothing is capped on reading, so FF FF gives 1310. Byte 6, counted
    // from 0, must be present even for A120, but the frame tail need not be.
    const std::vector<Case> cases = {
        {"2 seconds", Hex("1B 1D 1E 12 09 C8 00 1B 1D 1F"), kA100, 4},
        {"1 second", Hex("1B 1D 1E 12 09 64 00 1B 1D 1F"), kA100, 2},
        {"49 units round down", Hex("1B 1D 1E 12 09 31 00 1B 1D 1F"), kA100, 0},
        {"high byte counts 256", Hex("1B 1D 1E 12 09 2C 01 1B 1D 1F"), kA100, 6},
        {"largest count", Hex("1B 1D 1E 12 09 FF FF 1B 1D 1F"), kA100, 1310},
        {"other mechanisms scale too", Hex("1B 1D 1E 12 09 96 00 1B 1D 1F"), QStringLiteral("A500"), 3},
        {"mechanism names are exact", Hex("1B 1D 1E 12 09 96 00 1B 1D 1F"), QStringLiteral("a120"), 3},
        {"A120 reports the position", Hex("1B 1D 1E 12 09 77 03 1B 1D 1F"), kA120, 3},
        {"A120 position 0", Hex("1B 1D 1E 12 09 00 00 1B 1D 1F"), kA120, 0},
        {"without the tail", Hex("1B 1D 1E 12 09 64 00"), kA100, 2},
        {"ends before byte 6", Hex("1B 1D 1E 12 09 64"), kA100, std::nullopt},
        {"A120 ends before byte 6", Hex("1B 1D 1E 12 09 00"), kA120, std::nullopt},
        {"empty", QByteArray(), kA100, std::nullopt},
        {"another command's reply", Hex("1B 1D 1E 12 07 64 00 1B 1D 1F"), kA100, std::nullopt},
        {"no frame head", Hex("AA 1B 1D 1E 12 09 64 00 1B 1D 1F"), kA100, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeReply(c.reply, c.mechanism), c.expected);
    }
}

TEST(InkDryCommands, BytesForPosition) {
    struct Case {
        int position;
        QString mechanism;
        TimeBytes expected;
    };
    // Positions are held to 0 to 4 before the bytes are made, so 5 sends 200 (C8 00) and not 250.
    const std::vector<Case> cases = {
        {0, kA100, {0x00, 0x00}},
        {1, kA100, {0x32, 0x00}},
        {2, kA100, {0x64, 0x00}},
        {3, kA100, {0x96, 0x00}},
        {4, kA100, {0xC8, 0x00}},
        {4, QStringLiteral("A600"), {0xC8, 0x00}},
        {0, kA120, {0x00, 0x00}},
        {3, kA120, {0x00, 0x03}},
        {4, kA120, {0x00, 0x04}},
        // Outside the slider's range: held to it.
        {5, kA100, {0xC8, 0x00}},
        {-1, kA100, {0x00, 0x00}},
        {9, kA120, {0x00, 0x04}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BytesForPosition(c.position, c.mechanism), c.expected)
            << c.position << ' ' << c.mechanism.toStdString();
}

TEST(InkDryCommands, SetCommandIsOneWriteOf19Bytes) {
    EXPECT_EQ(SetCommand(4, kA100), Hex("1B 1D 1E 11 1D C8 00 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F"));
    EXPECT_EQ(SetCommand(0, kA100), Hex("1B 1D 1E 11 1D 00 00 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F"));
    EXPECT_EQ(SetCommand(3, kA120), Hex("1B 1D 1E 11 1D 00 03 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F"));
    // 10 bytes set the time and a 9-byte frame follows in the same array.
    EXPECT_EQ(SetCommand(2, kA100).size(), 19);
}

}  // namespace
}  // namespace ps::inkdry
