/*
 * Real time from the steady clock, so changes to the system's date and time do not disturb
 * measured waits.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace ps {

std::int64_t SystemClock::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SystemClock::SleepMs(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace ps
