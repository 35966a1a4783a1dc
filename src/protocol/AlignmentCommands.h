#pragma once

// The print alignment of ink-jet printers: the read, check-pattern and set commands for a print
// mode, the mode codes by mechanism (protocol/Mechanisms), the reply's value, and the slider
// positions. Everything here is pure: no I/O.
//
// Print modes (adjust types): 1 economy (or 300 DPI), 2 normal (600 DPI), 3 quality (1200 DPI),
// 4 (2400 DPI), 5 horizontal and 6 vertical fine tuning; types 4 to 6 exist on A120 mechanisms
// only. On A120 the slider positions are the values themselves; elsewhere position 10 is value 0
// and the item's rule gives the value of each position. A200 and A400 mechanisms hold the value
// doubled.

#include "menu/GlobalString.h"
#include "menu/Scheme.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace ps::alignment {

inline constexpr int kEconomy = 1;
inline constexpr int kNormal = 2;
inline constexpr int kQuality = 3;
inline constexpr int kHorizontalFine = 5;
inline constexpr int kVerticalFine = 6;
inline constexpr int kLastAdjustType = 6;

// The read asks for this many reply bytes; the value is reply byte 7.
inline constexpr std::int32_t kReplyWanted = 11;
inline constexpr qsizetype kValueAt = 7;
// The printer's command buffer: a longer set command is not sent.
inline constexpr int kCommandBufferSize = 80;

// The mode codes of an adjust type (1 .. 6) on a mechanism: q of the read, p of the check
// pattern, r of the result pattern, and the set command's mode text (empty where the mechanism
// has no such mode).
std::uint8_t ReadModeCode(const QString& mechanism, int adjustType);
std::uint8_t PrintModeCode(const QString& mechanism, int adjustType);
std::uint8_t ResultModeCode(int adjustType);
QString SetModeText(const QString& mechanism, int adjustType);

// 12 02 01 q, 10 10 01 p and 10 10 02 r, framed.
QByteArray ReadCommand(const QString& mechanism, int adjustType);
QByteArray PrintCommand(const QString& mechanism, int adjustType);
QByteArray ResultCommand(int adjustType);

// The value in the reply (byte 7, 192 and above negative, halved toward zero on A200 and A400);
// none when the reply ends before it.
std::optional<std::int32_t> DecodeReply(const QString& mechanism, QByteArrayView reply);

// The slider of the mode: the position of a value (the value itself on A120, value + 10
// elsewhere), the last position (A120: 16 for the fine tuning modes, else 12; elsewhere 20).
int SliderPosition(const QString& mechanism, std::int32_t value);
int SliderMaximum(const QString& mechanism, int adjustType);
// The position the default button moves to: the item's default + 10 on every mechanism.
int DefaultPosition(const TSettingItem& item);

// The set command for a slider position, or why it is not sent.
struct SetCommand {
    QByteArray bytes;  // empty when refused
    QString refusal;   // the message for the user when refused
};

// Enter adjustment (10 00 00), the item's SetInstruction with the mode text and the value byte,
// the tail, store (10 00 01). Refused, with a message naming the item: a position the item's rule
// has no value for (mechanisms other than A120), a value that does not fit one byte, a command
// text that is not hexadecimal, a command longer than kCommandBufferSize.
SetCommand BuildSetCommand(const TGlobalString& messages, const TTagSections& globals, const TSettingItem& item,
                           int adjustType, int position);

}  // namespace ps::alignment
