#include "tools/UTime.h"

#include "app/ItemDialogs.h"

#include "comm/ExchangeScope.h"
#include "emulator/ByteCodec.h"
#include "emulator/FaultPlan.h"
#include "support/EmulatorRig.h"
#include "support/QtPrinters.h"
#include "support/WindowsContext.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace ps {
namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;
using test::WindowsContext;

const QString kMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
const QDateTime kNewYear2024Utc(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());

// The dialog on an emulated printer, with the computer's time and zone given by the test.
struct ClockRig {
    explicit ClockRig(const EmulatorRigOptions& options = {}) : rig(options), windows(rig, kMenu) {}

    void SetPrinterClock(std::uint32_t seconds) {
        rig.printer->Modify([this, seconds](emu::PrinterState& state) {
            state.clockBaseSeconds = seconds;
            state.clockBaseAtMs = rig.clock.NowMs();
        });
    }
    // The frame bodies the printer received, as hex text.
    QStringList Frames() const {
        QStringList frames;
        for (const emu::ReceivedFrame& frame : rig.printer->Frames()) frames << emu::ToHexText(frame.bytes);
        return frames;
    }

    EmulatorRig rig;
    WindowsContext windows;
};

std::uint32_t Le32(const QByteArray& bytes) {
    return static_cast<std::uint8_t>(bytes[0]) | static_cast<std::uint8_t>(bytes[1]) << 8 |
           static_cast<std::uint8_t>(bytes[2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[3])) << 24;
}

