/*
 * Runs QtUi against real Qt widgets and event loops. A modal call blocks until the box is
 * answered, so a test queues its answer on a timer first and then makes the call, whose own loop
 * delivers the answer. What the timer saw lands in a SeenBox on the test's stack and is checked
 * after the call returns. The wait tests count TfrmWaiting windows among the application's
 * top-level widgets; that list is shared by the whole process, so a window left behind by one test
 * would upset the next.
 */
#include "widgets/QtUi.h"

#include "widgets/uWaiting.h"

#include "platform/Clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace ps {
namespace {

// What a test saw of the real message box it answered.
struct SeenBox {
    // Stays false if no box was ever caught; the other fields then hold only their defaults, so
    // tests assert this one first.
    bool found = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Kept to compare addresses with the expected owner.
    QWidget* parent = nullptr;
};

// Prefers the active modal widget and otherwise searches the visible top-level windows. Returns
// null while no message box is up, which the caller takes as a reason to try again.
QMessageBox* OpenMessageBox() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return box;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    return nullptr;
}

// Once the box is up (the timer fires inside its modal loop), records it and answers it by
// pressing a button, or with the Escape key when press is NoButton.
void AnswerNextBox(SeenBox& seen, QMessageBox::StandardButton press, int triesLeft = 100) {
    // The lambda holds seen by reference, so the caller must keep it alive until the timer has
    // run. In practice the blocking call has to follow in the same scope.
    QTimer::singleShot(0, [&seen, press, triesLeft] {
        QMessageBox* box = OpenMessageBox();
        if (!box) {
            // The timer may fire in an outer loop before the box exists, as when a dialog opens
            // the box from a later timer. Each miss queues another zero timer, which lets the
            // other events run in between. With the default of 100 there are at most 101 looks.
            if (triesLeft > 0) AnswerNextBox(seen, press, triesLeft - 1);
            return;
        }
        // Everything is recorded before the answer is given, while the box is certain to exist.
        seen.found = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.parent = box->parentWidget();
        if (press == QMessageBox::NoButton) {
            // The key goes straight to the box, so the test does not depend on which window has
            // the keyboard focus.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &key);
        } else if (QAbstractButton* button = box->button(press)) {
            button->click();
        } else {
            // Closing the box by hand lets the blocked call return, so the test can report the
            // mismatch instead of hanging.
            box->done(QMessageBox::Cancel);  // the expected button is missing: the test fails on buttons
        }
    });
}

// One row of the table: what the caller asks for, what the user does, and the Qt box and answer
// that must result. The name becomes part of the test name.
struct BoxCase {
    const char* name;
    MsgIcon icon;
    MsgButtons buttons;
    QMessageBox::StandardButton press;
    QMessageBox::Icon expectedIcon;
    QMessageBox::StandardButtons expectedButtons;
    MsgResult expectedAnswer;
    // GoogleTest finds this by argument-dependent lookup and prints the case name on failure;
    // without it the struct would be shown as raw bytes.
    friend void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }
};

class QtUiBoxes : public testing::TestWithParam<BoxCase> {};

TEST_P(QtUiBoxes, ShowsARealBoxAndReturnsTheAnswer) {
    const BoxCase& c = GetParam();
    QtUi ui;
    SeenBox seen;
    // Must come before MessageBox, which does not return until the box is answered.
    AnswerNextBox(seen, c.press);
    const MsgResult answer = ui.MessageBox(QStringLiteral("The printer value reading is overtime!\r\nCheck the cable."),
                                           QStringLiteral("Error title"), c.icon, c.buttons);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.title, QStringLiteral("Error title"));
    // The carriage return and line feed must reach the box unchanged.
    EXPECT_EQ(seen.text, QStringLiteral("The printer value reading is overtime!\r\nCheck the cable."));
    EXPECT_EQ(seen.icon, c.expectedIcon);
    EXPECT_EQ(seen.buttons, c.expectedButtons);
    EXPECT_EQ(answer, c.expectedAnswer);
    // Only boxes answered by the hook are recorded there; a real one leaves the list empty.
    EXPECT_TRUE(ui.answeredBoxes.isEmpty());
}

