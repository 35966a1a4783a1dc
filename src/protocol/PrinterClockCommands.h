#pragma once

// The ink-jet printer's clock: its read request and reply, its set command, and the clock value
// itself. The printer keeps local time as seconds since 1970-01-01 00:00:00, 32 bits, least
// significant byte first. Everything here is pure: no I/O.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace ps::printerclock {

// The read reply: 1B 1D 1E 12 0E, the four clock bytes, 1B 1D 1F; the exchange asks for this much.
inline constexpr std::int32_t kReadReplyLength = 10;

// 1B 1D 1E 12 0E 1B 1D 1F.
QByteArray ReadRequest();

// The clock value of a reply that starts with the read's own head (1B 1D 1E 12 0E) and holds
// the four clock bytes; none otherwise.
std::optional<std::uint32_t> DecodeReply(QByteArrayView reply);

// The clock value as the printer shows it: "yyyy/MM/dd hh:mm:ss", no time-zone conversion.
QString ClockText(std::uint32_t value);

// The value that makes the printer show this moment's local time: the seconds since 1970 in
// UTC plus the whole offset from UTC (half and quarter hours and daylight saving included).
// None when it does not fit the printer's 32 bits.
std::optional<std::uint32_t> ClockValueFor(const QDateTime& localNow);

// Set the clock (10 1D with the value) and restart the printer to take it (11 01): 20 bytes.
QByteArray SetCommand(std::uint32_t value);

}  // namespace ps::printerclock
