// The printer check and the busy check that every dialog makes before it talks to the printer.

#include "widgets/PrinterCheckBoxes.h"

#include <gtest/gtest.h>

#include "support/EmulatorRig.h"

namespace ps {
namespace {

TEST(PrinterChecks, AnOnlinePrinterGivesItsPortAndAnOfflineOneIsReported) {
    {
        test::EmulatorRig rig;
        QString port;
        EXPECT_TRUE(CheckPrinterReady(*rig.context, port));
        EXPECT_EQ(port, rig.portName);
        EXPECT_EQ(rig.context->currentPortName, rig.portName);
        EXPECT_TRUE(rig.ui.boxes.isEmpty());
    }
    // Two ways to be offline, the rig's own option and a printer name that does not match, must
    // lead to the same box.
    for (const bool offline : {true, false}) {
        test::EmulatorRigOptions options;
        options.offline = offline;
        test::EmulatorRig rig(options);
        if (!offline) rig.context->printerName = QStringLiteral("Nobody");
        // A preset value shows that a failed check leaves the caller's port untouched.
        QString port = QStringLiteral("kept");
        EXPECT_FALSE(CheckPrinterOnline(*rig.context, port)) << offline;
        EXPECT_EQ(port, QStringLiteral("kept"));
        // Stops here on a wrong count, because the lines below index the first box.
        ASSERT_EQ(rig.ui.boxes.size(), 1);
        EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.PrinterNotFound);
        EXPECT_EQ(rig.ui.boxes[0].caption, rig.context->messages.HintTitle);
        EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);
    }
}

TEST(PrinterChecks, ABusyUsbPrinterIsReportedAndNothingIsSent) {
    test::EmulatorRig rig;
    emu::FaultPlan busy;
    busy.busy = true;
    rig.printer->SetFaults(busy);
    EXPECT_EQ(UsbStatusByte(*rig.context, rig.portName), std::optional<std::uint8_t>(0x1F));
    QString port;
    EXPECT_FALSE(CheckPrinterReady(*rig.context, port));
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.WaitingForPrinterWork);
    // The busy state is learned from the status byte alone: the check must not put a frame of its
    // own into a printer that is working.
    EXPECT_TRUE(rig.printer->Frames().empty());
}

TEST(PrinterChecks, OnlyUsbPortsHaveAStatusByte) {
    test::EmulatorRigOptions options;
    // The printer can still be found, but its port is not declared as USB, which is the only
    // difference from the default rig.
    options.declareUsbPort = false;
    test::EmulatorRig rig(options);
    QString port;
    ASSERT_TRUE(CheckPrinterOnline(*rig.context, port));
    EXPECT_FALSE(UsbStatusByte(*rig.context, port).has_value());
    // Without a status byte there is no sign of work, so the check passes instead of blocking
    // printers on other ports.
    EXPECT_TRUE(CheckPrinterNotBusy(*rig.context, port));
    // A USB port name that no device has.
    EXPECT_FALSE(UsbStatusByte(*rig.context, QStringLiteral("USB://Quillory/TX-300?serial=NONE")).has_value());
}

}  // namespace
}  // namespace ps
