#include "protocol/InkDryCommands.h"

#include "protocol/Mechanisms.h"

#include <QString>

#include <algorithm>

namespace ps::inkdry {

namespace {

const QByteArray kFrameHead = QByteArrayLiteral("\x1B\x1D\x1E");
const QByteArray kFrameTail = QByteArrayLiteral("\x1B\x1D\x1F");
const QByteArray kReadBody = QByteArrayLiteral("\x12\x09");
const QByteArray kSetHead = QByteArrayLiteral("\x11\x1D");
const QByteArray kEndAdjustment = QByteArrayLiteral("\x10\x00\x01");

// Head and read body take bytes 0 to 4, so the time follows at once.
constexpr qsizetype kLowByte = 5;
constexpr qsizetype kHighByte = 6;
constexpr int kUnitsPerStep = 50;  // 10-millisecond units in half a second

bool TakesPositions(QStringView mechanism) {
    return MechanismOf(mechanism).dryTimeAsPosition;
}

QByteArray Framed(const QByteArray& body) {
    return kFrameHead + body + kFrameTail;
}

}  // namespace

QByteArray ReadRequest() {
    return Framed(kReadBody);
}

std::optional<std::uint32_t> DecodeReply(QByteArrayView reply, QStringView mechanism) {
    if (reply.size() <= kHighByte || !reply.startsWith(kFrameHead + kReadBody)) return std::nullopt;
    const auto low = static_cast<std::uint8_t>(reply[kLowByte]);
    const auto high = static_cast<std::uint8_t>(reply[kHighByte]);
    if (TakesPositions(mechanism)) return high;
    // Low C8 and high 00 are 200 units, position 4. The result is not held to the slider's range:
    // FF FF gives 1310.
    return (low + 256u * high) / kUnitsPerStep;
}

TimeBytes BytesForPosition(int position, QStringView mechanism) {
    // Clamping first keeps the casts below lossless; the largest count, 4 * 50 = 200, still fits
    // the low byte, so the high byte is 0 here.
    const int p = std::clamp(position, kFirstPosition, kLastPosition);
    if (TakesPositions(mechanism)) return {0, static_cast<std::uint8_t>(p)};
    const int units = kUnitsPerStep * p;
    return {static_cast<std::uint8_t>(units % 256), static_cast<std::uint8_t>(units / 256)};
}

QByteArray SetCommand(int position, QStringView mechanism) {
    const TimeBytes bytes = BytesForPosition(position, mechanism);
    QByteArray body = kSetHead;
    body.append(static_cast<char>(bytes.low));
    body.append(static_cast<char>(bytes.high));
    return Framed(body) + Framed(kEndAdjustment);
}

}  // namespace ps::inkdry
