#pragma once

// The wait for a printer that works on a maintenance command (a cleaning, the end of a head or
// ink-box change): a pause, then one pass a second that keeps the windows alive and asks the
// printer's status byte, until the byte is no longer the work's busy byte, the status cannot
// be read, the passes run out or the user ends the wait. Between the passes the windows run,
// so Cancel stays usable; the wait itself holds no exchange guard.

#include <cstdint>
#include <functional>

namespace ps {

class Clock;
class Ui;

// What a wait ended with.
struct StatusWaitOutcome {
    std::uint8_t lastStatus = 0;  // 0 when no status was read
    bool stillBusy = false;       // the passes ran out while the printer still reported the busy byte
    bool cancelled = false;       // the user ended the wait

    bool operator==(const StatusWaitOutcome&) const = default;
};

class StatusWait {
public:
    static constexpr int kPasses = 901;
    static constexpr std::int64_t kPassMs = 1000;
    static constexpr std::int64_t kPauseSliceMs = 100;

    // Reads the printer's status byte; false when it cannot be read.
    using StatusSource = std::function<bool(std::uint8_t& status)>;
    // Whether the user has ended the wait; asked after the windows ran.
    using CancelCheck = std::function<bool()>;

    // status: empty when the printer's port cannot tell its status; every pass then runs.
    StatusWait(Clock& clock, Ui& ui, StatusSource status, CancelCheck cancelled);

    // Sleeps ms in short slices, keeping the windows alive; false when the wait was ended.
    bool Pause(std::int64_t ms);

    // Pauses pauseMs, then runs the passes while the printer reports busyByte.
    StatusWaitOutcome WaitWhileBusy(std::int64_t pauseMs, std::uint8_t busyByte);

private:
    bool Cancelled() const { return m_cancelled && m_cancelled(); }

    Clock& m_clock;
    Ui& m_ui;
    StatusSource m_status;
    CancelCheck m_cancelled;
};

}  // namespace ps
