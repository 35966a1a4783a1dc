/*
 * Reads a monotonic millisecond clock, whose values are meaningful only as differences, and blocks
 * the calling thread for positive durations.
 */
#include "emulator/Clock.h"

#include <chrono>
#include <thread>

namespace ps::emu {

std::int64_t SystemClock::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace ps::emu
