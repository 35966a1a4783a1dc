#include "protocol/CounterCommands.h"

#include <QtEndian>

namespace ps::counters {

namespace {

const QByteArray kFrameHead = QByteArrayLiteral("\x1B\x1D\x1E");
const QByteArray kFrameTail = QByteArrayLiteral("\x1B\x1D\x1F");
const QByteArray kQueryHead = QByteArrayLiteral("\x12\x07");

// Three head bytes, two command bytes and the counter code fill bytes 0 to 5.
constexpr qsizetype kValueAt = 6;
constexpr qsizetype kCountBytes = 4;

QByteArray Body(Counter counter) {
    return kQueryHead + static_cast<char>(counter);
}

}  // namespace

QByteArray Query(Counter counter) {
    return kFrameHead + Body(counter) + kFrameTail;
}

std::int32_t ReplyLength(Counter counter) {
    return counter == Counter::BlackInkLevel ? 10 : 14;
}

std::optional<std::int32_t> DecodeReply(QByteArrayView reply, Counter counter) {
    if (!reply.startsWith(kFrameHead + Body(counter))) return std::nullopt;
    if (counter == Counter::BlackInkLevel) {
        if (reply.size() <= kValueAt) return std::nullopt;
        return static_cast<std::uint8_t>(reply[kValueAt]);
    }
    if (reply.size() < kValueAt + kCountBytes) return std::nullopt;
    // The lowest byte comes first: 10 27 00 00 reads as 10000.
    return qFromLittleEndian<std::int32_t>(reply.data() + kValueAt);
}

}  // namespace ps::counters
