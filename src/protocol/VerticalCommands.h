#pragma once

// The vertical adjustment of ink-jet printers: its read request and reply, its set command and
// the check pattern, for the two encodings, and the conversion between a value and the slider
// position that shows it. Pure: no I/O.
//
// The one-byte encoding (the item "Ink_Horizontal2") holds -5 .. 4; the two-byte encoding holds
// -150 .. 180 in steps of 30, low byte first, and the slider shows it as positions 1 .. 12.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace ps::vertical {

enum class Encoding { OneByte, TwoBytes };

// The item name that selects the one-byte encoding; every other name uses two bytes.
inline constexpr const char* kOneByteItemName = "Ink_Horizontal2";

Encoding EncodingOfItem(const QString& itemName);

// Slider ranges.
inline constexpr int kOneByteFirst = -5;
inline constexpr int kOneByteLast = 4;
inline constexpr int kTwoBytesFirst = 1;
inline constexpr int kTwoBytesLast = 12;
inline constexpr int kTwoBytesStep = 30;   // value per slider step
inline constexpr int kTwoBytesCentre = 6;  // the slider position of the value 0

// Framed read request (9 bytes).
QByteArray ReadRequest(Encoding encoding);
// The reply length the printer sends: the request's bytes and the value, framed.
qsizetype ReplyLength(Encoding encoding);
// The value at offset 6 (one byte, 200 and above count down from 256) or 6 and 7 (low byte
// first, two's complement); none when the reply ends before the value.
std::optional<std::int32_t> DecodeReply(Encoding encoding, QByteArrayView reply);

// The value a slider position stands for, and the position that shows a value (the quotient
// truncated toward zero; not clamped to the slider's range).
std::int32_t ValueFromPosition(Encoding encoding, int position);
int PositionFromValue(Encoding encoding, std::int32_t value);

// Set (11 31 00 and the value bytes) and save, framed: 19 bytes for one byte, 20 for two.
QByteArray SetCommand(Encoding encoding, int position);

// Prints the check pattern; framed.
QByteArray PrintPatternCommand();

}  // namespace ps::vertical
