// The ink maintenance page of the option dialog against the emulated printer: every action to
// its end with the bytes the printer received, the head and ink-box change wizards step by
// step, the head serial number, the aborts, the waits on the printer's status byte, the clean
// record in "TimeData", and the failures that stop an action.
//
// The tests' Ui records like RecordingUi and also runs the window's events when the dialog
// processes them (as the program's Ui does), so that a click can land during a wait; its hooks
// let a test change the printer at the moment a question shows or a wait begins.

#include "dialogs/uSetItem.h"

#include "comm/DriverChannel.h"
#include "dialogs/HoleCheckFiles.h"
#include "dialogs/uHeadSN.h"
#include "emulator/FaultPlan.h"
#include "emulator/PrinterConnection.h"
#include "support/EmulatorRig.h"
#include "support/PrinterBehindSocket.h"
#include "support/TempFiles.h"
#include "support/WindowsContext.h"
#include "widgets/ActionPicture.h"
#include "widgets/QtUi.h"
#include "widgets/uWaiting.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <utility>

// The resource macros declare their functions where they are used, which must be global scope.
static void RemoveActionPictureResources() {
    Q_CLEANUP_RESOURCE(actions);
}
static void RestoreActionPictureResources() {
    Q_INIT_RESOURCE(actions);
}

// Readable failures (found by argument-dependent look-up, so in the Qt types' namespace).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << bytes.toHex(' ').toStdString();
}
inline void PrintTo(const QList<QByteArray>& frames, std::ostream* os) {
    for (const QByteArray& frame : frames) *os << '[' << frame.toHex(' ').toStdString() << ']';
}

namespace ps {
namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;
using test::PrinterBehindSocket;
using test::TempFiles;

// PS_SOURCE_DIR has to be a string literal defined by the build, since it is joined to the path at
// compile time. The menus are then found whatever folder the tests run from.
const QString kSampleMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
// The second sample model's menu: the other mechanisms' variants (lettered wizards, nozzle checks).
const QString kVariantsMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-310_Settings.Dat");
// The length is chosen with care: inside the 7 to 16 characters the head finish accepts, but
// shorter than the 16-byte field, so that the padding with four blanks shows up in the frames and
// in the printer's stored number.
const QString kSerial = QStringLiteral("QY2024000123");  // 12 characters
// 901 passes of one second, 901,000 ms, without the pauses that come before them. It is a lower
// bound for waits that run to their limit and an upper bound for waits that the printer's status
// byte ends early.
constexpr std::int64_t kFullWaitMs = 901 * 1000;
// 86,400,000 ms, far beyond the 901 s wait, so a status byte held this long is still there when
// the wait gives up. The LL makes the product 64 bits wide from the start.
constexpr std::int64_t kLongAfterMs = 24LL * 3600 * 1000;

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Frame bodies in the order the printer must receive them. The tests compare whole lists, so an
// extra, missing or swapped frame fails as surely as a wrong byte.
const QList<QByteArray> kHeadStart{Hex("111300"), Hex("1003")};
// The head abort is not the start with one byte changed: 10 08 goes first and the 11 13 frame, now
// ending in 01, goes second. An ink-box abort is the 10 08 alone.
const QList<QByteArray> kHeadAbort{Hex("1008"), Hex("111301")};
const QList<QByteArray> kBoxAbort{Hex("1008")};

// The frame body of the head change finish with a serial number: 11 33 04, the number padded
// with blanks to 16 bytes, eight zero bytes.
QByteArray SerialFrame(const QString& serial) {
    // For up to 16 characters the body is 3 + 16 + 8 = 27 bytes. leftJustified pads but does not
    // cut, so a longer number would make a longer frame; callers must keep within 16.
    return Hex("113304") + serial.toLatin1().leftJustified(16, ' ') + QByteArray(8, '\0');
}

// RecordingUi with the hooks described at the top.
class HookedUi : public RecordingUi {
public:
    MsgResult MessageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override {
        boxAtMs.append(clock ? clock->NowMs() : 0);
        if (onBox) onBox(text);
        return RecordingUi::MessageBox(text, caption, icon, buttons);
    }
    void ProcessEvents() override {
        RecordingUi::ProcessEvents();
        QCoreApplication::processEvents();
    }
    void BeginWait() override {
        ++waitsBegun;
        if (windows) windows->BeginWait();
        if (onWaitBegins) onWaitBegins();
    }
    void BeginCancellableWait(std::function<void()> cancel) override {
        ++waitsBegun;
        if (windows) windows->BeginCancellableWait(std::move(cancel));
        if (onWaitBegins) onWaitBegins();
    }
    void EndWait() override {
        if (windows) windows->EndWait();
    }
    void ShowWaitProgress(const WaitProgress& shown) override {
        RecordingUi::ShowWaitProgress(shown);
        if (windows) windows->ShowWaitProgress(shown);
        if (onProgress) onProgress(shown);
    }

