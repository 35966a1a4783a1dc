#pragma once

// The ink drying time: its read request and reply, and its set command. The dialog shows the
// time as a slider position p, p × 0.5 seconds (0 .. 4). On the wire it is a 16-bit
// little-endian count of 10-millisecond units (p × 50), except on mechanism A120, whose
// printers take and report the position itself in the high byte. Everything here is pure: no I/O.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace ps::inkdry {

inline constexpr int kFirstPosition = 0;
inline constexpr int kLastPosition = 4;  // 2 seconds

// The reply length asked of the driver channel for the read request.
inline constexpr std::int32_t kReadReplyLength = 10;

// 12 09, framed.
QByteArray ReadRequest();

// The drying time the reply reports: the slider position on A120 (byte 6), else the
// 10-millisecond count of bytes 5 and 6 divided by 50, rounded down. None when the reply does
// not start with the request's frame head and body or ends before byte 6.
std::optional<std::uint32_t> DecodeReply(QByteArrayView reply, QStringView mechanism);

// The two bytes the printer takes for a slider position (held to 0 .. 4).
struct TimeBytes {
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    bool operator==(const TimeBytes&) const = default;
};
TimeBytes BytesForPosition(int position, QStringView mechanism);

// 11 1D low high, framed, then the end of adjustment 10 00 01, framed: 19 bytes in one write.
QByteArray SetCommand(int position, QStringView mechanism);

}  // namespace ps::inkdry
