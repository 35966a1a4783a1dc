#include "emulator/ByteCodec.h"

#include "base/ExchangeLog.h"

#include <zlib.h>

#include <algorithm>

namespace ps::emu {

QByteArray Framed(QByteArrayView body) {
    QByteArray out;
    out.reserve(body.size() + 2 * kFrameMarkLength);
    out.append(kFrameHead, kFrameMarkLength);
    out.append(body.data(), body.size());
    out.append(kFrameTail, kFrameMarkLength);
    return out;
}

QByteArray EncodeItemValue(std::int32_t value, int width) {
    QByteArray out;
    switch (width) {
        case 1: out.append(static_cast<char>(static_cast<std::uint8_t>(value < 0 ? value + 256 : value))); break;
        case 2: {
            std::uint32_t w = static_cast<std::uint32_t>(value);
            if (value < 0) w = (static_cast<std::uint32_t>(-static_cast<std::int64_t>(value)) & 0x7FFF) | 0x8000;
            out.append(static_cast<char>(w & 0xFF));
            out.append(static_cast<char>((w >> 8) & 0xFF));
            break;
        }
        case 3: {
            const auto v = static_cast<std::uint32_t>(value);
            out.append(static_cast<char>((v >> 16) & 0xFF));
            out.append(static_cast<char>((v >> 8) & 0xFF));
            out.append(static_cast<char>(v & 0xFF));
            break;
        }
        default: break;
    }
    return out;
}

std::optional<std::int32_t> DecodeItemValue(QByteArrayView bytes) {
    const auto b = [&](qsizetype i) { return static_cast<std::int32_t>(static_cast<std::uint8_t>(bytes[i])); };
    switch (bytes.size()) {
        case 1: return b(0) >= 192 ? b(0) - 256 : b(0);
        case 2: {
            const std::int32_t w = b(0) + 256 * b(1);
            return w < 0x8000 ? w : -(w - 0x8000);
        }
        case 3: return 65536 * b(0) + 256 * b(1) + b(2);
        default: return std::nullopt;
    }
}

void AppendLe16(QByteArray& out, std::uint32_t value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void AppendLe32(QByteArray& out, std::uint32_t value) {
    AppendLe16(out, value & 0xFFFF);
    AppendLe16(out, value >> 16);
}

std::uint32_t ReadLe16(QByteArrayView bytes, qsizetype offset) {
    if (offset < 0 || offset + 2 > bytes.size()) return 0;
    return static_cast<std::uint8_t>(bytes[offset]) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + 1])) << 8);
}

std::uint32_t ReadLe32(QByteArrayView bytes, qsizetype offset) {
    // Checks all four bytes up front; otherwise a buffer ending after two would yield the low half
    // as if it were the whole number.
    if (offset < 0 || offset + 4 > bytes.size()) return 0;
    return ReadLe16(bytes, offset) | (ReadLe16(bytes, offset + 2) << 16);
}

// The program's exchange log spells bytes the same way, so that its lines and the emulator's
// log compare as text.
QString ToHexText(QByteArrayView bytes) {
    return LoggedHex(bytes);
}

std::optional<QByteArray> ParseHexText(QStringView text) {
    QByteArray out;
    int pending = -1;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u',' || u == u':') {
            if (pending >= 0) return std::nullopt;
            continue;
        }
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        if (digit < 0) return std::nullopt;
        if (pending < 0) {
            pending = digit;
        } else {
            out.append(static_cast<char>(pending * 16 + digit));
            pending = -1;
        }
    }
    if (pending >= 0) return std::nullopt;
    return out;
}

std::uint32_t Crc32(QByteArrayView bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // zlib takes the length as a 32-bit uInt, so longer input goes in pieces of at most 1 GiB,
        // with the running CRC carried from one to the next.
        const auto chunk = static_cast<uInt>(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + done), chunk);
        done += chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace ps::emu
