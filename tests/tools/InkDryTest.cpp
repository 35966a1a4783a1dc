#include "tools/uInkDry.h"

#include "ToolRig.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace ps {
namespace {

using test::ToolRig;
using test::ToolRigOptions;

QStringList Texts(std::initializer_list<const char*> items) {
    QStringList texts;
    for (const char* item : items) texts << QString::fromLatin1(item);
    return texts;
}

// Copies the value out through the captured reference, which relies on Modify running the callback
// before it returns.
std::uint16_t DryingTime(ToolRig& rig) {
    std::uint16_t time = 0;
    rig.Modify([&time](emu::PrinterState& s) { time = s.dryingTime; });
    return time;
}

// Changes the emulator's state directly and adds no frame to the record, so the slider keeps its
// old position until the dialog reads again.
void SetDryingTime(ToolRig& rig, std::uint16_t time) {
    rig.Modify([time](emu::PrinterState& s) { s.dryingTime = time; });
}

// The tool must stay declared before the dialog: members are built in declaration order and the
// dialog takes the tool's context. Destruction runs the other way, so the dialog goes first.
struct DryRig {
    explicit DryRig(const ToolRigOptions& options = {}) : tool(test::kInkDryItem, options), dialog(tool.context()) {}
    ToolRig tool;
    TInkDry dialog;
};

TEST(InkDryDialog, ControlsAndCaptions) {
    DryRig dry;
    TInkDry& d = dry.dialog;
    for (const char* name :
         {"pnlDry", "grpInfo", "lblInfo", "lblTitle", "trckbrTime", "lblTime", "btnSet", "btnRead", "btnReturn"})
        EXPECT_NE(d.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Parameter picking"));
    EXPECT_EQ(d.grpInfo->title(), QStringLiteral("Explanation :"));
    EXPECT_EQ(d.btnSet->text(), QStringLiteral("Set"));
    EXPECT_EQ(d.btnRead->text(), QStringLiteral("Get Data"));
    EXPECT_EQ(d.btnReturn->text(), QStringLiteral("Return"));
    EXPECT_EQ(d.trckbrTime->minimum(), 0);
    EXPECT_EQ(d.trckbrTime->maximum(), 4);
    EXPECT_EQ(d.trckbrTime->pageStep(), 1);
    // The scale: one mark per position, left to right, each within the dialog.
    int previousLeft = -1;
    const QStringList marks = Texts({"0s", "0.5s", "1s", "1.5s", "2s"});
    for (int position = 0; position < marks.size(); ++position) {
        const auto* mark = d.lblTime->findChild<QLabel*>(QStringLiteral("lblTime%1").arg(position));
        ASSERT_NE(mark, nullptr) << position;
        EXPECT_EQ(mark->text(), marks[position]);
        EXPECT_GT(mark->x(), previousLeft);
        EXPECT_LE(d.lblTime->x() + mark->geometry().right(), d.width());
        previousLeft = mark->x();
    }
    EXPECT_TRUE(dry.tool.Frames().isEmpty());  // nothing is asked before the dialog shows
}

// The position is the stored time divided by 50, rounded down and held at 4: 49 gives 0, 150 gives
// 3, and 300 would give 6 but ends at 4. On A120 it is the high byte alone, so 0x0377 gives 3.
TEST(InkDryDialog, ShowReadsTheTimeIntoTheSlider) {
    struct Case {
        const char* name;
        const char* mechanism;
        std::uint16_t stored;
        int position;
    };
    const std::vector<Case> cases = {
        {"2 s", "A100", 200, 4},
        {"1 s", "A100", 100, 2},
        {"49 units are 0 s", "A100", 49, 0},
        {"beyond 2 s: the slider's end", "A100", 300, 4},
        {"other mechanisms scale", "A500", 150, 3},
        // A120 reports the position in the high byte, whatever the low byte holds.
        {"A120", "A120", 0x0377, 3},
        {"A120 position 0", "A120", 0x0064, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRigOptions options;
        options.mechanism = QString::fromLatin1(c.mechanism);
        DryRig dry(options);
        // Has to come before show, which does the reading.
        SetDryingTime(dry.tool, c.stored);
        dry.dialog.show();
        EXPECT_EQ(dry.tool.Frames(), Texts({"12 09"}));
        EXPECT_EQ(dry.dialog.trckbrTime->value(), c.position);
        EXPECT_TRUE(dry.tool.Boxes().isEmpty()) << dry.tool.BoxTexts().join(u'|').toStdString();
    }
}

TEST(InkDryDialog, ShowTakesTheItemsTexts) {
    DryRig dry;
    dry.dialog.show();
    EXPECT_EQ(dry.dialog.windowTitle(), QStringLiteral("Drying time"));
    EXPECT_EQ(dry.dialog.lblTitle->text(), QStringLiteral("Wait after each page for the ink to dry"));
    EXPECT_TRUE(dry.dialog.lblInfo->text().startsWith(QStringLiteral("Use a longer drying time")));
}

TEST(InkDryDialog, SetSendsTheSlidersTimeInOneWrite) {
    struct Case {
        const char* mechanism;
        int position;
        const char* setFrame;
        std::uint16_t stored;
    };
    const std::vector<Case> cases = {
        {"A100", 4, "11 1D C8 00", 200}, {"A100", 0, "11 1D 00 00", 0},      {"A100", 1, "11 1D 32 00", 50},
        {"A600", 3, "11 1D 96 00", 150}, {"A120", 3, "11 1D 00 03", 0x0300}, {"A120", 0, "11 1D 00 00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mechanism << " position " << c.position);
        ToolRigOptions options;
        options.mechanism = QString::fromLatin1(c.mechanism);
        DryRig dry(options);
        SetDryingTime(dry.tool, c.mechanism == std::string("A120") ? 0x0200 : 100);
        dry.dialog.show();
        dry.tool.ClearRecords();
        dry.dialog.trckbrTime->setValue(c.position);
        QTest::mouseClick(dry.dialog.btnSet, Qt::LeftButton);
        EXPECT_EQ(dry.tool.Frames(), Texts({c.setFrame, "10 00 01"}));
        EXPECT_EQ(DryingTime(dry.tool), c.stored);
        ASSERT_EQ(dry.tool.Boxes().size(), 1);
        EXPECT_EQ(dry.tool.Boxes()[0].text, dry.tool.context().messages.InkFinish);
        EXPECT_EQ(dry.tool.Boxes()[0].caption, dry.tool.context().messages.HintTitle);
        EXPECT_EQ(dry.tool.Boxes()[0].icon, MsgIcon::Information);
        EXPECT_TRUE(dry.dialog.isVisible());  // the user may set another time
    }
}

TEST(InkDryDialog, ReadAsksAgainAndMovesTheSlider) {
    DryRig dry;
    SetDryingTime(dry.tool, 50);
    dry.dialog.show();
    // Fixes the starting position at 1, so that the 3 found later can come only from the second
    // read.
    ASSERT_EQ(dry.dialog.trckbrTime->value(), 1);
    SetDryingTime(dry.tool, 150);  // changed on the printer's panel meanwhile
    dry.tool.ClearRecords();
    QTest::mouseClick(dry.dialog.btnRead, Qt::LeftButton);
    EXPECT_EQ(dry.tool.Frames(), Texts({"12 09"}));
    EXPECT_EQ(dry.dialog.trckbrTime->value(), 3);
    EXPECT_TRUE(dry.tool.Boxes().isEmpty());
}

TEST(InkDryDialog, ReplyTooShortOrMissingIsAFailedRead) {
    struct Case {
        const char* name;
        emu::FaultPlan fault;
    };
    // 30 01 (300) without its high byte would read as 0 s.
    const std::vector<Case> cases = {
        {"silent", test::SilentFor(QByteArray("\x12\x09", 2))},
        {"ends before the high byte", test::TruncatedFor(QByteArray("\x12\x09", 2), 6)},
        {"no value at all", test::TruncatedFor(QByteArray("\x12\x09", 2), 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DryRig dry;
        // 0x012C is 300. Its low byte alone, 0x2C, is 44 units, less than one step of 50, and
        // would pass for position 0.
        SetDryingTime(dry.tool, 0x012C);
        dry.tool.Faults(c.fault);
        // Position 2 is neither the true reading (300 gives 4) nor the cut one (0), so finding it
        // afterwards shows that the failed read left the slider alone.
        dry.dialog.trckbrTime->setValue(2);
        dry.dialog.show();
        const TGlobalString& m = dry.tool.context().messages;
        EXPECT_EQ(dry.tool.BoxTexts(), QStringList({m.PrinterStatusError}));
        EXPECT_EQ(dry.dialog.trckbrTime->value(), 2);
        // Read fails quietly and leaves the slider.
        QTest::mouseClick(dry.dialog.btnRead, Qt::LeftButton);
        // The one box is still the one from show, as the records were not cleared.
        EXPECT_EQ(dry.tool.Boxes().size(), 1);
        EXPECT_EQ(dry.dialog.trckbrTime->value(), 2);
    }
}

// With this option a failed read raises no box and sets the slider from the last value read, or to
// 0 if there is none.
TEST(InkDryDialog, AffirmReadDisableKeepsQuietAndShowsTheLastValueRead) {
    ToolRigOptions options;
    options.affirmReadDisable = true;
    {
        // The inner scope ends this rig before the next one is built.
        DryRig dry(options);
        dry.tool.Faults(test::SilentFor(QByteArray("\x12\x09", 2)));
        dry.dialog.show();
        EXPECT_TRUE(dry.tool.Boxes().isEmpty());
        dry.dialog.trckbrTime->setValue(3);
        QTest::mouseClick(dry.dialog.btnRead, Qt::LeftButton);
        EXPECT_EQ(dry.dialog.trckbrTime->value(), 0);  // nothing was read yet
    }
    DryRig dry(options);
    SetDryingTime(dry.tool, 100);
    dry.dialog.show();
    ASSERT_EQ(dry.dialog.trckbrTime->value(), 2);
    // The fault comes after a good read of 100, so the click has position 2 to fall back to from
    // 4.
    dry.tool.Faults(test::SilentFor(QByteArray("\x12\x09", 2)));
    dry.dialog.trckbrTime->setValue(4);
    QTest::mouseClick(dry.dialog.btnRead, Qt::LeftButton);
    EXPECT_EQ(dry.dialog.trckbrTime->value(), 2);
    EXPECT_TRUE(dry.tool.Boxes().isEmpty());
}

// The driver cannot reach the printer's port: the read fails and the set is reported as failed.
TEST(InkDryDialog, RefusedWriteSaysSetPrinterFail) {
    ToolRigOptions options;
    options.declareUsbPort = false;
    DryRig dry(options);
    dry.dialog.show();
    const TGlobalString& m = dry.tool.context().messages;
    EXPECT_EQ(dry.tool.BoxTexts(), QStringList({m.PrinterStatusError}));
    dry.dialog.trckbrTime->setValue(4);
    QTest::mouseClick(dry.dialog.btnSet, Qt::LeftButton);
    // The box from the failed read on show is still first in the list, so the set's own message is
    // the last.
    EXPECT_EQ(dry.tool.BoxTexts().last(), m.SetPrinterFail);
    EXPECT_EQ(dry.tool.Boxes().last().icon, MsgIcon::Error);
    EXPECT_TRUE(dry.tool.Frames().isEmpty());
    EXPECT_TRUE(dry.dialog.isVisible());
}

// Writes the documentation's screenshot when PS_WRITE_SCREENSHOTS is set.
TEST(InkDryScreenshot, English) {
    if (qEnvironmentVariableIsEmpty("PS_WRITE_SCREENSHOTS")) GTEST_SKIP() << "set PS_WRITE_SCREENSHOTS to write it";
    DryRig dry;
    SetDryingTime(dry.tool, 100);
    dry.dialog.show();
    const QString folder = QStringLiteral(PS_SOURCE_DIR "/docs/screenshots");
    // Saving a picture does not create missing folders.
    QDir().mkpath(folder);
    EXPECT_TRUE(dry.dialog.grab().save(folder + QStringLiteral("/uInkDry.png")));
}

}  // namespace
}  // namespace ps
