#pragma once

// Bytes on the wire: command framing, item value encodings, little- and big-endian numbers
// and hex text for logs and options.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace ps::emu {

// Every command and every reply is framed: 1B 1D 1E, class byte, further bytes, 1B 1D 1F.
inline constexpr char kFrameHead[] = {'\x1B', '\x1D', '\x1E'};
inline constexpr char kFrameTail[] = {'\x1B', '\x1D', '\x1F'};
inline constexpr int kFrameMarkLength = 3;

// head + body + tail.
QByteArray Framed(QByteArrayView body);

// An item value in its command and reply form:
//   width 1: one byte, negative values as v + 256;
//   width 2: sign and magnitude (bit 15 marks a negative value), low byte first;
//   width 3: unsigned, most significant byte first.
// Any other width gives no bytes.
QByteArray EncodeItemValue(std::int32_t value, int width);

// The inverse, by the number of value bytes: one byte of 192 or more is negative (v - 256);
// two bytes are sign and magnitude; three bytes are unsigned. nullopt for other counts.
std::optional<std::int32_t> DecodeItemValue(QByteArrayView bytes);

void AppendLe16(QByteArray& out, std::uint32_t value);
void AppendLe32(QByteArray& out, std::uint32_t value);
std::uint32_t ReadLe16(QByteArrayView bytes, qsizetype offset);
std::uint32_t ReadLe32(QByteArrayView bytes, qsizetype offset);

// "1B 1D 1E": two upper-case digits per byte, blank-separated.
QString ToHexText(QByteArrayView bytes);
// Hex pairs with optional blanks, tabs, commas or colons between them; nullopt for anything
// else (odd digit count, a non-hex character).
std::optional<QByteArray> ParseHexText(QStringView text);

// The standard CRC-32 (the one zlib computes).
std::uint32_t Crc32(QByteArrayView bytes);

}  // namespace ps::emu
