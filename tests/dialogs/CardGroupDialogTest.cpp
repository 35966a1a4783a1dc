/*
 * Drives the card and passbook settings dialog with simulated clicks and keys against an emulated
 * printer, then checks the widgets, the message boxes and the frames the printer received. Most
 * tests build a CardRig, preset item values or faults, show the dialog (which reads the values at
 * once), act on it, and compare the recorded frames as hex text. Records are usually cleared after
 * the show, so that what follows holds the frames of the tested action alone. Message boxes are
 * recorded by the rig's ui, and a test queues its answer before the click that raises the
 * question. Tests that need input blocking or another language use a WindowsContext instead.
 */
#include "dialogs/uInvoiceTypeSetGroup.h"

#include "backends/emulated/EmulatedUsbBus.h"
#include "emulator/ByteCodec.h"
#include "platform/UsbPortLibrary.h"
#include "support/EmulatorRig.h"
#include "support/NothingCutOff.h"
#include "support/SocketQueue.h"
#include "support/WindowsContext.h"
#include "widgets/uWaiting.h"

#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

namespace ps {

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;

using Dialog = TfrmInvoiceType_SetGruop;
using ItemValues = std::map<std::uint8_t, std::int32_t>;

// Item ids used in the read request and as keys of the printer's stored values. Writing uses other
// codes: 4B is written by 04 13, 0A by 00 0B, 0F by 00 10 and 4D by 00 1A.
constexpr std::uint8_t kTopOfForm = 0x4B;
constexpr std::uint8_t kLeftMargin = 0x0A;
constexpr std::uint8_t kCopyMode = 0x0F;
constexpr std::uint8_t kPageLength = 0x4D;

// What the test saw of the measurement's please-wait window.
struct WaitingSeen {
    bool shown = false;
    Qt::WindowModality modality = Qt::NonModal;
    // Has to be captured before the test restarts the timer with 0, which overwrites the interval.
    int closeInterval = 0;
    bool closeTimerRunning = false;
    // One frame at this moment means that the measurement has been started but its result not yet
    // requested.
    int framesWhileShown = 0;
};

// The dialog on an emulated printer (on a USB port, or behind a socket queue reached through
// the driver data channel), and what the printer received.
struct CardRig {
    // Owns the EmulatorRig itself and leaves queue null; the other constructor does the reverse
    // and borrows the rig inside the socket queue.
    explicit CardRig(const EmulatorRigOptions& options = {})
        : ownRig(std::make_unique<EmulatorRig>(options)), rig(*ownRig), dialog(*rig.context) {}
    explicit CardRig(std::unique_ptr<test::SocketQueue> socketQueue)
        : queue(std::move(socketQueue)), rig(queue->rig), dialog(*rig.context) {}

    // Overwrites just the ids given; other items keep what the emulator holds. Call it before
    // Show, because the dialog reads the values while it is being shown.
    void SetValues(const ItemValues& values) {
        rig.printer->Modify([&values](emu::PrinterState& state) {
            for (const auto& [id, value] : values) state.values[id] = value;
        });
    }
    // The layout comes first, since the choice also decides which items the show requests: four
    // for the passbook, three for the card.
    void Show(std::int32_t choice) {
        dialog.LayoutForChoice(choice);
        dialog.show();
    }
    // The frame bodies the printer received, as hex text.
    QStringList Frames() const {
        QStringList frames;
        for (const emu::ReceivedFrame& frame : rig.printer->Frames()) frames << emu::ToHexText(frame.bytes);
        return frames;
    }
    // The program's and the printer's clock runs on while the window waits; the test closes it
    // through its close timer as soon as it shows, instead of waiting eight real seconds.
    void CloseWaitingWindowWhenShown(int triesLeft = 200000) {
        // Must be armed before the click on Detect, because that click returns only after the
        // whole measurement. Each zero timer runs once in the event loop and arms the next until
        // the window is visible; when the tries run out, waiting.shown stays false. With the
        // dialog as context object, a pending timer is dropped once the dialog is destroyed.
        QTimer::singleShot(0, &dialog, [this, triesLeft] {
            TfrmWaiting* window = dialog.waitDlg1;
            if (window == nullptr || !window->isVisible()) {
                if (triesLeft > 0) CloseWaitingWindowWhenShown(triesLeft - 1);
                return;
            }
            // Everything is recorded before the clock and the timer are touched, so the values are
            // those the dialog itself set.
            waiting.shown = true;
            waiting.modality = window->windowModality();
            waiting.closeInterval = window->tmrClose->interval();
            waiting.closeTimerRunning = window->tmrClose->isActive();
            waiting.framesWhileShown = static_cast<int>(rig.printer->Frames().size());
            // Moves the emulated clock by the full measuring time, so that for program and printer
            // the wait has passed although the window closes at once.
            rig.clock.Advance(Dialog::kMeasureWaitMs);
            window->tmrClose->start(0);
        });
    }

