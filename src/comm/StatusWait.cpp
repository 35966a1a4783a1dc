#include "comm/StatusWait.h"

#include "platform/Clock.h"
#include "platform/Ui.h"

#include <algorithm>

namespace ps {

StatusWait::StatusWait(Clock& clock, Ui& ui, StatusSource status, CancelCheck cancelled)
    : m_clock(clock), m_ui(ui), m_status(std::move(status)), m_cancelled(std::move(cancelled)) {}

bool StatusWait::Pause(std::int64_t ms) {
    for (std::int64_t left = ms; left > 0 && !Cancelled(); left -= kPauseSliceMs) {
        m_clock.SleepMs(std::min(left, kPauseSliceMs));
        m_ui.ProcessEvents();
    }
    return !Cancelled();
}

StatusWaitOutcome StatusWait::WaitWhileBusy(std::int64_t pauseMs, std::uint8_t busyByte) {
    StatusWaitOutcome outcome;
    Pause(pauseMs);
    for (int pass = 0; pass < kPasses && !Cancelled(); ++pass) {
        m_clock.SleepMs(0);
        m_ui.ProcessEvents();
        m_clock.SleepMs(kPassMs);
        if (!m_status || Cancelled()) continue;
        std::uint8_t status = 0;
        if (!m_status(status)) break;
        outcome.lastStatus = status;
        if (status != busyByte) break;
        outcome.stillBusy = pass == kPasses - 1;
    }
    outcome.cancelled = Cancelled();
    return outcome;
}

}  // namespace ps
