/*
 * Clicks the buttons of the lock dialog against an emulated printer and checks both ends: the
 * frames and state the printer ends up with, and the one message box the user gets. Each test
 * builds its own EmulatorRig and then the dialog on that rig's context, so no printer state passes
 * between tests. The records are cleared after the dialog is shown and before the click, so the
 * frames compared are those of the click alone. Two tests swap a part of the context to tell the
 * program's own USB access from the printer driver.
 */
#include "tools/ULock.h"

#include "backends/emulated/EmulatedUsbBus.h"
#include "platform/StandInDriver.h"
#include "platform/UsbPortLibrary.h"
#include "support/EmulatorRig.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ps {
namespace {

using test::EmulatorRig;

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

std::vector<QByteArray> FrameBodies(const EmulatorRig& rig) {
    std::vector<QByteArray> bodies;
    for (const emu::ReceivedFrame& frame : rig.printer->Frames()) bodies.push_back(frame.bytes);
    return bodies;
}

// One row of the click test. The button is a pointer to member because the row exists before any
// dialog does; done tells from the printer's state whether the command took effect.
struct ButtonCase {
    const char* name;
    QPushButton* TLock::*button;
    QByteArray body;  // between the frame's head and tail
    std::function<bool(const emu::PrinterState&)> done;
};

const std::vector<ButtonCase>& ButtonCases() {
    // Built on the first call and then shared, so the reference handed out stays valid for the
    // rest of the run.
    static const std::vector<ButtonCase> cases = {
        {"screen released", &TLock::btnMonitorLock, Hex("10 38 02 05 1E"),
         [](const emu::PrinterState& s) { return !s.screenLocked; }},
        {"paper box released", &TLock::btnPaperLock, Hex("10 38 01 04"),
         [](const emu::PrinterState& s) { return !s.paperBoxLocked; }},
        {"paper box locked", &TLock::btnPaperBoxOpen, Hex("10 38 01 03"),
         [](const emu::PrinterState& s) { return s.paperBoxLocked; }},
    };
    return cases;
}

TEST(LockDialog, ControlsCarryTheirNamesAndCaptions) {
    EmulatorRig rig;
    TLock dialog(*rig.context);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("btnMonitorLock")), dialog.btnMonitorLock);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("btnPaperLock")), dialog.btnPaperLock);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("btnPaperBoxOpen")), dialog.btnPaperBoxOpen);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("btnBack")), dialog.btnBack);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Screen and paper box locks"));
    EXPECT_EQ(dialog.btnMonitorLock->text(), QStringLiteral("Unlock screen"));
    EXPECT_EQ(dialog.btnPaperLock->text(), QStringLiteral("Unlock paper box"));
    EXPECT_EQ(dialog.btnPaperBoxOpen->text(), QStringLiteral("Lock paper box"));
    EXPECT_EQ(dialog.btnBack->text(), QStringLiteral("Return"));
}

TEST(LockDialog, EachButtonSendsItsCommandAndSaysFinished) {
    for (const ButtonCase& c : ButtonCases()) {
        SCOPED_TRACE(c.name);
        EmulatorRig rig;
        // Every lock starts in the state the button changes.
        const bool engaging = c.button == &TLock::btnPaperBoxOpen;
        // The paper box starts locked for the unlocking rows and unlocked for the locking one, so
        // the click has something to change.
        rig.printer->Modify([engaging](emu::PrinterState& s) {
            s.screenLocked = true;
            s.paperBoxLocked = !engaging;
        });
        // Guards against an empty pass: if the wanted state were there already, the check after
        // the click would prove nothing.
        ASSERT_FALSE(c.done(rig.printer->State()));
        TLock dialog(*rig.context);
        dialog.show();
        rig.printer->ClearRecords();
        // c.button is evaluated first and then applied to this dialog, which yields its
        // QPushButton.
        QTest::mouseClick(dialog.*c.button, Qt::LeftButton);

        const std::vector<QByteArray> frames = FrameBodies(rig);
        // Must hold before frames[0] is read. A failure here ends the whole test, so the remaining
        // rows do not run.
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].toHex(' '), c.body.toHex(' '));
        EXPECT_TRUE(c.done(rig.printer->State()));
        ASSERT_EQ(rig.ui.boxes.size(), 1);
        EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.InkFinish);
        EXPECT_EQ(rig.ui.boxes[0].caption, rig.context->messages.HintTitle);
        EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Information);
        EXPECT_TRUE(dialog.isVisible());  // another lock can follow
    }
}

TEST(LockDialog, UsbPrinterIsReachedThroughTheDriver) {
    EmulatorRig rig;
    // The program's own USB access finds no printer; the driver still reaches it.
    EmulatedUsbBus emptyBus;
    UsbPortLibrary noPrinters(emptyBus);
    // Both pointers go to the empty library, so neither the port list nor the status query can
    // find the printer. The library is declared before the dialog and so outlives it.
    rig.context->ports = &noPrinters;
    rig.context->usbStatus = &noPrinters;
    TLock dialog(*rig.context);
    dialog.show();
    rig.printer->ClearRecords();
    QTest::mouseClick(dialog.btnPaperLock, Qt::LeftButton);
    ASSERT_EQ(FrameBodies(rig).size(), 1u);
    EXPECT_FALSE(rig.printer->State().paperBoxLocked);
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.InkFinish);
}

TEST(LockDialog, CommandTheDriverCouldNotSendIsReported) {
    EmulatorRig rig;
    // The printer is unplugged: the spooler still names its port, the driver reaches nothing.
    EmulatedUsbBus emptyBus;
    // Keeps the rig's spooler and shared memory, but gets no socket and a bus without printers.
    StandInDriver unplugged(*rig.spooler, nullptr, &emptyBus, rig.sharedMemory);
    rig.context->driver = &unplugged;
    TLock dialog(*rig.context);
    dialog.show();
    rig.printer->ClearRecords();
    QTest::mouseClick(dialog.btnPaperBoxOpen, Qt::LeftButton);
    // The error box alone would not be enough: the printer must have received nothing as well.
    EXPECT_TRUE(FrameBodies(rig).empty());
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.SetPrinterFail);
    EXPECT_EQ(rig.ui.boxes[0].caption, rig.context->messages.HintTitle);
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
}  // namespace ps

namespace ps {
namespace {

// Writes the documentation's screenshot when PS_WRITE_SCREENSHOTS is set.
TEST(LockDialogScreenshot, English) {
    // A variable set to an empty text counts as unset and skips the test too.
    if (qEnvironmentVariableIsEmpty("PS_WRITE_SCREENSHOTS")) GTEST_SKIP() << "set PS_WRITE_SCREENSHOTS to write it";
    EmulatorRig rig;
    TLock dialog(*rig.context);
    dialog.show();
    const QString folder = QStringLiteral(PS_SOURCE_DIR "/docs/screenshots");
    // Saving a picture creates no folders, so the path is made first; one that exists already does
    // no harm.
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/ULock.png")));
}

}  // namespace
}  // namespace ps