    // Exactly one of ownRig and queue is set, depending on the constructor.
    std::unique_ptr<EmulatorRig> ownRig;
    std::unique_ptr<test::SocketQueue> queue;
    // Refers into ownRig or queue, so it must be declared after both, and dialog after it: members
    // are initialised in this order and destroyed in reverse, which lets the dialog go before the
    // context it uses.
    EmulatorRig& rig;
    Dialog dialog;
    WaitingSeen waiting;
};

// Returns a pointer so that one test body can run over both routes; true selects the socket queue.
std::unique_ptr<CardRig> MakeCardRig(bool socket) {
    return socket ? std::make_unique<CardRig>(std::make_unique<test::SocketQueue>()) : std::make_unique<CardRig>();
}

QStringList Texts(std::initializer_list<const char*> items) {
    QStringList texts;
    for (const char* item : items) texts << QString::fromLatin1(item);
    return texts;
}

// Returns -1 when nothing is selected, which the tests use for "no row marked". It looks at the
// selection and not at the current row, which Qt keeps separately.
int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// Needs a shown dialog, as it clicks at real coordinates. A failed ASSERT leaves this helper only;
// the calling test goes on.
void ClickRow(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    ASSERT_NE(item, nullptr) << row;
    // Without scrolling, a row far down the 90-row list would lie outside the viewport and the
    // click would miss it.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    ASSERT_EQ(SelectedRow(list), row);
}

// Sends real key events, so the field's key filtering applies, unlike with setText. The old text
// is cleared first because typing would otherwise add to it.
void TypeLength(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
}

TEST(CardGroupDialog, CaptionsAndControlsAsDesigned) {
    CardRig card;
    Dialog& d = card.dialog;
    EXPECT_EQ(d.size(), QSize(Dialog::kDesignClientWidth, Dialog::kDesignClientHeight));
    EXPECT_EQ(d.lblName1->text(), QStringLiteral("Tof Cut Sheets:"));
    EXPECT_EQ(d.lblName2->text(), QStringLiteral("Length of the card:"));
    EXPECT_EQ(d.lblName3->text(), QStringLiteral("Left Space:"));
    EXPECT_EQ(d.lblName4->text(), QStringLiteral("Copy Mode:"));
    EXPECT_EQ(d.btnDetect->text(), QStringLiteral("Detect:"));
    EXPECT_EQ(d.grp1->title(), QStringLiteral("Explanation :"));
    EXPECT_EQ(d.btnSet->text(), QStringLiteral("Set"));
    EXPECT_EQ(d.btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(d.lblInfo->text().startsWith(QStringLiteral("Set card top boundary")));
    EXPECT_EQ(d.lbl1->text(), QStringLiteral(" mm"));
    for (const char* name : {"pnl1", "pnlItem1", "pnlItem2", "pnlItem3", "pnlItem4", "lst1", "lst3", "lst4", "medt1",
                             "btnDetect", "grp1", "lblInfo", "pnlBottom", "btnSet", "btnCancel", "btnRead"})
        EXPECT_NE(d.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    // The button exists but is explicitly hidden; isHidden is used because isVisible would be
    // false for every child of a dialog not yet shown.
    EXPECT_TRUE(d.btnRead->isHidden());
}

TEST(CardGroupDialog, ListsAreFilledOnEveryShow) {
    CardRig card;
    Dialog& d = card.dialog;
    // The second round shows that the lists are emptied before they are filled: without that, lst1
    // would hold 180 rows.
    for (int show = 0; show < 2; ++show) {
        card.Show(Dialog::kChoicePassbook);
        // Rows run from -19 to 70 sixtieths of an inch, so row = value + 19. Row 0 is 19 / 60 *
        // 25.4 = 8.04 mm below zero, and row 89 is 70 / 60 * 25.4 = 29.63 mm.
        ASSERT_EQ(d.lst1->count(), 90);
        EXPECT_EQ(d.lst1->item(0)->text(), QStringLiteral("-19/60 Inch (-8.04mm)"));
        EXPECT_EQ(d.lst1->item(19)->text(), QStringLiteral("0/60 Inch (0.00mm)"));
        EXPECT_EQ(d.lst1->item(89)->text(), QStringLiteral("70/60 Inch (29.63mm)"));
        ASSERT_EQ(d.lst3->count(), 6);
        EXPECT_EQ(d.lst3->item(0)->text(), QStringLiteral("0/10 Inch (0.00mm)"));
        EXPECT_EQ(d.lst3->item(5)->text(), QStringLiteral("5/10 Inch (12.70mm)"));
        // "Auto" comes first although its stored value is 7; the layers 1 to 7 are stored as 0 to
        // 6, so their row is value + 1.
        ASSERT_EQ(d.lst4->count(), 8);
        EXPECT_EQ(d.lst4->item(0)->text(), QStringLiteral("Auto"));
        EXPECT_EQ(d.lst4->item(1)->text(), QStringLiteral("1Layer"));
        EXPECT_EQ(d.lst4->item(7)->text(), QStringLiteral("7Layer"));
        d.hide();
    }
    // Each show reads the values afresh.
    EXPECT_EQ(card.Frames().size(), 2);
}

TEST(CardGroupDialog, LayoutFollowsTheChoice) {
    struct Case {
        std::int32_t choice;
        int clientWidth;
        bool pageLengthShown;
        int item3Left;
        int item4Left;
    };
    // Form widths 540 and 710, less the frame.
    const Case passbook{4, 704, true, 349, 524};
    // Without the page length panel the two panels right of it move left by 171: 349 becomes 178
    // and 524 becomes 353.
    const Case card{3, 534, false, 178, 353};
    // Choices are applied in order on one dialog. 3 then 4 and 4 then 3 show that a layout can be
    // switched both ways with nothing left over; 5 after 3 and 2 after 4 leave the earlier layout
    // in place.
    const std::vector<std::pair<std::vector<std::int32_t>, Case>> cases = {
        {{4}, passbook}, {{3}, card}, {{3, 5}, card}, {{4, 2}, passbook}, {{3, 4}, passbook}, {{4, 3}, card}};
    for (const auto& [choices, expected] : cases) {
        CardRig rig;
        Dialog& d = rig.dialog;
        for (const std::int32_t choice : choices) d.LayoutForChoice(choice);
        SCOPED_TRACE(testing::Message() << "last choice " << choices.back());
        EXPECT_EQ(d.width(), expected.clientWidth);
        EXPECT_EQ(d.height(), Dialog::kDesignClientHeight);
        // isHidden reports the panel's own flag, so it works here although the dialog is never
        // shown.
        EXPECT_EQ(!d.pnlItem2->isHidden(), expected.pageLengthShown);
        EXPECT_EQ(d.pnlItem1->geometry(), QRect(3, 8, 170, 143));
        EXPECT_EQ(d.pnlItem3->geometry(), QRect(expected.item3Left, 8, 170, 143));
        EXPECT_EQ(d.pnlItem4->geometry(), QRect(expected.item4Left, 8, 170, 143));
        // The rightmost panel has to fit the narrowed form: in the card layout it starts at 353
        // and is 170 wide, within 534.
        EXPECT_LE(d.pnlItem4->geometry().right(), d.width());
        EXPECT_EQ(d.pnlBottom->width(), d.width());
    }
}

TEST(CardGroupDialog, ShowReadsAndMarksTheValues) {
    struct Case {
        const char* name;
        std::int32_t choice;
        ItemValues values;
        const char* request;
        int topRow, marginRow, copyRow;
        const char* length;
    };
    // The request is 05 03, the number of items, then their ids. A length is shown in whole
    // millimetres with two leading digits and ".0": 213 sixtieths are 90.17 mm and give "90.0",
    // 340 are 143.93 mm and give "144.0", 12 are 5.08 mm and give "05.0". The card asks for three
    // items, so its length field stays empty although the printer holds 213. Values just outside a
    // list, such as -20, 6 or 8, mark no row.
    const std::vector<Case> cases = {
        {"passbook, first entries",
         4,
         {{kTopOfForm, -19}, {kLeftMargin, 5}, {kCopyMode, 7}, {kPageLength, 213}},
         "05 03 04 4B 0A 0F 4D",
         0,
         5,
         0,
         "90.0"},
        {"card, last entries",
         3,
         {{kTopOfForm, 70}, {kLeftMargin, 0}, {kCopyMode, 6}, {kPageLength, 213}},
         "05 03 03 4B 0A 0F",
         89,
         0,
         7,
         ""},
        {"passbook, values out of range",
         4,
         {{kTopOfForm, -20}, {kLeftMargin, 6}, {kCopyMode, 8}, {kPageLength, 12}},
         "05 03 04 4B 0A 0F 4D",
         -1,
         -1,
         -1,
         "05.0"},
        {"passbook, middle entries",
         4,
         {{kTopOfForm, 0}, {kLeftMargin, 2}, {kCopyMode, 0}, {kPageLength, 340}},
         "05 03 04 4B 0A 0F 4D",
         19,
         2,
         1,
         "144.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardRig card;
        card.SetValues(c.values);
        card.Show(c.choice);
        Dialog& d = card.dialog;
        EXPECT_EQ(card.Frames(), Texts({c.request}));
        EXPECT_EQ(SelectedRow(d.lst1), c.topRow);
        EXPECT_EQ(SelectedRow(d.lst3), c.marginRow);
        EXPECT_EQ(SelectedRow(d.lst4), c.copyRow);
        EXPECT_EQ(d.medt1->text(), QString::fromLatin1(c.length));
        // Values outside the lists are passed over silently, with no message box.
        EXPECT_TRUE(card.rig.ui.boxes.isEmpty());
    }
}

TEST(CardGroupDialog, TopOfFormReplyBytes1380SelectTheFirstEntry) {
    CardRig card;
    card.SetValues({{kTopOfForm, -19}});
    card.Show(Dialog::kChoicePassbook);
    const std::vector<emu::SentReply> replies = card.rig.printer->Replies();
    ASSERT_EQ(replies.size(), 1u);
    // The item in the reply is its id 4B, the length 02 and two value bytes: 13 is the magnitude
    // 19, and 80 in the second byte marks it as negative.
    EXPECT_TRUE(emu::ToHexText(replies[0].bytes).contains(QStringLiteral("4B 02 13 80")));
    EXPECT_EQ(SelectedRow(card.dialog.lst1), 0);
}

TEST(CardGroupDialog, ShortOrHeadlessRepliesMarkOnlyWhatTheyHold) {
    struct Case {
        const char* name;
        emu::FaultPlan fault;
        int topRow, marginRow, copyRow;
        const char* length;
    };
    emu::FaultPlan twelveBytes;
    // The left margin's value would be byte 13, so just the top of form can be marked.
    twelveBytes.truncateTo = 12;  // up to the left margin's length byte
    emu::FaultPlan elevenBytes;
    // One byte fewer than the case above, and no row is marked at all; the two cases pin down the
    // boundary.
    elevenBytes.truncateTo = 11;
    emu::FaultPlan sixteenBytes;
    // Margin and copy mode take three bytes each (id, length, value), so the copy mode's value is
    // byte 16, the last one kept.
    sixteenBytes.truncateTo = 16;  // up to the copy mode, without the page length
    emu::FaultPlan noHead;
    noHead.garbageBefore = QByteArray("\xAA\xBB\xCC", 3);
    noHead.truncateTo = 3;
    emu::FaultPlan silent;
    silent.silent = true;
    const std::vector<Case> cases = {
        {"12 bytes", twelveBytes, 0, -1, -1, "42"}, {"11 bytes", elevenBytes, -1, -1, -1, "42"},
        {"16 bytes", sixteenBytes, 0, 5, 0, "42"},  {"no frame head", noHead, -1, -1, -1, "42"},
        {"no reply", silent, -1, -1, -1, "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardRig card;
        card.SetValues({{kTopOfForm, -19}, {kLeftMargin, 5}, {kCopyMode, 7}, {kPageLength, 213}});
        card.rig.printer->SetFaults(c.fault);
        // A text the printer never sent. It must survive the show, which proves that a reply
        // without the page length leaves the field alone. It is set before Show because the read
        // happens there.
        card.dialog.medt1->setText(QStringLiteral("42"));
        card.Show(Dialog::kChoicePassbook);
        EXPECT_EQ(SelectedRow(card.dialog.lst1), c.topRow);
        EXPECT_EQ(SelectedRow(card.dialog.lst3), c.marginRow);
        EXPECT_EQ(SelectedRow(card.dialog.lst4), c.copyRow);
        EXPECT_EQ(card.dialog.medt1->text(), QString::fromLatin1(c.length));
        EXPECT_TRUE(card.rig.ui.boxes.isEmpty());
    }
}

TEST(CardGroupDialog, SetSendsOneCombinedCommand) {
    struct Case {
        const char* name;
        std::int32_t choice;
        int topRow, marginRow, copyRow;  // -1: leave as read
        const char* typedLength;         // null: leave as read
        QStringList frames;
        ItemValues after;
    };
    // The settings go out between 05 01 and 05 02 in a fixed order: top of form, page length, left
    // margin, copy mode. 90 mm are 90 * 60 / 25.4 = 212.6, rounded to 213, hence D5 00. The card
    // sends no length, so the preset 100 stays. A typed 0.5 sends no length frame either. In the
    // last case 100 sixtieths (42.33 mm) were shown as 42.0, which goes back as 99.2, rounded to
    // 99, or 63 00.
    const std::vector<Case> cases = {
        {"passbook",
         4,
         0,
         0,
         0,
         "90",
         Texts({"05 01", "04 13 13 80", "00 1A D5 00", "00 0B 00", "00 10 07", "05 02"}),
         {{kTopOfForm, -19}, {kPageLength, 213}, {kLeftMargin, 0}, {kCopyMode, 7}}},
        {"card",
         3,
         89,
         5,
         1,
         nullptr,
         Texts({"05 01", "04 13 46 00", "00 0B 05", "00 10 00", "05 02"}),
         {{kTopOfForm, 70}, {kPageLength, 100}, {kLeftMargin, 5}, {kCopyMode, 0}}},
        {"passbook, half a millimetre",
         4,
         20,
         3,
         4,
         "0.5",
         Texts({"05 01", "04 13 01 00", "00 0B 03", "00 10 03", "05 02"}),
         {{kTopOfForm, 1}, {kPageLength, 100}, {kLeftMargin, 3}, {kCopyMode, 3}}},
        {"passbook, length as read",
         4,
         18,
         -1,
         -1,
         nullptr,
         Texts({"05 01", "04 13 01 80", "00 1A 63 00", "00 0B 02", "00 10 01", "05 02"}),
         {{kTopOfForm, -1}, {kPageLength, 99}, {kLeftMargin, 2}, {kCopyMode, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardRig card;
        // Starting values differ from what the cases write, so an item that was not sent shows up
        // in the check of the stored values. Rows left at -1 go back as read: margin 2 as 00 0B
        // 02, copy mode 1 as 00 10 01.
        card.SetValues({{kTopOfForm, 5}, {kLeftMargin, 2}, {kCopyMode, 1}, {kPageLength, 100}});
        card.Show(c.choice);
        Dialog& d = card.dialog;
        if (c.topRow >= 0) ClickRow(d.lst1, c.topRow);
        if (c.marginRow >= 0) ClickRow(d.lst3, c.marginRow);
        if (c.copyRow >= 0) ClickRow(d.lst4, c.copyRow);
        if (c.typedLength) TypeLength(d.medt1, QString::fromLatin1(c.typedLength));
        // Drops the read request of the show, so that the comparison below sees the frames of Set
        // alone.
        card.rig.printer->ClearRecords();

        QTest::mouseClick(d.btnSet, Qt::LeftButton);

        EXPECT_EQ(card.Frames(), c.frames);
        // The settings must be taken as commands; none of their bytes may end up as printed data.
        EXPECT_TRUE(card.rig.printer->PrintedData().isEmpty());
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(card.rig.ui.boxes.isEmpty());
        // The id is cast to int because a uint8_t would be streamed as a character.
        for (const auto& [id, value] : c.after) EXPECT_EQ(card.rig.printer->ItemValue(id), value) << int(id);
    }
}

TEST(CardGroupDialog, SetWithoutSelectionsSendsOnlyThePageLength) {
    CardRig card;
    emu::FaultPlan elevenBytes;
    // A reply cut at 11 bytes marks no row, which is how this test gets a dialog with all three
    // lists unselected.
    elevenBytes.truncateTo = 11;
    card.rig.printer->SetFaults(elevenBytes);
    card.Show(Dialog::kChoicePassbook);
    TypeLength(card.dialog.medt1, QStringLiteral("90"));
    card.rig.printer->ClearRecords();
    QTest::mouseClick(card.dialog.btnSet, Qt::LeftButton);
    // An unselected list contributes no frame, so the printer keeps its value for that item; the
    // opening and closing frames are still sent.
    EXPECT_EQ(card.Frames(), Texts({"05 01", "00 1A D5 00", "05 02"}));
}

TEST(CardGroupDialog, UnusablePageLengthIsRefused) {
    // Empty, a lone stop and two stops are no numbers. 99999 mm is one, but comes to about 236218
    // sixtieths, more than the two value bytes of the length frame can hold.
    for (const QString& text : {QString(), QStringLiteral("."), QStringLiteral("1.2.3"), QStringLiteral("99999")}) {
        SCOPED_TRACE(text.toStdString());
        CardRig card;
        card.Show(Dialog::kChoicePassbook);
        Dialog& d = card.dialog;
        // setText bypasses the key filtering, so the check made by Set itself is what is tested.
        d.medt1->setText(text);
        card.rig.printer->ClearRecords();

        QTest::mouseClick(d.btnSet, Qt::LeftButton);

        ASSERT_EQ(card.rig.ui.boxes.size(), 1);
        const RecordingUi::Box& box = card.rig.ui.boxes.front();
        EXPECT_EQ(box.text, card.rig.context->messages.PaperLengthInvalid);
        EXPECT_EQ(box.caption, card.rig.context->messages.ErrorTitle);
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        // The length is checked before anything is sent, so a refusal leaves no half-written
        // settings in the printer.
        EXPECT_TRUE(card.Frames().isEmpty());
        EXPECT_TRUE(d.isVisible());
        // Focus returns to the field and Set stays enabled, so the user can correct the length and
        // try again.
        EXPECT_EQ(d.focusWidget(), d.medt1);
        EXPECT_TRUE(d.btnSet->isEnabled());
    }
}

TEST(CardGroupDialog, LengthFieldTakesOnlyDigitsAndFullStop) {
    CardRig card;
    card.Show(Dialog::kChoicePassbook);
    QLineEdit* field = card.dialog.medt1;
    // Of the nine characters typed, 9, 0, the stop and 5 are kept; the comma is not taken as a
    // decimal separator.
    TypeLength(field, QStringLiteral("9a0 ,-.5x"));
    EXPECT_EQ(field->text(), QStringLiteral("90.5"));
    // Editing keys have to pass the filter as well: Backspace removes the 5, then Home and Delete
    // remove the leading 9.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("90."));
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), QStringLiteral("0."));
}

TEST(CardGroupDialog, MeasurementAnsweredCancelSendsNothing) {
    CardRig card;
    card.SetValues({{kPageLength, 213}});
    card.Show(Dialog::kChoicePassbook);
    Dialog& d = card.dialog;
    // Stands in for the result of an earlier measurement. It must be gone even though the user
    // cancels, while the length field keeps its 90.0.
    d.btnDetect->setToolTip(QStringLiteral("old"));
    card.rig.printer->ClearRecords();
    // Has to be queued before the click, because the question is asked and answered within it.
    card.rig.ui.answers.push_back(MsgResult::Cancel);

    QTest::mouseClick(d.btnDetect, Qt::LeftButton);

    ASSERT_EQ(card.rig.ui.boxes.size(), 1);
    const RecordingUi::Box& box = card.rig.ui.boxes.front();
    EXPECT_EQ(box.text, card.rig.context->messages.PutTheCard);
    EXPECT_EQ(box.caption, card.rig.context->messages.HintTitle);
    EXPECT_EQ(box.icon, MsgIcon::Information);
    EXPECT_EQ(box.buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(card.Frames().isEmpty());
    EXPECT_EQ(d.medt1->text(), QStringLiteral("90.0"));
    EXPECT_TRUE(d.btnDetect->toolTip().isEmpty());
}

// The same frames on a USB port and, through the driver data channel, on a socket queue.
TEST(CardGroupDialog, MeasurementShowsTheMeasuredLength) {
    for (const bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "socket queue" : "USB");
        const std::unique_ptr<CardRig> rig = MakeCardRig(socket);
        CardRig& card = *rig;
        card.Show(Dialog::kChoicePassbook);
        Dialog& d = card.dialog;
        // No page length was preset, and the show puts "00.0" in the field; the 90.0 further down
        // can therefore come from the measurement alone.
        EXPECT_EQ(d.medt1->text(), QStringLiteral("00.0"));
        card.rig.printer->ClearRecords();
        card.rig.ui.answers.push_back(MsgResult::Ok);
        card.CloseWaitingWindowWhenShown();

        QTest::mouseClick(d.btnDetect, Qt::LeftButton);

        // 00 1B 00 00 starts the measurement; 05 03 01 4E then reads one item, 4E, with the
        // result.
        EXPECT_EQ(card.Frames(), Texts({"00 1B 00 00", "05 03 01 4E"}));
        ASSERT_TRUE(card.waiting.shown);
        EXPECT_EQ(card.waiting.modality, Qt::ApplicationModal);
        EXPECT_EQ(card.waiting.closeInterval, Dialog::kMeasureWaitMs);
        EXPECT_TRUE(card.waiting.closeTimerRunning);
        EXPECT_EQ(card.waiting.framesWhileShown, 1);  // the read waits for the window
        // The pointer must be null once the window is gone, since CloseWaitingWindowWhenShown
        // polls it and would otherwise touch a dead window.
        EXPECT_EQ(d.waitDlg1, nullptr);
        // The emulated printer finds 213 sixtieths of an inch.
        EXPECT_EQ(d.medt1->text(), QStringLiteral("90.0"));
        // The tooltip holds the raw result in hexadecimal: d5 is 213.
        EXPECT_EQ(d.btnDetect->toolTip(), QStringLiteral("d5"));
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.btnSet->isEnabled());
    }
}

TEST(CardGroupDialog, MeasurementWithoutReplyLeavesTheFieldEmpty) {
    CardRig card;
    card.Show(Dialog::kChoicePassbook);
    emu::FaultPlan silent;
    silent.silent = true;
    // Limits the silence to the request for the result, so that the start frame is handled as
    // usual. The array holds the frame body exactly as the Frames check shows it.
    silent.onlyFor = QByteArray("\x05\x03\x01\x4E", 4);
    card.rig.printer->SetFaults(silent);
    card.rig.printer->ClearRecords();
    card.rig.ui.answers.push_back(MsgResult::Ok);
    card.CloseWaitingWindowWhenShown();

    QTest::mouseClick(card.dialog.btnDetect, Qt::LeftButton);

    EXPECT_TRUE(card.waiting.shown);
    EXPECT_EQ(card.Frames(), Texts({"00 1B 00 00", "05 03 01 4E"}));
    // The show had filled the field, so an empty text means that the measurement cleared it and no
    // stale length can be taken for a result.
    EXPECT_TRUE(card.dialog.medt1->text().isEmpty());
    EXPECT_TRUE(card.dialog.btnDetect->toolTip().isEmpty());
    EXPECT_EQ(card.rig.ui.boxes.size(), 1);  // the question alone
}

// While the values are read the user's clicks are dropped, and a press that does
// not pass the windows' input filter starts no second exchange; afterwards the dialog works.
TEST(CardGroupDialog, InputDuringAnExchangeStartsNoSecondExchange) {
    EmulatorRig rig;
    test::WindowsContext windows(rig, EmulatorRigOptions().menuFile);
    Dialog dialog(*windows.context);
    dialog.LayoutForChoice(Dialog::kChoiceCard);
    const auto pressEverything = [&] {
        // Mouse clicks travel as events and can be stopped by the input filter. click() and
        // reject() below call the dialog directly and bypass it, so there the dialog's own guard
        // has to hold.
        QTest::mouseClick(dialog.btnSet, Qt::LeftButton);
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        dialog.btnSet->click();
        dialog.btnDetect->click();
        dialog.reject();
    };
    // Reads the printer's records anew at each call, so the same lambda serves before and after
    // ClearRecords.
    const auto frames = [&] {
        QStringList texts;
        for (const emu::ReceivedFrame& frame : rig.printer->Frames()) texts << emu::ToHexText(frame.bytes);
        return texts;
    };
    bool hookRan = false;  // in an exchange, with the input filter on
    // The armed function runs from the clock while the dialog is in its exchange, that is, inside
    // dialog.show() below. It has to be armed before the show.
    windows.clock.Arm([&] {
        hookRan = windows.ui.InputBlocked();
        pressEverything();
    });
    rig.printer->ClearRecords();
    dialog.show();
    // Fails both when the hook never ran and when input was not blocked at that moment; without it
    // the checks below could pass with nothing having been pressed.
    ASSERT_TRUE(hookRan);
    // One read request and nothing else: neither Set nor Detect got a frame out, and the dialog is
    // still open despite Cancel and reject().
    EXPECT_EQ(frames(), Texts({"05 03 03 4B 0A 0F"}));
    EXPECT_TRUE(dialog.isVisible());

    // Afterwards the dialog takes input: Set writes the choice and closes it.
    ClickRow(dialog.lst3, 2);
    rig.printer->ClearRecords();
    QTest::mouseClick(dialog.btnSet, Qt::LeftButton);
    // A single opening frame means a single write; a press kept back from the exchange would have
    // added another.
    EXPECT_EQ(frames().count(QStringLiteral("05 01")), 1);
    EXPECT_TRUE(frames().contains(QStringLiteral("00 0B 02")));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(windows.ui.answeredBoxes.isEmpty());
    EXPECT_FALSE(windows.ui.InputBlocked());
}

TEST(CardGroupDialog, OfflinePrinterIsReportedAndNothingIsExchanged) {
    EmulatorRigOptions options;
    options.offline = true;
    CardRig card(options);
    card.Show(Dialog::kChoicePassbook);
    Dialog& d = card.dialog;
    const TGlobalString& m = card.rig.context->messages;
    // The first box comes from the show itself. The lists are still filled, but no row is marked.
    ASSERT_EQ(card.rig.ui.boxes.size(), 1);
    EXPECT_EQ(card.rig.ui.boxes[0].text, m.PrinterNotFound);
    EXPECT_EQ(card.rig.ui.boxes[0].caption, m.HintTitle);
    EXPECT_EQ(card.rig.ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_EQ(d.lst1->count(), 90);
    EXPECT_EQ(SelectedRow(d.lst1), -1);
    EXPECT_EQ(SelectedRow(d.lst3), -1);
    EXPECT_EQ(SelectedRow(d.lst4), -1);
    EXPECT_TRUE(d.medt1->text().isEmpty());

    card.rig.ui.answers.push_back(MsgResult::Ok);
    card.CloseWaitingWindowWhenShown();
    QTest::mouseClick(d.btnDetect, Qt::LeftButton);
    // The offline check comes after the question but before the measurement starts, so the
    // please-wait window never appears.
    EXPECT_FALSE(card.waiting.shown);
    ASSERT_EQ(card.rig.ui.boxes.size(), 3);  // the question, then the offline printer
    EXPECT_EQ(card.rig.ui.boxes[2].text, m.PrinterNotFound);

    ClickRow(d.lst1, 0);
    TypeLength(d.medt1, QStringLiteral("90"));
    QTest::mouseClick(d.btnSet, Qt::LeftButton);
    ASSERT_EQ(card.rig.ui.boxes.size(), 4);
    EXPECT_EQ(card.rig.ui.boxes[3].text, m.PrinterNotFound);
    EXPECT_TRUE(d.isVisible());  // the choices stay for another try
    // The records were not cleared in this test, so this covers the show, Detect and Set together.
    EXPECT_TRUE(card.Frames().isEmpty());
}

TEST(CardGroupDialog, WriteTheUsbPrinterDidNotTakeIsReportedAndTheChoicesStay) {
    CardRig card;
    card.Show(Dialog::kChoicePassbook);
    Dialog& d = card.dialog;
    ClickRow(d.lst1, 0);
    TypeLength(d.medt1, QStringLiteral("90"));
    // The printer is unplugged: the spooler still names its USB port, but no device answers.
    EmulatedUsbBus emptyBus;
    UsbPortLibrary noPrinters(emptyBus);
    // The context holds a plain pointer, and noPrinters is destroyed before card; the pointer must
    // not be used beyond that, so the rig's own ports are put back below.
    card.rig.context->ports = &noPrinters;
    card.rig.printer->ClearRecords();
    QTest::mouseClick(d.btnSet, Qt::LeftButton);
    ASSERT_EQ(card.rig.ui.boxes.size(), 1);
    // The text differs from the offline case: there the printer is reported as not found, here the
    // write itself failed.
    EXPECT_EQ(card.rig.ui.boxes[0].text, card.rig.context->messages.SetPrinterFail);
    EXPECT_EQ(card.rig.ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(card.Frames().isEmpty());

    // Plugged in again, the same choices go out.
    card.rig.context->ports = card.rig.ports.get();
    // No row is clicked and no length typed again; the stored -19 and 213 below prove that the
    // dialog kept the choices through the failure.
    QTest::mouseClick(d.btnSet, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(card.rig.printer->ItemValue(0x4B), -19);
    EXPECT_EQ(card.rig.printer->ItemValue(0x4D), 213);
}

// A printer on a socket queue is read, marked and written through the driver data channel,
// with the frames the USB route sends.
TEST(CardGroupDialog, SocketPrinterIsReadMarkedAndWrittenAsOnUsb) {
    for (const bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "socket queue" : "USB");
        const std::unique_ptr<CardRig> rig = MakeCardRig(socket);
        CardRig& card = *rig;
        card.SetValues({{kTopOfForm, -19}, {kLeftMargin, 5}, {kCopyMode, 7}, {kPageLength, 213}});
        card.Show(Dialog::kChoicePassbook);
        Dialog& d = card.dialog;
        EXPECT_EQ(card.Frames(), Texts({"05 03 04 4B 0A 0F 4D"}));
        EXPECT_EQ(SelectedRow(d.lst1), 0);
        EXPECT_EQ(SelectedRow(d.lst3), 5);
        EXPECT_EQ(SelectedRow(d.lst4), 0);
        EXPECT_EQ(d.medt1->text(), QStringLiteral("90.0"));

        // Each row differs from the one the read marked, so the write cannot pass by sending the
        // old values back. Row 20 is 20 - 19 = 1, copy row 4 is value 3, and 100 mm are 236.2,
        // rounded to 236, or EC 00.
        ClickRow(d.lst1, 20);
        ClickRow(d.lst3, 3);
        ClickRow(d.lst4, 4);
        TypeLength(d.medt1, QStringLiteral("100"));
        card.rig.printer->ClearRecords();
        QTest::mouseClick(d.btnSet, Qt::LeftButton);

        EXPECT_EQ(card.Frames(), Texts({"05 01", "04 13 01 00", "00 1A EC 00", "00 0B 03", "00 10 03", "05 02"}));
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(card.rig.ui.boxes.isEmpty());
        EXPECT_EQ(card.rig.printer->ItemValue(kTopOfForm), 1);
        EXPECT_EQ(card.rig.printer->ItemValue(kPageLength), 236);
    }
}

// Off USB with no driver that reaches the printer: nothing is marked, and Set says that the
// printer did not take the write, as on USB, and keeps the choices.
TEST(CardGroupDialog, UnreachablePrinterOffUsbIsReportedAndTheChoicesStay) {
    EmulatorRigOptions options;
    options.declareUsbPort = false;
    CardRig card(options);
    card.SetValues({{kTopOfForm, -19}, {kLeftMargin, 5}, {kCopyMode, 7}, {kPageLength, 213}});
    card.Show(Dialog::kChoicePassbook);
    Dialog& d = card.dialog;
    EXPECT_EQ(SelectedRow(d.lst1), -1);
    EXPECT_EQ(SelectedRow(d.lst3), -1);
    EXPECT_EQ(SelectedRow(d.lst4), -1);
    EXPECT_TRUE(d.medt1->text().isEmpty());
    // Unlike an offline printer, an unreachable one raises no box on the show; the user hears of
    // it at Set.
    EXPECT_TRUE(card.rig.ui.boxes.isEmpty());

    ClickRow(d.lst1, 40);
    ClickRow(d.lst4, 2);
    TypeLength(d.medt1, QStringLiteral("100"));
    QTest::mouseClick(d.btnSet, Qt::LeftButton);

    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(card.rig.ui.boxes.size(), 1);
    EXPECT_EQ(card.rig.ui.boxes[0].text, card.rig.context->messages.SetPrinterFail);
    EXPECT_EQ(card.rig.ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_EQ(SelectedRow(d.lst1), 40);
    EXPECT_TRUE(card.Frames().isEmpty());
    // The printer still holds the preset value, so the failed write changed nothing.
    EXPECT_EQ(card.rig.printer->ItemValue(kTopOfForm), -19);
}

TEST(CardGroupDialog, CancelAndEscapeCloseWithoutSending) {
    for (const bool escape : {false, true}) {
        CardRig card;
        card.Show(Dialog::kChoicePassbook);
        card.rig.printer->ClearRecords();
        // Makes an unsaved choice first, so that closing has something it must not send.
        ClickRow(card.dialog.lst1, 0);
        // Escape is sent to the list and not to the dialog, as it would be when the user has just
        // clicked a row; the list must let it through.
        if (escape)
            QTest::keyClick(card.dialog.lst1, Qt::Key_Escape);
        else
            QTest::mouseClick(card.dialog.btnCancel, Qt::LeftButton);
        EXPECT_FALSE(card.dialog.isVisible()) << escape;
        EXPECT_EQ(card.dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(card.Frames().isEmpty()) << escape;
    }
}

// The passbook layout with values read from the emulator, for the documentation; written only
// when PS_SCREENSHOT_DIR names a folder.
TEST(CardGroupDialog, Screenshot) {
    const QByteArray dirVariable = qgetenv("PS_SCREENSHOT_DIR");
    // Checked before the rig is built; GTEST_SKIP also leaves the test, so nothing is written
    // without a folder.
    if (dirVariable.isEmpty()) GTEST_SKIP() << "PS_SCREENSHOT_DIR is not set";
    CardRig card;
    card.SetValues({{kTopOfForm, 0}, {kLeftMargin, 1}, {kCopyMode, 7}, {kPageLength, 213}});
    card.Show(Dialog::kChoicePassbook);
    card.dialog.setWindowTitle(QStringLiteral("Passbook"));
    const QString file = QDir(QString::fromLocal8Bit(dirVariable)).filePath(QStringLiteral("card-group-dialog.png"));
    ASSERT_TRUE(card.dialog.grab().save(file));
    // The saved image counts device pixels and the dialog's size logical ones, so the size is
    // scaled. Reading the file back also proves that it is a valid image.
    EXPECT_EQ(QImage(file).size(), card.dialog.size() * card.dialog.devicePixelRatio());
}

// Every caption shows whole in each language, in the card and the passbook layout.
TEST(CardGroupDialog, NothingIsCutOffInAnyLanguage) {
    for (const TProgramLanguage language :
         {TProgramLanguage::plEN, TProgramLanguage::plCN, TProgramLanguage::plCHT, TProgramLanguage::plJP}) {
        // The explicit std::int32_t gives both list elements one type, which the loop's deduced
        // initializer list requires.
        for (const std::int32_t choice : {Dialog::kChoiceCard, std::int32_t{4}}) {
            EmulatorRig rig;
            test::WindowsContext windows(rig, EmulatorRigOptions().menuFile, language);
            Dialog dialog(*windows.context);
            dialog.LayoutForChoice(choice);
            dialog.show();
            // The text passed along names language and choice, so a failure can be traced to its
            // pass through the loops.
            test::ExpectNothingCutOff(dialog,
                                      LanguageCode(language).toStdString() + " choice " + std::to_string(choice));
            // A name too long for its label ends in "..." and is whole in its tooltip and for a
            // screen reader.
            const QString whole = windows.context->messages.Group64_Name2;
            if (dialog.lblName2->text() != whole) {
                // The ending is the single ellipsis character U+2026, not three full stops.
                EXPECT_TRUE(dialog.lblName2->text().endsWith(QChar(0x2026)));
                EXPECT_EQ(dialog.lblName2->toolTip(), whole);
                EXPECT_EQ(dialog.lblName2->accessibleName(), whole);
            } else {
                // A name that fits gets no accessible name of its own, because the label's text
                // already says it in full.
                EXPECT_TRUE(dialog.lblName2->accessibleName().isEmpty());
            }
        }
    }
}

}  // namespace
}  // namespace ps
