#pragma once

// The printer's sense of time is the program's Clock: every timed behaviour of the emulator
// (status transitions, reply delays, the printer clock, read time-outs of the in-process port)
// asks it, so tests run the program and the printer on one FakeClock and never sleep.

#include "platform/Clock.h"

namespace ps::emu {

using Clock = ps::Clock;
using SystemClock = ps::SystemClock;
using FakeClock = ps::FakeClock;

}  // namespace ps::emu