constexpr auto kOk = QMessageBox::Ok;
constexpr auto kCancel = QMessageBox::Cancel;
constexpr auto kYes = QMessageBox::Yes;
constexpr auto kNo = QMessageBox::No;
// Stands for the Escape key in the table, because AnswerNextBox takes NoButton as the sign to send
// it.
constexpr auto kEscape = QMessageBox::NoButton;

// The Escape rows fix what dismissing a box means: Cancel where there is such a button, No for a
// Yes/No box, and Ok when Ok is the only button. Callers can therefore treat Escape as the most
// cautious answer on offer.
INSTANTIATE_TEST_SUITE_P(
    Cases, QtUiBoxes,
    testing::Values(BoxCase{"InformationOk", MsgIcon::Information, MsgButtons::Ok, kOk, QMessageBox::Information, kOk,
                            MsgResult::Ok},
                    BoxCase{"WarningOk", MsgIcon::Warning, MsgButtons::Ok, kOk, QMessageBox::Warning, kOk,
                            MsgResult::Ok},
                    BoxCase{"ErrorOk", MsgIcon::Error, MsgButtons::Ok, kOk, QMessageBox::Critical, kOk, MsgResult::Ok},
                    BoxCase{"NoIcon", MsgIcon::None, MsgButtons::Ok, kOk, QMessageBox::NoIcon, kOk, MsgResult::Ok},
                    BoxCase{"OkCancelOk", MsgIcon::Question, MsgButtons::OkCancel, kOk, QMessageBox::Question,
                            kOk | kCancel, MsgResult::Ok},
                    BoxCase{"OkCancelCancel", MsgIcon::Warning, MsgButtons::OkCancel, kCancel, QMessageBox::Warning,
                            kOk | kCancel, MsgResult::Cancel},
                    BoxCase{"YesNoYes", MsgIcon::Question, MsgButtons::YesNo, kYes, QMessageBox::Question, kYes | kNo,
                            MsgResult::Yes},
                    BoxCase{"YesNoNo", MsgIcon::Information, MsgButtons::YesNo, kNo, QMessageBox::Information,
                            kYes | kNo, MsgResult::No},
                    BoxCase{"YesNoCancelYes", MsgIcon::Question, MsgButtons::YesNoCancel, kYes, QMessageBox::Question,
                            kYes | kNo | kCancel, MsgResult::Yes},
                    BoxCase{"YesNoCancelNo", MsgIcon::Question, MsgButtons::YesNoCancel, kNo, QMessageBox::Question,
                            kYes | kNo | kCancel, MsgResult::No},
                    BoxCase{"YesNoCancelCancel", MsgIcon::Question, MsgButtons::YesNoCancel, kCancel,
                            QMessageBox::Question, kYes | kNo | kCancel, MsgResult::Cancel},
                    BoxCase{"EscapeOk", MsgIcon::Information, MsgButtons::Ok, kEscape, QMessageBox::Information, kOk,
                            MsgResult::Ok},
                    BoxCase{"EscapeOkCancel", MsgIcon::Information, MsgButtons::OkCancel, kEscape,
                            QMessageBox::Information, kOk | kCancel, MsgResult::Cancel},
                    BoxCase{"EscapeYesNo", MsgIcon::Question, MsgButtons::YesNo, kEscape, QMessageBox::Question,
                            kYes | kNo, MsgResult::No},
                    BoxCase{"EscapeYesNoCancel", MsgIcon::Question, MsgButtons::YesNoCancel, kEscape,
                            QMessageBox::Question, kYes | kNo | kCancel, MsgResult::Cancel}),
    [](const testing::TestParamInfo<BoxCase>& param) { return std::string(param.param.name); });

TEST(QtUi, BoxBelongsToTheOwnerWindow) {
    QtUi ui;
    QWidget owner;
    owner.show();
    ui.SetOwner(&owner);
    SeenBox seen;
    AnswerNextBox(seen, QMessageBox::Ok);
    ui.MessageBox(QStringLiteral("text"), QStringLiteral("caption"), MsgIcon::Information);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.parent, &owner);
}

