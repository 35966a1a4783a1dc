#include "comm/StatusWait.h"

#include "platform/Clock.h"

#include <algorithm>

namespace ps {

StatusWait::StatusWait(Clock& clock, Ui& ui, StatusSource status, CancelCheck cancelled)
    : m_clock(clock), m_ui(ui), m_status(std::move(status)), m_cancelled(std::move(cancelled)) {}

void StatusWait::Report() {
    if (!m_progress) return;
    m_progress->elapsedMs = m_clock.NowMs() - m_startMs;
    m_ui.ShowWaitProgress(*m_progress);
}

bool StatusWait::RunWindowsFor(std::int64_t ms) {
    m_ui.RunEventsFor(m_clock, ms, [this] { return Cancelled(); });
    return !Cancelled();
}

bool StatusWait::Pause(std::int64_t ms) {
    for (std::int64_t left = ms; left > 0 && !Cancelled(); left -= kPauseSliceMs) {
        RunWindowsFor(std::min(left, kPauseSliceMs));
        Report();
    }
    return !Cancelled();
}

StatusWaitOutcome StatusWait::WaitWhileBusy(std::int64_t pauseMs, std::uint8_t busyByte,
                                            const WaitDescription& description) {
    const std::int64_t fullMs = FullLengthMs(pauseMs);
    WaitProgress progress;
    progress.what = description.what;
    progress.canAskPrinter = static_cast<bool>(m_status);
    if (!progress.canAskPrinter) {
        progress.totalMs = fullMs;
    } else if (description.expectedMs > 0) {
        progress.totalMs = std::min(description.expectedMs, fullMs);
    }
    m_progress = progress;
    m_startMs = m_clock.NowMs();
    Report();

    StatusWaitOutcome outcome;
    Pause(pauseMs);
    for (int pass = 0; pass < kPasses && !Cancelled(); ++pass) {
        RunWindowsFor(kPassMs);
        Report();
        if (!m_status || Cancelled()) continue;
        std::uint8_t status = 0;
        if (!m_status(status)) break;
        outcome.lastStatus = status;
        if (status != busyByte) break;
        outcome.stillBusy = pass == kPasses - 1;
    }
    outcome.cancelled = Cancelled();
    m_progress.reset();
    return outcome;
}

}  // namespace ps
