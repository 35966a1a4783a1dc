#pragma once

// The black mark settings: the printer's black-mark function, its mode and its page-length lock
// (items 24, 4F and 50), the state read of all three, and the two distances in millimetres (the
// print position offset and the black mark to tear-off distance) with their commands.
// Everything here is pure: no I/O.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace ps::blackmark {

// The six switch commands, each one write with the printer's own enter and save frames.
enum class Switch { FunctionOn, FunctionOff, Mode0, Mode1, LockOn, LockOff };
QByteArray SwitchCommand(Switch which);

// A page read of items 24, 4F and 50; framed.
QByteArray StateRequest();

// The reply repeats 05 03 and the count, then entries of id, length 01 and value for 24, 4F and
// 50: the three values stand at offsets 8, 11 and 14 from the frame head.
inline constexpr qsizetype kStateReplyLeast = 15;

// The combined state 100 × function + 10 × mode + lock; none when the reply is shorter than
// kStateReplyLeast or its head and entries are not those of the state read.
std::optional<std::int32_t> DecodeStateReply(QByteArrayView reply);

// What the combined state says; any other value of a digit counts as off and mode 0.
bool FunctionOn(std::int32_t state);
bool ModeOne(std::int32_t state);
bool LockOn(std::int32_t state);

// The distances the dialog takes, in millimetres.
inline constexpr double kLeastMillimetres = 0.0;
inline constexpr double kMostMillimetres = 298.0;

enum class EntryProblem { None, NotANumber, OutOfRange };
struct DistanceEntry {
    EntryProblem problem = EntryProblem::None;
    double millimetres = 0.0;
};
// A typed distance: a decimal number (the locale's or a point as separator) within
// kLeastMillimetres .. kMostMillimetres.
DistanceEntry DistanceFromText(const QString& text);

// The print position offset in the printer's 0.176 mm steps, rounded half to even.
std::uint16_t PrintOffsetUnits(double millimetres);
// The tear-off distance (47 mm beyond the black mark added) in 1/144 inch, rounded half to even.
std::uint16_t TearOffUnits(double millimetres);

// 1D 28 46 04 00 01 00 low high, ESC @, then enter and save (low byte first).
QByteArray PrintOffsetCommand(std::uint16_t units);
// Enter, 04 24 high low, save (high byte first).
QByteArray TearOffCommand(std::uint16_t units);

}  // namespace ps::blackmark
