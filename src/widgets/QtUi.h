#pragma once

// The Ui service of the windows: message boxes (QMessageBox), processing of pending events,
// opening a web address, and the please-wait window around long reads.

#include "menu/GlobalString.h"
#include "platform/Ui.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace ps {

class TfrmWaiting;

class QtUi : public Ui {
public:
    // One message box as the program asked for it.
    struct Box {
        QString text;
        QString caption;
        MsgIcon icon;
        MsgButtons buttons;
    };

    QtUi();
    ~QtUi() override;
    QtUi(const QtUi&) = delete;
    QtUi& operator=(const QtUi&) = delete;

    MsgResult MessageBox(const QString& text, const QString& caption, MsgIcon icon,
                         MsgButtons buttons = MsgButtons::Ok) override;
    void ProcessEvents() override;
    // On a clock that moves by itself, a local event loop for ms, left early when stop says so
    // once the pending events are done; otherwise the pending events, then (unless stopped) a
    // sleep on the clock.
    void RunEventsFor(Clock& clock, std::int64_t ms, const std::function<bool()>& stop = {}) override;
    bool OpenUrl(const QString& url) override;
    // Nested calls count: the first BeginWait shows the please-wait window, the matching last
    // EndWait hides and destroys it.
    void BeginWait() override;
    void EndWait() override;
    // BeginWait, and the window's own Cancel button calls cancel until the wait ends.
    void BeginCancellableWait(std::function<void()> cancel) override;
    // Passes a wait's progress to the open please-wait window; nothing when none is open.
    void ShowWaitProgress(const WaitProgress& progress) override;
    // While an exchange runs, the user's input to every window is dropped (a message box shown
    // meanwhile takes its answer as usual).
    void BeginExchange() override;
    void EndExchange() override;
    bool InputBlocked() const { return m_inputBlocker != nullptr; }

    // Where the please-wait window takes its texts and the printer name from; both must outlive
    // this object (the process-wide state's fields). Until set, built-in English texts and no
    // printer name.
    void SetWaitingSource(const TGlobalString* messages, const QString* printerName);
    // The window message boxes belong to when no modal dialog is open and no window is active
    // (none: the boxes are top-level).
    void SetOwner(QWidget* owner) { m_owner = owner; }
    // The window the next message box belongs to.
    QWidget* BoxOwner() const;

    // The open please-wait window, or nullptr.
    TfrmWaiting* WaitingForm() const { return m_waiting.get(); }
    int WaitDepth() const { return m_waitDepth; }

    // For tests: when set, MessageBox shows nothing, appends the box to answeredBoxes and
    // returns what the hook answers.
    std::function<MsgResult(const Box&)> answerBoxes;
    QList<Box> answeredBoxes;

private:
    void OpenWaitingForm(std::function<void()> cancel);

    const TGlobalString* m_messages = nullptr;
    const QString* m_printerName = nullptr;
    QPointer<QWidget> m_owner;
    std::unique_ptr<TfrmWaiting> m_waiting;
    int m_waitDepth = 0;
    std::unique_ptr<QObject> m_inputBlocker;
};

}  // namespace ps
