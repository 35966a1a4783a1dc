#include "tools/uInquiry.h"
#include "tools/uInquiry2.h"

#include "ToolRig.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace ps {
namespace {

using test::ToolRig;
using test::ToolRigOptions;

// Turns plain literals into the list type that the rig's frames are compared with.
QStringList Texts(std::initializer_list<const char*> items) {
    QStringList texts;
    for (const char* item : items) texts << QString::fromLatin1(item);
    return texts;
}

// The tests expect these defaults as text, "12345", "777" and "55%", so a change here has to be
// carried into them.
struct Counts {
    std::uint32_t total = 12345;
    std::uint32_t cartridge = 777;
    int inkPercent = 55;
};

// Replaces all three counters at once, so a caller that means to change one must repeat the
// others. No query is sent; an open dialog keeps its old text until it asks again.
void SetCounts(ToolRig& rig, const Counts& counts) {
    rig.Modify([counts](emu::PrinterState& s) {
        s.totalPages = counts.total;
        s.cartridgePages = counts.cartridge;
        s.inkLevelPercent = counts.inkPercent;
    });
}

// The query for the total. Faults built on it leave the other queries alone: the cartridge query
// 12 07 02 still brings 777 while this one fails. The length is given so that the bytes are taken
// by count, not up to a terminator.
const QByteArray kTotalQuery("\x12\x07\x05", 3);

struct InquiryRig {
    explicit InquiryRig(const ToolRigOptions& options = {})
        : tool(test::kInquiryItem, options), dialog(tool.context()) {
        SetCounts(tool, {});
    }
    ToolRig tool;
    TInquiry dialog;
};

// The same arrangement for the four-ink dialog with its own menu item; the order of the members
// matters here too.
struct Inquiry2Rig {
    explicit Inquiry2Rig(const ToolRigOptions& options = {})
        : tool(test::kInquiry2Item, options), dialog(tool.context()) {
        SetCounts(tool, {});
    }
    ToolRig tool;
    TInquiry2 dialog;
};

TEST(InquiryDialog, OnlyTheTotalIsShown) {
    InquiryRig inquiry;
    TInquiry& d = inquiry.dialog;
    d.show();
    for (const char* name : {"pnlBottom", "btnClose",   "btnPaperEnd", "pnlTop",     "grpPage", "btnTPage", "edtTPage",
                             "btnPage",   "edtBoxPage", "btnRedPage",  "edtRedPage", "grpInk",  "btnInk",   "edtBInk",
                             "btnRedInk", "edtRInk",    "pnlInfo",     "grp1",       "lblInfo", "lblWeb"})
        EXPECT_NE(d.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    for (QWidget* shown : std::initializer_list<QWidget*>{d.btnTPage, d.edtTPage, d.lblInfo, d.lblWeb, d.btnClose})
        EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{d.grpInk, d.btnPage, d.edtBoxPage, d.btnRedPage, d.edtRedPage, d.btnPaperEnd})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_EQ(d.grpPage->title(), QStringLiteral("Print Page"));
    EXPECT_EQ(d.btnTPage->text(), QStringLiteral("Total Page"));
    EXPECT_EQ(d.btnPage->text(), QStringLiteral("Black Inkbox Page"));
    EXPECT_EQ(d.grpInk->title(), QStringLiteral("Remainder Ink"));
    EXPECT_EQ(d.btnInk->text(), QStringLiteral("BlackInk Remaining"));
    EXPECT_EQ(d.grp1->title(), QStringLiteral("Explanation :"));
    EXPECT_EQ(d.btnClose->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Page counter"));
    EXPECT_TRUE(d.lblInfo->text().startsWith(QStringLiteral("Shows how many pages")));
    EXPECT_EQ(d.btnPage->toolTip(), QStringLiteral("Total number of pages printed"));
    EXPECT_TRUE(d.lblWeb->text().contains(QStringLiteral("https://shop.quillory.example/")));
    EXPECT_TRUE(d.edtTPage->isReadOnly());
    EXPECT_TRUE(d.edtTPage->font().bold());
}

TEST(InquiryDialog, ShowAsksInTheMechanismsOrder) {
    struct Case {
        const char* mechanism;
        QStringList frames;
        const char* cartridge;
    };
    const QStringList all = Texts({"12 07 07", "12 07 02", "12 07 05"});
    const QStringList noCartridge = Texts({"12 07 07", "12 07 05"});
    const std::vector<Case> cases = {
        {"A100", all, "777"},      {"A120", all, "777"},      {"A600", all, "777"},
        {"A500", noCartridge, ""}, {"A110", noCartridge, ""}, {"A400", noCartridge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mechanism);
        ToolRigOptions options;
        options.mechanism = QString::fromLatin1(c.mechanism);
        InquiryRig inquiry(options);
        const std::int64_t before = inquiry.tool.rig->clock.NowMs();
        inquiry.dialog.show();
        EXPECT_EQ(inquiry.tool.Frames(), c.frames);
        EXPECT_EQ(inquiry.dialog.edtTPage->text(), QStringLiteral("12345"));
        EXPECT_EQ(inquiry.dialog.edtBInk->text(), QStringLiteral("55%"));
        EXPECT_EQ(inquiry.dialog.edtBoxPage->text(), QString::fromLatin1(c.cartridge));
        EXPECT_TRUE(inquiry.tool.Boxes().isEmpty());
        // Two half-second pauses and the menu's pause before each query.
        EXPECT_GE(inquiry.tool.rig->clock.NowMs() - before, 2 * TInquiry::kPauseMs + c.frames.size() * 50);
    }
}

// The four bytes are read as a signed number, so 0xFFFFFFFF shows as -1 and 0x80000000 as
// -2147483648, the lowest value there is.
TEST(InquiryDialog, CountsAreSigned32BitNumbers) {
    InquiryRig inquiry;
    SetCounts(inquiry.tool, {0xFFFFFFFFu, 0x80000000u, 100});
    inquiry.dialog.show();
    EXPECT_EQ(inquiry.dialog.edtTPage->text(), QStringLiteral("-1"));
    EXPECT_EQ(inquiry.dialog.edtBoxPage->text(), QStringLiteral("-2147483648"));
    EXPECT_EQ(inquiry.dialog.edtBInk->text(), QStringLiteral("100%"));
}

// The dialog takes the 0% from the status byte, so the ink query 12 07 07 is missing from the
// frames while the cartridge and the total are still asked for.
TEST(InquiryDialog, InkUsedUpShowsZeroPercentWithoutAsking) {
    InquiryRig inquiry;
    SetCounts(inquiry.tool, {12345, 777, 0});  // the status byte says 1A
    // Without this status the dialog would take its ordinary path and the test would prove
    // nothing, so it stops here.
    ASSERT_EQ(inquiry.tool.printer().StatusByte(), 0x1A);
    inquiry.dialog.show();
    EXPECT_EQ(inquiry.tool.Frames(), Texts({"12 07 02", "12 07 05"}));
    EXPECT_EQ(inquiry.dialog.edtBInk->text(), QStringLiteral("0%"));
    EXPECT_EQ(inquiry.dialog.edtTPage->text(), QStringLiteral("12345"));
}

TEST(InquiryDialog, TotalButtonAsksAgain) {
    InquiryRig inquiry;
    inquiry.dialog.show();
    // Only the total differs from the defaults, and only the total is asked for again.
    SetCounts(inquiry.tool, {12400, 777, 55});
    inquiry.tool.ClearRecords();
    QTest::mouseClick(inquiry.dialog.btnTPage, Qt::LeftButton);
    EXPECT_EQ(inquiry.tool.Frames(), Texts({"12 07 05"}));
    EXPECT_EQ(inquiry.dialog.edtTPage->text(), QStringLiteral("12400"));
}

// Show would send several queries, yet the busy state is reported in a single box and no field is
// filled.
TEST(InquiryDialog, BusyPrinterIsNotAskedAndSaysSoOnce) {
    InquiryRig inquiry;
    inquiry.tool.Faults(test::Busy());
    inquiry.dialog.show();
    const TGlobalString& m = inquiry.tool.context().messages;
    EXPECT_EQ(inquiry.tool.BoxTexts(), QStringList({m.WaitingForPrinterWork}));
    EXPECT_EQ(inquiry.tool.Boxes()[0].icon, MsgIcon::Error);
    EXPECT_TRUE(inquiry.tool.Frames().isEmpty());
    EXPECT_TRUE(inquiry.dialog.edtTPage->text().isEmpty());
    EXPECT_TRUE(inquiry.dialog.edtBInk->text().isEmpty());

    // Once the printer has finished, the total's button asks it.
    inquiry.tool.Faults({});
    QTest::mouseClick(inquiry.dialog.btnTPage, Qt::LeftButton);
    EXPECT_EQ(inquiry.tool.Frames(), Texts({"12 07 05"}));
    EXPECT_EQ(inquiry.dialog.edtTPage->text(), QStringLiteral("12345"));
}

// The total is asked for last, so the cartridge count is already in its field when the fault
// strikes.
TEST(InquiryDialog, FailedTotalLeavesTheFieldEmptyWithoutAMessage) {
    struct Case {
        const char* name;
        emu::FaultPlan fault;
    };
    // Six bytes come before the count in the reply. 12345 is 0x3039, sent low byte first as 39 30
    // 00 00, so keeping nine bytes leaves three of its four.
    const std::vector<Case> cases = {
        {"silent", test::SilentFor(kTotalQuery)},
        // 39 30 00 without its last byte would read as 12345 from bytes the driver never gave.
        {"count cut short", test::TruncatedFor(kTotalQuery, 9)},
        {"only the echo", test::TruncatedFor(kTotalQuery, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InquiryRig inquiry;
        inquiry.tool.Faults(c.fault);
        inquiry.dialog.show();
        EXPECT_TRUE(inquiry.dialog.edtTPage->text().isEmpty());
        EXPECT_EQ(inquiry.dialog.edtBoxPage->text(), QStringLiteral("777"));
        EXPECT_TRUE(inquiry.tool.Boxes().isEmpty());
    }
}

// Without this option the same fault leaves the total empty; with it the field takes the last
// value read, even one that belongs to another query.
TEST(InquiryDialog, AffirmReadDisableShowsTheLastValueReadAfterAFailure) {
    ToolRigOptions options;
    options.affirmReadDisable = true;
    InquiryRig inquiry(options);
    inquiry.tool.Faults(test::SilentFor(kTotalQuery));
    inquiry.dialog.show();
    // The cartridge count was the dialog's last successful query.
    EXPECT_EQ(inquiry.dialog.edtTPage->text(), QStringLiteral("777"));
    EXPECT_TRUE(inquiry.tool.Boxes().isEmpty());
}

TEST(InquiryDialog, WebLinkOpensTheAddress) {
    InquiryRig inquiry;
    inquiry.dialog.show();
    // The signal is sent by hand in place of a click. It carries only "#", so the address opened
    // comes from the dialog and not from the link. The rig's ui keeps a list of the addresses
    // opened.
    emit inquiry.dialog.lblWeb->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(inquiry.tool.rig->ui.openedUrls, QList<QString>({QStringLiteral("https://shop.quillory.example/")}));
}

// Goes through show, a second query by button and the web link in one run, as the dialog has no
// other queries to tell apart.
TEST(Inquiry2Dialog, ShowAsksTheTotalOnly) {
    Inquiry2Rig inquiry;
    TInquiry2& d = inquiry.dialog;
    d.show();
    EXPECT_EQ(inquiry.tool.Frames(), Texts({"12 07 05"}));
    EXPECT_EQ(d.edtTPage->text(), QStringLiteral("12345"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Page counter (4 inks)"));
    EXPECT_EQ(d.btnTPage->text(), QStringLiteral("Total Page"));
    EXPECT_EQ(d.grpPage->title(), QStringLiteral("Print Page"));
    EXPECT_EQ(d.btnClose->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(d.lblInfo->text().startsWith(QStringLiteral("Shows how many pages a four-ink printer")));
    EXPECT_TRUE(d.lblWeb->isVisible());
    EXPECT_TRUE(inquiry.tool.Boxes().isEmpty());

    SetCounts(inquiry.tool, {0xFFFFFFFFu, 0, 55});
    // Removes the query made by show, so the list below holds only the one from the button.
    inquiry.tool.ClearRecords();
    QTest::mouseClick(d.btnTPage, Qt::LeftButton);
    EXPECT_EQ(inquiry.tool.Frames(), Texts({"12 07 05"}));
    EXPECT_EQ(d.edtTPage->text(), QStringLiteral("-1"));

    emit d.lblWeb->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(inquiry.tool.rig->ui.openedUrls.size(), 1);
}

// The four-ink dialog looks at no status byte: a busy printer is asked for its total (a read
// changes nothing on the printer) and the dialog says nothing.
TEST(Inquiry2Dialog, BusyPrinterIsAskedAllTheSame) {
    Inquiry2Rig inquiry;
    inquiry.tool.Faults(test::Busy());
    inquiry.dialog.show();
    // The same fault keeps TInquiry from sending anything.
    EXPECT_EQ(inquiry.tool.Frames(), Texts({"12 07 05"}));
    EXPECT_EQ(inquiry.dialog.edtTPage->text(), QStringLiteral("12345"));
    EXPECT_TRUE(inquiry.tool.Boxes().isEmpty());
}

TEST(Inquiry2Dialog, FailedQueryLeavesTheTotalAsItWas) {
    struct Case {
        const char* name;
        emu::FaultPlan fault;
    };
    const std::vector<Case> cases = {
        {"silent", test::SilentFor(kTotalQuery)},
        {"count cut short", test::TruncatedFor(kTotalQuery, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that neither a fault nor a field's text carries over.
        Inquiry2Rig inquiry;
        inquiry.dialog.show();
        ASSERT_EQ(inquiry.dialog.edtTPage->text(), QStringLiteral("12345"));
        // The printer's count moves on to 20000 before the failing query, so a field that still
        // says 12345 has kept its text and not read it again.
        SetCounts(inquiry.tool, {20000, 0, 55});
        inquiry.tool.Faults(c.fault);
        QTest::mouseClick(inquiry.dialog.btnTPage, Qt::LeftButton);
        EXPECT_EQ(inquiry.dialog.edtTPage->text(), QStringLiteral("12345"));
        EXPECT_TRUE(inquiry.tool.Boxes().isEmpty());
    }
}

// Writes the documentation's screenshots when PS_WRITE_SCREENSHOTS is set.
TEST(InquiryScreenshot, English) {
    // Skipping returns from the test at once, so a normal run writes no files.
    if (qEnvironmentVariableIsEmpty("PS_WRITE_SCREENSHOTS")) GTEST_SKIP() << "set PS_WRITE_SCREENSHOTS to write them";
    const QString folder = QStringLiteral(PS_SOURCE_DIR "/docs/screenshots");
    QDir().mkpath(folder);
    // The picture shows the default counts that the rig sets.
    InquiryRig inquiry;
    inquiry.dialog.show();
    EXPECT_TRUE(inquiry.dialog.grab().save(folder + QStringLiteral("/uInquiry.png")));
    Inquiry2Rig inquiry2;
    inquiry2.dialog.show();
    EXPECT_TRUE(inquiry2.dialog.grab().save(folder + QStringLiteral("/uInquiry2.png")));
}

}  // namespace
}  // namespace ps
