#pragma once

// The tools' exchanges with the printer, each once, below the windows and the command line: a
// step takes the printer's context and what it works on, keeps its dialog's order (a pause
// before a read or not), talks to the printer through the driver data channel and returns what
// came back (nullopt or false: no usable answer). It shows nothing; the checks before it
// (printer reachable, not busy) are each front end's.

#include "protocol/CounterCommands.h"
#include "protocol/LockCommands.h"

#include <QStringView>

#include <cstdint>
#include <optional>

namespace ps {

struct AppContext;

namespace toolstep {

// Whether a read waits the menu's SleepBeforeRead first: the two-ink counter dialog does before
// each counter; the four-ink counter, drying time and clock dialogs ask at once.
enum class Pause { MenuPauseFirst, AtOnce };

std::optional<std::int32_t> ReadCounter(AppContext& context, counters::Counter counter,
                                        Pause pause);
// The four-ink counter dialog's total pages, asked at once, with that dialog's reply length.
std::optional<std::int32_t> ReadFourInkTotalPages(AppContext& context);

// The drying time's position (0 .. 4, half seconds) in the mechanism's encoding.
std::optional<std::uint32_t> ReadDryTime(AppContext& context, QStringView mechanism);
bool SetDryTime(AppContext& context, int position, QStringView mechanism);

// The printer clock's value (seconds from 1970 in the printer's local time).
std::optional<std::uint32_t> ReadClock(AppContext& context);
bool SetClock(AppContext& context, std::uint32_t value);

bool SendLock(AppContext& context, lock::LockAction action);

}  // namespace toolstep
}  // namespace ps