TEST(PrinterClockDialog, CaptionsFromTheMessageTable) {
    ClockRig clock;
    TTime dialog(*clock.windows.context);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parameter picking"));
    EXPECT_EQ(dialog.lblDateInfo->text(), QStringLiteral("Printer current time"));
    EXPECT_EQ(dialog.btnSetDate->text(), QStringLiteral("Set Printer Clock"));
    EXPECT_EQ(dialog.btnGetDate->text(), QStringLiteral("Get Printer Clock"));
    EXPECT_EQ(dialog.btnReturn->text(), QStringLiteral("Return"));
    for (const char* name :
         {"pnlDate", "lblDateInfo", "btnSetDate", "btnGetDate", "btnReturn", "lbl1", "lblInfo", "lblWeb"})
        EXPECT_NE(dialog.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST(PrinterClockDialog, ShowReadsTheClockAsThePrinterKeepsIt) {
    ClockRig clock;
    clock.SetPrinterClock(0x65927100u);
    TTime dialog(*clock.windows.context);
    dialog.show();
    EXPECT_EQ(clock.Frames(), QStringList{QStringLiteral("12 0E")});
    EXPECT_EQ(dialog.pnlDate->text(), QStringLiteral("2024/01/01 08:00:00"));
    EXPECT_EQ(dialog.m_iPrinterItemValue, 0x65927100);
    EXPECT_TRUE(clock.windows.BoxTexts().isEmpty());

    // A second read sees the clock count on.
    clock.rig.clock.Advance(61'000);
    QTest::mouseClick(dialog.btnGetDate, Qt::LeftButton);
    EXPECT_EQ(dialog.pnlDate->text(), QStringLiteral("2024/01/01 08:01:01"));
}

struct ZoneCase {
    const char* zone;
    const char* clockBytes;  // the value as sent, least significant byte first
    const char* shown;       // the printer's clock read back
};

class PrinterClockSet : public testing::TestWithParam<ZoneCase> {};

// Set at 2024-01-01 00:00:00 UTC: the printer gets the computer's local time, its whole offset
// from UTC included.
TEST_P(PrinterClockSet, SendsTheLocalTimeOfTheZone) {
    const ZoneCase& c = GetParam();
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid()) << c.zone;
    ClockRig clock;
    TTime dialog(*clock.windows.context);
    dialog.SetLocalTimeSource([zone] { return kNewYear2024Utc.toTimeZone(zone); });
    dialog.show();
    clock.rig.printer->ClearRecords();

    QTest::mouseClick(dialog.btnSetDate, Qt::LeftButton);

    EXPECT_EQ(clock.Frames(),
              (QStringList{QStringLiteral("10 1D ") + QString::fromLatin1(c.clockBytes), QStringLiteral("11 01")}));
    EXPECT_EQ(clock.windows.BoxTexts(), QStringList{clock.windows.context->messages.mSetTime});
    // The printer's restart took the value over: its clock shows the zone's wall clock.
    const QDateTime shown = QDateTime::fromString(QString::fromLatin1(c.shown), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    EXPECT_EQ(clock.rig.printer->State().restartCount, 1);
    EXPECT_EQ(clock.rig.printer->State().clockBaseSeconds,
              QDateTime(shown.date(), shown.time(), QTimeZone::utc()).toSecsSinceEpoch());
}

INSTANTIATE_TEST_SUITE_P(Zones, PrinterClockSet,
                         testing::Values(ZoneCase{"Asia/Shanghai", "00 71 92 65", "2024/01/01 08:00:00"},
                                         ZoneCase{"Asia/Kolkata", "D8 4D 92 65", "2024/01/01 05:30:00"},
                                         ZoneCase{"Asia/Kathmandu", "5C 51 92 65", "2024/01/01 05:45:00"},
                                         // Adelaide in January: 9:30 and an hour of daylight saving.
                                         ZoneCase{"Australia/Adelaide", "28 94 92 65", "2024/01/01 10:30:00"},
                                         ZoneCase{"UTC", "80 00 92 65", "2024/01/01 00:00:00"}));

// Without a source of its own the dialog takes the computer's clock and zone (TZ here).
TEST(PrinterClockDialog, SetUsesTheComputersWholeOffset) {
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Asia/Kolkata");
    ClockRig clock;
    TTime dialog(*clock.windows.context);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QTest::mouseClick(dialog.btnSetDate, Qt::LeftButton);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);

    const QStringList frames = clock.Frames();
    ASSERT_EQ(frames.size(), 2) << frames.join(QLatin1Char('|')).toStdString();
    const QByteArray value = QByteArray::fromHex(frames.at(0).toLatin1()).mid(2, 4);
    ASSERT_EQ(value.size(), 4);
    const qint64 sent = Le32(value);
    EXPECT_GE(sent, before + 19800);
    EXPECT_LE(sent, after + 19800);
}

// The busy test asks the USB printer's status byte: a printer at work is left alone.
TEST(PrinterClockDialog, BusyUsbPrinterIsRefusedBeforeAnyExchange) {
    ClockRig clock;
    emu::FaultPlan busy;
    busy.busy = true;
    clock.rig.printer->SetFaults(busy);
    TTime dialog(*clock.windows.context);
    dialog.show();
    QTest::mouseClick(dialog.btnSetDate, Qt::LeftButton);
    const QString working = clock.windows.context->messages.WaitingForPrinterWork;
    EXPECT_EQ(clock.windows.BoxTexts(), (QStringList{working, working}));
    EXPECT_TRUE(clock.Frames().isEmpty());

    // Ready again: the same dialog works.
    clock.rig.printer->SetFaults({});
    clock.SetPrinterClock(0x65927100u);
    QTest::mouseClick(dialog.btnGetDate, Qt::LeftButton);
    EXPECT_EQ(dialog.pnlDate->text(), QStringLiteral("2024/01/01 08:00:00"));
}

struct ReplyFault {
    const char* name;
    emu::FaultPlan plan;
};

emu::FaultPlan Truncated(int bytes) {
    emu::FaultPlan plan;
    plan.truncateTo = bytes;
    return plan;
}
emu::FaultPlan Silent() {
    emu::FaultPlan plan;
    plan.silent = true;
    return plan;
}
emu::FaultPlan WrongPrefix() {
    emu::FaultPlan plan;
    plan.wrongPrefix = true;
    return plan;
}

class PrinterClockReadFault : public testing::TestWithParam<ReplyFault> {};

// A reply without the four clock bytes shows no clock: the panel keeps what it showed and the
// user is told the clock could not be read.
TEST_P(PrinterClockReadFault, ShowsNoClock) {
    ClockRig clock;
    clock.SetPrinterClock(0x65927100u);
    clock.rig.printer->SetFaults(GetParam().plan);
    TTime dialog(*clock.windows.context);
    const QString before = dialog.pnlDate->text();
    dialog.show();
    EXPECT_EQ(dialog.pnlDate->text(), before);
    EXPECT_EQ(clock.windows.BoxTexts(), QStringList{clock.windows.context->messages.PrinterStatusError});
}

INSTANTIATE_TEST_SUITE_P(Faults, PrinterClockReadFault,
                         testing::Values(ReplyFault{"short", Truncated(8)}, ReplyFault{"silent", Silent()},
                                         ReplyFault{"wrong_prefix", WrongPrefix()}),
                         [](const testing::TestParamInfo<ReplyFault>& param) { return std::string(param.param.name); });

// The main view's request for the clock dialog opens it modally.
TEST(PrinterClockDialog, OpensFromTheItemDispatch) {
    ClockRig clock;
    clock.SetPrinterClock(0x65927100u);
    QString shownClock;
    // Answered once the dialog waits for the user: shown, its read done.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TTime*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || ExchangeInProgress(*clock.windows.context)) return;
        poll.stop();
        shownClock = dialog->pnlDate->text();
        dialog->btnReturn->click();
    });
    poll.start(0);
    EXPECT_TRUE(OpenItemDialog(*clock.windows.context, QStringLiteral("TTime"), nullptr));
    EXPECT_EQ(shownClock, QStringLiteral("2024/01/01 08:00:00"));
}

// Writes the documentation's screenshot when PS_SCREENSHOT_DIR names a folder.
TEST(PrinterClockDialogScreenshot, English) {
    const QString folder = qEnvironmentVariable("PS_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set PS_SCREENSHOT_DIR to write it";
    ClockRig clock;
    clock.SetPrinterClock(0x65927100u);
    TTime dialog(*clock.windows.context);
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/UTime.png")));
}

}  // namespace
}  // namespace ps
