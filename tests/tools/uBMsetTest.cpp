/*
 * Tests the black mark dialog from the click to the printer's stored values and back to the
 * labels. BlackMarkRig joins an emulated printer, a window context and, for a port that is not
 * USB, a socket with its own driver; a test sets the printer's state first, then shows the dialog,
 * whose first read decides which buttons can be clicked. A switch sends enter, set and save and
 * then reads the state back, while a distance is sent without a read afterwards. Most click tests
 * start from ShownDialog, which wipes the records of that first read.
 */
#include "base/TextFormat.h"
#include "tools/uBMset.h"

#include "app/ItemDialogs.h"
#include "comm/ExchangeScope.h"
#include "emulator/ByteCodec.h"
#include "emulator/FaultPlan.h"
#include "support/EmulatorRig.h"
#include "support/PrinterBehindSocket.h"
#include "support/QtPrinters.h"
#include "support/WindowsContext.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>

namespace ps {
namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;
using test::PrinterBehindSocket;
using test::WindowsContext;

const QString kMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
// The numbers under which the printer keeps the three settings. They index the emulated printer's
// values and are also the last three bytes of the state read.
constexpr std::uint8_t kFunction = 0x24;
constexpr std::uint8_t kMode = 0x4F;
constexpr std::uint8_t kLock = 0x50;
constexpr const char* kStateRead = "05 03 03 24 4F 50";  // the state read: function, mode, lock
constexpr std::uint8_t kRunModeNormal = 99;

// The dialog's context on an emulated printer, in a normal run mode unless the test says.
struct BlackMarkRig {
    // rig is declared before windows because windows is built from it; changing the order of the
    // members would hand over an unbuilt rig.
    explicit BlackMarkRig(const EmulatorRigOptions& options = {}) : rig(options), windows(rig, kMenu) {
        windows.context->runMode = kRunModeNormal;
        // Without a USB port the printer is reached through a socket that also passes replies
        // back. The context gets a plain pointer to the driver, so this object has to outlive the
        // dialogs made on it.
        if (!options.declareUsbPort) {
            socket = std::make_unique<PrinterBehindSocket>(*rig.printer, PrinterBehindSocket::Replies::Read);
            driver = std::make_unique<StandInDriver>(*rig.spooler, socket.get(), &rig.bus, rig.sharedMemory);
            windows.context->driver = driver.get();
        }
    }
    // Call it before the dialog is shown: the dialog takes the state from its first read, and with
    // function at 0 that read leaves the dependent buttons disabled.
    void SetState(int function, int mode, int lock) {
        rig.printer->Modify([=](emu::PrinterState& state) {
            state.values[kFunction] = function;
            state.values[kMode] = mode;
            state.values[kLock] = lock;
        });
    }
    // Bodies as spaced hex text, without head and tail, in the order received.
    QStringList Frames() const {
        QStringList frames;
        for (const emu::ReceivedFrame& frame : rig.printer->Frames()) frames << emu::ToHexText(frame.bytes);
        return frames;
    }
    // Returns the dialog after its first read, with the frames and boxes of that read dropped, so
    // a test sees just what its own click causes. Tests about the first read itself show the
    // dialog on their own. The callback holds this rig's address, so the rig must stay in place
    // while the dialog lives.
    std::unique_ptr<TBMset> ShownDialog() {
        auto dialog = std::make_unique<TBMset>(*windows.context);
        dialog->SetProgramEnd([this] { ++programEnds; });
        dialog->show();
        rig.printer->ClearRecords();
        windows.ui.answeredBoxes.clear();
        return dialog;
    }
    const TGlobalString& Messages() const { return windows.context->messages; }

    EmulatorRig rig;
    WindowsContext windows;
    std::unique_ptr<PrinterBehindSocket> socket;
    // Declared after socket and so destroyed before it, since the driver holds a pointer to the
    // socket.
    std::unique_ptr<StandInDriver> driver;
    int programEnds = 0;
};

TEST(BlackMarkDialog, ChineseCaptionsConfirmAndReturn) {
    BlackMarkRig bm;
    // Replaced before the dialog is made: the captions are checked without a show, so they have to
    // come from the constructor.
    bm.windows.context->messages = TGlobalString::Load(0x0804);
    TBMset d(*bm.windows.context);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("黑标设置"));
    EXPECT_EQ(d.btnOK->text(), QStringLiteral("确认"));
    EXPECT_EQ(d.btnCancel->text(), QStringLiteral("返回"));
}