// While a dialog is open the main view is hidden; a box the dialog's work shows must belong to the
// dialog (which stays on top), or it may open behind it.
TEST(QtUi, BoxBelongsToTheOpenModalDialogRatherThanTheHiddenOwner) {
    QtUi ui;
    QWidget mainView;
    ui.SetOwner(&mainView);
    QDialog dialog;
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    SeenBox seen;
    // Queued before the timer that opens the box, so its first look inside the dialog's loop finds
    // nothing and the retry does the work.
    AnswerNextBox(seen, QMessageBox::Ok);
    // Runs inside dialog.exec(), when the dialog is the active modal widget. The box opens a
    // nested loop, and accept() then ends the outer one.
    QTimer::singleShot(0, &dialog, [&] {
        ui.MessageBox(QStringLiteral("text"), QStringLiteral("caption"), MsgIcon::Information);
        dialog.accept();
    });
    dialog.exec();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.parent, &dialog);
    EXPECT_EQ(ui.BoxOwner(), &mainView);  // no dialog open any more
}

TEST(QtUi, AnswerHookRecordsTheBoxAndShowsNothing) {
    QtUi ui;
    bool modalSeen = false;
    // With a hook set, MessageBox returns the hook's value without opening a window, which lets
    // other tests run unattended.
    ui.answerBoxes = [&modalSeen](const QtUi::Box& box) {
        modalSeen = QApplication::activeModalWidget() != nullptr;
        return box.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
    };
    EXPECT_EQ(
        ui.MessageBox(QStringLiteral("Continue?"), QStringLiteral("Information"), MsgIcon::Question, MsgButtons::YesNo),
        MsgResult::No);
    EXPECT_EQ(ui.MessageBox(QStringLiteral("Set?"), QStringLiteral("Hint"), MsgIcon::Warning, MsgButtons::OkCancel),
              MsgResult::Cancel);
    EXPECT_FALSE(modalSeen);
    ASSERT_EQ(ui.answeredBoxes.size(), 2);
    EXPECT_EQ(ui.answeredBoxes[0].text, QStringLiteral("Continue?"));
    EXPECT_EQ(ui.answeredBoxes[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(ui.answeredBoxes[0].icon, MsgIcon::Question);
    EXPECT_EQ(ui.answeredBoxes[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(ui.answeredBoxes[1].text, QStringLiteral("Set?"));
    EXPECT_EQ(ui.answeredBoxes[1].icon, MsgIcon::Warning);
}

// Counts windows on screen. A window that was closed but not yet deleted is missed here and found
// by WaitingForms.
int VisibleWaitingForms() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmWaiting*>(widget) && widget->isVisible()) ++count;
    return count;
}

// Counts every waiting window that exists, hidden or not, and so shows whether one was left
// behind.
int WaitingForms() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmWaiting*>(widget)) ++count;
    return count;
}

// Traces the depth through 1, 2, 1, 0, stays at 0 for the surplus call, and then goes to 1 and 0
// again. The window lives exactly as long as the depth is above zero.
TEST(QtUi, WaitShowsThePleaseWaitWindowAndNestedCallsCount) {
    QtUi ui;
    // A window left over from an earlier test would make all the counts below wrong.
    ASSERT_EQ(WaitingForms(), 0);
    EXPECT_EQ(ui.WaitingForm(), nullptr);

    ui.BeginWait();
    TfrmWaiting* form = ui.WaitingForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    // The window must not block input to the rest of the program, as a modal one would.
    EXPECT_FALSE(form->isModal());
    EXPECT_TRUE(form->tmrWaiting->isActive());
    EXPECT_EQ(VisibleWaitingForms(), 1);

    ui.BeginWait();  // a read inside a read: still the one window
    EXPECT_EQ(ui.WaitDepth(), 2);
    EXPECT_EQ(ui.WaitingForm(), form);
    EXPECT_EQ(WaitingForms(), 1);

    ui.EndWait();
    EXPECT_EQ(ui.WaitDepth(), 1);
    EXPECT_EQ(ui.WaitingForm(), form);
    EXPECT_TRUE(form->isVisible());

    ui.EndWait();
    EXPECT_EQ(ui.WaitDepth(), 0);
    EXPECT_EQ(ui.WaitingForm(), nullptr);
    // Counted straight after EndWait, with no events run by the test in between, so the window
    // must be gone by the time the call returns.
    EXPECT_EQ(WaitingForms(), 0);

    ui.EndWait();  // one too many: nothing happens
    EXPECT_EQ(ui.WaitDepth(), 0);

    ui.BeginWait();  // a later read gets a fresh window
    EXPECT_EQ(VisibleWaitingForms(), 1);
    ui.EndWait();
    EXPECT_EQ(WaitingForms(), 0);
}

