#pragma once

#include <QString>

namespace ps {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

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
    // Around an exchange with the printer: the windows ignore the user's input until it ends.
    virtual void BeginExchange() {}
    virtual void EndExchange() {}
};

}  // namespace ps