std::vector<QPushButton*> DependentButtons(const TBMset& d) {
    // btnON and btnOff are left out: they switch the function itself and have to work while it is
    // off.
    return {d.btnMode0, d.btnMode1, d.btnON2, d.btnOFF2, d.btnBMhead, d.btnLock};
}

TEST(BlackMarkDialog, CaptionsAndDefaultDistances) {
    BlackMarkRig bm;
    // Not shown, so nothing has been read and the labels still hold the values they start with.
    // The read fault test relies on these same three texts.
    TBMset d(*bm.windows.context);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Black Mark Settings"));
    EXPECT_EQ(d.btnON->text(), QStringLiteral("ON"));
    EXPECT_EQ(d.btnOff->text(), QStringLiteral("OFF"));
    EXPECT_EQ(d.btnMode0->text(), QStringLiteral("Mode 0"));
    EXPECT_EQ(d.btnMode1->text(), QStringLiteral("Mode 1"));
    EXPECT_EQ(d.btnBMhead->text(), QStringLiteral("Set"));
    EXPECT_EQ(d.btnOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(d.btnCancel->text(), QStringLiteral("Return"));
    // As designed before the first read: on, mode 1, on.
    EXPECT_EQ(d.lblnBMset->text(), QStringLiteral("ON"));
    EXPECT_EQ(d.lblnBMmode->text(), QStringLiteral("Mode 1"));
    EXPECT_EQ(d.lblnLock->text(), QStringLiteral("ON"));
    // The menu's LenBM and LenLock.
    EXPECT_EQ(d.edtBMhead->text(), QStringLiteral("0"));
    EXPECT_EQ(d.edtLock->text(), QStringLiteral("279"));
    for (const char* name : {"lblnBMset", "lblnBMmode", "lblnLock", "btnON", "btnOff", "btnMode0", "btnMode1", "btnON2",
                             "btnOFF2", "btnBMhead", "edtBMhead", "btnLock", "edtLock", "btnOK", "btnCancel"})
        EXPECT_NE(d.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

struct StateCase {
    int function, mode, lock;
    const char* shownFunction;
    const char* shownMode;
    const char* shownLock;
};

class BlackMarkState : public testing::TestWithParam<StateCase> {};

TEST_P(BlackMarkState, IsReadWhenShown) {
    const StateCase& c = GetParam();
    BlackMarkRig bm;
    bm.SetState(c.function, c.mode, c.lock);
    // The state is in place before show, which triggers the read; the constructor alone sends
    // nothing.
    TBMset d(*bm.windows.context);
    d.show();
    EXPECT_EQ(bm.Frames(), QStringList{QStringLiteral("05 03 03 24 4F 50")});
    EXPECT_EQ(d.lblnBMset->text(), QString::fromLatin1(c.shownFunction));
    EXPECT_EQ(d.lblnBMmode->text(), QString::fromLatin1(c.shownMode));
    EXPECT_EQ(d.lblnLock->text(), QString::fromLatin1(c.shownLock));
    // The three values become the digits of one number: function 1, mode 0 and lock 1 give 101,
    // and 0, 1, 1 give 11.
    EXPECT_EQ(d.m_iPrinterItemValue, 100 * c.function + 10 * c.mode + c.lock);
    // The six buttons that need the function only while it is on.
    for (QPushButton* button : DependentButtons(d))
        EXPECT_EQ(button->isEnabled(), c.function == 1) << button->objectName().toStdString();
    EXPECT_TRUE(bm.windows.BoxTexts().isEmpty());
}

// Both off rows still expect their mode and lock to be shown: switching the function off disables
// buttons but hides no value.
INSTANTIATE_TEST_SUITE_P(States, BlackMarkState,
                         testing::Values(StateCase{1, 0, 1, "ON", "Mode 0", "ON"},
                                         StateCase{1, 1, 0, "ON", "Mode 1", "OFF"},
                                         StateCase{0, 1, 1, "OFF", "Mode 1", "ON"},
                                         StateCase{0, 0, 0, "OFF", "Mode 0", "OFF"}));

// One switch button with the frame it sends, and the item and value the printer must hold
// afterwards.
struct ButtonCase {
    const char* button;
    const char* setFrame;  // between enter (05 01) and save (05 02)
    std::uint8_t item;
    int value;
};

class BlackMarkSwitch : public testing::TestWithParam<ButtonCase> {};

TEST_P(BlackMarkSwitch, SendsItsCommandAndShowsTheNewState) {
    const ButtonCase& c = GetParam();
    BlackMarkRig bm;
    // The item under test starts at the opposite of what the button sets. For btnMode1 the mode is
    // 1 - 1 = 0 and the lock stays 1; for btnMode0 the mode is 1 - 0 = 1. The function is on, or
    // the button would be disabled.
    bm.SetState(1, 1 - (c.item == kMode ? c.value : 0), 1 - (c.item == kLock ? c.value : 0));
    // The function's own buttons need the opposite function value instead, so btnON starts from 0
    // and btnOff from 1.
    if (c.item == kFunction) bm.SetState(1 - c.value, 0, 0);
    auto d = bm.ShownDialog();
    auto* button = d->findChild<QPushButton*>(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr);
    // A click on a disabled button does nothing, so this tells a wrong starting state from a
    // command that was not sent.
    ASSERT_TRUE(button->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);

    // The switch, then the state read back.
    EXPECT_EQ(bm.Frames(), (QStringList{QStringLiteral("05 01"), QString::fromLatin1(c.setFrame),
                                        QStringLiteral("05 02"), QString::fromLatin1(kStateRead)}));
    EXPECT_EQ(bm.rig.printer->ItemValue(c.item), c.value);
    EXPECT_EQ(bm.windows.BoxTexts(), QStringList{bm.Messages().InkFinish});
    // The dialog shows what the printer now holds.
    bm.rig.printer->ClearRecords();
    // The texts are taken before the second dialog opens. That dialog reads the printer afresh and
    // serves as the measure, so the test needs no table of expected labels.
    const QString function = d->lblnBMset->text(), mode = d->lblnBMmode->text(), lock = d->lblnLock->text();
    TBMset reread(*bm.windows.context);
    reread.show();
    EXPECT_EQ(function, reread.lblnBMset->text());
    EXPECT_EQ(mode, reread.lblnBMmode->text());
    EXPECT_EQ(lock, reread.lblnLock->text());
    // One button of the fresh dialog stands for the whole group, as the group is enabled or
    // disabled together. After btnOff that means disabled.
    for (QPushButton* dependent : DependentButtons(*d)) EXPECT_EQ(dependent->isEnabled(), reread.btnMode0->isEnabled());
}

// A printer that keeps its old state: the labels show what it holds, and the window says so.
TEST(BlackMarkDialog, APrinterThatKeepsItsStateIsToldApart) {
    BlackMarkRig bm;
    bm.SetState(1, 0, 1);
    auto d = bm.ShownDialog();
    emu::FaultPlan ignoring;
    ignoring.ignoreSets = true;
    // Set after the dialog's first read, which therefore works as usual; from here on the printer
    // takes commands but keeps its values.
    bm.rig.printer->SetFaults(ignoring);
    QTest::mouseClick(d->btnMode1, Qt::LeftButton);
    EXPECT_EQ(bm.rig.printer->ItemValue(kMode), 0);
    EXPECT_EQ(d->lblnBMmode->text(), QStringLiteral("Mode 0"));
    const TGlobalString& m = bm.Messages();
    // This box replaces the usual InkFinish. Its text is filled with ON_ first and OFF second,
    // here for a click on mode 1 at a printer that still holds mode 0.
    EXPECT_EQ(bm.windows.BoxTexts(), QStringList{FormatText(m.PrinterKeptValue, {m.ON_, m.OFF})});
}

// The button's name becomes the test's name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Buttons, BlackMarkSwitch,
    testing::Values(ButtonCase{"btnON", "02 0C 01", kFunction, 1}, ButtonCase{"btnOff", "02 0C 00", kFunction, 0},
                    ButtonCase{"btnMode0", "04 22 00", kMode, 0}, ButtonCase{"btnMode1", "04 22 01", kMode, 1},
                    ButtonCase{"btnON2", "04 25 01", kLock, 1}, ButtonCase{"btnOFF2", "04 25 00", kLock, 0}),
    [](const testing::TestParamInfo<ButtonCase>& param) { return std::string(param.param.button); });

TEST(BlackMarkDialog, PrintPositionOffsetIsSentLowByteFirst) {
    BlackMarkRig bm;
    bm.SetState(1, 0, 0);
    auto d = bm.ShownDialog();
    d->edtBMhead->setText(QStringLiteral("100"));
    QTest::mouseClick(d->btnBMhead, Qt::LeftButton);
    // The offset travels as print data, not in a frame: GS ( F, then the length 04 00 for the four
    // bytes 01 00 38 02, then ESC @. The value is 38 02 with the low byte first, so 0x0238 = 568.
    EXPECT_EQ(emu::ToHexText(bm.rig.printer->PrintedData()), QStringLiteral("1D 28 46 04 00 01 00 38 02 1B 40"));
    // Just enter and save arrive as frames; there is no set frame between them and no state read
    // after them.
    EXPECT_EQ(bm.Frames(), (QStringList{QStringLiteral("05 01"), QStringLiteral("05 02")}));
    EXPECT_EQ(bm.rig.printer->State().printStartPosition, 568);
    EXPECT_EQ(bm.windows.BoxTexts(), QStringList{bm.Messages().InkFinish});
}

TEST(BlackMarkDialog, TearOffDistanceIsSentHighByteFirst) {
    BlackMarkRig bm;
    bm.SetState(1, 0, 0);
    auto d = bm.ShownDialog();
    d->edtLock->setText(QStringLiteral("232"));
    QTest::mouseClick(d->btnLock, Qt::LeftButton);
    // Unlike the print position, this distance has a frame of its own, and its bytes come in the
    // other order: 06 2E is 0x062E = 1582.
    EXPECT_EQ(bm.Frames(),
              (QStringList{QStringLiteral("05 01"), QStringLiteral("04 24 06 2E"), QStringLiteral("05 02")}));
    EXPECT_EQ(bm.rig.printer->State().tearOffDistance, 1582);
    EXPECT_EQ(bm.windows.BoxTexts(), QStringList{bm.Messages().InkFinish});
}

// The largest distance the range message names is taken.
TEST(BlackMarkDialog, LargestDistanceIsTaken) {
    BlackMarkRig bm;
    bm.SetState(1, 0, 0);
    auto d = bm.ShownDialog();
    d->edtBMhead->setText(QStringLiteral("298"));
    QTest::mouseClick(d->btnBMhead, Qt::LeftButton);
    // The two fields convert differently: the same entry of 298 gives 1693 here and 1956 for the
    // tear-off distance, so one calculation cannot serve both.
    EXPECT_EQ(bm.rig.printer->State().printStartPosition, 1693);
    d->edtLock->setText(QStringLiteral("298"));
    QTest::mouseClick(d->btnLock, Qt::LeftButton);
    EXPECT_EQ(bm.rig.printer->State().tearOffDistance, 1956);
}

// One bad entry; outOfRange chooses which of the two messages is expected.
struct EntryCase {
    const char* name;
    const char* text;
    bool outOfRange;
};

class BlackMarkBadDistance : public testing::TestWithParam<EntryCase> {};

// A distance that is not a number or out of range is refused with a message and nothing is
// sent; the message names the range the check takes.
TEST_P(BlackMarkBadDistance, IsRefusedAndNothingIsSent) {
    const EntryCase& c = GetParam();
    BlackMarkRig bm;
    // The function has to be on, or both buttons would be disabled and no message would come.
    bm.SetState(1, 0, 0);
    auto d = bm.ShownDialog();
    // The same entry is tried in both fields, since each has its own button. The boxes are cleared
    // in each round, so exactly one is expected per click.
    for (const auto& [field, button] : {std::pair{d->edtBMhead, d->btnBMhead}, std::pair{d->edtLock, d->btnLock}}) {
        bm.windows.ui.answeredBoxes.clear();
        field->setText(QString::fromUtf8(c.text));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(bm.Frames().isEmpty());
        // Checked besides the frames because the print position travels as print data and would
        // not show up among them.
        EXPECT_TRUE(bm.rig.printer->PrintedData().isEmpty());
        const QString expected =
            c.outOfRange ? QStringLiteral("The value is out of range! (0~298mm)") : bm.Messages().BMsetNotANumber;
        EXPECT_EQ(bm.windows.BoxTexts(), QStringList{expected}) << button->objectName().toStdString();
    }
    EXPECT_TRUE(d->isVisible());
}

// 298.1 is refused for its size and not as text, so a fraction does count as a number. A unit
// after the digits makes the entry no number at all.
INSTANTIATE_TEST_SUITE_P(Entries, BlackMarkBadDistance,
                         testing::Values(EntryCase{"empty", "", false}, EntryCase{"letters", "abc", false},
                                         EntryCase{"unit", "12mm", false}, EntryCase{"above", "298.1", true},
                                         EntryCase{"below", "-1", true}),
                         [](const testing::TestParamInfo<EntryCase>& param) { return std::string(param.param.name); });

// A printer on a port without "USB" in its name is read and written through its driver, never
// through some USB printer.
TEST(BlackMarkDialog, NonUsbPortGoesThroughTheDriver) {
    EmulatorRigOptions options;
    options.declareUsbPort = false;
    // With this option the rig puts the socket and its driver into the context.
    BlackMarkRig bm(options);
    bm.SetState(1, 0, 1);
    TBMset d(*bm.windows.context);
    d.show();
    EXPECT_EQ(d.lblnBMset->text(), QStringLiteral("ON"));
    EXPECT_EQ(d.lblnBMmode->text(), QStringLiteral("Mode 0"));
    EXPECT_EQ(d.lblnLock->text(), QStringLiteral("ON"));
    bm.rig.printer->ClearRecords();
    QTest::mouseClick(d.btnMode1, Qt::LeftButton);
    // The same four frames as over USB, the state read included: the path changes, the commands do
    // not.
    EXPECT_EQ(bm.Frames(), (QStringList{QStringLiteral("05 01"), QStringLiteral("04 22 01"), QStringLiteral("05 02"),
                                        QString::fromLatin1(kStateRead)}));
    EXPECT_EQ(bm.rig.printer->ItemValue(kMode), 1);
    EXPECT_EQ(bm.windows.BoxTexts(), QStringList{bm.Messages().InkFinish});
}

// The USB printer this run would have written to is not the printer on the other port.
TEST(BlackMarkDialog, NonUsbPortNeverWritesToTheFirstUsbPrinter) {
    EmulatorRigOptions options;
    options.declareUsbPort = false;
    BlackMarkRig bm(options);
    // Takes back the driver that the rig's constructor put in. It must happen before the dialog is
    // shown, so that the first read already goes this way.
    bm.windows.context->driver = bm.rig.driver.get();  // a driver that cannot reach the socket
    bm.SetState(1, 0, 0);
    auto d = bm.ShownDialog();
    // btnOff is not one of the buttons that wait for a successful read, so it can be clicked even
    // though the state could not be fetched.
    QTest::mouseClick(d->btnOff, Qt::LeftButton);
    EXPECT_TRUE(bm.Frames().isEmpty());
    // The function is still on: reporting the failure is not enough, the other printer must be
    // untouched.
    EXPECT_EQ(bm.rig.printer->ItemValue(kFunction), 1);
    EXPECT_EQ(bm.windows.BoxTexts(), QStringList{bm.Messages().SetPrinterFail});
}

// A way to spoil the reply: cut it after truncateTo bytes, or send none at all, where the length
// is -1.
struct ReplyFault {
    const char* name;
    int truncateTo;
    bool silent;
};

class BlackMarkReadFault : public testing::TestWithParam<ReplyFault> {};

// A state reply without all three values is a failed read: the labels stay as they were.
TEST_P(BlackMarkReadFault, LeavesTheLabels) {
    BlackMarkRig bm;
    // All three values differ from the labels' starting texts, so a value taken from a broken
    // reply would show.
    bm.SetState(0, 0, 0);
    emu::FaultPlan plan;
    // Limits the fault to commands that begin with 05 03, the state read.
    plan.onlyFor = QByteArray("\x05\x03", 2);
    plan.truncateTo = GetParam().truncateTo;
    plan.silent = GetParam().silent;
    bm.rig.printer->SetFaults(plan);
    // Made directly and not by ShownDialog, which would throw away the very message box checked
    // below.
    TBMset d(*bm.windows.context);
    d.show();
    EXPECT_EQ(d.lblnBMset->text(), QStringLiteral("ON"));
    EXPECT_EQ(d.lblnBMmode->text(), QStringLiteral("Mode 1"));
    EXPECT_EQ(d.lblnLock->text(), QStringLiteral("ON"));
    EXPECT_EQ(bm.windows.BoxTexts(), QStringList{bm.Messages().PrinterStatusError});
}

INSTANTIATE_TEST_SUITE_P(Faults, BlackMarkReadFault,
                         testing::Values(ReplyFault{"last_value_missing", 14, false}, ReplyFault{"head_only", 6, false},
                                         ReplyFault{"silent", -1, true}),
                         [](const testing::TestParamInfo<ReplyFault>& param) { return std::string(param.param.name); });

// Run mode 100 writes straight to the port file.
TEST(BlackMarkDialog, StandAloneRunModeWritesThePortFile) {
    BlackMarkRig bm;
    bm.SetState(1, 0, 0);
    auto d = bm.ShownDialog();
    // Switched after the first read, so the dialog opens normally with the state in its labels and
    // just the click is affected.
    bm.windows.context->runMode = 100;
    bm.windows.context->currentPortName = bm.rig.dir.filePath(QStringLiteral("port.prn"));
    QTest::mouseClick(d->btnMode1, Qt::LeftButton);
    QFile port(bm.windows.context->currentPortName);
    ASSERT_TRUE(port.open(QIODevice::ReadOnly));
    // Three complete frames in a row, enter, set and save, each with its own head and tail. No
    // state read follows them, as a file gives no answer.
    EXPECT_EQ(emu::ToHexText(port.readAll()),
              QStringLiteral("1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"));
    EXPECT_TRUE(bm.Frames().isEmpty());
    EXPECT_EQ(bm.windows.BoxTexts(), QStringList{bm.Messages().SetPrinterSuccessI});
    EXPECT_EQ(d->lblnBMmode->text(), QStringLiteral("Mode 0"));  // the labels follow only a normal run
}

// Closing the dialog ends the program only when it was the program's only window.
TEST(BlackMarkDialog, ClosingEndsTheProgramOnlyAsItsOnlyWindow) {
    BlackMarkRig bm;
    {
        // The owner is never shown, so what keeps the program running here is that the dialog has
        // a parent, not that another window can be seen.
        QWidget owner;
        auto* d = new TBMset(*bm.windows.context, &owner);
        // Counts the calls so that the test program itself goes on running. The counter is not
        // reset, and the three parts expect 0, 0 and then 1 in total.
        d->SetProgramEnd([&bm] { ++bm.programEnds; });
        d->show();
        d->btnOK->click();
        // Deleted before the owner goes out of scope; Qt then takes it off the owner's children,
        // so it is not deleted twice.
        delete d;
    }
    EXPECT_EQ(bm.programEnds, 0);
    {
        QWidget other;
        // This window has to be visible to count. The braces destroy it before the last part,
        // where the dialog must be alone.
        other.show();
        TBMset d(*bm.windows.context);
        d.SetProgramEnd([&bm] { ++bm.programEnds; });
        d.show();
        d.btnCancel->click();
    }
    EXPECT_EQ(bm.programEnds, 0);
    {
        TBMset d(*bm.windows.context);
        d.SetProgramEnd([&bm] { ++bm.programEnds; });
        d.show();
        d.btnOK->click();
    }
    EXPECT_EQ(bm.programEnds, 1);
}

// The main view's request for the black mark dialog opens it modally.
TEST(BlackMarkDialog, OpensFromTheItemDispatch) {
    BlackMarkRig bm;
    bm.SetState(1, 1, 0);
    QWidget owner;
    QString shownMode;
    // Answered once the dialog waits for the user: shown, its read done.
    QTimer poll;
    // OpenItemDialog returns only after the dialog is closed, so the closing has to come from a
    // timer that runs inside the dialog's own event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TBMset*>(QApplication::activeModalWidget());
        // The timer can fire before the dialog is up or while its first read is still running;
        // those rounds are passed over, as the label would be read too early.
        if (dialog == nullptr || !dialog->isVisible() || ExchangeInProgress(*bm.windows.context)) return;
        // Stopped first, so that no later round can act on a dialog that is closing. The label is
        // read before the click, while the dialog surely exists.
        poll.stop();
        shownMode = dialog->lblnBMmode->text();
        dialog->btnCancel->click();
    });
    // An interval of 0 fires on each pass of the event loop. It has to be started before the call
    // that blocks.
    poll.start(0);
    EXPECT_TRUE(OpenItemDialog(*bm.windows.context, QStringLiteral("TBMset"), &owner));
    EXPECT_EQ(shownMode, QStringLiteral("Mode 1"));
}

// Writes the documentation's screenshot when PS_SCREENSHOT_DIR names a folder.
TEST(BlackMarkDialogScreenshot, English) {
    const QString folder = qEnvironmentVariable("PS_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set PS_SCREENSHOT_DIR to write it";
    BlackMarkRig bm;
    bm.SetState(1, 0, 1);
    QWidget owner;
    TBMset d(*bm.windows.context, &owner);
    d.show();
    // The folder must exist already: it is not created here, and saving into a missing one fails
    // the test.
    EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/uBMset.png")));
}

}  // namespace
}  // namespace ps