// A wait the user can end shows a Cancel of its own, which calls what the wait gave; a read's
// wait shows none.
TEST(QtUi, CancellableWaitShowsItsOwnCancel) {
    QtUi ui;
    ui.BeginWait();
    ASSERT_NE(ui.WaitingForm(), nullptr);
    EXPECT_FALSE(ui.WaitingForm()->btnCancel->isVisible());
    ui.EndWait();

    int cancelled = 0;
    ui.BeginCancellableWait([&cancelled] { ++cancelled; });
    TfrmWaiting* form = ui.WaitingForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    // A child counts as visible only when its window is shown too, so the form is checked first.
    ASSERT_TRUE(form->btnCancel->isVisible());
    EXPECT_EQ(form->btnCancel->text(), QStringLiteral("Cancel"));
    form->btnCancel->click();
    // The click calls the function directly; no event loop has to run before the count is right.
    EXPECT_EQ(cancelled, 1);
    ui.EndWait();
    EXPECT_EQ(WaitingForms(), 0);
}

TEST(QtUi, WaitWindowTakesTextsAndPrinterNameFromTheSource) {
    QtUi ui;
    const TGlobalString messages = TGlobalString::Load(0x0804);
    QString printerName = QStringLiteral("TX-300");
    // Takes addresses rather than values, so a later change to printerName reaches the next
    // window. Both objects must outlive the waits that use them.
    ui.SetWaitingSource(&messages, &printerName);

    ui.BeginWait();
    ASSERT_NE(ui.WaitingForm(), nullptr);
    EXPECT_EQ(ui.WaitingForm()->windowTitle(), messages.ReadingPrinter);
    EXPECT_EQ(ui.WaitingForm()->width(), TfrmWaiting::kDesignWidth);
    ui.EndWait();

    printerName = QStringLiteral("Quillory IP-300");  // read when the window opens
    ui.BeginWait();
    ASSERT_NE(ui.WaitingForm(), nullptr);
    // The printer name picks the wording: the first name gave the reading title, while this one
    // gives the hint title and the waiting text.
    EXPECT_EQ(ui.WaitingForm()->windowTitle(), messages.HintTitle);
    EXPECT_EQ(ui.WaitingForm()->lblWaiting->text(), messages.WaitingForPrinterWork);
    ui.EndWait();
}

TEST(QtUi, WaitWindowWithoutSourceUsesEnglish) {
    QtUi ui;
    ui.BeginWait();
    ASSERT_NE(ui.WaitingForm(), nullptr);
    EXPECT_EQ(ui.WaitingForm()->windowTitle(), QStringLiteral("Reading printer"));
    // The English window is wider by a fixed amount; the one with loaded messages above keeps the
    // design width.
    EXPECT_EQ(ui.WaitingForm()->width(), TfrmWaiting::kDesignWidth + TfrmWaiting::kEnglishExtraWidth);
    ui.EndWait();
}

// A wait's progress goes to the open window; with none open it opens nothing.
TEST(QtUi, WaitProgressGoesToTheOpenWindowOnly) {
    QtUi ui;
    const WaitProgress progress{QStringLiteral("cleaning"), 65'000, 150'000, true};
    ui.ShowWaitProgress(progress);
    // Progress without a window is dropped, not saved up: the window opened next starts without
    // it.
    EXPECT_EQ(WaitingForms(), 0);

    ui.BeginWait();
    ASSERT_NE(ui.WaitingForm(), nullptr);
    EXPECT_FALSE(ui.WaitingForm()->ShowsProgress());
    ui.ShowWaitProgress(progress);
    EXPECT_TRUE(ui.WaitingForm()->ShowsProgress());
    EXPECT_EQ(ui.WaitingForm()->lblWaiting->text(), QStringLiteral("cleaning"));
    ui.EndWait();

    ui.BeginWait();  // the next read starts without the progress lines
    EXPECT_FALSE(ui.WaitingForm()->ShowsProgress());
    ui.EndWait();
}

