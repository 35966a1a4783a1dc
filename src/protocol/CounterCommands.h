#pragma once

// The printer's counters and ink level: one query each (12 07 and a query code, framed), the
// reply length the driver channel is asked for, and the value the reply carries. Everything
// here is pure: no I/O.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace ps::counters {

enum class Counter : std::uint8_t {
    BlackCartridgePages = 0x02,
    TotalPages = 0x05,
    BlackInkLevel = 0x07,  // percent
};

// The status byte of a printer whose ink is used up: its ink level is 0 % without asking.
inline constexpr std::uint8_t kStatusInkEmpty = 0x1A;

// 12 07 code, framed (9 bytes).
QByteArray Query(Counter counter);

// The reply length the two-ink dialog asks for; the four-ink dialog asks 13 for the total.
std::int32_t ReplyLength(Counter counter);
inline constexpr std::int32_t kFourInkTotalReplyLength = 13;

// The counter's value: the page counts are the little-endian 32-bit number at byte 6, signed;
// the ink level is byte 6. None when the reply does not start with the query's frame head and
// body or ends before the value's last byte.
std::optional<std::int32_t> DecodeReply(QByteArrayView reply, Counter counter);

}  // namespace ps::counters
