#pragma once

#include "platform/Clock.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace ps {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

// How far a wait for the printer has come, for the please-wait window.
struct WaitProgress {
    QString what;                         // what the printer is doing, in the program language
    std::int64_t elapsedMs = 0;           // on the program's clock, since the wait began
    std::optional<std::int64_t> totalMs;  // how long the wait is expected to take; empty: unknown
    bool canAskPrinter = true;            // false: the port tells nothing, the wait runs its full length

    bool operator==(const WaitProgress&) const = default;
};

// What the program needs of the user interface: message boxes, processing of pending events,
// opening a web address. The windows provide one on Qt Widgets, the windowless run modes one
// that writes to stderr, and tests a recorder that answers as the test tells it.
class Ui {
public:
    virtual ~Ui() = default;
    virtual MsgResult MessageBox(const QString& text, const QString& caption, MsgIcon icon,
                                 MsgButtons buttons = MsgButtons::Ok) = 0;
    virtual void ProcessEvents() = 0;
    virtual bool OpenUrl(const QString& url) = 0;
    // Lets ms go by on the clock while the windows run, so that the user's clicks and the
    // screen reader are answered at once; ends early once stop says so (asked whenever the
    // windows have nothing left to do). Without windows, or on a clock that does not move by
    // itself, it runs what is pending and sleeps.
    virtual void RunEventsFor(Clock& clock, std::int64_t ms, const std::function<bool()>& stop = {}) {
        static_cast<void>(stop);
        ProcessEvents();
        clock.SleepMs(ms);
    }
    // The please-wait window around long reads; nothing where there are no windows.
    virtual void BeginWait() {}
    virtual void EndWait() {}
    // The same window with a Cancel button of its own, which calls cancel; ended by EndWait.
    // Where there are no windows, as BeginWait.
    virtual void BeginCancellableWait(std::function<void()> cancel) {
        static_cast<void>(cancel);
        BeginWait();
    }
    // How far the wait inside BeginWait/EndWait has come; nothing where there are no windows.
    virtual void ShowWaitProgress(const WaitProgress& /*progress*/) {}
    // Around an exchange with the printer: the windows ignore the user's input until it ends.
    virtual void BeginExchange() {}
    virtual void EndExchange() {}
};

}  // namespace ps
