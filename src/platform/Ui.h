#pragma once

#include <QString>

#include <cstdint>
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
    // The please-wait window around long reads; nothing where there are no windows.
    virtual void BeginWait() {}
    virtual void EndWait() {}
    // How far the wait inside BeginWait/EndWait has come; nothing where there are no windows.
    virtual void ShowWaitProgress(const WaitProgress& /*progress*/) {}
    // Around an exchange with the printer: the windows ignore the user's input until it ends.
    virtual void BeginExchange() {}
    virtual void EndExchange() {}
};

}  // namespace ps
