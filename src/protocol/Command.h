#pragma once

// Command strings and byte helpers. A command string is text of two-digit hexadecimal byte
// values separated by blanks ("1B 1D 1E 05 01 1B 1D 1F"); printer commands are framed
// 1B 1D 1E, class byte, further bytes, 1B 1D 1F. Everything here is pure: no I/O.
//
// Value reply layout, offsets from the reply origin (the first byte of ReturnPrefix):
// prefix, entry count, entries of id / length L / L value bytes, tail 1B 1D 1F.

#include "menu/GlobalString.h"
#include "menu/HexText.h"
#include "menu/Scheme.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace ps {

// The stride parser met a pair that is not two hexadecimal digits.
class HexConversionError : public std::runtime_error {
public:
    explicit HexConversionError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// The cleaning parser with zero fill (the worker's conversion): blanks and tabs removed; every
// pair gives one byte, 0 for a pair that is not hexadecimal; a last odd digit ignored.
QByteArray WorkerHexToBytes(QStringView text);

// The stride parser: pairs at characters 3k and 3k+1 with exactly one separator after each;
// the text is not cleaned. Throws HexConversionError for a pair that is not hexadecimal.
QByteArray StrideHexToBytes(QStringView text);

// Two upper-case digits per byte, no separators: 1B 1D 1E gives "1B1D1E".
QString BytesToText(QByteArrayView bytes);

// What a read delivered into its reply buffer: the first length bytes, length held to 0 .. the
// buffer's size (a count a port reports is not trusted to fit).
QByteArrayView DeliveredBytes(const QByteArray& buffer, std::int32_t length);

// Item read: GetValueClass + " 01 " + GetInstruction + " " + Tail.
QString BuildItemReadCommand(const TTagSections& globals, const TSettingItem& item);

// Page read: GetValueClass, the count as " %.2x ", each GetInstruction and a blank, Tail.
// A page of more than 255 items cannot be written in one count byte: nullopt.
std::optional<QString> BuildPageReadCommand(const TTagSections& globals, const QList<TSettingItem>& items);

// Item set: Enter + " " + the payload + " " + Tail + " " + Save.
QString BuildItemSetCommand(const TTagSections& globals, const TSettingItem& item, std::int32_t value);
// The payload of an item's set command: SetInstruction (trimmed) + value bytes as " %.2X".
QString ItemSetPayload(const TSettingItem& item, std::int32_t value);

// Value bytes of a set command for width 1, 2 or 3 (empty for any other width).
QByteArray EncodeValue(std::int32_t value, std::uint32_t width);

// True when the value survives encoding and decoding in that width unchanged
// (1 byte: -64 .. 191; 2 bytes: -32767 .. 32767; 3 bytes: 0 .. 0xFFFFFF).
bool ValueFitsWidth(std::int32_t value, std::uint32_t width);

// True when a set command can carry the value in that width: one byte -128 .. 255 (a negative
// value goes out as value + 256), two bytes -32767 .. 32767 (sign and magnitude); a flag set is
// made of its 24 bits and any other width carries no value bytes, so both always fit.
bool SetValueFitsWidth(std::int32_t value, std::uint32_t width);

// What the user is told when a chosen value of the item cannot go out in its width (message
// ValueDoesNotFit with the value, the item's title and the width); empty when it fits. The
// dialogs refuse such a value before anything is sent.
QString ValueWidthRefusal(const TGlobalString& messages, const TSettingItem& item, std::int32_t value);

// A value read from a reply: the value bytes (their count is the length byte) and the item's
// width for the two-byte special case. nullopt for a length other than 1, 2 or 3.
std::optional<std::int32_t> DecodeValue(QByteArrayView valueBytes, std::uint32_t nParameterByte);

// Offset of the first ReturnPrefix in the reply (the reply origin), or -1: the reply is invalid.
std::int32_t FindReplyOrigin(QByteArrayView reply, QByteArrayView returnPrefix);

// Drops everything before the first 1B 1D 1E; a reply without it stays as it is.
QByteArray AlignReplyHead(const QByteArray& reply);

// The id byte an item's read asks for (its GetInstruction, one hex byte); nullopt when the
// instruction is not one byte, so no reply can be matched to it.
std::optional<std::uint8_t> ItemReadId(const TSettingItem& item);

enum class SingleReply { Invalid, Short, OtherItem, NoValue, Value };

// Decodes a single-item reply: entry count at origin + 5, id at origin + 6, length at origin + 7,
// value bytes from origin + 8. Invalid: no prefix. Short: the reply ends before its value.
// OtherItem: the entry carries another id than expectedId (a reply to another request).
// NoValue: no entry, or a length other than 1, 2 or 3 (the read still counts as done; value
// stays unchanged). Value: value holds the decoded value.
SingleReply DecodeSingleItemReply(QByteArrayView reply, QByteArrayView returnPrefix, std::uint32_t nParameterByte,
                                  std::int32_t& value, std::optional<std::uint8_t> expectedId = std::nullopt);

// Whether a page reply (from its origin) holds every entry its count announces: Short when it
// ends inside them, Unreadable when an entry's length is not 1, 2 or 3 (the rest cannot be
// stepped over).
enum class PageReplyShape { Whole, Short, Unreadable };
PageReplyShape ShapeOfPageReply(QByteArrayView reply);

// Whether a page reply (from its origin) answers the read of these items: its entries' ids
// appear among the items' ids in the order the read asked for them (the printer leaves out ids
// it does not know). A reply to another page or to an item read of another page does not.
bool PageReplyAnswers(QByteArrayView reply, const QList<TSettingItem>& items);

}  // namespace ps
