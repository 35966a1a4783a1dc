/*
 * Converts between a moment, the printer's 32-bit clock value and the bytes that carry it.
 * ClockValueFor adds the local offset once and its result goes to SetCommand; DecodeReply gives a
 * value back, and ClockText shows it without shifting it again.
 */
#include "protocol/PrinterClockCommands.h"

#include <QTimeZone>

#include <limits>

namespace ps::printerclock {

namespace {

constexpr char kFrameHead[] = "\x1B\x1D\x1E";
constexpr char kFrameTail[] = "\x1B\x1D\x1F";
// Converting such a literal to QByteArray stops at the first zero byte, so a body containing 00
// would need an explicit length.
constexpr char kReadBody[] = "\x12\x0E";
constexpr qsizetype kValueOffset = 5;
constexpr qsizetype kValueBytes = 4;

}  // namespace

QByteArray ReadRequest() {
    return QByteArray(kFrameHead) + QByteArray(kReadBody) + QByteArray(kFrameTail);
}

std::optional<std::uint32_t> DecodeReply(QByteArrayView reply) {
    if (reply.size() < kValueOffset + kValueBytes) return std::nullopt;
    if (!reply.startsWith(QByteArray(kFrameHead) + QByteArray(kReadBody))) return std::nullopt;
    std::uint32_t value = 0;
    // Runs from the most significant byte down: 00 01 00 00 gives 256.
    for (qsizetype i = kValueBytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(reply[kValueOffset + i]);
    return value;
}

QString ClockText(std::uint32_t value) {
    // The value already holds local time, so formatting it as UTC keeps the offset from being
    // added twice.
    const QDateTime shown = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(value), QTimeZone::utc());
    return shown.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

std::optional<std::uint32_t> ClockValueFor(const QDateTime& localNow) {
    if (!localNow.isValid()) return std::nullopt;
    // One hour east of UTC, second 1000 becomes 4600.
    const qint64 value = localNow.toSecsSinceEpoch() + localNow.offsetFromUtc();
    // The range is tested in 64 bits, before the cast could wrap the value.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

QByteArray SetCommand(std::uint32_t value) {
    QByteArray command = QByteArray(kFrameHead) + QByteArray("\x10\x1D");
    for (qsizetype i = 0; i < kValueBytes; ++i) command.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    command += QByteArray(kFrameTail) + QByteArray(kFrameHead) + QByteArray("\x11\x01") + QByteArray(kFrameTail);
    return command;
}

}  // namespace ps::printerclock
