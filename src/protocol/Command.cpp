#include "protocol/Command.h"

#include "base/TextFormat.h"

#include <algorithm>

namespace ps {

QByteArray WorkerHexToBytes(QStringView text) {
    QString digits;
    digits.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) digits += c;
    const qsizetype n = digits.size() / 2;
    // Starting from zeros keeps later bytes in place when a pair is bad: "1B G0 1F" gives 1B 00
    // 1F.
    QByteArray bytes(n, '\0');
    for (qsizetype k = 0; k < n; ++k) {
        const int hi = HexDigitValue(digits[2 * k].unicode());
        const int lo = HexDigitValue(digits[2 * k + 1].unicode());
        if (hi >= 0 && lo >= 0) bytes[k] = static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

QByteArray StrideHexToBytes(QStringView text) {
    const qsizetype length = text.size();
    const qsizetype n = (length - 1) / 3 + 1;  // truncating division, so an empty text asks for one pair
    QByteArray bytes;
    bytes.reserve(n);
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype at = 3 * k;
        const int hi = at < length ? HexDigitValue(text[at].unicode()) : -1;
        const int lo = at + 1 < length ? HexDigitValue(text[at + 1].unicode()) : -1;
        if (hi < 0 || lo < 0) {
            throw HexConversionError(
                QStringLiteral("'%1' is not a valid hexadecimal byte value").arg(text.mid(at, 2).toString()));
        }
        bytes.append(static_cast<char>(hi * 16 + lo));
    }
    return bytes;
}

QString BytesToText(QByteArrayView bytes) {
    return QString::fromLatin1(QByteArray(bytes.data(), bytes.size()).toHex().toUpper());
}

// The result is a view into buffer, so the buffer must outlive it and stay unchanged while it is
// used.
QByteArrayView DeliveredBytes(const QByteArray& buffer, std::int32_t length) {
    return QByteArrayView(buffer).first(std::clamp<qsizetype>(length, 0, buffer.size()));
}

QString BuildItemReadCommand(const TTagSections& globals, const TSettingItem& item) {
    return globals.InstructionGetValueClass + QStringLiteral(" 01 ") + item.GetInstruction + QLatin1Char(' ') +
           globals.InstructionTail;
}

std::optional<QString> BuildPageReadCommand(const TTagSections& globals, const QList<TSettingItem>& items) {
    if (items.size() > 255) return std::nullopt;
    // The count is written in hexadecimal, so ten items give " 0a ".
    QString command = globals.InstructionGetValueClass + FormatText(u" %.2x ", {items.size()});
    for (const TSettingItem& item : items) command += item.GetInstruction + QLatin1Char(' ');
    return command + globals.InstructionTail;
}

QByteArray EncodeValue(std::int32_t value, std::uint32_t width) {
    QByteArray bytes;
    switch (width) {
        case 1: bytes.append(static_cast<char>(value < 0 ? value + 256 : value)); break;
        case 2: {
            // sign and magnitude, low byte first
            const std::uint32_t w = value < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(value)) + 0x8000u
                                              : static_cast<std::uint32_t>(value);
            bytes.append(static_cast<char>(w & 0xFF));
            bytes.append(static_cast<char>((w >> 8) & 0xFF));
            break;
        }
        case 3:
            bytes.append(static_cast<char>((value >> 16) & 0xFF));
            bytes.append(static_cast<char>((value >> 8) & 0xFF));
            bytes.append(static_cast<char>(value & 0xFF));
            break;
        default: break;
    }
    return bytes;
}

bool ValueFitsWidth(std::int32_t value, std::uint32_t width) {
    switch (width) {
        case 1: return value >= -64 && value <= 191;
        case 2: return value >= -32767 && value <= 32767;
        case 3: return value >= 0 && value <= 0xFFFFFF;
        default: return false;
    }
}

bool SetValueFitsWidth(std::int32_t value, std::uint32_t width) {
    switch (width) {
        case 1: return value >= -128 && value <= 255;
        case 2: return value >= -32767 && value <= 32767;
        default: return true;
    }
}

QString ValueWidthRefusal(const TGlobalString& messages, const TSettingItem& item, std::int32_t value) {
    if (SetValueFitsWidth(value, item.nParameterByte)) return {};
    return FormatText(messages.ValueDoesNotFit, {value, item.Title, static_cast<int>(item.nParameterByte)});
}

QString ItemSetPayload(const TSettingItem& item, std::int32_t value) {
    QString payload = item.SetInstruction.trimmed();
    for (char byte : EncodeValue(value, item.nParameterByte))
        payload += FormatText(u" %.2X", {static_cast<unsigned char>(byte)});
    return payload;
}

