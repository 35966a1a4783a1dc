/*
 * Builds the framed commands that read, print and set the print alignment, and decodes the read's
 * reply. An adjust type becomes a table index through Row, and the mechanism's traits pick the
 * table, so one type can have different codes for reading and for the check pattern. DecodeReply
 * and BuildSetCommand mirror each other: one restores the sign and halves, the other doubles and
 * wraps, so a change to either needs its counterpart in the other.
 */
#include "protocol/AlignmentCommands.h"

#include "base/TextFormat.h"
#include "protocol/Command.h"
#include "protocol/Mechanisms.h"

#include <array>

namespace ps::alignment {

namespace {

const QByteArray kFrameHead("\x1B\x1D\x1E", 3);
const QByteArray kFrameTail("\x1B\x1D\x1F", 3);

QByteArray Framed(const char* body, qsizetype size, std::uint8_t code) {
    // The code is appended as a single char, so mode code 00 stays a real byte. An economy read
    // with ascending codes gives 1B 1D 1E 12 02 01 00 1B 1D 1F.
    return kFrameHead + QByteArray(body, size) + static_cast<char>(code) + kFrameTail;
}

// Around the set: the printer takes adjustments between these two and keeps them.
const QString kEnterAdjustment = QStringLiteral("1B 1D 1E 10 00 00 1B 1D 1F");
const QString kStoreAdjustment = QStringLiteral("1B 1D 1E 10 00 01 1B 1D 1F");

constexpr int kZeroPosition = 10;
constexpr int kLastPosition = 20;
constexpr int kLastA120Position = 12;
constexpr int kLastA120FinePosition = 16;

using Codes = std::array<std::uint8_t, kLastAdjustType>;
using Texts = std::array<const char*, kLastAdjustType>;

// By adjust type 1 .. 6. The first three modes run in opposite order on the later mechanisms.
constexpr Codes kAscendingCodes{0x00, 0x01, 0x02, 0x03, 0x05, 0x06};
constexpr Codes kDescendingCodes{0x03, 0x02, 0x01, 0x03, 0x05, 0x06};
// The check pattern of the vertical fine tuning is the horizontal one's.
constexpr Codes kAscendingPatterns{0x00, 0x01, 0x02, 0x03, 0x05, 0x05};
constexpr Codes kDescendingPatterns{0x03, 0x02, 0x01, 0x03, 0x05, 0x05};
constexpr Texts kEarlySetTexts{"00", "01", "02", "", "", ""};
constexpr Texts kA120SetTexts{"00", "01", "02", "03", "05", "06"};
constexpr Texts kLaterSetTexts{"03", "02", "01", "", "", ""};

const AlignmentTraits& Traits(const QString& mechanism) {
    return MechanismOf(mechanism).alignment;
}
bool HoldsDoubled(const QString& mechanism) {
    return Traits(mechanism).valueDoubled;
}
bool PositionIsValue(const QString& mechanism) {
    return Traits(mechanism).positionIsValue;
}

// A type outside 1 .. 6 counts as normal print, the mode every showing starts with.
std::size_t Row(int adjustType) {
    // Type 3 gives index 2; types 0 and 7 both give index 1, so a lookup stays within the six
    // entries.
    return static_cast<std::size_t>(adjustType >= 1 && adjustType <= kLastAdjustType ? adjustType - 1 : kNormal - 1);
}

}  // namespace

std::uint8_t ReadModeCode(const QString& mechanism, int adjustType) {
    const bool ascending = Traits(mechanism).readOrder == ModeOrder::Ascending;
    return (ascending ? kAscendingCodes : kDescendingCodes)[Row(adjustType)];
}

std::uint8_t PrintModeCode(const QString& mechanism, int adjustType) {
    // The check pattern has an order trait of its own, so a mechanism may read in one order and
    // print in the other.
    const bool ascending = Traits(mechanism).patternOrder == ModeOrder::Ascending;
    return (ascending ? kAscendingPatterns : kDescendingPatterns)[Row(adjustType)];
}

std::uint8_t ResultModeCode(int adjustType) {
    // The result pattern keeps the ascending codes even where the read or the check pattern
    // descends.
    return kAscendingCodes[Row(adjustType)];
}

QString SetModeText(const QString& mechanism, int adjustType) {
    // The mode text is the read's code, for the modes the mechanism has.
    const AlignmentTraits& traits = Traits(mechanism);
    // Descending order is tested first and wins over a mode list, so the A120 texts are reached
    // only without it.
    const Texts& texts = traits.readOrder == ModeOrder::Descending  ? kLaterSetTexts
                         : traits.modes == AlignmentModes::ModeList ? kA120SetTexts
                                                                    : kEarlySetTexts;
    return QLatin1String(texts[Row(adjustType)]);
}

QByteArray ReadCommand(const QString& mechanism, int adjustType) {
    return Framed("\x12\x02\x01", 3, ReadModeCode(mechanism, adjustType));
}

QByteArray PrintCommand(const QString& mechanism, int adjustType) {
    return Framed("\x10\x10\x01", 3, PrintModeCode(mechanism, adjustType));
}

QByteArray ResultCommand(int adjustType) {
    return Framed("\x10\x10\x02", 3, ResultModeCode(adjustType));
}

std::optional<std::int32_t> DecodeReply(const QString& mechanism, QByteArrayView reply) {
    if (reply.size() <= kValueAt) return std::nullopt;
    std::int32_t value = static_cast<unsigned char>(reply[kValueAt]);
    // This is not a plain signed byte: BF stays 191, while C0 becomes -64. The sign must be
    // restored before halving: FD becomes -3 and then -1, where halving first would give 126.
    if (value >= 192) value -= 256;
    if (HoldsDoubled(mechanism)) value /= 2;  // C++ division truncates toward zero
    return value;
}

int SliderPosition(const QString& mechanism, std::int32_t value) {
    return PositionIsValue(mechanism) ? value : value + kZeroPosition;
}

int SliderMaximum(const QString& mechanism, int adjustType) {
    if (!PositionIsValue(mechanism)) return kLastPosition;
    return adjustType == kHorizontalFine || adjustType == kVerticalFine ? kLastA120FinePosition : kLastA120Position;
}

int DefaultPosition(const TSettingItem& item) {
    return item.ValueDefault + kZeroPosition;
}

SetCommand BuildSetCommand(const TGlobalString& messages, const TTagSections& globals, const TSettingItem& item,
                           int adjustType, int position) {
    const QString& mechanism = globals.SettingCommand;
    std::int32_t value = position;
    if (!PositionIsValue(mechanism)) {
        // The rule's list is indexed by position, so its length decides which positions are
        // accepted, whatever SliderMaximum says.
        const QList<std::int32_t>& values = item.RuleValues.RuleValue;
        if (position < 0 || position >= values.size())
            return {{}, FormatText(messages.NoValueForPosition, {item.Title, position})};
        value = values.at(position);
    }
    // Doubling comes before the wrap and the range check, so the limit applies to the byte sent.
    // With doubling, -3 becomes -6, then 250, and goes out as FA; 127 still fits as FE, but 128
    // becomes 256 and is refused.
    std::int32_t sent = HoldsDoubled(mechanism) ? value * 2 : value;
    if (sent < 0) sent += 256;
    if (sent < 0 || sent > 0xFF) return {{}, FormatText(messages.ValueDoesNotFit, {value, item.Title, 1})};

    const QString text = FormatText(u"%s %s %.2X", {item.SetInstruction.trimmed(), SetModeText(mechanism, adjustType),
                                                    static_cast<unsigned>(sent)});
    // The whole command is joined as text and converted once, so a bad digit in the instruction or
    // the tail ends in the same refusal.
    const QString command = kEnterAdjustment + QLatin1Char(' ') + text + QLatin1Char(' ') + globals.InstructionTail +
                            QLatin1Char(' ') + kStoreAdjustment;
    QByteArray bytes;
    try {
        bytes = StrideHexToBytes(command);
    } catch (const HexConversionError& error) {
        return {{}, FormatText(messages.CommandTextInvalid, {item.Title, error.Message()})};
    }
    // The limit counts the enter and store frames too; a command of exactly 80 bytes still passes.
    if (bytes.size() > kCommandBufferSize)
        return {{}, FormatText(messages.SetCommandTooLong, {item.Title, kCommandBufferSize})};
    return {bytes, {}};
}

}  // namespace ps::alignment
