#include "protocol/CounterCommands.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ps::counters {
namespace {

// Hex text with blanks, "1B 1D 1E", as bytes.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TEST(CounterCommands, QueriesAndReplyLengths) {
    EXPECT_EQ(Query(Counter::BlackCartridgePages), Hex("1B 1D 1E 12 07 02 1B 1D 1F"));
    EXPECT_EQ(Query(Counter::TotalPages), Hex("1B 1D 1E 12 07 05 1B 1D 1F"));
    EXPECT_EQ(Query(Counter::BlackInkLevel), Hex("1B 1D 1E 12 07 07 1B 1D 1F"));
    // These lengths are separate from what decoding needs: DecodeReply accepts a count from ten
    // bytes and an ink level from seven, without the tail.
    EXPECT_EQ(ReplyLength(Counter::BlackCartridgePages), 14);
    EXPECT_EQ(ReplyLength(Counter::TotalPages), 14);
    EXPECT_EQ(ReplyLength(Counter::BlackInkLevel), 10);
    EXPECT_EQ(kFourInkTotalReplyLength, 13);
}

TEST(CounterCommands, DecodeReply) {
    struct Case {
        const char* name;
        QByteArray reply;
        Counter counter;
        std::optional<std::int32_t> expected;
    };
    // Counts are four bytes, low byte first and signed: 39 30 00 00 is 0x3039 = 12345, and four FF
    // bytes are -1. The ink level is one unsigned byte that is not capped at 100, so C8 gives 200.
    // The head must stand at byte 0; a stray byte before it gives no value.
    const std::vector<Case> cases = {
        {"total 12345", Hex("1B 1D 1E 12 07 05 39 30 00 00 1B 1D 1F"), Counter::TotalPages, 12345},
        {"total all ones is -1", Hex("1B 1D 1E 12 07 05 FF FF FF FF 1B 1D 1F"), Counter::TotalPages, -1},
        {"total highest byte", Hex("1B 1D 1E 12 07 05 00 00 00 01 1B 1D 1F"), Counter::TotalPages, 16777216},
        {"cartridge pages", Hex("1B 1D 1E 12 07 02 E8 03 00 00 1B 1D 1F"), Counter::BlackCartridgePages, 1000},
        {"count without the tail", Hex("1B 1D 1E 12 07 05 39 30 00 00"), Counter::TotalPages, 12345},
        {"count cut short", Hex("1B 1D 1E 12 07 05 39 30 00"), Counter::TotalPages, std::nullopt},
        {"ink 55 %", Hex("1B 1D 1E 12 07 07 37 1B 1D 1F"), Counter::BlackInkLevel, 55},
        {"ink 0 %", Hex("1B 1D 1E 12 07 07 00 1B 1D 1F"), Counter::BlackInkLevel, 0},
        {"ink byte is unsigned", Hex("1B 1D 1E 12 07 07 C8"), Counter::BlackInkLevel, 200},
        {"ink cut short", Hex("1B 1D 1E 12 07 07"), Counter::BlackInkLevel, std::nullopt},
        {"reply to another query", Hex("1B 1D 1E 12 07 02 39 30 00 00 1B 1D 1F"), Counter::TotalPages, std::nullopt},
        {"no frame head", Hex("00 1B 1D 1E 12 07 05 39 30 00 00"), Counter::TotalPages, std::nullopt},
        {"empty", QByteArray(), Counter::TotalPages, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeReply(c.reply, c.counter), c.expected);
    }
}

}  // namespace
}  // namespace ps::counters