TEST(QtUi, WaitEndsCleanlyAfterTheCloseTimerClosedTheWindow) {
    QtUi ui;
    ui.BeginWait();
    ASSERT_NE(ui.WaitingForm(), nullptr);
    // Calls the timer's handler directly instead of waiting for the timeout.
    ui.WaitingForm()->tmrCloseTimer();
    EXPECT_EQ(VisibleWaitingForms(), 0);
    // The window was closed behind the wait's back, yet the wait is still open. EndWait has to
    // cope with that and still leave no form behind.
    ui.EndWait();
    EXPECT_EQ(WaitingForms(), 0);
}

TEST(QtUi, ProcessEventsRunsPendingEvents) {
    QtUi ui;
    bool ran = false;
    // A queued call waits for the event loop even on the same thread, so it cannot have run by the
    // first check below.
    QMetaObject::invokeMethod(
        qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    EXPECT_FALSE(ran);
    ui.ProcessEvents();
    EXPECT_TRUE(ran);
}

// On the system clock the time runs in an event loop: an event that comes meanwhile (a click,
// the screen reader's question) is answered at once, and the run ends as soon as it is stopped.
TEST(QtUi, RunEventsForAnswersAtOnceAndEndsWhenStopped) {
    QtUi ui;
    SystemClock clock;
    bool stopped = false;
    // Lies below any start time, so the assertion on it fails if the timer never fired.
    std::int64_t answeredAt = -1;
    QTimer::singleShot(20, [&] {
        answeredAt = clock.NowMs();
        stopped = true;
    });
    const std::int64_t start = clock.NowMs();
    // The 60 seconds are only an upper limit; the timer sets the stop flag after about 20
    // milliseconds.
    ui.RunEventsFor(clock, 60'000, [&] { return stopped; });
    const std::int64_t end = clock.NowMs();
    ASSERT_GE(answeredAt, start);  // during the run, not after it
    // Five seconds leave room for a slow machine and are still far from the full minute.
    EXPECT_LT(end - answeredAt, 5'000) << "the run went on after it was stopped";
}

TEST(QtUi, RunEventsForLastsItsTimeWhenNotStopped) {
    QtUi ui;
    SystemClock clock;
    int answered = 0;
    // Due well within the 60 milliseconds, so the run must deliver it and then carry on to its
    // end.
    QTimer::singleShot(5, [&] { ++answered; });
    const std::int64_t start = clock.NowMs();
    ui.RunEventsFor(clock, 60, [] { return false; });
    EXPECT_GE(clock.NowMs() - start, 59);  // a precise timer; a millisecond of rounding
    EXPECT_EQ(answered, 1);
}

// On a test's clock it runs what is pending and moves the clock on; a stopped run does not.
TEST(QtUi, RunEventsForOnAFakeClockRunsWhatIsPendingAndSleeps) {
    QtUi ui;
    for (const bool stopped : {false, true}) {
        FakeClock clock;
        bool ran = false;
        QMetaObject::invokeMethod(
            qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
        const std::int64_t start = clock.NowMs();
        // Not stopped, the fake clock moves on by 1000 without any real waiting. Stopped from the
        // outset, it stays where it was, but the pending event still runs.
        ui.RunEventsFor(clock, 1000, [stopped] { return stopped; });
        EXPECT_TRUE(ran) << stopped;
        EXPECT_EQ(clock.NowMs() - start, stopped ? 0 : 1000);
    }
}

// Takes the place of the desktop's web browser for one scheme.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Qt calls this slot by its name, given as a string when the handler is set. Renaming it would
    // still compile, but no address would arrive any more.
    void Open(const QUrl& url) { urls.append(url); }
};

TEST(QtUi, OpenUrlHandsTheAddressToTheDesktop) {
    UrlCatcher catcher;
    // Handlers are registered for the whole process, and Qt does not keep the catcher alive. Both
    // schemes are caught so that no real browser opens, whichever one an address ends up with.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    QtUi ui;
    const bool opened1 = ui.OpenUrl(QStringLiteral("https://www.example.com/ink"));
    const bool opened2 = ui.OpenUrl(QStringLiteral("www.example.com"));
    // Unregistered before the checks, because a failing ASSERT leaves the test at once and would
    // leave the handlers pointing at a destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_TRUE(opened1);
    EXPECT_TRUE(opened2);
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("https://www.example.com/ink")));
    EXPECT_EQ(catcher.urls[1].host(), QStringLiteral("www.example.com"));
}

}  // namespace
}  // namespace ps

#include "QtUiTest.moc"
