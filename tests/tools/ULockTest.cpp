#include "tools/ULock.h"

#include "support/NextModal.h"
#include "app/ItemDialogs.h"
#include "app/uMain2.h"
#include "backends/emulated/EmulatedUsbBus.h"
#include "emulator/FaultPlan.h"
#include "platform/StandInDriver.h"
#include "platform/UsbPortLibrary.h"
#include "support/EmulatorRig.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ps {
namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;

QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

std::vector<QByteArray> FrameBodies(const EmulatorRig& rig) {
    std::vector<QByteArray> bodies;
    for (const emu::ReceivedFrame& frame : rig.printer->Frames()) bodies.push_back(frame.bytes);
    return bodies;
}

struct ButtonCase {
    const char* name;
    QPushButton* TLock::*button;
    QByteArray body;  // between the frame's head and tail
    std::function<bool(const emu::PrinterState&)> done;
};

const std::vector<ButtonCase>& ButtonCases() {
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
        rig.printer->Modify([engaging](emu::PrinterState& s) {
            s.screenLocked = true;
            s.paperBoxLocked = !engaging;
        });
        ASSERT_FALSE(c.done(rig.printer->State()));
        TLock dialog(*rig.context);
        dialog.show();
        rig.printer->ClearRecords();
        QTest::mouseClick(dialog.*c.button, Qt::LeftButton);

        const std::vector<QByteArray> frames = FrameBodies(rig);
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

TEST(LockDialog, OfflinePrinterGetsNothing) {
    EmulatorRigOptions options;
    options.offline = true;
    EmulatorRig rig(options);
    TLock dialog(*rig.context);
    dialog.show();
    rig.printer->ClearRecords();
    for (const ButtonCase& c : ButtonCases()) QTest::mouseClick(dialog.*c.button, Qt::LeftButton);
    EXPECT_TRUE(FrameBodies(rig).empty());
    ASSERT_EQ(rig.ui.boxes.size(), 3);
    for (const RecordingUi::Box& box : rig.ui.boxes) {
        EXPECT_EQ(box.text, rig.context->messages.PrinterNotFound);
        EXPECT_EQ(box.caption, rig.context->messages.HintTitle);
        EXPECT_EQ(box.icon, MsgIcon::Error);
    }
    EXPECT_TRUE(dialog.isVisible());
}

TEST(LockDialog, BusyUsbPrinterGetsNothingUntilItIsReady) {
    EmulatorRig rig;
    emu::FaultPlan busy;
    busy.busy = true;
    rig.printer->SetFaults(busy);
    TLock dialog(*rig.context);
    dialog.show();
    rig.printer->ClearRecords();
    QTest::mouseClick(dialog.btnMonitorLock, Qt::LeftButton);
    EXPECT_TRUE(FrameBodies(rig).empty());
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.WaitingForPrinterWork);
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);

    rig.printer->SetFaults({});
    QTest::mouseClick(dialog.btnMonitorLock, Qt::LeftButton);
    ASSERT_EQ(FrameBodies(rig).size(), 1u);
    EXPECT_EQ(rig.ui.boxes.last().text, rig.context->messages.InkFinish);
}

TEST(LockDialog, CommandTheDriverCouldNotSendIsReported) {
    EmulatorRig rig;
    // The printer is unplugged: the spooler still names its port, the driver reaches nothing.
    EmulatedUsbBus emptyBus;
    StandInDriver unplugged(*rig.spooler, nullptr, &emptyBus, rig.sharedMemory);
    rig.context->driver = &unplugged;
    TLock dialog(*rig.context);
    dialog.show();
    rig.printer->ClearRecords();
    QTest::mouseClick(dialog.btnPaperBoxOpen, Qt::LeftButton);
    EXPECT_TRUE(FrameBodies(rig).empty());
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.SetPrinterFail);
    EXPECT_EQ(rig.ui.boxes[0].caption, rig.context->messages.HintTitle);
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(LockDialog, BackCloses) {
    EmulatorRig rig;
    TLock dialog(*rig.context);
    dialog.show();
    QTest::mouseClick(dialog.btnBack, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(rig.printer->Frames().empty());
}

}  // namespace
}  // namespace ps

namespace ps {
namespace {

TEST(LockDialog, TheMainViewsLockItemOpensIt) {
    EmulatorRig rig;
    // Started by the driver on the maintenance page.
    rig.context->runMode = 99;
    rig.context->currentPageId = 99;
    TfrmMainView2 view(*rig.context);
    QObject::connect(&view, &TfrmMainView2::dialogRequested, &view,
                     [&](const QString& className) { OpenItemDialog(*rig.context, className, &view); });
    view.show();
    // The sample menu's maintenance page holds the lock item.
    int lockIndex = -1;
    for (int i = 0; i < rig.context->menu->GetItemLength(99); ++i) {
        TSettingItem item;
        rig.context->menu->GetItem(99, i, item);
        if (item.Name == QLatin1String("Ink_Lock")) lockIndex = i;
    }
    ASSERT_GE(lockIndex, 0);
    bool opened = false;
    test::OnNextModal(*rig.context, [&](QWidget* modal) { opened = qobject_cast<TLock*>(modal) != nullptr; });
    QTest::mouseClick(view.btn[static_cast<size_t>(lockIndex)], Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(view.isVisible());
}

}  // namespace
}  // namespace ps

namespace ps {
namespace {

// Writes the documentation's screenshot when PS_WRITE_SCREENSHOTS is set.
TEST(LockDialogScreenshot, English) {
    if (qEnvironmentVariableIsEmpty("PS_WRITE_SCREENSHOTS")) GTEST_SKIP() << "set PS_WRITE_SCREENSHOTS to write it";
    EmulatorRig rig;
    TLock dialog(*rig.context);
    dialog.show();
    const QString folder = QStringLiteral(PS_SOURCE_DIR "/docs/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/ULock.png")));
}

}  // namespace
}  // namespace ps
