#include "widgets/QtUi.h"

#include "widgets/uWaiting.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace ps {

namespace {

QMessageBox::Icon BoxIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Information: return QMessageBox::Information;
        case MsgIcon::Warning: return QMessageBox::Warning;
        case MsgIcon::Error: return QMessageBox::Critical;
        case MsgIcon::Question: return QMessageBox::Question;
        case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MsgButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

// A box closed without a button (Escape, the window's close button) answers with its escape
// button: Cancel where there is one, No for a yes/no box, Ok for a box with Ok alone.
MsgResult Answer(int pressed, MsgButtons buttons) {
    switch (pressed) {
        case QMessageBox::Ok: return MsgResult::Ok;
        case QMessageBox::Cancel: return MsgResult::Cancel;
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        default: break;
    }
    switch (buttons) {
        case MsgButtons::Ok: return MsgResult::Ok;
        case MsgButtons::YesNo: return MsgResult::No;
        case MsgButtons::OkCancel:
        case MsgButtons::YesNoCancel: break;
    }
    return MsgResult::Cancel;
}

// Drops what the user does to any window: mouse, keys, wheel, shortcuts and the close box.
class InputBlocker final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd: return true;
            case QEvent::Close: return event->spontaneous();
            default: return QObject::eventFilter(watched, event);
        }
    }
};

}  // namespace

QtUi::QtUi() = default;
QtUi::~QtUi() = default;

MsgResult QtUi::MessageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) {
    if (answerBoxes) {
        answeredBoxes.append({text, caption, icon, buttons});
        return answerBoxes(answeredBoxes.back());
    }
    QMessageBox box(BoxIcon(icon), caption, text, BoxButtons(buttons), BoxOwner());
    if (buttons == MsgButtons::YesNo) box.setEscapeButton(QMessageBox::No);
    // The box must take its answer even while an exchange holds the other windows' input.
    const bool blocked = InputBlocked();
    if (blocked) EndExchange();
    const MsgResult answer = Answer(box.exec(), buttons);
    if (blocked) BeginExchange();
    return answer;
}

// The box belongs to the window the user is working in, so that it opens in front of it: the
// modal dialog that is open (dialogs stay on top, the main view is hidden meanwhile), else the
// active window, else the program's main window.
QWidget* QtUi::BoxOwner() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return m_owner.data();
}

void QtUi::ProcessEvents() {
    QCoreApplication::processEvents();
}

void QtUi::RunEventsFor(Clock& clock, std::int64_t ms, const std::function<bool()>& stop) {
    const auto stopped = [&stop] { return stop && stop(); };
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!clock.MovesByItself() || dispatcher == nullptr) {
        ProcessEvents();
        if (!stopped()) clock.SleepMs(ms);
        return;
    }
    if (ms <= 0 || stopped()) {
        ProcessEvents();
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may end a second's pass early
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Whatever ends the wait (a click on Cancel) runs as an event; once the events are done
    // and the loop is about to sleep, it ends without waiting for the timer.
    if (stop) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, [&loop, &stop] {
            if (stop()) loop.quit();
        });
    }
    timer.start(static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max())));
    loop.exec();
}

void QtUi::BeginExchange() {
    if (m_inputBlocker || QCoreApplication::instance() == nullptr) return;
    m_inputBlocker = std::make_unique<InputBlocker>();
    QCoreApplication::instance()->installEventFilter(m_inputBlocker.get());
}

void QtUi::EndExchange() {
    if (!m_inputBlocker) return;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(m_inputBlocker.get());
    m_inputBlocker.reset();
}

bool QtUi::OpenUrl(const QString& url) {
    return QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

void QtUi::SetWaitingSource(const TGlobalString* messages, const QString* printerName) {
    m_messages = messages;
    m_printerName = printerName;
}

void QtUi::BeginWait() {
    OpenWaitingForm({});
}

void QtUi::BeginCancellableWait(std::function<void()> cancel) {
    OpenWaitingForm(std::move(cancel));
}

void QtUi::OpenWaitingForm(std::function<void()> cancel) {
    if (m_waitDepth++ > 0) {
        if (cancel && m_waiting) m_waiting->OfferCancel(std::move(cancel));
        return;
    }
    const TGlobalString messages = m_messages ? *m_messages : TGlobalString::BuiltIn(TProgramLanguage::plEN);
    m_waiting = std::make_unique<TfrmWaiting>(messages, m_printerName ? *m_printerName : QString());
    if (cancel) m_waiting->OfferCancel(std::move(cancel));  // before showing: placed at its full size
    m_waiting->show();
}

void QtUi::ShowWaitProgress(const WaitProgress& progress) {
    if (m_waiting) m_waiting->ShowProgress(progress);
}

void QtUi::EndWait() {
    if (m_waitDepth == 0) return;
    if (--m_waitDepth > 0) return;
    if (m_waiting) m_waiting->hide();
    m_waiting.reset();
}

}  // namespace ps