QString BuildItemSetCommand(const TTagSections& globals, const TSettingItem& item, std::int32_t value) {
    // Exactly one blank joins the pieces, since StrideHexToBytes would throw on a doubled one; the
    // trimming in ItemSetPayload serves the same end.
    return globals.EnterInstruction + QLatin1Char(' ') + ItemSetPayload(item, value) + QLatin1Char(' ') +
           globals.InstructionTail + QLatin1Char(' ') + globals.SaveInstruction;
}

namespace {
std::int32_t OneByteValue(unsigned char b) {
    return b >= 192 ? b - 256 : b;
}
}  // namespace

std::optional<std::int32_t> DecodeValue(QByteArrayView valueBytes, std::uint32_t nParameterByte) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(valueBytes[i]); };
    switch (valueBytes.size()) {
        case 1: return OneByteValue(byte(0));
        case 2: {
            const std::int32_t w = byte(0) + 256 * byte(1);
            if (nParameterByte == 1) return OneByteValue(byte(1));
            return w < 0x8000 ? w : -(w - 0x8000);
        }
        case 3: return 65536 * byte(0) + 256 * byte(1) + byte(2);
        default: return std::nullopt;
    }
}

std::int32_t FindReplyOrigin(QByteArrayView reply, QByteArrayView returnPrefix) {
    // Guards the narrowing casts below, as FindMem is given 32-bit sizes.
    if (reply.size() > INT32_MAX || returnPrefix.size() > INT32_MAX) return -1;
    return FindMem(returnPrefix.data(), reply.data(), static_cast<std::int32_t>(returnPrefix.size()),
                   static_cast<std::int32_t>(reply.size()));
}

QByteArray AlignReplyHead(const QByteArray& reply) {
    const qsizetype head = reply.indexOf(QByteArrayView("\x1B\x1D\x1E", 3));
    // Both 0 (already aligned) and -1 (no head) leave the reply as it is.
    return head > 0 ? reply.mid(head) : reply;
}

std::optional<std::uint8_t> ItemReadId(const TSettingItem& item) {
    bool ok = false;
    const uint id = item.GetInstruction.trimmed().toUInt(&ok, 16);
    if (!ok || id > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(id);
}

SingleReply DecodeSingleItemReply(QByteArrayView reply, QByteArrayView returnPrefix, std::uint32_t nParameterByte,
                                  std::int32_t& value, std::optional<std::uint8_t> expectedId) {
    const std::int32_t origin = FindReplyOrigin(reply, returnPrefix);
    if (origin < 0) return SingleReply::Invalid;
    if (origin + 7 >= reply.size()) return SingleReply::Short;
    if (reply[origin + 5] == 0) return SingleReply::NoValue;
    if (expectedId && static_cast<std::uint8_t>(reply[origin + 6]) != *expectedId) return SingleReply::OtherItem;
    const auto length = static_cast<unsigned char>(reply[origin + 7]);
    if (length < 1 || length > 3) return SingleReply::NoValue;
    if (origin + 8 + length > reply.size()) return SingleReply::Short;
    value = *DecodeValue(reply.sliced(origin + 8, length), nParameterByte);
    return SingleReply::Value;
}

PageReplyShape ShapeOfPageReply(QByteArrayView reply) {
    if (reply.size() <= 5) return PageReplyShape::Short;
    const int count = static_cast<unsigned char>(reply[5]);
    qsizetype p = 6;
    for (int i = 0; i < count; ++i) {
        if (p + 1 >= reply.size()) return PageReplyShape::Short;
        const auto length = static_cast<unsigned char>(reply[p + 1]);
        if (length < 1 || length > 3) return PageReplyShape::Unreadable;
        if (p + 2 + length > reply.size()) return PageReplyShape::Short;
        p += 2 + length;
    }
    return PageReplyShape::Whole;
}

bool PageReplyAnswers(QByteArrayView reply, const QList<TSettingItem>& items) {
    if (reply.size() <= 6) return true;  // no entries: nothing to match
    const int count = static_cast<unsigned char>(reply[5]);
    qsizetype next = 0;  // the first item an entry may still name
    qsizetype p = 6;
    for (int i = 0; i < count && p + 1 < reply.size(); ++i) {
        const auto id = static_cast<std::uint8_t>(reply[p]);
        const auto length = static_cast<unsigned char>(reply[p + 1]);
        while (next < items.size() && ItemReadId(items[next]) != id) ++next;
        if (next == items.size()) return false;
        ++next;
        if (length < 1 || length > 3) break;  // the rest cannot be stepped over; the decoder stops too
        p += 2 + length;
    }
    return true;
}

}  // namespace ps
