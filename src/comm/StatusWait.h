#pragma once

// The wait for a printer that works on a maintenance command (a cleaning, the end of a head or
// ink-box change): a pause, then one pass a second that asks the printer's status byte, until
// the byte is no longer the work's busy byte, the status cannot be read, the passes run out or
// the user ends the wait. The time between the questions runs in the windows' event loop
// (Ui::RunEventsFor), so clicks, Cancel and the screen reader are answered at once, and a
// Cancel ends the wait without waiting for the pass; the wait itself holds no exchange guard.
// While it runs it tells the Ui how far it has come on its clock, so that the please-wait
// window can say so.

#include "platform/Ui.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace ps {

class Clock;

// What the please-wait window says of a wait: what the printer is doing, and how long that
// usually takes (from the menu; 0 when nobody knows).
struct WaitDescription {
    QString what;
    std::int64_t expectedMs = 0;
};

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
    // Whether the user has ended the wait; asked while the windows run and after.
    using CancelCheck = std::function<bool()>;

    // status: empty when the printer's port cannot tell its status; every pass then runs.
    StatusWait(Clock& clock, Ui& ui, StatusSource status, CancelCheck cancelled);

    // Lets ms go by in short slices with the windows running; false when the wait was ended.
    bool Pause(std::int64_t ms);

    // Pauses pauseMs, then runs the passes while the printer reports busyByte. Tells the Ui its
    // progress when it starts and after every slice of the pause and every pass: where the
    // status can be asked, towards the expected length (capped at the full length; unknown
    // without one), elsewhere towards the full length, which it then always runs.
    StatusWaitOutcome WaitWhileBusy(std::int64_t pauseMs, std::uint8_t busyByte,
                                    const WaitDescription& description = {});

    // The length of a wait that runs every pass.
    static constexpr std::int64_t FullLengthMs(std::int64_t pauseMs) { return pauseMs + kPasses * kPassMs; }

private:
    bool Cancelled() const { return m_cancelled && m_cancelled(); }
    // Runs the windows for ms, or until the wait is ended; false when it was.
    bool RunWindowsFor(std::int64_t ms);
    // Tells the Ui the time waited so far, while WaitWhileBusy runs.
    void Report();

    Clock& m_clock;
    Ui& m_ui;
    StatusSource m_status;
    CancelCheck m_cancelled;
    std::optional<WaitProgress> m_progress;  // while WaitWhileBusy runs
    std::int64_t m_startMs = 0;
};

}  // namespace ps
