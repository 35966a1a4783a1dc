#include "protocol/VerticalCommands.h"

namespace ps::vertical {

namespace {

const QByteArray kHead = QByteArray::fromHex("1B1D1E");
const QByteArray kTail = QByteArray::fromHex("1B1D1F");
// Uses kTail, so it has to stay below it: these constants are initialised in the order they are
// written.
const QByteArray kSave = QByteArray::fromHex("1B1D1E100001") + kTail;

constexpr qsizetype kValueOffset = 6;
constexpr int kOneByteNegativeFrom = 200;  // the printer's one-byte values below this are positive

QByteArray Framed(const QByteArray& body) {
    return kHead + body + kTail;
}

char Byte(std::uint32_t value) {
    return static_cast<char>(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

Encoding EncodingOfItem(const QString& itemName) {
    // Every other name, an empty one included, gets the two-byte form.
    return itemName == QLatin1String(kOneByteItemName) ? Encoding::OneByte : Encoding::TwoBytes;
}

QByteArray ReadRequest(Encoding encoding) {
    return Framed(QByteArray::fromHex(encoding == Encoding::OneByte ? "121600" : "121400"));
}

qsizetype ReplyLength(Encoding encoding) {
    return encoding == Encoding::OneByte ? 10 : 11;
}

std::optional<std::int32_t> DecodeReply(Encoding encoding, QByteArrayView reply) {
    const auto at = [reply](qsizetype i) { return static_cast<std::int32_t>(static_cast<std::uint8_t>(reply[i])); };
    if (encoding == Encoding::OneByte) {
        if (reply.size() <= kValueOffset) return std::nullopt;
        const std::int32_t b = at(kValueOffset);
        // 199 stays as it is, 200 becomes -56 and 251 becomes -5.
        return b >= kOneByteNegativeFrom ? b - 256 : b;
    }
    if (reply.size() <= kValueOffset + 1) return std::nullopt;
    const std::int32_t word = at(kValueOffset) + 256 * at(kValueOffset + 1);
    // Bytes F6 FF make 65526, which becomes -10.
    return word >= 32768 ? word - 65536 : word;
}

std::int32_t ValueFromPosition(Encoding encoding, int position) {
    return encoding == Encoding::OneByte ? position : (position - kTwoBytesCentre) * kTwoBytesStep;
}

int PositionFromValue(Encoding encoding, std::int32_t value) {
    // The division drops any remainder, so a value between two steps lands on the position nearer
    // the centre; values made by ValueFromPosition come back exactly.
    return encoding == Encoding::OneByte ? value : value / kTwoBytesStep + kTwoBytesCentre;
}

QByteArray SetCommand(Encoding encoding, int position) {
    // Negative values go out in two's complement of the field's width.
    const auto v = static_cast<std::uint32_t>(ValueFromPosition(encoding, position));
    QByteArray body = QByteArray::fromHex("113100");
    body.append(Byte(v));
    // The low byte goes first, as DecodeReply expects it: -10 is sent as F6 FF.
    if (encoding == Encoding::TwoBytes) body.append(Byte(v >> 8));
    // The save frame follows in the same array, so one write carries both.
    return Framed(body) + kSave;
}

QByteArray PrintPatternCommand() {
    return Framed(QByteArray::fromHex("102500"));
}

}  // namespace ps::vertical