    const Clock* clock = nullptr;
    QtUi* windows = nullptr;      // when set, the program's please-wait window shows the waits
    QList<std::int64_t> boxAtMs;  // when each box showed, on the rig's clock
    // Zero after an action shows that it ended without waiting for the printer, as a refused
    // cleaning, a cancelled finish or a bearing cleaning does.
    int waitsBegun = 0;
    // Runs before the answer is returned, which is after the checks made ahead of the question and
    // before the command is sent. Tests use that gap to take the printer offline or remove its ink
    // box.
    std::function<void(const QString& text)> onBox;
    std::function<void()> onWaitBegins;
    std::function<void(const WaitProgress&)> onProgress;  // after the window took the report
};

// Usb declares a USB port and uses the rig's own driver. Socket declares none and adds a driver
// that reaches the same emulated printer through a socket. UnreachableSocket declares none and
// adds nothing, so commands have no way to the printer and sending fails.
enum class Port { Usb, Socket, UnreachableSocket };

struct RigSetup {
    QString mechanism;                             // the menu's SettingCommand; the sample's A100 when empty
    QList<std::pair<QString, QString>> menuEdits;  // text replacements in the sample menu
    Port port = Port::Usb;
    EmulatorRigOptions options;
    std::optional<TProgramLanguage> language;  // the program's message table in it; built-in English when not given
};

// Only notes the code. Rig turns it into an edit of the menu's SettingCommand line, so the dialog
// learns the mechanism from the menu file just as it would from a real one.
RigSetup OnMechanism(const QString& code) {
    RigSetup setup;
    setup.mechanism = code;
    return setup;
}

// The sample menu with its item Ink_ChangeboxD or Ink_ChangeheadD renamed: a key without a
// wizard (E) or without any picture (F).
RigSetup WithItemRenamed(const char* from, const char* to) {
    RigSetup setup;
    const auto line = [](const char* name) { return QStringLiteral("Name=%1\n").arg(QLatin1String(name)); };
    setup.menuEdits.append({line(from), line(to)});
    return setup;
}
RigSetup BoxKeyE() {
    return WithItemRenamed("Ink_ChangeboxD", "Ink_ChangeboxE");
}
RigSetup HeadKeyE() {
    return WithItemRenamed("Ink_ChangeheadD", "Ink_ChangeheadE");
}

// The sample menu with the item and the texts the edits replace: the TX-300's, else the TX-310's.
QString SampleMenuHolding(const QString& itemName, const QList<std::pair<QString, QString>>& edits) {
    // An unreadable first menu gives empty text, which holds nothing, so the choice falls to the
    // second menu. The item is sought in the unedited text under its final name; a renamed item
    // such as Ink_ChangeboxE is therefore not found in a menu that lacks that name, and the second
    // menu is taken. Rig then reports any edit whose text is missing there.
    QFile sample(kSampleMenu);
    const QString text = sample.open(QIODevice::ReadOnly) ? QString::fromUtf8(sample.readAll()) : QString();
    bool holds = text.contains(QStringLiteral("Name=%1\n").arg(itemName));
    // All the edits must find their text in one menu. A mechanism change combined with a lettered
    // item, for instance, needs both the A100 line and the item in the same file, or the second
    // menu is used.
    for (const auto& edit : edits) holds = holds && text.contains(edit.first);
    return holds ? kSampleMenu : kVariantsMenu;
}

// The emulated printer and a program context around it, on the sample menu (or an edited copy),
// with the current item set to a maintenance item by name.
class Rig {
public:
    explicit Rig(const QString& itemName, RigSetup setup = {}) {
        if (!setup.mechanism.isEmpty())
            setup.menuEdits.append({QStringLiteral("SettingCommand=A100\n"),
                                    QStringLiteral("SettingCommand=") + setup.mechanism + QLatin1Char('\n')});
        setup.options.menuFile = SampleMenuHolding(itemName, setup.menuEdits);
        if (!setup.menuEdits.isEmpty()) {
            QFile sample(setup.options.menuFile);
            if (!sample.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read the sample menu";
            QString text = QString::fromUtf8(sample.readAll());
            for (const auto& [from, to] : setup.menuEdits) {
                if (!text.contains(from)) ADD_FAILURE() << "the sample menu has no " << from.toStdString();
                text.replace(from, to);
            }
            setup.options.menuFile = m_files.WriteUtf8(QStringLiteral("menu.Dat"), text);
        }
        setup.options.declareUsbPort = setup.port == Port::Usb;
        rig = std::make_unique<EmulatorRig>(setup.options);
        if (setup.port == Port::Socket) {
            m_socket = std::make_unique<PrinterBehindSocket>(*rig->printer);
            m_driver = std::make_unique<StandInDriver>(*rig->spooler, m_socket.get(), &rig->bus, rig->sharedMemory);
        }
        ui.clock = &rig->clock;
        context = std::make_unique<AppContext>(setup.language ? test::WindowsContext::Messages(*setup.language)
                                                              : TGlobalString::BuiltIn(TProgramLanguage::plEN),
                                               ui, *rig->env, rig->clock);
        context->spooler = rig->spooler.get();
        context->ports = rig->ports.get();
        context->driver = m_driver ? m_driver.get() : rig->driver.get();
        context->sharedMemory = &rig->sharedMemory;
        context->usbStatus = rig->ports.get();
        context->printerName = rig->context->printerName;
        context->printerFileStem = rig->context->printerFileStem;
        context->programIniFile = rig->context->programIniFile;
        TSchemeOptions2& menu = context->NewMenu();
        menu.LoadFromFile(setup.options.menuFile);
        menu.LoadPrinterMenu(setup.options.menuFile);
        context->currentPageId = kPageMaintenance;
        context->currentItemIndex = IndexOf(itemName);
        if (context->currentItemIndex < 0) ADD_FAILURE() << "no maintenance item " << itemName.toStdString();
    }

    // Searches the maintenance page only and returns the first match, or -1. The index is relative
    // to that page, which is why currentPageId is set along with it.
    int IndexOf(const QString& name) const {
        for (int i = 0; i < context->menu->GetItemLength(kPageMaintenance); ++i) {
            TSettingItem item;
            context->menu->GetItem(kPageMaintenance, i, item);
            if (item.Name == name) return i;
        }
        return -1;
    }

    // Shows the dialog without a modal loop, as the tests click it.
    std::unique_ptr<TfrmSetItem> Show() {
        // The dialog keeps working on this rig's context, so it must go before the rig. Tests
        // declare the rig first and the dialog second, and reverse destruction does the rest.
        auto dialog = std::make_unique<TfrmSetItem>(*context);
        dialog->show();
        return dialog;
    }

    emu::VirtualPrinter& printer() { return *rig->printer; }
    const TGlobalString& text() const { return context->messages; }
    // A missing key gives a text that names it, so a label comparison fails with the key in the
    // message instead of through a null pointer.
    QString Message(const QString& key) const {
        const QString* found = context->messages.Find(key);
        return found ? *found : QStringLiteral("<no message %1>").arg(key);
    }
    std::int64_t Now() const { return rig->clock.NowMs(); }
    const emu::Timings& Timings() const { return rig->printer->Profile().timings; }

    // Called between the phases of a test, so that the next comparison of Frames covers one action
    // and not the start commands sent before it.
    void ForgetFrames() { rig->printer->ClearRecords(); }
    // Copies the bodies and drops the arrival times. Tests that measure time go to
    // printer().Frames() and its atMs instead.
    QList<QByteArray> Frames() const {
        QList<QByteArray> frames;
        for (const emu::ReceivedFrame& frame : rig->printer->Frames()) frames.append(frame.bytes);
        return frames;
    }
    QStringList Boxes() const {
        QStringList texts;
        for (const RecordingUi::Box& box : ui.boxes) texts.append(box.text);
        return texts;
    }
    // The box that showed this text last; fails the test when there is none.
    RecordingUi::Box BoxWith(const QString& text) const {
        // Searched from the newest box back, so a text shown twice gives its last showing. The
        // empty box returned after a failure lets the caller carry on safely to its own checks.
        for (qsizetype i = ui.boxes.size() - 1; i >= 0; --i)
            if (ui.boxes[i].text == text) return ui.boxes[i];
        ADD_FAILURE() << "no box " << text.toStdString() << " among " << Boxes().join(QLatin1Char('|')).toStdString();
        return {};
    }
    // Works because ui.boxes and ui.boxAtMs grow in step. The time is on the rig's clock and can
    // be subtracted from Now() or a frame's atMs; -1 stands for a box that never showed.
    std::int64_t BoxAt(const QString& text) const {
        for (qsizetype i = ui.boxes.size() - 1; i >= 0; --i)
            if (ui.boxes[i].text == text) return ui.boxAtMs[i];
        ADD_FAILURE() << "no box " << text.toStdString();
        return -1;
    }

    // The clean record as the driver keeps it: UTF-16LE text, no terminating zero.
    void SetCleanRecord(const QString& record) {
        // size() counts 16-bit units, hence the doubling: "2024/05/01 10:00:00 3" has 21
        // characters and is stored as 42 bytes. fromUtf16 in CleanRecord halves the count again.
        QByteArray bytes(reinterpret_cast<const char*>(record.utf16()), record.size() * 2);
        ASSERT_TRUE(SetPrinterTimeData(*context, context->printerName, bytes));
    }
    QString CleanRecord() {
        QByteArray bytes;
        // The marker cannot be mistaken for a record, so a record that could not be read never
        // compares equal to an expected one, not even to the short " 1" of a first cleaning.
        if (!GetPrinterTimeData(*context, context->printerName, bytes, 1000)) return QStringLiteral("<none>");
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    }

    // Makes the spooler see the printer offline from now on (its file is read on every call).
    void TakePrinterOffline() {
        // The file is read whole and closed before it is opened again with Truncate, because
        // opening it for writing first would empty it. The printer must start online, with
        // Offline=0 in the file, for the replacement to have an effect.
        QFile file(rig->dir.filePath(QStringLiteral("printers.ini")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        text.replace("Offline=0", "Offline=1");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Keeps the printer's status byte at this value for a day from now.
    void KeepStatus(std::uint8_t byte) {
        // The day is counted from this call. Called when a wait begins, which is after the command
        // went out, it replaces the activity the command had started, and the printer then seems
        // to work on past the limit.
        const std::int64_t until = Now() + kLongAfterMs;
        rig->printer->Modify([&](emu::PrinterState& state) { state.status.StartActivity(byte, until); });
    }

    // Member order carries the lifetimes: the context refers to ui and to parts of the emulator
    // rig, so both are declared before it and destroyed after it.
    HookedUi ui;
    std::unique_ptr<EmulatorRig> rig;
    std::unique_ptr<AppContext> context;

private:
    TempFiles m_files;
    // Refers to the rig's printer, and m_driver below holds a pointer to this socket. Destruction
    // in reverse order removes the driver first, then the socket, and the emulator rig only later.
    std::unique_ptr<PrinterBehindSocket> m_socket;
    std::unique_ptr<StandInDriver> m_driver;
};

// Hands every modal dialog that opens while it lives to answer, then closes it if still open.
// The head serial number dialog runs its own event loop inside the click the test makes, so it
// is found by polling. A watcher also keeps an unexpected modal dialog from hanging a test.
class ModalWatcher {
public:
    // The timer also fires inside a nested event loop, so the lambda gets its turn while the
    // test's click is still blocked in the modal dialog. It runs every 5 ms of real time, not on
    // the rig's clock. Without an answer the watcher just closes what opens.
    explicit ModalWatcher(std::function<void(QWidget*)> answer = {}) : m_answer(std::move(answer)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            // Noted before the answer runs, because the answer usually closes the dialog. As
            // whatever is still visible afterwards is closed in the same tick, a dialog normally
            // gives one entry here.
            shown.append(QString::fromLatin1(modal->metaObject()->className()));
            if (m_answer) m_answer(modal);
            // The pointer is used again after the answer, so an answer may close or hide the
            // dialog but must not delete it. If an assertion ended the answer early, this close
            // still lets the blocked click return.
            if (modal->isVisible()) modal->close();
        });
        m_poll.start(5);
    }

    QStringList shown;  // class names of the dialogs seen

private:
    std::function<void(QWidget*)> m_answer;
    QTimer m_poll;
};

// Types the number into the head serial number dialog and confirms it.
void EnterSerialNumber(QWidget* modal, const QString& serial) {
    // Null when some other dialog opened. The assertion then ends only this function, and the
    // watcher closes the stranger, so the test fails instead of hanging.
    auto* form = qobject_cast<THeadSNForm*>(modal);
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(form->edtSN, serial);
    // The tick must come after the typing, since it is what enables OK for the text entered. A
    // click on a button still disabled would be ignored and the number lost.
    form->tmrEnBtnTimer();  // its one-second tick, without waiting for it
    ASSERT_TRUE(form->btnOK->isEnabled());
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
}

// The class name as Qt's meta object gives it, with its namespace, for comparison with
// ModalWatcher::shown.
const char* const kSerialForm = "ps::THeadSNForm";

void Click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Start (entering the serial number when its dialog comes), then Next until the action button
// is enabled: the last step. Returns the modal dialogs that showed.
QStringList RunToLastStep(TfrmSetItem& dialog) {
    // Must be in place before Start is clicked, because that click does not return until the
    // serial number dialog is closed. For wizards that ask for nothing it simply records nothing.
    ModalWatcher watcher([](QWidget* modal) { EnterSerialNumber(modal, kSerial); });
    Click(dialog.btnNext);
    // A one-step wizard has its action button enabled right after Start, so the loop does not run;
    // a five-step one takes four more clicks. It also stops when Next is disabled, and the guard
    // of 20, above the longest wizard's 10 steps, keeps a stuck dialog from looping forever.
    for (int guard = 0; guard < 20 && !dialog.btnInkset->isEnabled() && dialog.btnNext->isEnabled(); ++guard)
        Click(dialog.btnNext);
    return watcher.shown;
}

// What a printer makes of these bytes: the framed commands it receives and the data it prints.
struct AsReceived {
    // Feeds the bytes to a separate printer with its own clock, so the expected split into frames
    // and print data comes from the emulator's own parsing and the rig's printer keeps clean
    // records. The connection is closed by the inner block before the records are copied. Empty
    // input gives empty results.
    explicit AsReceived(const QByteArray& bytes) {
        emu::FakeClock clock;
        emu::VirtualPrinter printer(emu::PrinterProfile{}, clock);
        {
            emu::PrinterConnection connection(printer, QStringLiteral("reference"));
            connection.Write(bytes);
        }
        for (const emu::ReceivedFrame& frame : printer.Frames()) frames.append(frame.bytes);
        printed = printer.PrintedData();
    }
    QList<QByteArray> frames;
    QByteArray printed;
};

// ---------------------------------------------------------------------------------------------
// Cleanings

TEST(MaintenanceActions, CleaningSendsTheCommandWaitsAndCountsTheCleaning) {
    Rig rig(QStringLiteral("Ink_Clean"));
    rig.SetCleanRecord(QStringLiteral("2024/05/01 10:00:00 3"));
    auto dialog = rig.Show();
    EXPECT_TRUE(rig.Frames().isEmpty());  // nothing is read for a maintenance item
    EXPECT_EQ(dialog->m_iShowMode, TfrmSetItem::kModeAction);
    EXPECT_EQ(dialog->ShownPictureName(), QStringLiteral("Img_Clean"));
    EXPECT_TRUE(dialog->ShownPictureFound());
    EXPECT_TRUE(dialog->btnInkset->isVisible());
    // The place of the action button when it stands without Back and Next. On a wizard page the
    // same button is at 180, to the right of both.
    EXPECT_EQ(dialog->btnInkset->x(), 108);
    EXPECT_FALSE(dialog->btnSet->isVisible());
    EXPECT_FALSE(dialog->btnDefault->isVisible());
    EXPECT_FALSE(dialog->btnNext->isVisible());
    EXPECT_FALSE(dialog->btnClean->isVisible());
    EXPECT_TRUE(dialog->lblInfo->text().startsWith(QLatin1String("Run a cleaning")));  // the item's explanation

    // The command, the wait and the final box all happen inside the button's handler, so when the
    // click returns the whole action is over and everything can be checked at once.
    Click(dialog->btnInkset);
    EXPECT_EQ(rig.Frames(), QList<QByteArray>{Hex("1001")});
    EXPECT_EQ(rig.Boxes(), QStringList{rig.text().CleanFinish});  // no question first
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Information);
    EXPECT_EQ(rig.ui.boxes[0].caption, rig.text().HintTitle);
    // The time stamp stays as it was and the count goes from 3 to 4; an ordinary cleaning does not
    // write a new stamp, unlike a deep one.
    EXPECT_EQ(rig.CleanRecord(), QStringLiteral("2024/05/01 10:00:00 4"));
    EXPECT_EQ(rig.printer().State().cleanCount, 1);
    EXPECT_EQ(rig.ui.waitsBegun, 1);
    EXPECT_TRUE(dialog->isHidden());
}

TEST(MaintenanceActions, CleaningCountsFromTheNumberInTheRecord) {
    struct Case {
        const char* stored;  // nullptr: no record yet
        const char* after;
    };
    // The first case shows the layout with nothing stored: an empty stamp, the separating blank
    // and the count 1. The second goes from one digit to two, and the third shows that an
    // unreadable number starts again from 0 while its stamp is kept.
    const Case cases[] = {
        {nullptr, " 1"},
        {"2024/05/01 10:00:00 9", "2024/05/01 10:00:00 10"},
        {"2024/05/01 10:00:00 x", "2024/05/01 10:00:00 1"},  // no number there counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        Rig rig(QStringLiteral("Ink_Clean"));
        if (c.stored) rig.SetCleanRecord(QLatin1String(c.stored));
        // The temporary dialog lives to the end of this statement, which is enough because the
        // handler returns only after the wait and the update of the record.
        rig.Show()->btnInksetClick();
        EXPECT_EQ(rig.CleanRecord(), QLatin1String(c.after));
    }
}

TEST(MaintenanceActions, CountGoesOnPastTen) {
    Rig rig(QStringLiteral("Ink_Clean"));
    rig.SetCleanRecord(QStringLiteral("2024/05/01 10:00:00 9"));
    // The second round is the real check: it starts from a stored 10. Reading one digit after the
    // stamp would give 1 and store 2 instead of 11.
    for (const char* expected : {"2024/05/01 10:00:00 10", "2024/05/01 10:00:00 11"}) {
        rig.Show()->btnInksetClick();
        EXPECT_EQ(rig.CleanRecord(), QLatin1String(expected));
    }
    EXPECT_EQ(rig.printer().State().cleanCount, 2);
}

TEST(MaintenanceActions, DeepCleaningAsksFirstAndStoresANewTimeStamp) {
    for (const MsgResult answer : {MsgResult::Ok, MsgResult::Cancel}) {
        const bool ok = answer == MsgResult::Ok;
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Rig rig(QStringLiteral("Ink_Deepclean"));
        rig.SetCleanRecord(QStringLiteral("2024/05/01 10:00:00 3"));
        auto dialog = rig.Show();
        // Answers are used up in the order they were queued, so they are pushed just before the
        // click that asks. Questions that find the queue empty are taken as confirmed, which is
        // why many tests push nothing.
        rig.ui.answers.push_back(answer);
        // The stamp is compared with the system's date and time, not with the rig's clock. A
        // second of slack on either side allows for the click falling across a second boundary.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        Click(dialog->btnInkset);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        ASSERT_FALSE(rig.ui.boxes.isEmpty());
        EXPECT_EQ(rig.ui.boxes[0].text, rig.text().DeepClean);
        EXPECT_EQ(rig.ui.boxes[0].buttons, MsgButtons::OkCancel);
        // After Cancel nothing has happened: one box, no frame, the old record, and a dialog still
        // open with its button ready for another try.
        if (!ok) {
            EXPECT_EQ(rig.Boxes().size(), 1);
            EXPECT_TRUE(rig.Frames().isEmpty());
            EXPECT_EQ(rig.CleanRecord(), QStringLiteral("2024/05/01 10:00:00 3"));
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(dialog->btnInkset->isEnabled());
            continue;
        }
        EXPECT_EQ(rig.Frames(), QList<QByteArray>{Hex("1002")});
        EXPECT_EQ(rig.Boxes().last(), rig.text().DeepCleanFinish);
        EXPECT_EQ(rig.ui.boxes.last().icon, MsgIcon::Information);
        // The stamp of the deep cleaning and the count raised by two.
        const QString record = rig.CleanRecord();
        // The stored 3 plus 2 for a deep cleaning gives 5, where an ordinary cleaning would give
        // 4.
        ASSERT_TRUE(record.endsWith(QLatin1String(" 5"))) << record.toStdString();
        // The first 19 characters are the stamp, 10 for the date, a blank, and 8 for the time.
        // With the second blank and the one-digit count the record has 21.
        const QDateTime stamp = QDateTime::fromString(record.left(19), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        ASSERT_TRUE(stamp.isValid()) << record.toStdString();
        EXPECT_EQ(record.size(), 21);
        // The stamp has whole seconds only, so the milliseconds are taken off the lower bound.
        // Otherwise a stamp made in the same second as the bound could look too early.
        EXPECT_GE(stamp, before.addMSecs(-before.time().msec()));
        EXPECT_LE(stamp, after);
        EXPECT_TRUE(dialog->isHidden());
    }
}

TEST(MaintenanceActions, QuestionsAnsweredCancelSendNothing) {
    struct Case {
        const char* item;
        // A pointer to member, because the table is made before any rig exists. Each case reads
        // the text from the messages of its own rig.
        QString TGlobalString::*question;
    };
    const Case cases[] = {
        {"Ink_Bearing_Clean", &TGlobalString::BearingClean},
        {"Ink_HolecheckA500", &TGlobalString::Holecheck},
        {"Ink_HolecheckA700", &TGlobalString::Holecheck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Rig rig(QLatin1String(c.item));
        auto dialog = rig.Show();
        rig.ui.answers.push_back(MsgResult::Cancel);
        Click(dialog->btnInkset);
        EXPECT_EQ(rig.Boxes(), QStringList{rig.text().*c.question});
        EXPECT_TRUE(rig.Frames().isEmpty());
        EXPECT_TRUE(rig.printer().PrintedData().isEmpty());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->btnInkset->isEnabled());
    }
}

TEST(MaintenanceActions, BearingCleaningClosesWithoutAFinalMessage) {
    Rig rig(QStringLiteral("Ink_Bearing_Clean"));
    auto dialog = rig.Show();
    Click(dialog->btnInkset);
    EXPECT_EQ(rig.Frames(), QList<QByteArray>{Hex("1006")});
    EXPECT_EQ(rig.Boxes(), QStringList{rig.text().BearingClean});
    // A bearing cleaning neither waits nor reports an end: the only box is the question, and the
    // dialog closes once the command is out.
    EXPECT_EQ(rig.ui.waitsBegun, 0);
    EXPECT_EQ(rig.printer().State().bearingCleanCount, 1);
    EXPECT_TRUE(dialog->isHidden());
}

// The Clean button of the nozzle-check page cleans without asking the queue and without
// touching the clean record.
TEST(MaintenanceActions, CleanButtonOfTheNozzleCheckPage) {
    RigSetup queued;
    // One waiting job is enough to make the action button refuse. The Clean button on the same
    // page must work in spite of it.
    queued.options.jobs = 1;
    Rig rig(QStringLiteral("Ink_HolecheckA100"), queued);
    rig.SetCleanRecord(QStringLiteral("2024/05/01 10:00:00 3"));
    auto dialog = rig.Show();
    EXPECT_TRUE(dialog->btnClean->isVisible());
    EXPECT_EQ(dialog->btnClean->text(), rig.text().BtnClean);
    EXPECT_EQ(dialog->btnInkset->text(), rig.text().btnInkPrn);

    // One answer for the first click only. The second click finds no answer queued, counts as
    // confirmed and sends the cleaning, so the question appears twice in the list of boxes.
    rig.ui.answers.push_back(MsgResult::Cancel);
    Click(dialog->btnClean);
    EXPECT_EQ(rig.Boxes(), QStringList{rig.text().Clean});
    EXPECT_TRUE(rig.Frames().isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    Click(dialog->btnClean);
    EXPECT_EQ(rig.Frames(), QList<QByteArray>{Hex("1001")});
    EXPECT_EQ(rig.Boxes(), (QStringList{rig.text().Clean, rig.text().Clean, rig.text().CleanFinish}));
    // Still 3, although the same 10 01 sent by the Ink_Clean action would have made it 4.
    EXPECT_EQ(rig.CleanRecord(), QStringLiteral("2024/05/01 10:00:00 3"));
    EXPECT_TRUE(dialog->isHidden());
}

// ---------------------------------------------------------------------------------------------
// Nozzle checks

TEST(NozzleCheck, EachVariantPrintsItsFileAndSendsItsCommands) {
    struct Case {
        const char* item;
        const char* file;  // the print file it prints; nullptr: none
        QList<QByteArray> framesAfter;
        QByteArray printedAfter;
        // Zero in both times means the case has no pauses to measure, and the timing check is
        // skipped.
        std::int64_t settleMs;  // pause between the print job and the command
        std::int64_t feedMs;    // pause between the command and the form feed
    };
    // Traced for the first case: the item Ink_HolecheckA100 prints HoleCheckA100_2, pauses 8 s,
    // sends 10 09 81, pauses 5 s and prints the form feed 0C. The last case shows that the file's
    // name used as an item name, Ink_HolecheckA100_2, is not recognised.
    const Case cases[] = {
        {"Ink_HolecheckA100", "HoleCheckA100_2", {Hex("100981")}, Hex("0C"), 8000, 5000},
        {"Ink_HolecheckA200", "HoleCheckA200", {Hex("100981")}, Hex("0C"), 7000, 7000},
        {"Ink_HolecheckA600", "HoleCheckA600", {}, {}, 0, 0},
        {"Ink_HolecheckA700", "HoleCheckA700", {}, {}, 0, 0},
        {"Ink_HolecheckA500", nullptr, {Hex("100981")}, {}, 0, 0},
        {"Ink_HolecheckA120", nullptr, {Hex("100900")}, {}, 0, 0},
        // Any other name prints an empty job: the printer receives nothing.
        {"Ink_HolecheckQV", nullptr, {}, {}, 0, 0},
        {"Ink_HolecheckA100_2", nullptr, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Rig rig(QLatin1String(c.item));
        auto dialog = rig.Show();
        // mid(4) drops the leading Ink_, so Ink_HolecheckA100 gives Img_HolecheckA100. The
        // wizards' step pictures use the same rest of the name without Img_.
        EXPECT_EQ(dialog->ShownPictureName(), QStringLiteral("Img_") + QLatin1String(c.item).mid(4));
        EXPECT_TRUE(dialog->ShownPictureFound());
        // A print file may hold framed commands of its own, which a printer takes out of the print
        // data. Running the file through a reference printer says which of its bytes must show up
        // as frames and which as printed data.
        const AsReceived file(c.file ? HoleCheckFileData(QLatin1String(c.file)) : QByteArray());
        if (c.file) {
            ASSERT_FALSE(file.printed.isEmpty());
        }
        const std::int64_t clicked = rig.Now();
        Click(dialog->btnInkset);
        const std::int64_t done = rig.Now();
        // The order is part of the check: frames from the print file come first, the dialog's own
        // command after them.
        EXPECT_EQ(rig.Frames(), file.frames + c.framesAfter);
        EXPECT_EQ(rig.printer().PrintedData(), file.printed + c.printedAfter);
        EXPECT_EQ(rig.Boxes(), QStringList{rig.text().Holecheck});  // no failure
        EXPECT_TRUE(dialog->isHidden());
        if (c.settleMs > 0) {
            // In the timed cases the last frame is the dialog's command. Its arrival splits the
            // elapsed time into the pause after printing and the pause before the form feed; both
            // are lower bounds, as the first also includes the printing.
            const std::int64_t commandAt = rig.printer().Frames().back().atMs;
            EXPECT_GE(commandAt - clicked, c.settleMs);
            EXPECT_GE(done - commandAt, c.feedMs);
        }
    }
}

TEST(NozzleCheck, A700PrintsTheExact106ByteFileAndNoCommandOfItsOwn) {
    Rig rig(QStringLiteral("Ink_HolecheckA700"));
    const QByteArray file = HoleCheckFileData(QStringLiteral("HoleCheckA700"));
    ASSERT_EQ(file.size(), 106);
    auto dialog = rig.Show();
    // The dialog prints from a file on disk, so the copy at the path it holds is measured too, not
    // just the data it was made from.
    ASSERT_EQ(QFile(dialog->m_HolecheckA700).size(), 106);
    Click(dialog->btnInkset);
    // Every byte of the file arrived: its framed commands as frames, the rest as print data.
    qsizetype received = rig.printer().PrintedData().size();
    // A recorded frame is only the body; six more bytes went round it on the wire. The body 10 09
    // 81 thus stands for 9 bytes of the file, and bodies, framing and print data together must
    // come to 106.
    for (const QByteArray& frame : rig.Frames()) received += frame.size() + 6;
    EXPECT_EQ(received, 106);
    EXPECT_EQ(rig.printer().State().nozzleCheckCount, 1);  // the file's own nozzle-check command
    EXPECT_EQ(rig.Frames().count(Hex("100981")), 1);
}

TEST(NozzleCheck, AJobTheSpoolerRefusesIsReported) {
    struct Case {
        const char* item;
        bool offlineAtPrint;  // the printer goes offline while the question shows
    };
    const Case cases[] = {{"Ink_HolecheckA700", true}, {"Ink_HolecheckQV", true}, {"Ink_HolecheckA600", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Rig rig(QLatin1String(c.item));
        auto dialog = rig.Show();
        if (c.offlineAtPrint) {
            // The printer goes offline after the check at the start of the action has passed, so
            // it is the print job itself that fails. The same fault set earlier would give
            // PrinterNotFound and no question.
            rig.ui.onBox = [&](const QString& text) {
                if (text == rig.text().Holecheck) rig.TakePrinterOffline();
            };
        } else {
            // A path in a folder that does not exist, set after the dialog has filled in its own.
            // The printer stays online here, so the missing file alone causes the failure.
            dialog->m_HolecheckA600 = rig.rig->dir.filePath(QStringLiteral("missing/HoleCheckA600.prn"));
        }
        Click(dialog->btnInkset);
        EXPECT_EQ(rig.Boxes(), (QStringList{rig.text().Holecheck, rig.text().SetPrinterFail}));
        EXPECT_EQ(rig.ui.boxes.last().icon, MsgIcon::Warning);
        EXPECT_TRUE(rig.Frames().isEmpty());
        EXPECT_TRUE(rig.printer().PrintedData().isEmpty());
        // A failure after the question still closes the dialog. Refusals before it, such as a busy
        // printer or a queued job, leave it open.
        EXPECT_TRUE(dialog->isHidden());
    }
}

TEST(NozzleCheck, ACommandThatFailsIsReported) {
    // The printer sits behind a socket the driver cannot reach.
    RigSetup unreachable;
    // The port is there in no usable form, yet the spooler reports the printer online, so the
    // checks pass, the question shows, and only the sending fails.
    unreachable.port = Port::UnreachableSocket;
    Rig rig(QStringLiteral("Ink_HolecheckA500"), unreachable);
    auto dialog = rig.Show();
    Click(dialog->btnInkset);
    EXPECT_EQ(rig.Boxes(), (QStringList{rig.text().Holecheck, rig.text().SetPrinterFail}));
    EXPECT_TRUE(rig.Frames().isEmpty());
    EXPECT_TRUE(dialog->isHidden());
}

// ---------------------------------------------------------------------------------------------
// Change wizards

struct WizardCase {
    const char* item;
    // Counts the steps after Start; the page before Start is step 0 in Wizard().Step().
    int steps;
    const char* text;  // step n shows message text + n; a one-step wizard shows message text
    // Frames sent by the click on Start, which may be none, as for Ink_Changebox. finish holds
    // those sent by the action button at the last step.
    QList<QByteArray> start;
    QList<QByteArray> finish;
};

QString StepTextKey(const WizardCase& c, int step) {
    // Step 3 of Ink_ChangeheadB gives CStep3. The one-step box wizards already name their whole
    // key, A4Step5, so adding the step would wrongly look for A4Step51.
    return c.steps == 1 ? QLatin1String(c.text) : QLatin1String(c.text) + QString::number(step);
}

// Checks one wizard page in full: for step 3 of Ink_ChangeheadB the picture is ChangeheadB3. Next
// and the action button are expected to be enabled in turn, never both, with the change at the
// last step.
void ExpectStep(const Rig& rig, const TfrmSetItem& dialog, const WizardCase& c, int step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(dialog.Wizard().Step(), step);
    EXPECT_EQ(dialog.ShownPictureName(), QLatin1String(c.item).mid(4) + QString::number(step));
    EXPECT_TRUE(dialog.ShownPictureFound());
    EXPECT_EQ(dialog.tsb3->height(), kActionPictureHeight);
    EXPECT_EQ(dialog.height(), TfrmSetItem::kActionFormHeight);
    EXPECT_EQ(dialog.lblInfo->text(), rig.Message(StepTextKey(c, step)));
    const bool last = step == c.steps;
    EXPECT_EQ(dialog.btnInkset->isEnabled(), last);
    EXPECT_EQ(dialog.btnNext->isEnabled(), !last);
}

TEST(ChangeWizards, EveryVariantRunsItsStepsForwardAndBackAndFinishes) {
    const QList<QByteArray> headFinish{SerialFrame(kSerial), Hex("1007")};
    // The rows differ where mistakes are easy. Ink_ChangeheadC shares its texts with A but stops
    // after 3 steps. Ink_Changebox sends nothing at Start, while C sends 10 05 both at Start and
    // at the end. Box variants A and B finish with 10 07 as the heads do, but without a serial
    // number.
    const WizardCase cases[] = {
        {"Ink_Changehead", 5, "Step", kHeadStart, headFinish},
        {"Ink_ChangeheadA", 4, "A4Step", kHeadStart, headFinish},
        {"Ink_ChangeheadB", 10, "CStep", kHeadStart, headFinish},
        {"Ink_ChangeheadC", 3, "A4Step", kHeadStart, headFinish},
        {"Ink_ChangeheadD", 5, "A4CStep", kHeadStart, headFinish},
        {"Ink_Changebox", 5, "bStep", {}, {Hex("1005")}},
        {"Ink_ChangeboxC", 5, "bStep", {Hex("1005")}, {Hex("1005")}},
        {"Ink_ChangeboxA", 1, "A4Step5", {Hex("1005")}, {Hex("1007")}},
        {"Ink_ChangeboxB", 1, "A4Step5", {Hex("1005")}, {Hex("1007")}},
        {"Ink_ChangeboxD", 1, "A4Step5", {Hex("1005")}, {Hex("1005")}},
    };
    for (const WizardCase& c : cases) {
        SCOPED_TRACE(c.item);
        Rig rig(QLatin1String(c.item));
        auto dialog = rig.Show();
        const bool head = QLatin1String(c.item).startsWith(QLatin1String("Ink_Changehead"));

        // The page before Start.
        EXPECT_EQ(dialog->ShownPictureName(), QStringLiteral("Img_") + QLatin1String(c.item).mid(4));
        EXPECT_TRUE(dialog->ShownPictureFound());
        EXPECT_EQ(dialog->Wizard().Step(), 0);
        EXPECT_TRUE(dialog->btnBack->isVisible());
        EXPECT_FALSE(dialog->btnBack->isEnabled());
        EXPECT_EQ(dialog->btnBack->x(), 20);
        EXPECT_TRUE(dialog->btnNext->isVisible());
        EXPECT_TRUE(dialog->btnNext->isEnabled());
        EXPECT_EQ(dialog->btnNext->text(), rig.text().btnInkset);
        EXPECT_EQ(dialog->btnNext->x(), 100);
        EXPECT_TRUE(dialog->btnInkset->isVisible());
        EXPECT_FALSE(dialog->btnInkset->isEnabled());
        EXPECT_EQ(dialog->btnInkset->x(), 180);
        EXPECT_EQ(dialog->btnCancel->x(), 260);
        EXPECT_FALSE(dialog->btnClean->isVisible());

        // Installed for the ink-box wizards as well. There it must see nothing, and should a
        // dialog open after all, the watcher keeps the click from hanging.
        ModalWatcher watcher([](QWidget* modal) { EnterSerialNumber(modal, kSerial); });
        Click(dialog->btnNext);
        EXPECT_EQ(watcher.shown, head ? QStringList{QLatin1String(kSerialForm)} : QStringList{});
        EXPECT_EQ(rig.Frames(), c.start);
        EXPECT_EQ(dialog->btnNext->text(), rig.text().Next);
        EXPECT_TRUE(dialog->btnBack->isEnabled());
        for (int step = 1;; ++step) {
            ExpectStep(rig, *dialog, c, step);
            // Stops on a failure too: once a step is wrong, the checks of the later steps would
            // only repeat the error.
            if (step == c.steps || HasFailure()) break;
            Click(dialog->btnNext);
        }

        // Back to the first step, and never below it.
        for (int step = c.steps - 1; step >= 1; --step) {
            Click(dialog->btnBack);
            EXPECT_EQ(dialog->Wizard().Step(), step);
            EXPECT_EQ(dialog->ShownPictureName(), QLatin1String(c.item).mid(4) + QString::number(step));
            EXPECT_EQ(dialog->lblInfo->text(), rig.Message(StepTextKey(c, step)));
            EXPECT_FALSE(dialog->btnInkset->isEnabled());
            EXPECT_TRUE(dialog->btnNext->isEnabled());
            EXPECT_EQ(dialog->btnBack->isEnabled(), step > 1);
        }
        // The handler is called directly because Back is disabled at step 1 and a mouse click on
        // it would be ignored, testing nothing.
        dialog->btnBackClick();  // once more at the first step
        EXPECT_EQ(dialog->Wizard().Step(), 1);
        EXPECT_FALSE(dialog->btnBack->isEnabled());
        EXPECT_FALSE(dialog->btnInkset->isEnabled());

        // Forward to the last step again, and finish.
        for (int guard = 0; guard < c.steps && !dialog->btnInkset->isEnabled(); ++guard) Click(dialog->btnNext);
        EXPECT_EQ(dialog->Wizard().Step(), c.steps);
        EXPECT_EQ(rig.Frames(), c.start);  // Next and Back send nothing
        rig.ForgetFrames();
        Click(dialog->btnInkset);
        EXPECT_EQ(rig.Frames(), c.finish);
        // Only the last two boxes are compared: the question before the finish and the message
        // after the wait.
        EXPECT_EQ(rig.Boxes().mid(rig.Boxes().size() - 2),
                  (QStringList{rig.text().StarorCancel, rig.text().InkFinish}));
        EXPECT_EQ(rig.ui.boxes.last().icon, MsgIcon::Information);
        EXPECT_EQ(rig.ui.waitsBegun, 1);
        EXPECT_TRUE(dialog->isHidden());
        if (head) {
            // The printer keeps the 16-byte field, the 12 characters and four blanks. The eight
            // zero bytes of the frame are not part of the number.
            EXPECT_EQ(rig.printer().State().headSerial, kSerial.toLatin1() + "    ");
        }
    }
}

TEST(ChangeWizards, HeadSerialNumberOfTwelveCharactersGoesOutPaddedWithBlanksAndZeros) {
    EXPECT_EQ(SerialFrame(kSerial),
              Hex("113304") + QByteArray("QY2024000123") + Hex("20202020") + Hex("0000000000000000"));
    Rig rig(QStringLiteral("Ink_Changehead"));
    auto dialog = rig.Show();
    RunToLastStep(*dialog);
    rig.ForgetFrames();
    Click(dialog->btnInkset);
    ASSERT_EQ(rig.Frames().size(), 2);
    EXPECT_EQ(rig.Frames()[0].size(), 3 + 16 + 8);
    EXPECT_EQ(rig.Frames()[0], Hex("113304") + QByteArray("QY2024000123    ") + QByteArray(8, '\0'));
    EXPECT_EQ(rig.Frames()[1], Hex("1007"));
}

// The serial-number dialog at Start and the number in the finish, by mechanism.
TEST(ChangeWizards, SerialNumberByMechanism) {
    struct Case {
        const char* mechanism;
        bool asked;
        bool sent;
    };
    const Case cases[] = {
        {"A100", true, true},  {"A110", true, true},  {"A200", true, true},  {"A300", true, true},
        {"A400", true, false}, {"A500", true, false}, {"A120", true, false}, {"A600", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mechanism);
        Rig rig(QStringLiteral("Ink_Changehead"), OnMechanism(QLatin1String(c.mechanism)));
        ASSERT_EQ(rig.context->menu->GlobalInfos().SettingCommand, QLatin1String(c.mechanism));
        auto dialog = rig.Show();
        EXPECT_EQ(RunToLastStep(*dialog).size(), c.asked ? 1 : 0);
        EXPECT_EQ(rig.Frames(), kHeadStart);
        ASSERT_EQ(dialog->Wizard().Step(), 5);
        rig.ForgetFrames();
        Click(dialog->btnInkset);
        const QList<QByteArray> finish =
            c.sent ? QList<QByteArray>{SerialFrame(kSerial), Hex("1007")} : QList<QByteArray>{Hex("1007")};
        EXPECT_EQ(rig.Frames(), finish);
        EXPECT_EQ(rig.Boxes().last(), rig.text().InkFinish);
        EXPECT_TRUE(dialog->isHidden());
    }
}

TEST(ChangeWizards, LetteredHeadWizardWithoutASerialNumberAbortsAtItsLastStep) {
    // A mechanism that is not asked for a number reaches the last step of a lettered head wizard
    // without one: the change cannot finish, so the printer is taken out of its change mode.
    Rig rig(QStringLiteral("Ink_ChangeheadA"), OnMechanism(QStringLiteral("A600")));
    auto dialog = rig.Show();
    EXPECT_TRUE(RunToLastStep(*dialog).isEmpty());
    EXPECT_EQ(rig.Boxes(), QStringList{rig.text().HeadSNError});
    // The start pair is followed straight by the abort pair, 10 08 and 11 13 01, with no finish in
    // between. The unlettered Ink_Changehead on the same mechanism does finish, with 10 07 alone.
    EXPECT_EQ(rig.Frames(), kHeadStart + kHeadAbort);
    EXPECT_TRUE(dialog->isHidden());
}

TEST(ChangeWizards, SerialNumberDialogLeftEmptyKeepsTheWizardUnstarted) {
    Rig rig(QStringLiteral("Ink_ChangeheadB"));
    auto dialog = rig.Show();
    {
        // The block matters: this watcher has to be gone before the second Start, or it would
        // close the dialog before the other watcher could type the number.
        ModalWatcher watcher;  // closes the dialog without an entry
        Click(dialog->btnNext);
        EXPECT_EQ(watcher.shown, QStringList{QLatin1String(kSerialForm)});
    }
    EXPECT_EQ(rig.Boxes(), QStringList{rig.text().HeadSNError});
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(rig.Frames().isEmpty());
    EXPECT_EQ(dialog->Wizard().Step(), 0);
    EXPECT_EQ(dialog->btnNext->text(), rig.text().btnInkset);
    EXPECT_FALSE(dialog->btnBack->isEnabled());
    EXPECT_FALSE(dialog->btnInkset->isEnabled());
    EXPECT_TRUE(dialog->isVisible());

    // A second Start with a number goes on.
    ModalWatcher watcher([](QWidget* modal) { EnterSerialNumber(modal, kSerial); });
    Click(dialog->btnNext);
    // The refused attempt left nothing behind: the wizard starts at step 1 and the start frames go
    // out once.
    EXPECT_EQ(dialog->Wizard().Step(), 1);
    EXPECT_EQ(rig.Frames(), kHeadStart);
}

// A head key without a wizard runs the finish directly; on A100 it needs a number of 7 to 16
// characters and keeps the dialog open without one.
TEST(ChangeWizards, HeadFinishRefusesAMissingOrOverlongSerialNumber) {
    const RigSetup noWizard = HeadKeyE();
    // Lengths 0, 6 and 17, the last two just outside the accepted 7 to 16.
    for (const char* serial : {"", "QY2024", "QY20240001234567X"}) {
        SCOPED_TRACE(serial);
        Rig rig(QStringLiteral("Ink_ChangeheadE"), noWizard);
        auto dialog = rig.Show();
        EXPECT_FALSE(dialog->btnNext->isVisible());
        EXPECT_FALSE(dialog->btnBack->isVisible());
        EXPECT_TRUE(dialog->btnInkset->isEnabled());
        // Put straight into the context, where the dialog looks for it, because without a wizard
        // there is no Start to ask for it.
        rig.context->headSerialNumber = QLatin1String(serial);
        Click(dialog->btnInkset);
        EXPECT_EQ(rig.Boxes(), (QStringList{rig.text().StarorCancel, rig.text().HeadSNError}));
        EXPECT_EQ(rig.ui.boxes.last().icon, MsgIcon::Error);
        EXPECT_TRUE(rig.Frames().isEmpty());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->btnInkset->isEnabled());
        EXPECT_TRUE(dialog->btnCancel->isEnabled());
    }
    // Seven characters are enough.
    Rig rig(QStringLiteral("Ink_ChangeheadE"), noWizard);
    auto dialog = rig.Show();
    rig.context->headSerialNumber = QStringLiteral("QY20240");
    Click(dialog->btnInkset);
    // Seven characters leave nine blanks of padding in the 16-byte field, so the frame is as long
    // as with a full number.
    EXPECT_EQ(rig.Frames(), (QList<QByteArray>{SerialFrame(QStringLiteral("QY20240")), Hex("1007")}));
    EXPECT_TRUE(dialog->isHidden());
}

// An ink-box key without a wizard: the action button finishes the change with the other form.
TEST(ChangeWizards, BoxKeyWithoutWizardFinishesDirectly) {
    Rig rig(QStringLiteral("Ink_ChangeboxE"), BoxKeyE());
    auto dialog = rig.Show();
    EXPECT_EQ(dialog->ShownPictureName(), QStringLiteral("Img_ChangeboxE"));
    EXPECT_FALSE(dialog->btnNext->isVisible());
    EXPECT_EQ(dialog->btnInkset->x(), 108);
    Click(dialog->btnInkset);
    EXPECT_EQ(rig.Frames(), QList<QByteArray>{Hex("1005")});
    EXPECT_EQ(rig.Boxes().last(), rig.text().InkFinish);
    EXPECT_TRUE(dialog->isHidden());
}

TEST(ChangeWizards, StartCommandThatFailsIsReportedAndTheWizardGoesOn) {
    RigSetup unreachable;
    unreachable.port = Port::UnreachableSocket;
    Rig rig(QStringLiteral("Ink_ChangeboxA"), unreachable);
    auto dialog = rig.Show();
    Click(dialog->btnNext);
    EXPECT_EQ(rig.Boxes(), QStringList{rig.text().SetPrinterFail});
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Warning);
    // A start command that cannot be delivered is only a warning; the wizard is at step 1 and,
    // having one step, offers its finish. A refusal before sending, as with a busy printer, keeps
    // it at step 0.
    EXPECT_EQ(dialog->Wizard().Step(), 1);
    EXPECT_TRUE(dialog->btnInkset->isEnabled());
    EXPECT_TRUE(dialog->isVisible());
}

// ---------------------------------------------------------------------------------------------
// Aborts

TEST(ChangeAborts, CancelAnswerToTheFinishQuestion) {
    struct Case {
        const char* item;
        RigSetup setup;
        QList<QByteArray> abort;
    };
    const Case cases[] = {
        {"Ink_ChangeboxA", {}, kBoxAbort}, {"Ink_ChangeboxB", {}, kBoxAbort},           {"Ink_ChangeboxD", {}, {}},
        {"Ink_ChangeboxE", BoxKeyE(), {}}, {"Ink_ChangeheadE", HeadKeyE(), kHeadAbort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Rig rig(QLatin1String(c.item), c.setup);
        auto dialog = rig.Show();
        if (!dialog->btnInkset->isEnabled()) RunToLastStep(*dialog);
        rig.ForgetFrames();
        rig.ui.answers.push_back(MsgResult::Cancel);
        Click(dialog->btnInkset);
        EXPECT_EQ(rig.Frames(), c.abort);
        EXPECT_EQ(rig.Boxes().last(), rig.text().StarorCancel);
        EXPECT_EQ(rig.ui.waitsBegun, 0);
        EXPECT_TRUE(dialog->isHidden());
    }
}

TEST(ChangeAborts, CancelButtonSendsTheAbortWhetherOrNotTheWizardStarted) {
    struct Case {
        const char* item;
        QList<QByteArray> abort;
    };
    const Case cases[] = {
        {"Ink_Changehead", kHeadAbort}, {"Ink_ChangeheadB", kHeadAbort}, {"Ink_Changebox", kBoxAbort},
        {"Ink_ChangeboxA", kBoxAbort},  {"Ink_ChangeboxC", kBoxAbort},   {"Ink_Clean", {}},
    };
    for (const Case& c : cases) {
        // Cancel does not look at whether Start was clicked, so both runs expect the same frames.
        // Ink_Clean has no Start button; its two runs are alike and send nothing.
        for (const bool started : {false, true}) {
            SCOPED_TRACE(std::string(c.item) + (started ? " started" : " not started"));
            Rig rig(QLatin1String(c.item));
            auto dialog = rig.Show();
            if (started && dialog->btnNext->isVisible()) {
                ModalWatcher watcher([](QWidget* modal) { EnterSerialNumber(modal, kSerial); });
                Click(dialog->btnNext);
                ASSERT_EQ(dialog->Wizard().Step(), 1);
            }
            // Removes the start frames, so that the list afterwards holds what Cancel sent and
            // nothing else.
            rig.ForgetFrames();
            Click(dialog->btnCancel);
            EXPECT_EQ(rig.Frames(), c.abort);
            EXPECT_TRUE(rig.Boxes().isEmpty());
            EXPECT_TRUE(dialog->isHidden());
        }
    }
}

// The window's close box and Alt+F4 reach the dialog as the window system's close; the program
// may close it too. Either way closing is Cancel: the change is aborted, started or not.
void CloseByWindowSystem(TfrmSetItem& dialog) {
    dialog.windowHandle()->close();
}
void CloseByProgram(TfrmSetItem& dialog) {
    dialog.close();
}

TEST(ChangeAborts, ClosingTheWindowIsCancel) {
    struct Case {
        const char* item;
        QList<QByteArray> abort;
    };
    const Case cases[] = {{"Ink_ChangeheadB", kHeadAbort},
                          {"Ink_Changebox", kBoxAbort},
                          {"Ink_ChangeboxC", kBoxAbort},
                          {"Ink_Clean", {}}};
    for (const Case& c : cases) {
        for (const auto& [how, close] :
             {std::pair{"window system", &CloseByWindowSystem}, std::pair{"program", &CloseByProgram}}) {
            for (const bool started : {false, true}) {
                SCOPED_TRACE(std::string(c.item) + ", closed by the " + how + (started ? ", started" : ""));
                Rig rig(QLatin1String(c.item));
                auto dialog = rig.Show();
                if (started && dialog->btnNext->isVisible()) {
                    ModalWatcher watcher([](QWidget* modal) { EnterSerialNumber(modal, kSerial); });
                    Click(dialog->btnNext);
                    Click(dialog->btnNext);
                    ASSERT_EQ(dialog->Wizard().Step(), 2);
                }
                rig.ForgetFrames();
                close(*dialog);
                EXPECT_EQ(rig.Frames(), c.abort);
                EXPECT_TRUE(rig.Boxes().isEmpty());
                EXPECT_TRUE(dialog->isHidden());
            }
        }
    }
}

TEST(ChangeAborts, ClosingTheWindowWhileThePrinterIsBusyKeepsItOpenAsCancelDoes) {
    Rig rig(QStringLiteral("Ink_ChangeboxA"));
    auto dialog = rig.Show();
    // Made busy after the dialog is shown, since the state that counts is the one at the moment of
    // closing.
    emu::FaultPlan busy;
    busy.busy = true;
    rig.printer().SetFaults(busy);
    CloseByWindowSystem(*dialog);
    EXPECT_EQ(rig.Boxes(), QStringList{rig.text().WaitingForPrinterWork});
    EXPECT_TRUE(rig.Frames().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    // An empty fault plan lifts the busy state. The second close then sends the abort, so the
    // first refusal did not use it up or leave the dialog stuck.
    rig.printer().SetFaults({});
    CloseByWindowSystem(*dialog);
    EXPECT_EQ(rig.Frames(), kBoxAbort);
    EXPECT_TRUE(dialog->isHidden());
}

TEST(ChangeAborts, CancelWhileThePrinterIsBusyKeepsTheDialogAndSendsNothing) {
    Rig rig(QStringLiteral("Ink_ChangeboxA"));
    auto dialog = rig.Show();
    emu::FaultPlan busy;
    busy.busy = true;
    rig.printer().SetFaults(busy);
    Click(dialog->btnCancel);
    EXPECT_EQ(rig.Boxes(), QStringList{rig.text().WaitingForPrinterWork});
    EXPECT_TRUE(rig.Frames().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

// ---------------------------------------------------------------------------------------------
// What stops an action before it starts

TEST(ActionRefusals, PrinterStatusBeforeAnAction) {
    struct Case {
        const char* name;
        // Run between showing the dialog and the click, so the action has to look at the printer
        // itself and cannot rely on what was true when it opened.
        std::function<void(Rig&)> prepare;
        QString TGlobalString::*message;
    };
    const Case cases[] = {
        {"busy",
         [](Rig& rig) {
             emu::FaultPlan busy;
             busy.busy = true;
             rig.printer().SetFaults(busy);
         },
         &TGlobalString::WaitingForPrinterWork},
        {"no ink box", [](Rig& rig) { rig.printer().Modify([](emu::PrinterState& s) { s.inkBoxPresent = false; }); },
         &TGlobalString::mNoInkBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(QStringLiteral("Ink_Clean"));
        rig.SetCleanRecord(QStringLiteral("2024/05/01 10:00:00 3"));
        auto dialog = rig.Show();
        c.prepare(rig);
        Click(dialog->btnInkset);
        // Exactly one box: the refusal comes before any command, and the record and the dialog
        // stay as they were.
        EXPECT_EQ(rig.Boxes(), QStringList{rig.text().*c.message});
        EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);
        EXPECT_TRUE(rig.Frames().isEmpty());
        EXPECT_EQ(rig.CleanRecord(), QStringLiteral("2024/05/01 10:00:00 3"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->btnInkset->isEnabled());
    }
}

TEST(ActionRefusals, BusyPrinterStopsStartAndClean) {
    emu::FaultPlan busy;
    busy.busy = true;
    {
        Rig rig(QStringLiteral("Ink_ChangeboxA"));
        auto dialog = rig.Show();
        rig.printer().SetFaults(busy);
        Click(dialog->btnNext);
        EXPECT_EQ(rig.Boxes(), QStringList{rig.text().WaitingForPrinterWork});
        EXPECT_TRUE(rig.Frames().isEmpty());
        // Start was refused before sending, so the wizard is still on its first page and can be
        // started again.
        EXPECT_EQ(dialog->Wizard().Step(), 0);
    }
    Rig rig(QStringLiteral("Ink_HolecheckA100"));
    auto dialog = rig.Show();
    rig.printer().SetFaults(busy);
    Click(dialog->btnClean);
    EXPECT_EQ(rig.Boxes(), QStringList{rig.text().WaitingForPrinterWork});
    EXPECT_TRUE(rig.Frames().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST(ActionRefusals, OfflinePrinter) {
    RigSetup offline;
    // Offline from the beginning, unlike TakePrinterOffline, which changes the state in the middle
    // of a test.
    offline.options.offline = true;
    Rig rig(QStringLiteral("Ink_HolecheckA100"), offline);
    auto dialog = rig.Show();
    for (QPushButton* button : {dialog->btnInkset, dialog->btnClean}) {
        Click(button);
        EXPECT_EQ(rig.Boxes().last(), rig.text().PrinterNotFound);
        EXPECT_EQ(rig.ui.boxes.last().icon, MsgIcon::Error);
    }
    // One box for each of the two buttons: the refusal comes instead of the question, not after
    // it.
    EXPECT_EQ(rig.Boxes().size(), 2);
    EXPECT_TRUE(rig.Frames().isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    Rig wizard(QStringLiteral("Ink_ChangeboxA"), offline);
    auto wizardDialog = wizard.Show();
    Click(wizardDialog->btnNext);
    EXPECT_EQ(wizard.Boxes(), QStringList{wizard.text().PrinterNotFound});
    EXPECT_EQ(wizardDialog->Wizard().Step(), 0);
    // Cancel reports it and closes, without an abort for a printer it cannot find.
    Click(wizardDialog->btnCancel);
    EXPECT_EQ(wizard.Boxes().last(), wizard.text().PrinterNotFound);
    EXPECT_TRUE(wizard.Frames().isEmpty());
    EXPECT_TRUE(wizardDialog->isHidden());
}

TEST(ActionRefusals, JobsInTheQueueStopTheActionButton) {
    RigSetup queued;
    queued.options.jobs = 1;
    for (const char* item : {"Ink_Clean", "Ink_HolecheckA700", "Ink_ChangeboxE"}) {
        SCOPED_TRACE(item);
        RigSetup setup = queued;
        if (QLatin1String(item) == QLatin1String("Ink_ChangeboxE")) setup.menuEdits = BoxKeyE().menuEdits;
        Rig rig(QLatin1String(item), setup);
        auto dialog = rig.Show();
        Click(dialog->btnInkset);
        EXPECT_EQ(rig.Boxes(), QStringList{rig.text().mPrintQueue});
        EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);
        EXPECT_TRUE(rig.Frames().isEmpty());
        EXPECT_TRUE(rig.printer().PrintedData().isEmpty());
        EXPECT_TRUE(dialog->isVisible());
    }
}

TEST(ActionRefusals, CleaningThatCannotBeSentIsReportedAndNotCounted) {
    RigSetup unreachable;
    unreachable.port = Port::UnreachableSocket;
    Rig rig(QStringLiteral("Ink_Clean"), unreachable);
    rig.SetCleanRecord(QStringLiteral("2024/05/01 10:00:00 3"));
    auto dialog = rig.Show();
    Click(dialog->btnInkset);
    EXPECT_EQ(rig.Boxes(), QStringList{rig.text().SetPrinterFail});
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Warning);
    // The count must follow the sending: nothing reached the printer, so the record stays at 3 and
    // no wait begins. The dialog closes all the same, with a warning.
    EXPECT_EQ(rig.CleanRecord(), QStringLiteral("2024/05/01 10:00:00 3"));
    EXPECT_EQ(rig.ui.waitsBegun, 0);
    EXPECT_TRUE(dialog->isHidden());
}

// ---------------------------------------------------------------------------------------------
// Waiting for the printer

// On a USB port the wait asks the status byte once a second and ends at the first answer that
// is no longer the work's byte. The please-wait window is told what the printer does and the
// menu's time for it (the sample's ChangeHeadTime of 1200 s is longer than the wait's 903 s).
TEST(PrinterWaits, UsbWaitEndsSoonAfterThePrinterFinishes) {
    struct Case {
        const char* item;
        RigSetup setup;
        QString TGlobalString::*finished;
        std::int64_t emu::Timings::*work;
        QString TGlobalString::*what;
        std::int64_t expectedMs;
    };
    const Case cases[] = {
        {"Ink_Clean", {}, &TGlobalString::CleanFinish, &emu::Timings::cleanMs, &TGlobalString::WaitCleaning, 150'000},
        {"Ink_Deepclean",
         {},
         &TGlobalString::DeepCleanFinish,
         &emu::Timings::deepCleanMs,
         &TGlobalString::WaitCleaning,
         400'000},
        {"Ink_Changehead", OnMechanism(QStringLiteral("A600")), &TGlobalString::InkFinish, &emu::Timings::headChangeMs,
         &TGlobalString::WaitHeadChange, 2000 + kFullWaitMs},
        {"Ink_ChangeboxE", BoxKeyE(), &TGlobalString::InkFinish, &emu::Timings::inkBoxChangeMs,
         &TGlobalString::WaitBoxChange, 500'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Rig rig(QLatin1String(c.item), c.setup);
        auto dialog = rig.Show();
        if (!dialog->btnInkset->isEnabled()) RunToLastStep(*dialog);
        rig.ForgetFrames();
        Click(dialog->btnInkset);
        ASSERT_FALSE(rig.printer().Frames().empty());
        const std::int64_t sentAt = rig.printer().Frames().back().atMs;
        const std::int64_t elapsed = rig.BoxAt(rig.text().*c.finished) - sentAt;
        const std::int64_t work = rig.Timings().*c.work;
        EXPECT_GE(elapsed, work);
        EXPECT_LE(elapsed, work + 1500);  // the next pass of one second after the work ended
        EXPECT_LT(elapsed, kFullWaitMs);
        ASSERT_FALSE(rig.ui.progress.isEmpty());
        const WaitProgress& last = rig.ui.progress.last();
        EXPECT_EQ(last.what, rig.text().*c.what);
        EXPECT_EQ(last.totalMs, c.expectedMs);
        EXPECT_TRUE(last.canAskPrinter);
    }
}

TEST(PrinterWaits, WithoutUsbInThePortNameTheWaitRunsItsFullLength) {
    RigSetup socket;
    socket.port = Port::Socket;
    Rig rig(QStringLiteral("Ink_Clean"), socket);
    rig.SetCleanRecord(QStringLiteral("2024/05/01 10:00:00 3"));
    auto dialog = rig.Show();
    // Taken before the click, so the bound below adds up the whole way: 1,000 + 4,000 + 901,000 =
    // 906,000 ms at least, although the emulated cleaning is over long before.
    const std::int64_t clicked = rig.Now();
    Click(dialog->btnInkset);
    EXPECT_EQ(rig.Frames(), QList<QByteArray>{Hex("1001")});  // the driver reached it
    EXPECT_EQ(rig.Boxes(), QStringList{rig.text().CleanFinish});
    // One second before the wait, its pause of four, and 901 passes of one second.
    EXPECT_GE(rig.BoxAt(rig.text().CleanFinish) - clicked, 1000 + 4000 + kFullWaitMs);
    EXPECT_EQ(rig.CleanRecord(), QStringLiteral("2024/05/01 10:00:00 4"));
    EXPECT_TRUE(dialog->isHidden());
}

TEST(PrinterWaits, PrinterStillWorkingAtTheLimitIsSaidSo) {
    struct Case {
        const char* item;
        RigSetup setup;
        // The status byte the printer shows during this kind of work. It has to be the right one,
        // since a wait ends as soon as the byte is no longer that of its own work.
        std::uint8_t busyByte;
    };
    const Case cases[] = {
        {"Ink_Clean", {}, 0x2A},
        {"Ink_Deepclean", {}, 0x2A},
        {"Ink_Changehead", OnMechanism(QStringLiteral("A600")), 0x2C},
        {"Ink_ChangeboxA", {}, 0x2E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Rig rig(QLatin1String(c.item), c.setup);
        rig.SetCleanRecord(QStringLiteral("2024/05/01 10:00:00 3"));
        auto dialog = rig.Show();
        if (!dialog->btnInkset->isEnabled()) RunToLastStep(*dialog);
        // Set when the wait begins, as the command has then gone out. Holding the byte earlier
        // would make the printer look busy and the action would be refused.
        rig.ui.onWaitBegins = [&] { rig.KeepStatus(c.busyByte); };
        const std::int64_t clicked = rig.Now();
        Click(dialog->btnInkset);
        const RecordingUi::Box box = rig.BoxWith(rig.text().PrinterStillWorking);
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        EXPECT_FALSE(rig.Boxes().contains(rig.text().CleanFinish));
        EXPECT_FALSE(rig.Boxes().contains(rig.text().DeepCleanFinish));
        EXPECT_FALSE(rig.Boxes().contains(rig.text().InkFinish));
        EXPECT_GE(rig.BoxAt(rig.text().PrinterStillWorking) - clicked, kFullWaitMs);
        EXPECT_TRUE(dialog->isHidden());
        // A cleaning that ran still counts.
        const QString record = rig.CleanRecord();
        const QLatin1String item(c.item);
        // The warning does not cancel the counting: 3 becomes 4 for a cleaning and 5 for a deep
        // one, while the changes leave the record alone.
        if (item == QLatin1String("Ink_Clean")) {
            EXPECT_EQ(record, QStringLiteral("2024/05/01 10:00:00 4"));
        } else if (item == QLatin1String("Ink_Deepclean")) {
            EXPECT_TRUE(record.endsWith(QLatin1String(" 5"))) << record.toStdString();
        } else {
            EXPECT_EQ(record, QStringLiteral("2024/05/01 10:00:00 3"));
        }
    }
}

TEST(PrinterWaits, ChangeThatEndsWithoutAnInkBoxIsReported) {
    for (const char* item : {"Ink_ChangeboxA", "Ink_Changehead"}) {
        SCOPED_TRACE(item);
        Rig rig(QLatin1String(item), OnMechanism(QStringLiteral("A600")));
        auto dialog = rig.Show();
        RunToLastStep(*dialog);
        // The box goes missing while the question shows, after the check before the action.
        rig.ui.onBox = [&](const QString& text) {
            if (text == rig.text().StarorCancel)
                rig.printer().Modify([](emu::PrinterState& state) { state.inkBoxPresent = false; });
        };
        Click(dialog->btnInkset);
        // The command was still sent and the wait ran; the missing box is noticed at the end and
        // replaces the success message.
        EXPECT_EQ(rig.Boxes().last(), rig.text().mNoInkBox);
        EXPECT_EQ(rig.ui.boxes.last().icon, MsgIcon::Error);
        EXPECT_FALSE(rig.Boxes().contains(rig.text().InkFinish));
        EXPECT_TRUE(dialog->isHidden());
    }
}

TEST(PrinterWaits, OnlyCancelIsUsableWhileAWaitRuns) {
    for (const char* item : {"Ink_ChangeboxC", "Ink_HolecheckA100"}) {
        SCOPED_TRACE(item);
        // Braces are needed: with parentheses this line would declare a function taking a
        // parameter named item, and not create a rig.
        Rig rig{QLatin1String(item)};
        auto dialog = rig.Show();
        if (dialog->btnNext->isVisible()) RunToLastStep(*dialog);
        QList<bool> enabledDuringWait;
        bool cancelUsable = false;
        bool waiting = false;
        // The states are collected inside the hook because they hold only during the wait; by the
        // time the click returns, the wait is over and the dialog hidden.
        rig.ui.onWaitBegins = [&] {
            for (QPushButton* button : {dialog->btnInkset, dialog->btnNext, dialog->btnBack, dialog->btnClean,
                                        dialog->btnSet, dialog->btnDefault})
                enabledDuringWait.append(button->isEnabled());
            cancelUsable = dialog->btnCancel->isEnabled();
            waiting = dialog->Waiting();
        };
        // On the nozzle-check page the wait is started by Clean, on the wizard page by the action
        // button, so both ways into a wait are covered.
        Click(dialog->btnNext->isVisible() ? dialog->btnInkset : dialog->btnClean);
        EXPECT_EQ(enabledDuringWait, QList<bool>(6, false));
        EXPECT_TRUE(cancelUsable);
        EXPECT_TRUE(waiting);
        EXPECT_FALSE(dialog->Waiting());
    }
}

// Cancel during a wait closes the dialog at once; the wait ends at its next pass and shows no
// final message. A change whose finish went out gets no abort: the printer is finishing it. A
// cleaning that was sent still counts.
TEST(PrinterWaits, CancelDuringAWaitClosesTheDialog) {
    struct Case {
        const char* item;
        RigSetup setup;
        QList<QByteArray> frames;  // the action only
        const char* record;        // the clean record afterwards
    };
    const Case cases[] = {
        {"Ink_Clean", {}, {Hex("1001")}, "2024/05/01 10:00:00 4"},
        {"Ink_ChangeboxC", {}, {Hex("1005")}, "2024/05/01 10:00:00 3"},
        {"Ink_ChangeboxA", {}, {Hex("1007")}, "2024/05/01 10:00:00 3"},
        {"Ink_Changehead", OnMechanism(QStringLiteral("A600")), {Hex("1007")}, "2024/05/01 10:00:00 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Rig rig(QLatin1String(c.item), c.setup);
        rig.SetCleanRecord(QStringLiteral("2024/05/01 10:00:00 3"));
        auto dialog = rig.Show();
        if (!dialog->btnInkset->isEnabled()) RunToLastStep(*dialog);
        rig.ForgetFrames();
        // A zero-delay timer does not fire here but when the waiting dialog next processes events,
        // as a real click would. The dialog is given as context object, so the timer is dropped if
        // the dialog is destroyed first.
        rig.ui.onWaitBegins = [&] { QTimer::singleShot(0, dialog.get(), [&] { Click(dialog->btnCancel); }); };
        const std::int64_t clicked = rig.Now();
        Click(dialog->btnInkset);
        EXPECT_TRUE(dialog->isHidden());
        EXPECT_EQ(rig.Frames(), c.frames);
        for (const QString& finished : {rig.text().CleanFinish, rig.text().InkFinish, rig.text().PrinterStillWorking})
            EXPECT_FALSE(rig.Boxes().contains(finished));
        EXPECT_LT(rig.Now() - clicked, 10'000);  // far from the printer's work time, let alone 901 passes
        // The cleaning counts, 3 to 4, although the user left before its end; the command had
        // already been sent.
        EXPECT_EQ(rig.CleanRecord(), QLatin1String(c.record));
        EXPECT_FALSE(dialog->Waiting());
    }
}

TEST(PrinterWaits, ClosingTheWindowDuringTheFinishingWaitSendsNoAbort) {
    for (const char* item : {"Ink_ChangeboxC", "Ink_ChangeheadB"}) {
        SCOPED_TRACE(item);
        Rig rig{QLatin1String(item)};
        auto dialog = rig.Show();
        RunToLastStep(*dialog);
        rig.ForgetFrames();
        rig.ui.onWaitBegins = [&] { QTimer::singleShot(0, dialog.get(), [&] { CloseByWindowSystem(*dialog); }); };
        Click(dialog->btnInkset);
        EXPECT_TRUE(dialog->isHidden());
        ASSERT_FALSE(rig.Frames().isEmpty());
        // 10 08 is in both the head abort and the box abort, so its absence rules out either.
        EXPECT_FALSE(rig.Frames().contains(Hex("1008"))) << ::testing::PrintToString(rig.Frames());
        // Finishing stays set after the close. It marks a change whose finish went out, the state
        // in which closing must not send an abort.
        EXPECT_TRUE(dialog->Wizard().Finishing());
        EXPECT_FALSE(dialog->Waiting());
    }
}

// The program's please-wait window during a cleaning, on the rig's clock: where the status can
// be asked it counts the time towards the menu's CleanSleeptime (a bar), or without one shows
// the time and the dots; where it cannot, the bar goes towards the wait's full length, the note
// says so, and Cancel once the printer is quiet ends the wait.
TEST(PrinterWaitWindow, ShowsTimeWaitedAndProgressOnBothKindsOfPort) {
    RigSetup socket;
    socket.port = Port::Socket;
    RigSetup noMenuTime;
    noMenuTime.menuEdits.append({QStringLiteral("CleanSleeptime=150\n"), QStringLiteral("CleanSleeptime=0\n")});
    struct Case {
        const char* name;
        RigSetup setup;
        int barMaximum;  // seconds; 0: no bar
        bool note;
        const char* atTenSeconds;
        bool cancelWhenQuiet;
    };
    const Case cases[] = {
        {"usb, the menu's time", {}, 150, false, "Waited 0:10 of about 2:30", false},
        {"usb, no time in the menu", noMenuTime, 0, false, "Waited 0:10", false},
        {"port that cannot tell", socket, 905, true, "Waited 0:10 of 15:05", true},
    };
    // Well after the emulated printer's 20 s cleaning.
    constexpr std::int64_t kQuietAtMs = 30'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(QStringLiteral("Ink_Clean"), c.setup);
        QtUi windows;
        windows.SetWaitingSource(&rig.context->messages, &rig.context->printerName);
        rig.ui.windows = &windows;
        auto dialog = rig.Show();

        struct Seen {
            std::int64_t elapsedMs;
            QString elapsedText;
            int barValue;
        };
        QList<Seen> seen;
        bool cancelClicked = false;
        rig.ui.onProgress = [&](const WaitProgress& progress) {
            const TfrmWaiting* form = windows.WaitingForm();
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(form->isVisible());
            ASSERT_TRUE(form->ShowsProgress());
            ASSERT_EQ(form->lblWaiting->text(), rig.text().WaitCleaning);
            ASSERT_EQ(form->pbWait->isVisible(), c.barMaximum > 0);
            ASSERT_EQ(form->lblDot->isVisible(), c.barMaximum == 0);
            if (c.barMaximum > 0) {
                ASSERT_EQ(form->pbWait->maximum(), c.barMaximum);
            }
            ASSERT_EQ(form->lblNote->isVisible(), c.note);
            if (c.note) {
                ASSERT_EQ(form->lblNote->text(), rig.text().WaitPortCannotAsk);
            }
            seen.append({progress.elapsedMs, form->lblElapsed->text(), form->pbWait->value()});
            if (c.cancelWhenQuiet && !cancelClicked && progress.elapsedMs >= kQuietAtMs) {
                cancelClicked = true;  // the user clicks while the wait lets the windows run
                QTimer::singleShot(0, dialog.get(), [&] { Click(dialog->btnCancel); });
            }
        };
        const std::int64_t clicked = rig.Now();
        Click(dialog->btnInkset);

        EXPECT_EQ(windows.WaitingForm(), nullptr);  // gone with the wait
        EXPECT_TRUE(dialog->isHidden());
        ASSERT_GT(seen.size(), 20);
        EXPECT_EQ(seen.first().elapsedMs, 0);
        bool atTen = false;
        for (qsizetype i = 1; i < seen.size(); ++i) {
            EXPECT_GT(seen[i].elapsedMs, seen[i - 1].elapsedMs);
            if (c.barMaximum > 0) {
                EXPECT_GE(seen[i].barValue, seen[i - 1].barValue);
            }
            atTen |= seen[i].elapsedMs == 10'000 && seen[i].elapsedText == QLatin1String(c.atTenSeconds);
        }
        EXPECT_TRUE(atTen) << "no report at 10 s reading " << c.atTenSeconds;
        if (c.barMaximum > 0) {
            EXPECT_GE(seen.last().barValue, 15);  // the bar moved with the time
        }
        if (c.cancelWhenQuiet) {
            EXPECT_TRUE(cancelClicked);
            EXPECT_FALSE(rig.Boxes().contains(rig.text().CleanFinish));
            EXPECT_LT(rig.Now() - clicked, kQuietAtMs + 5'000);  // not the 15 minutes
        } else {
            EXPECT_EQ(rig.Boxes(), QStringList{rig.text().CleanFinish});
        }
    }
}

// The wait window of a maintenance wait as a user meets it, on the rig's clock: whole on the
// screen (at its designed place where that fits, else moved just enough), with a Cancel of its
// own. That Cancel ends the wait as the dialog's Cancel does: the same bytes reach the printer
// (no abort once a change's finish went out), the same messages, the same clean record, the
// dialog closed, at the same moment of the wait. Run with PS_TEST_SCREEN=WxH (ctest does, on a
// 1024 x 768 screen offscreen and under Xvfb) it also checks that the screen is that size.
TEST(PrinterWaitWindow, OwnCancelIsWholeOnTheScreenAndEndsTheWaitAsTheDialogsCancel) {
    RigSetup socket;
    socket.port = Port::Socket;
    struct Case {
        const char* item;
        RigSetup setup;
        QList<QByteArray> frames;  // what the printer received from the action on
        const char* record;        // the clean record afterwards
        bool note;                 // the window names Cancel in its note
    };
    const Case cases[] = {
        {"Ink_Clean", socket, {Hex("1001")}, "2024/05/01 10:00:00 4", true},
        {"Ink_Clean", {}, {Hex("1001")}, "2024/05/01 10:00:00 4", false},
        {"Ink_ChangeboxC", {}, {Hex("1005")}, "2024/05/01 10:00:00 3", false},
        {"Ink_Changehead", OnMechanism(QStringLiteral("A600")), {Hex("1007")}, "2024/05/01 10:00:00 3", false},
    };
    constexpr std::int64_t kCancelAtMs = 10'000;  // into the wait, the printer still working
    const QByteArray screenWanted = qgetenv("PS_TEST_SCREEN");

    struct Outcome {
        QList<QByteArray> frames;
        QStringList boxes;
        QString record;
        bool dialogHidden = false;
        std::int64_t waitedMs = 0;
        bool operator==(const Outcome&) const = default;
    };
    for (const Case& c : cases) {
        QList<Outcome> outcomes;
        for (const bool ownCancel : {true, false}) {
            SCOPED_TRACE(std::string(c.item) + (c.note ? " (port that cannot tell)" : "") +
                         (ownCancel ? ", the wait window's Cancel" : ", the dialog's Cancel"));
            Rig rig(QLatin1String(c.item), c.setup);
            rig.SetCleanRecord(QStringLiteral("2024/05/01 10:00:00 3"));
            QtUi windows;
            windows.SetWaitingSource(&rig.context->messages, &rig.context->printerName);
            rig.ui.windows = &windows;
            auto dialog = rig.Show();
            if (!dialog->btnInkset->isEnabled()) RunToLastStep(*dialog);
            rig.ForgetFrames();

            bool checked = false;
            rig.ui.onProgress = [&](const WaitProgress& progress) {
                if (checked || progress.elapsedMs < kCancelAtMs) return;
                checked = true;
                TfrmWaiting* form = windows.WaitingForm();
                ASSERT_NE(form, nullptr);
                ASSERT_TRUE(form->isVisible());
                ASSERT_NE(form->screen(), nullptr);
                const QRect available = form->screen()->availableGeometry();
                if (!screenWanted.isEmpty()) {
                    const QByteArray size = QByteArray::number(form->screen()->geometry().width()) + 'x' +
                                            QByteArray::number(form->screen()->geometry().height());
                    ASSERT_EQ(size.toStdString(), screenWanted.toStdString());
                }
                const QRect frame = form->frameGeometry();
                EXPECT_TRUE(available.contains(frame))
                    << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
                // At the designed place, or moved left (or up) just as far as the screen needs.
                EXPECT_EQ(frame.x(), std::min(800, available.x() + available.width() - frame.width()));
                EXPECT_EQ(frame.y(), std::min(166, available.y() + available.height() - frame.height()));
                ASSERT_TRUE(form->btnCancel->isVisible());
                EXPECT_TRUE(form->rect().contains(form->btnCancel->geometry()));
                EXPECT_EQ(form->lblNote->isVisible(), c.note);
                if (c.note) {
                    EXPECT_TRUE(form->lblNote->text().contains(form->btnCancel->text()));
                }
                // The user's click, as the wait lets the windows run.
                QPushButton* cancel = ownCancel ? form->btnCancel : dialog->btnCancel;
                QTimer::singleShot(0, form, [cancel] { Click(cancel); });
            };
            const std::int64_t clicked = rig.Now();
            Click(dialog->btnInkset);
            EXPECT_TRUE(checked);
            EXPECT_EQ(windows.WaitingForm(), nullptr);  // gone with the wait
            EXPECT_FALSE(dialog->Waiting());
            outcomes.append({rig.Frames(), rig.Boxes(), rig.CleanRecord(), dialog->isHidden(), rig.Now() - clicked});
            const Outcome& o = outcomes.last();
            EXPECT_EQ(o.frames, c.frames);
            EXPECT_TRUE(o.dialogHidden);
            EXPECT_EQ(o.record, QLatin1String(c.record));
            for (const QString& finished :
                 {rig.text().CleanFinish, rig.text().InkFinish, rig.text().PrinterStillWorking})
                EXPECT_FALSE(o.boxes.contains(finished));
            EXPECT_LT(o.waitedMs, 20'000);  // not the printer's work time, let alone 901 passes
        }
        ASSERT_EQ(outcomes.size(), 2);
        EXPECT_TRUE(outcomes[0] == outcomes[1]) << c.item << ": the two Cancels ended the wait differently ("
                                                << outcomes[0].waitedMs << " and " << outcomes[1].waitedMs << " ms)";
    }
}

// Writes the documentation's screenshots of a cleaning on a port that cannot tell the printer's
// state, 130 s into the wait, on the whole screen, in English and Chinese, when PS_SCREENSHOT_DIR
// names a folder and the program runs on a window system (from the tree's top folder):
//   PS_SCREENSHOT_DIR=$PWD/docs/screenshots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24"
//   build/bin/dialog_tests --gtest_filter='PrinterWaitWindowScreenshot.*'   (one command line)
TEST(PrinterWaitWindowScreenshot, CleaningOnTheWholeScreen) {
    const QString folder = qEnvironmentVariable("PS_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set PS_SCREENSHOT_DIR to write it";
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a window system (xcb)";
    for (const auto& [language, file] : {std::pair{TProgramLanguage::plEN, "waiting-screen-en.png"},
                                         std::pair{TProgramLanguage::plCN, "waiting-screen-cn.png"}}) {
        SCOPED_TRACE(file);
        RigSetup setup;
        setup.port = Port::Socket;
        setup.language = language;
        Rig rig(QStringLiteral("Ink_Clean"), setup);
        QtUi windows;
        windows.SetWaitingSource(&rig.context->messages, &rig.context->printerName);
        rig.ui.windows = &windows;
        auto dialog = rig.Show();
        bool shot = false;
        rig.ui.onProgress = [&](const WaitProgress& progress) {
            if (shot || progress.elapsedMs < 130'000) return;
            shot = true;
            TfrmWaiting* form = windows.WaitingForm();
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
            QCoreApplication::processEvents();
            const QPixmap screen = form->screen()->grabWindow(0);
            EXPECT_TRUE(screen.save(folder + QLatin1Char('/') + QLatin1String(file))) << file;
            QTimer::singleShot(0, form, [form] { Click(form->btnCancel); });
        };
        Click(dialog->btnInkset);
        EXPECT_TRUE(shot);
        EXPECT_TRUE(dialog->isHidden());
    }
}

// ---------------------------------------------------------------------------------------------
// Pictures

TEST(MaintenancePictures, MissingActionPictureShowsThePlaceholder) {
    Rig rig(QStringLiteral("Ink_ChangeboxF"), WithItemRenamed("Ink_ChangeboxD", "Ink_ChangeboxF"));
    auto dialog = rig.Show();
    EXPECT_EQ(dialog->ShownPictureName(), QStringLiteral("Img_ChangeboxF"));
    EXPECT_FALSE(dialog->ShownPictureFound());
    // The placeholder takes the same space as a drawing, so a missing picture does not move the
    // buttons or change the form's height.
    EXPECT_EQ(dialog->tsb3->height(), kActionPictureHeight);
    EXPECT_EQ(dialog->height(), TfrmSetItem::kActionFormHeight);
    Click(dialog->btnInkset);
    EXPECT_EQ(rig.Frames(), QList<QByteArray>{Hex("1005")});
    EXPECT_TRUE(dialog->isHidden());
}

// The drawings taken out of the program's resources: every step shows the placeholder and the
// wizard goes on to its finish.
TEST(MaintenancePictures, MissingStepPicturesShowThePlaceholderAndTheWizardGoesOn) {
    ASSERT_TRUE(HasActionPicture(QStringLiteral("ChangeheadC1")));  // the picture index is built
    Rig rig(QStringLiteral("Ink_ChangeheadC"));
    auto dialog = rig.Show();
    struct Restore {
        // Runs on each way out of the test, a failed ASSERT included, so the resources come back
        // for the tests after this one.
        ~Restore() { RestoreActionPictureResources(); }
    } restore;
    // After the dialog is shown, so only the step pictures are missing and the first page is not
    // affected.
    RemoveActionPictureResources();
    ModalWatcher watcher([](QWidget* modal) { EnterSerialNumber(modal, kSerial); });
    Click(dialog->btnNext);
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(dialog->Wizard().Step(), step);
        // The name still moves on with the step; only the lookup fails. This separates a missing
        // drawing from a wrong picture name.
        EXPECT_EQ(dialog->ShownPictureName(), QStringLiteral("ChangeheadC%1").arg(step));
        EXPECT_FALSE(dialog->ShownPictureFound());
        EXPECT_EQ(dialog->tsb3->height(), kActionPictureHeight);
        EXPECT_EQ(dialog->lblInfo->text(), rig.Message(QStringLiteral("A4Step%1").arg(step)));
        // At step 3 Next is disabled and the action button takes over.
        if (step < 3) Click(dialog->btnNext);
    }
    EXPECT_TRUE(dialog->btnInkset->isEnabled());
    rig.ForgetFrames();
    Click(dialog->btnInkset);
    EXPECT_EQ(rig.Frames(), (QList<QByteArray>{SerialFrame(kSerial), Hex("1007")}));
    EXPECT_EQ(rig.Boxes().last(), rig.text().InkFinish);
}

// Writes the documentation's screenshot when PS_SCREENSHOT_DIR names a folder: step 3 of the
// ChangeheadB wizard of the sample menu.
TEST(MaintenanceWizardScreenshot, ChangeheadBStepThree) {
    const QString folder = qEnvironmentVariable("PS_SCREENSHOT_DIR");
    // Skipped rather than passed, so an ordinary run shows that no picture was written.
    if (folder.isEmpty()) GTEST_SKIP() << "set PS_SCREENSHOT_DIR to write it";
    Rig rig(QStringLiteral("Ink_ChangeheadB"));
    auto dialog = rig.Show();
    {
        // Kept to the click on Start, the only one that opens a dialog. The two clicks that follow
        // lead from step 1 to step 3.
        ModalWatcher watcher([](QWidget* modal) { EnterSerialNumber(modal, kSerial); });
        Click(dialog->btnNext);
    }
    Click(dialog->btnNext);
    Click(dialog->btnNext);
    ASSERT_EQ(dialog->Wizard().Step(), 3);
    ASSERT_TRUE(dialog->ShownPictureFound());
    // save returns false if the file cannot be written, so a folder that does not exist fails the
    // test and is not created.
    EXPECT_TRUE(dialog->grab().save(folder + QStringLiteral("/maintenance-wizard-step.png")));
}

}  // namespace
}  // namespace ps
