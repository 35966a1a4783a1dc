#pragma once

// The tools' exchanges with the printer, each once, below the windows and the command line: a
// step takes the printer's context and what it works on, keeps its dialog's order (a pause
// before a read or not), talks to the printer (through the driver data channel, or on the
// printer's own route where its dialog takes one) and returns what came back, or why nothing
// usable did (comm/PrinterAnswer). It shows nothing; the checks before it (printer reachable, not busy) are
// each front end's.

#include "comm/PrinterAnswer.h"
#include "protocol/CounterCommands.h"
#include "protocol/DirectCommandCommands.h"
#include "protocol/LockCommands.h"
#include "protocol/VerticalCommands.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace ps {

struct AppContext;

namespace toolstep {

// Whether a read waits the menu's SleepBeforeRead first: the two-ink counter dialog does before
// each counter; the four-ink counter, drying time and clock dialogs ask at once.
enum class Pause { MenuPauseFirst, AtOnce };

PrinterAnswer<std::int32_t> ReadCounter(AppContext& context, counters::Counter counter, Pause pause);
// The four-ink counter dialog's total pages, asked at once, with that dialog's reply length.
PrinterAnswer<std::int32_t> ReadFourInkTotalPages(AppContext& context);

// The drying time's position (0 .. 4, half seconds) in the mechanism's encoding.
PrinterAnswer<std::uint32_t> ReadDryTime(AppContext& context, QStringView mechanism);
Delivery SetDryTime(AppContext& context, int position, QStringView mechanism);

// The printer clock's value (seconds from 1970 in the printer's local time).
PrinterAnswer<std::uint32_t> ReadClock(AppContext& context);
Delivery SetClock(AppContext& context, std::uint32_t value);

Delivery SendLock(AppContext& context, lock::LockAction action);

// Print alignment of a print mode (adjust type 1 .. 6) on the mechanism, asked at once.
PrinterAnswer<std::int32_t> ReadAlignment(AppContext& context, const QString& mechanism, int adjustType);
// The slider position as the alignment item of that page and index sets it for the mode. A set
// the menu item refuses before anything is sent is BadCommand, with the text for the user as
// detail.
Delivery SetAlignment(AppContext& context, std::uint8_t page, std::int32_t index, int adjustType, int position);
// The check pattern of the mode, or (A120) the result pattern.
enum class AlignmentPattern { Check, Result };
Delivery PrintAlignmentPattern(AppContext& context, const QString& mechanism, int adjustType, AlignmentPattern pattern);

// Vertical adjustment in the item's encoding, asked at once; the set saves the slider position.
PrinterAnswer<std::int32_t> ReadVerticalAdjustment(AppContext& context, vertical::Encoding encoding);
Delivery SetVerticalAdjustment(AppContext& context, vertical::Encoding encoding, int position);
Delivery PrintVerticalPattern(AppContext& context);

// Feed precision of one feed distance (A120; elsewhere the single value), asked at once; the set
// writes the slider position and ends the adjustment.
PrinterAnswer<int> ReadFeedPrecision(AppContext& context, bool a120, int distance);
Delivery SetFeedPrecision(AppContext& context, bool a120, int distance, int position);
Delivery PrintFeedPattern(AppContext& context, bool a120, int distance);

// The black mark state (blackmark::DecodeStateReply) of the printer on that port: a USB port
// through the printer's own USB device (NoDevice when none has that name: nothing was asked),
// any other port through the driver data channel.
PrinterAnswer<std::int32_t> ReadBlackMarkState(AppContext& context, const QString& portName);
// One of blackmark's setting commands, on the same route as the read; no reply read.
Delivery SendBlackMarkSetting(AppContext& context, const QString& portName, const QByteArray& setting);

// A menu item's direct command (its SetInstruction trimmed): the USB device number of a printer
// on that USB port (-1 on any other port or when none has that name), the command as a RAW job
// through the spooler (no answer comes back), or written to the USB device.
std::int32_t DirectCommandDevice(AppContext& context, const QString& portName);
Delivery SendDirectCommandJob(AppContext& context, const QString& command);
Delivery WriteDirectCommand(AppContext& context, std::int32_t device, const QString& command);
// After the menu's SleepBeforeRead, the command again with the reply queue emptied first; the
// text of the answer bytes in span.
PrinterAnswer<QString> ReadDirectAnswer(AppContext& context, std::int32_t device, const QString& command,
                                        directcommand::AnswerSpan span);

}  // namespace toolstep
}  // namespace ps
