/*
 * Drives the sub-group settings dialog against an emulated printer and checks its layout, its
 * lists, its messages and the exact bytes it exchanges. A test takes a rig on the sample menu or
 * on a menu text built by the helpers below, sets printer values, and shows the dialog, which
 * reads the values of its page from the printer during show(). It then picks list rows, clicks Set
 * and compares the recorded frames, the printer values and the message boxes. Frames accumulate in
 * the emulated printer, so tests clear the records between the page read and the write they want
 * to see alone.
 */
#include "dialogs/uSetGroupItem.h"

#include "backends/emulated/EmulatedUsbBus.h"
#include "platform/UsbPortLibrary.h"
#include "support/EmulatorRig.h"
#include "support/NothingCutOff.h"
#include "support/SocketQueue.h"
#include "support/TempFiles.h"
#include "support/WindowsContext.h"

#include <QAccessible>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace ps {

// Readable failure messages for Qt values.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}
// Frame bodies are control bytes, so a failed comparison prints them as spaced hex pairs such as
// "04 01 1e 00".
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << bytes.toHex(' ').toStdString();
}
inline void PrintTo(const QRect& rect, std::ostream* os) {
    *os << "(" << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height() << ")";
}
inline void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << "x" << size.height();
}

namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;
using test::TempFiles;

// PS_SOURCE_DIR has to be a string literal macro, because the path is joined to it by literal
// concatenation at compile time.
const QString kSampleMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");

// One item of a fixture sub-group: id byte of its read command (its set command is 04 id), value
// width, rule and note.
struct GroupItemText {
    QString title;
    QString id;
    int width = 1;
    // The doubled backslash puts the two characters \r into the menu file, where they separate the
    // entries. This rule gives a list of two rows, value 1 shown as "One" and value 2 as "Two".
    QString rule = QStringLiteral("1=One\\r2=Two");
    // The dialog puts its caption in place of %s. Having no digit after the percent sign, it is
    // also left alone by the QString::arg calls below.
    QString note = QStringLiteral("Note of %s");
};

// Builds the menu section of one item. With group "01" and number 1 the heading becomes
// [SubGroup01Item01] and TaskIndex 61. Each arg call fills the lowest markers still in the text,
// so the order of the calls must follow the marker numbers. A title, note or id containing a
// marker such as %1 would be picked up by a later call and shift the rest; rule and group are
// filled together in the last call, so a marker in them stays as it is.
QString GroupItemSection(const QString& group, int number, const GroupItemText& item) {
    return QStringLiteral(
               "[SubGroup%8Item%1]\nTaskIndex=%2\nName=Group%8_%1\nIcon=01_LINE_SPACING\nTitle.EN=%3\n"
               "Note.EN=%4\nGetInstruction=%5\nSetInstruction=1B 1D 1E 04 %5\nParameterCount=%6\n"
               "RuleType=ENUM\nRule.EN=%7\nDefault=1\nSubGroup=0\n\n")
        .arg(number, 2, 10, QLatin1Char('0'))
        .arg(60 + number)
        .arg(item.title, item.note, item.id)
        .arg(item.width)
        .arg(item.rule, group);
}

// ItemCount comes from the vector, so heading and item sections agree; item numbers start at 1. An
// empty vector gives ItemCount=0 and no item sections, which is what the second group gets by
// default.
QString GroupListText(const QString& group, const std::vector<GroupItemText>& items) {
    QString text = QStringLiteral("[SubGroup%1]\nItemCount=%2\n\n").arg(group).arg(items.size());
    for (size_t i = 0; i < items.size(); ++i) text += GroupItemSection(group, static_cast<int>(i) + 1, items[i]);
    return text;
}

// A menu whose one base item leads to sub-group 1 with these items (and sub-group 2 with others).
QString GroupMenuText(const std::vector<GroupItemText>& items, const std::vector<GroupItemText>& secondGroup = {}) {
    // The group lists are appended as finished text instead of through arg, so percent signs in
    // notes cannot disturb this part. The Enter and Save commands here are the ones the tests
    // expect as 05 01 and 05 02 around the item writes.
    QString text = QStringLiteral(
        "[GlobalSettings]\nPrinterName=Quillory TX-300\nMenuVersion=0\nSectionCount=3\n"
        "EnterInstruction=1B 1D 1E 05 01 1B 1D 1F\nSaveInstruction=1B 1D 1E 05 02 1B 1D 1F\n"
        "InstructionTail=1B 1D 1F\nGetInstructionClass=1B 1D 1E 05 03\nAffirmReadDisable=0\n"
        "TimeOutItem=3000\nTimeOutPage=3500\nReturnPrefix=1B 1D 1E 05 03\n\n"
        "[BaseItemME]\nName=Basic\nIcon=100_SETTINGS\nTitle.EN=Basic\n\n"
        "[BaseSection]\nItemCount=1\n\n"
        "[BaseItem01]\nTaskIndex=1\nName=FormType\nIcon=01_LINE_SPACING\nTitle.EN=Form type\nGetInstruction=20\n"
        "SetInstruction=1B 1D 1E 00 20\nParameterCount=1\nRuleType=ENUM\nRule.EN=0=Plain\\r1=Custom\nDefault=0\n"
        "SubGroup=1\n\n");
    return text + GroupListText(QStringLiteral("01"), items) + GroupListText(QStringLiteral("02"), secondGroup);
}

// Items get consecutive ids from hex 41 on, so item 1 is 0x41 and item 2 is 0x42 when a test looks
// up a printer value. Width, rule and note keep their defaults: one byte, values 1 and 2.
std::vector<GroupItemText> PlainGroupItems(int count) {
    std::vector<GroupItemText> items;
    for (int i = 1; i <= count; ++i)
        items.push_back({QStringLiteral("Item %1").arg(i), QStringLiteral("%1").arg(0x40 + i, 2, 16).toUpper()});
    return items;
}

// A program context and printer on a menu written for the test.
struct FixtureRig {
    // Any menuFile the caller put into the options is replaced by the written file. The file has
    // to exist before the rig is built, hence the pointer that is filled in the body.
    explicit FixtureRig(const QString& menuText, EmulatorRigOptions options = {}) {
        options.menuFile = files.WriteUtf8(QStringLiteral("menu.Dat"), menuText);
        rig = std::make_unique<EmulatorRig>(options);
    }
    // Declared ahead of rig so that it is destroyed after it; the rig was given a path that
    // belongs to this object.
    TempFiles files;
    std::unique_ptr<EmulatorRig> rig;
};

// fromHex skips characters that are not hex digits, so a typing error gives a shorter array
// instead of an error.
QByteArray Bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Copies the recorded frames in the order the printer lists them. The bytes come without the
// opening 1B 1D 1E and the tail 1B 1D 1F: the menu's Enter command 1B 1D 1E 05 01 1B 1D 1F is
// compared as 05 01.
std::vector<QByteArray> FrameBodies(const EmulatorRig& rig) {
    std::vector<QByteArray> bodies;
    for (const emu::ReceivedFrame& frame : rig.printer->Frames()) bodies.push_back(frame.bytes);
    return bodies;
}

// Looks at the selection and not at currentRow(), which can still name a row after
// clearSelection(). Returns -1 when nothing is selected; with several selected rows it reports the
// first of Qt's list, so a test that cares checks the count too.
int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// isHidden() tells whether the panel itself was hidden, whatever the state of the dialog around
// it; isVisible() would also be false for every panel of a closed dialog.
int VisiblePanels(const TFormSetGroupItem& dialog) {
    int visible = 0;
    for (const QFrame* panel : dialog.pnlItem) visible += panel->isHidden() ? 0 : 1;
    return visible;
}

// Sends press and release as mouse events and returns once they are handled, so frames, boxes and
// the dialog's state can be checked on the next line.
void ClickSet(TFormSetGroupItem& dialog) {
    QTest::mouseClick(dialog.btnSet, Qt::LeftButton);
}

// A dialog shown for a sub-group, as the option dialog hands over.
std::unique_ptr<TFormSetGroupItem> ShownDialog(EmulatorRig& rig, std::int32_t subGroup,
                                               const QString& caption = QStringLiteral("Passbook A")) {
    // SetParameters has to come before show(), because it picks the page that show() reads from
    // the printer. When this returns, the page read is over and its frame is in the records. The
    // dialog works on the rig's context, so the rig must outlive it.
    auto dialog = std::make_unique<TFormSetGroupItem>(*rig.context);
    dialog->SetParameters(caption, subGroup);
    dialog->show();
    return dialog;
}

TEST(GroupItemDialog, ControlsCarryTheirNamesPlacesAndCaptions) {
    EmulatorRig rig;
    TFormSetGroupItem dialog(*rig.context);
    EXPECT_EQ(dialog.size(), QSize(695, 440));
    // Left edges of the four columns. Slots 5 to 8 use them again in the second row: for k = 6, (6
    // - 1) % 4 = 1 gives x = 174, and y is 167 because k is above 4.
    const int lefts[] = {3, 174, 345, 519};
    for (int k = 1; k <= 8; ++k) {
        const auto slot = static_cast<size_t>(k - 1);
        const QString number = QString::number(k);
        EXPECT_EQ(dialog.findChild<QFrame*>(QStringLiteral("pnlItem") + number), dialog.pnlItem[slot]);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lblName") + number), dialog.lblName[slot]);
        EXPECT_EQ(dialog.findChild<QListWidget*>(QStringLiteral("lst") + number), dialog.lst[slot]);
        EXPECT_EQ(dialog.pnlItem[slot]->geometry(), QRect(lefts[(k - 1) % 4], k <= 4 ? 8 : 167, 170, 143)) << k;
        EXPECT_TRUE(dialog.pnlItem[slot]->isHidden());
        EXPECT_EQ(dialog.lst[slot]->parentWidget(), dialog.pnlItem[slot]);
    }
    EXPECT_EQ(dialog.findChild<QGroupBox*>(QStringLiteral("grp1")), dialog.grp1);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lblInfo")), dialog.lblInfo);
    EXPECT_EQ(dialog.findChild<QFrame*>(QStringLiteral("pnlBottom")), dialog.pnlBottom);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("btnSet")), dialog.btnSet);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("btnCancel")), dialog.btnCancel);
    EXPECT_EQ(dialog.grp1->title(), QStringLiteral("Explanation :"));
    EXPECT_EQ(dialog.btnSet->text(), QStringLiteral("Set"));
    // The note box lies below the second row of panels, the buttons below it.
    EXPECT_GE(dialog.grp1->y(), 167 + 143);
    // QRect::bottom() is y + height - 1, the last pixel row inside the rectangle. For the same
    // reason the button panel ends at 439 in a form 440 high.
    EXPECT_GE(dialog.pnlBottom->y(), dialog.grp1->geometry().bottom());
    EXPECT_EQ(dialog.pnlBottom->geometry().bottom(), 439);
}

// The page is 127 + sub-group, so 1 gives 128 and 64 gives 191. One dialog takes all three numbers
// in turn and is never shown, so the page and the title must follow from SetParameters alone.
TEST(GroupItemDialog, SubGroupNumberGivesItsPage) {
    EmulatorRig rig;
    TFormSetGroupItem dialog(*rig.context);
    const std::pair<std::int32_t, std::uint8_t> rows[] = {{1, 128}, {2, 129}, {64, 191}};
    for (const auto& [subGroup, page] : rows) {
        dialog.SetParameters(QStringLiteral("Group %1").arg(subGroup), subGroup);
        EXPECT_EQ(dialog.PageId(), page) << subGroup;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Group %1").arg(subGroup));
    }
}

// The title is set before the number is checked, so it stays changed although the call throws. The
// largest 32-bit number is in the list because adding 127 to it no longer fits the type, so a
// check made after such an addition could not be relied on.
TEST(GroupItemDialog, SubGroupOutOfRangeIsRefusedAfterTheCaptionChanged) {
    EmulatorRig rig;
    TFormSetGroupItem dialog(*rig.context);
    // 65 gives page 192; 129 and 200 would wrap round to pages 0 and 71.
    for (const std::int32_t subGroup : {65, 129, 200, 2147483647}) {
        // Written out instead of using EXPECT_THROW so that the message can be compared as well;
        // what() must carry the same text as Message(), in UTF-8.
        try {
            dialog.SetParameters(QStringLiteral("Card %1").arg(subGroup), subGroup);
            ADD_FAILURE() << "no error for " << subGroup;
        } catch (const SubGroupOutOfIndexError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("SubGroup out of index: %1").arg(subGroup));
            EXPECT_EQ(QString::fromStdString(error.what()), error.Message());
        }
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Card %1").arg(subGroup));
    }
}

// Up to four items the form is 300 high with one row of panels; from five on it is 468 high with
// two. The widths for one to three items end 10 pixels right of the last panel: 3 + 170 + 10 =
// 183, 174 + 170 + 10 = 354 and 345 + 170 + 10 = 525. Four items keep the designed 695, while five
// or more take 519 + 170 + 10 = 699, even if the second row holds one panel.
TEST(GroupItemDialog, FormFitsTheNumberOfItems) {
    struct Row {
        int items;
        QSize client;
    };
    const Row rows[] = {{1, {183, 300}}, {2, {354, 300}}, {3, {525, 300}},
                        {4, {695, 300}}, {5, {699, 468}}, {8, {699, 468}}};
    // Every row gets its own menu, printer and dialog, so no size is left over from the row
    // before.
    for (const Row& row : rows) {
        FixtureRig fixture(GroupMenuText(PlainGroupItems(row.items)));
        auto dialog = ShownDialog(*fixture.rig, 1);
        EXPECT_EQ(dialog->m_iItems, row.items);
        EXPECT_EQ(dialog->size(), row.client) << row.items;
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << row.items;  // fixed size
        EXPECT_EQ(VisiblePanels(*dialog), row.items);
        EXPECT_EQ(dialog->pnlBottom->geometry().bottom(), row.client.height() - 1);
        EXPECT_EQ(dialog->pnlBottom->width(), row.client.width());
        // The buttons must not overlap and Set must not slide off the left edge, which matters
        // most at the narrowest form of 183.
        EXPECT_LE(dialog->btnSet->geometry().right(), dialog->btnCancel->x()) << row.items;
        EXPECT_GE(dialog->btnSet->x(), 0) << row.items;
    }
    FixtureRig five(GroupMenuText(PlainGroupItems(5)));
    auto dialog = ShownDialog(*five.rig, 1);
    EXPECT_EQ(dialog->pnlItem[4]->geometry(), QRect(3, 167, 170, 143));  // the fifth starts the second row
    EXPECT_GE(dialog->grp1->y(), 167 + 143);
}

// Covers values that are found, one that is not, and lists whose row differs from the value. In
// the first two lists the row equals the value; line spacing 9 stands in row 3, and copy mode 3 in
// row 4, because "Auto" takes row 0.
TEST(GroupItemDialog, ListsShowTheItemsAndMarkThePrinterValues) {
    EmulatorRig rig;
    rig.printer->Modify([](emu::PrinterState& state) {
        state.values[0x30] = 24;   // top margin
        state.values[0x31] = 7;    // left margin
        state.values[0x32] = 200;  // page length: not among 12 .. 132
        state.values[0x33] = 9;    // line spacing 1/8 inch
        state.values[0x34] = 3;    // copy mode: 4 parts
        state.values[0x35] = 1;    // eject to the rear
    });
    auto dialog = ShownDialog(rig, 1);
    ASSERT_EQ(dialog->m_iItems, 6);
    EXPECT_EQ(VisiblePanels(*dialog), 6);
    EXPECT_EQ(dialog->lblName[0]->text(), QStringLiteral("Top margin"));
    EXPECT_EQ(dialog->lblName[5]->text(), QStringLiteral("Eject direction"));
    EXPECT_EQ(dialog->lst[0]->count(), 241);
    ASSERT_EQ(dialog->lst[3]->count(), 6);
    EXPECT_EQ(dialog->lst[3]->item(3)->text(), QStringLiteral("1/8 inch (3.18 mm)"));
    EXPECT_EQ(dialog->lst[5]->item(1)->text(), QStringLiteral("Rear"));

    EXPECT_EQ(SelectedRow(dialog->lst[0]), 24);
    EXPECT_EQ(SelectedRow(dialog->lst[1]), 7);
    // 200 is in no entry of the page length list, so nothing is marked; no neighbour is chosen in
    // its place, and the check on the boxes below shows that no message appears.
    EXPECT_EQ(SelectedRow(dialog->lst[2]), -1);
    EXPECT_EQ(SelectedRow(dialog->lst[3]), 3);
    EXPECT_EQ(SelectedRow(dialog->lst[4]), 4);  // after "Auto", "1 part" .. "4 parts"
    EXPECT_EQ(SelectedRow(dialog->lst[5]), 1);
    EXPECT_EQ(dialog->lblInfo->text(),
              QStringLiteral("Print position of Passbook A. These values apply to this form type only."));
    EXPECT_EQ(dialog->btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(rig.ui.boxes.isEmpty());

    // The page read asked the printer for the six ids of page 128.
    const std::vector<QByteArray> frames = FrameBodies(rig);
    ASSERT_EQ(frames.size(), 1U);
    // 05 03 asks for values, 06 is the number of ids, and the six ids 30 to 35 follow. One frame
    // reads the whole page.
    EXPECT_EQ(frames[0], Bytes("050306303132333435"));
}

// Sub-group 2 is page 127 + 2 = 129. The value set at id 4F marks the first list, and two items
// give the 354 wide form.
TEST(GroupItemDialog, SecondSubGroupShowsItsTwoItems) {
    EmulatorRig rig;
    rig.printer->Modify([](emu::PrinterState& state) { state.values[0x4F] = 1; });
    auto dialog = ShownDialog(rig, 2, QStringLiteral("On"));
    EXPECT_EQ(dialog->PageId(), 129);
    EXPECT_EQ(dialog->size(), QSize(354, 300));
    EXPECT_EQ(VisiblePanels(*dialog), 2);
    EXPECT_EQ(dialog->lblName[1]->text(), QStringLiteral("Black mark page lock"));
    EXPECT_EQ(SelectedRow(dialog->lst[0]), 1);
    EXPECT_EQ(dialog->lblInfo->text(),
              QStringLiteral("Black mark set to On. The settings below apply while the black mark is on."));
}

// Rows 0 and 2 both stand for value 1. Row 2 must be the one marked, and row 0 must not stay
// selected beside it, which is why the count is checked too.
TEST(GroupItemDialog, LastEqualEntryStaysSelected) {
    std::vector<GroupItemText> items = PlainGroupItems(1);
    items[0].rule = QStringLiteral("1=First one\\r2=Two\\r1=Second one");
    FixtureRig fixture(GroupMenuText(items));
    fixture.rig->printer->Modify([](emu::PrinterState& state) { state.values[0x41] = 1; });
    auto dialog = ShownDialog(*fixture.rig, 1);
    ASSERT_EQ(dialog->lst[0]->count(), 3);
    EXPECT_EQ(SelectedRow(dialog->lst[0]), 2);
    EXPECT_EQ(dialog->lst[0]->selectedItems().size(), 1);
}

// Set sends Enter, then one frame per list with a selection in list order, then Save. The commands
// for writing use other ids than the read: top margin is read as 30 but written as 04 01. A
// two-byte value goes low byte first, so 30 becomes 1e 00. Page length row 60 is 12 + 60 = 72, hex
// 48. The left margin has no selection, so there is no 04 02 frame.
TEST(GroupItemDialog, SetWritesEnterTheChosenItemsAndSaveInOneGo) {
    EmulatorRig rig;
    rig.printer->Modify([](emu::PrinterState& state) { state.values[0x31] = 7; });
    auto dialog = ShownDialog(rig, 1);
    ASSERT_EQ(dialog->m_iItems, 6);
    dialog->lst[0]->setCurrentRow(30);  // top margin 30 (two bytes)
    dialog->lst[1]->clearSelection();   // left margin: nothing
    dialog->lst[2]->setCurrentRow(60);  // page length 72
    dialog->lst[3]->setCurrentRow(5);   // line spacing 6
    dialog->lst[4]->setCurrentRow(0);   // copy mode auto (7)
    dialog->lst[5]->setCurrentRow(1);   // eject rear (1)
    // Drops the page read from the records, so the comparison below covers the write alone.
    rig.printer->ClearRecords();

    ClickSet(*dialog);
    const std::vector<QByteArray> expected = {Bytes("0501"),   Bytes("04011e00"), Bytes("040348"), Bytes("040406"),
                                              Bytes("040507"), Bytes("040601"),   Bytes("0502")};
    EXPECT_EQ(FrameBodies(rig), expected);
    EXPECT_TRUE(rig.printer->PrintedData().isEmpty());  // nothing outside the frames
    EXPECT_EQ(rig.printer->ItemValue(0x30), 30);
    EXPECT_EQ(rig.printer->ItemValue(0x32), 72);
    EXPECT_EQ(rig.printer->ItemValue(0x33), 6);
    EXPECT_EQ(rig.printer->ItemValue(0x34), 7);
    EXPECT_EQ(rig.printer->ItemValue(0x35), 1);
    EXPECT_EQ(rig.printer->ItemValue(0x31), 7);  // not chosen, not sent
    // One Save frame for the whole set of items, not one for each item.
    EXPECT_EQ(rig.printer->State().saveCount, 1);

    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.SetPrinterSuccess);
    EXPECT_EQ(rig.ui.boxes[0].caption, rig.context->messages.HintTitle);
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Information);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Once the values are written the button no longer offers to cancel anything, so its text
    // changes; after a failed write it still says "Cancel".
    EXPECT_EQ(dialog->btnCancel->text(), QStringLiteral("Return"));
}

// While the page is read the user's clicks are dropped, and a press that does not pass the
// windows' input filter starts no second exchange; afterwards Set writes as usual.
TEST(GroupItemDialog, InputDuringThePageReadStartsNoSecondExchange) {
    EmulatorRig rig;
    // Gives the dialog a context with its own ui and clock on the same emulated printer, so
    // message boxes and the input block are looked up in windows.ui here, not in rig.ui.
    test::WindowsContext windows(rig, kSampleMenu);
    TFormSetGroupItem dialog(*windows.context);
    dialog.SetParameters(QStringLiteral("Custom"), 1);
    bool hookRan = false;
    bool inputBlocked = false;
    // The hook runs while show() is still reading the page, which hookRan confirms; without that
    // check the test could pass without having tried anything.
    windows.clock.Arm([&] {
        hookRan = true;
        inputBlocked = windows.ui.InputBlocked();
        // Selects an entry first, so that a Set let through by mistake would have an item to
        // write.
        dialog.lst[0]->setCurrentRow(30);
        ClickSet(dialog);
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        // click() and reject() are direct calls, not input events, so blocking input does not stop
        // them. The dialog itself has to ignore them during the read: no write frame may appear
        // and the dialog must stay open.
        dialog.btnSet->click();
        dialog.reject();
    });
    rig.printer->ClearRecords();
    dialog.show();
    ASSERT_TRUE(hookRan);
    EXPECT_TRUE(inputBlocked);
    // Frames of the page read start with 05 03; an Enter, item or Save frame here would mean that
    // a write ran inside the read.
    for (const QByteArray& body : FrameBodies(rig))
        EXPECT_TRUE(body.startsWith(Bytes("0503"))) << body.toHex(' ').toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(windows.ui.answeredBoxes.isEmpty());
    EXPECT_FALSE(windows.ui.InputBlocked());

    // Removes the rows marked by the read, so that Set has one item to send and the expected
    // frames stay short.
    for (QListWidget* list : dialog.lst) list->clearSelection();
    dialog.lst[0]->setCurrentRow(30);
    rig.printer->ClearRecords();
    ClickSet(dialog);
    EXPECT_EQ(FrameBodies(rig), (std::vector<QByteArray>{Bytes("0501"), Bytes("04011e00"), Bytes("0502")}));
    EXPECT_FALSE(dialog.isVisible());
}

// A list entry chosen through the accessibility interface is sent like a clicked one.
TEST(GroupItemDialog, EntryChosenThroughAccessibilityIsSent) {
    EmulatorRig rig;
    auto dialog = ShownDialog(rig, 1);
    for (QListWidget* list : dialog->lst) list->clearSelection();
    // Turns Qt's accessibility support on, as a client such as a screen reader would cause.
    QAccessible::setActive(true);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dialog->lst[3]);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    // Selects the row with no mouse or keyboard event, so the dialog must take the choice from the
    // list's selection. Row 5 of line spacing is value 6, sent as 04 04 06.
    EXPECT_TRUE(list->tableInterface()->selectRow(5));
    rig.printer->ClearRecords();
    ClickSet(*dialog);
    EXPECT_EQ(FrameBodies(rig), (std::vector<QByteArray>{Bytes("0501"), Bytes("040406"), Bytes("0502")}));
}

// Uses 64, the highest sub-group number that is accepted. With nothing selected Set still sends
// the Enter and Save pair and reports success.
TEST(GroupItemDialog, NoSelectionSendsEnterAndSaveOnly) {
    EmulatorRig rig;
    auto dialog = ShownDialog(rig, 64);
    for (QListWidget* list : dialog->lst) list->clearSelection();
    rig.printer->ClearRecords();
    ClickSet(*dialog);
    const std::vector<QByteArray> expected = {Bytes("0501"), Bytes("0502")};
    EXPECT_EQ(FrameBodies(rig), expected);
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.SetPrinterSuccess);
}

// The two widths write negative numbers differently. Two bytes hold the magnitude with the top bit
// as sign, low byte first: -5 is 8005, sent as 05 80. One byte uses two's complement: -3 is 256 -
// 3 = 253, hex fd. The emulated printer must turn both back into the same numbers.
TEST(GroupItemDialog, NegativeValuesTakeTheirWidthsEncoding) {
    std::vector<GroupItemText> items = PlainGroupItems(2);
    items[0].width = 2;
    items[0].rule = QStringLiteral("-5=Minus five\\r0=Zero\\r300=Three hundred");
    items[1].rule = QStringLiteral("-3=Minus three\\r0=Zero");
    FixtureRig fixture(GroupMenuText(items));
    EmulatorRig& rig = *fixture.rig;
    auto dialog = ShownDialog(rig, 1);
    dialog->lst[0]->setCurrentRow(0);
    dialog->lst[1]->setCurrentRow(0);
    rig.printer->ClearRecords();
    ClickSet(*dialog);
    const std::vector<QByteArray> expected = {Bytes("0501"), Bytes("04410580"), Bytes("0442fd"), Bytes("0502")};
    EXPECT_EQ(FrameBodies(rig), expected);
    EXPECT_EQ(rig.printer->ItemValue(0x41), -5);
    EXPECT_EQ(rig.printer->ItemValue(0x42), -3);
}

TEST(GroupItemDialog, ValueTooWideForItsItemIsRefused) {
    struct Row {
        int width;
        QString rule;
        QString valueText;
    };
    // Values beyond what the item can carry. 300 needs more than one byte and -129 is below -128.
    // With two bytes the top bit is the sign, which leaves 15 bits for the magnitude, so 32767 is
    // the limit in both directions; 40000 and -32768 both exceed it.
    const Row rows[] = {{1, QStringLiteral("300=Too far\\r1=One"), QStringLiteral("300")},
                        {1, QStringLiteral("-129=Too low\\r1=One"), QStringLiteral("-129")},
                        {2, QStringLiteral("40000=Too far\\r1=One"), QStringLiteral("40000")},
                        {2, QStringLiteral("-32768=Too low\\r1=One"), QStringLiteral("-32768")}};
    for (const Row& row : rows) {
        std::vector<GroupItemText> items = PlainGroupItems(2);
        items[1].width = row.width;
        items[1].rule = row.rule;
        FixtureRig fixture(GroupMenuText(items));
        EmulatorRig& rig = *fixture.rig;
        auto dialog = ShownDialog(rig, 1);
        // Item 1 gets a value that fits, and still no frame may be sent: the values must be
        // checked before Enter goes out, so that the printer is not left with half of the
        // settings.
        dialog->lst[0]->setCurrentRow(1);
        dialog->lst[1]->setCurrentRow(0);
        rig.printer->ClearRecords();
        ClickSet(*dialog);
        EXPECT_TRUE(rig.printer->Frames().empty()) << row.valueText.toStdString();
        ASSERT_EQ(rig.ui.boxes.size(), 1);
        EXPECT_EQ(rig.ui.boxes[0].caption, rig.context->messages.HintTitle);
        EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);
        // The message has to name both the item and the value, so the user can tell which of
        // several lists to change.
        EXPECT_TRUE(rig.ui.boxes[0].text.contains(QStringLiteral("Item 2"))) << rig.ui.boxes[0].text.toStdString();
        EXPECT_TRUE(rig.ui.boxes[0].text.contains(row.valueText)) << rig.ui.boxes[0].text.toStdString();
        EXPECT_TRUE(dialog->isVisible());

        // Another value goes through.
        dialog->lst[1]->setCurrentRow(1);
        // The refusal leaves the dialog usable: the same window writes the corrected choice and
        // then closes.
        ClickSet(*dialog);
        EXPECT_EQ(rig.printer->ItemValue(0x42), 1) << row.valueText.toStdString();
        EXPECT_FALSE(dialog->isVisible());
    }
}

// The panels come from the menu, so all six appear although the printer is not asked for its
// values. With no values read nothing is marked, and Set reports that the printer was not found
// and keeps the dialog open.
TEST(GroupItemDialog, OfflinePrinterIsNotReadNorWritten) {
    EmulatorRigOptions options;
    options.offline = true;
    EmulatorRig rig(options);
    auto dialog = ShownDialog(rig, 1);
    EXPECT_EQ(VisiblePanels(*dialog), 6);
    for (const QListWidget* list : dialog->lst) EXPECT_EQ(SelectedRow(list), -1);
    dialog->lst[3]->setCurrentRow(1);
    ClickSet(*dialog);
    EXPECT_TRUE(rig.printer->Frames().empty());
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.PrinterNotFound);
    EXPECT_EQ(rig.ui.boxes[0].caption, rig.context->messages.HintTitle);
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(dialog->isVisible());
}

// A printer on a socket queue is read, marked and written through the driver data channel,
// with the frames the USB route sends.
TEST(GroupItemDialog, SocketPrinterIsReadMarkedAndWrittenAsOnUsb) {
    for (const bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "socket queue" : "USB");
        // Both rigs are held outside the branch because the reference below points into whichever
        // one was made. The dialog is declared later and is therefore destroyed before them.
        std::unique_ptr<EmulatorRig> usb;
        std::unique_ptr<test::SocketQueue> queue;
        if (socket) {
            queue = std::make_unique<test::SocketQueue>(kSampleMenu, QStringLiteral("Quillory TX-300"));
            queue->LoadMenu(kSampleMenu);
        } else {
            usb = std::make_unique<EmulatorRig>();
        }
        EmulatorRig& rig = socket ? queue->rig : *usb;
        rig.printer->Modify([](emu::PrinterState& state) {
            state.values[0x31] = 7;  // left margin
            state.values[0x33] = 9;  // line spacing 1/8 inch
        });
        auto dialog = ShownDialog(rig, 1);
        // Exactly the frame expected on USB, and the marks below show that the reply also found
        // its way back over this route.
        EXPECT_EQ(FrameBodies(rig), std::vector<QByteArray>{Bytes("050306303132333435")});
        EXPECT_EQ(SelectedRow(dialog->lst[1]), 7);
        EXPECT_EQ(SelectedRow(dialog->lst[3]), 3);

        for (QListWidget* list : dialog->lst) list->clearSelection();
        dialog->lst[0]->setCurrentRow(30);  // top margin 30 (two bytes)
        dialog->lst[3]->setCurrentRow(5);   // line spacing 6
        rig.printer->ClearRecords();
        ClickSet(*dialog);

        const std::vector<QByteArray> expected = {Bytes("0501"), Bytes("04011e00"), Bytes("040406"), Bytes("0502")};
        EXPECT_EQ(FrameBodies(rig), expected);
        EXPECT_EQ(rig.printer->ItemValue(0x30), 30);
        EXPECT_EQ(rig.printer->ItemValue(0x33), 6);
        ASSERT_EQ(rig.ui.boxes.size(), 1);
        EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.SetPrinterSuccess);
        EXPECT_FALSE(dialog->isVisible());
    }
}

// Off USB with no driver that reaches the printer: the lists show the menu's own values, and
// Set says that the printer did not take the write, as on USB, and keeps the dialog open.
TEST(GroupItemDialog, UnreachablePrinterOffUsbIsReportedOnSet) {
    // Unlike the offline case, which reports PrinterNotFound, here Set reports SetPrinterFail.
    EmulatorRigOptions options;
    options.declareUsbPort = false;
    EmulatorRig rig(options);
    auto dialog = ShownDialog(rig, 1);
    EXPECT_EQ(dialog->lst[3]->count(), 6);
    dialog->lst[3]->setCurrentRow(1);
    ClickSet(*dialog);
    EXPECT_TRUE(rig.printer->Frames().empty());
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.SetPrinterFail);
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(dialog->isVisible());
}

TEST(GroupItemDialog, FailedWriteKeepsTheDialogOpen) {
    EmulatorRig rig;
    auto dialog = ShownDialog(rig, 1);
    dialog->lst[3]->setCurrentRow(1);
    // The printer is unplugged: the spooler still names its USB port, but no device answers.
    EmulatedUsbBus emptyBus;
    // The context holds a plain pointer to this library. Library and bus are locals declared after
    // the dialog, so they are gone before it is; the pointer is set back to the rig's own library
    // before they are destroyed.
    UsbPortLibrary noPrinters(emptyBus);
    rig.context->ports = &noPrinters;
    rig.printer->ClearRecords();
    ClickSet(*dialog);
    EXPECT_TRUE(rig.printer->Frames().empty());
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.SetPrinterFail);
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->btnCancel->text(), QStringLiteral("Cancel"));

    // Plugged in again, the same choice is written.
    rig.context->ports = rig.ports.get();
    ClickSet(*dialog);
    // Row 1 of line spacing is value 18. The selection survived the failed attempt, as no row is
    // chosen again before the second click. The two boxes counted below are the failure and the
    // later result.
    EXPECT_EQ(rig.printer->ItemValue(0x33), 18);
    EXPECT_EQ(rig.ui.boxes.size(), 2);
    EXPECT_FALSE(dialog->isVisible());
}

// Without the fault, value 9 would mark row 3 of line spacing, so an unselected list shows that
// the bad reply was discarded. The other lists stay unmarked too: no part of the reply is used.
TEST(GroupItemDialog, BadPageReplyLeavesTheListsUnselected) {
    EmulatorRig rig;
    rig.printer->Modify([](emu::PrinterState& state) { state.values[0x33] = 9; });
    emu::FaultPlan badLength;
    badLength.invalidEntryLength = true;
    rig.printer->SetFaults(badLength);
    auto dialog = ShownDialog(rig, 1);
    // Makes sure the damaged reply was really sent; otherwise the empty selections could have
    // another cause.
    EXPECT_EQ(rig.printer->FaultedReplyCount(), 1);
    for (const QListWidget* list : dialog->lst) EXPECT_EQ(SelectedRow(list), -1);
    EXPECT_TRUE(rig.ui.boxes.isEmpty());

    // A failed read does not prevent a write. Row 0 of line spacing is value 24.
    dialog->lst[3]->setCurrentRow(0);
    ClickSet(*dialog);
    EXPECT_EQ(rig.printer->ItemValue(0x33), 24);
    EXPECT_FALSE(dialog->isVisible());
}

TEST(GroupItemDialog, NoteTakesTheCaptionOnlyWhereItCan) {
    // The caption goes in when %s is the one conversion in the note, with printf rules for width
    // and for %%: "%-6s" pads "Slip" to six characters and "%%" becomes "%". A note with another
    // conversion, a second %s or a lone percent sign at the end is shown exactly as written.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("For %s only"), QStringLiteral("For Slip only")},
        {QStringLiteral("100%% for [%-6s]"), QStringLiteral("100% for [Slip  ]")},
        {QStringLiteral("No caption here"), QStringLiteral("No caption here")},
        {QStringLiteral("Width %d of %s"), QStringLiteral("Width %d of %s")},
        {QStringLiteral("%s and %s"), QStringLiteral("%s and %s")},
        {QStringLiteral("Ends in %"), QStringLiteral("Ends in %")},
    };
    for (const auto& [note, shown] : rows) {
        std::vector<GroupItemText> items = PlainGroupItems(1);
        items[0].note = note;
        FixtureRig fixture(GroupMenuText(items));
        auto dialog = ShownDialog(*fixture.rig, 1, QStringLiteral("Slip"));
        EXPECT_EQ(dialog->lblInfo->text(), shown) << note.toStdString();
    }
}

TEST(GroupItemDialog, CancelAndEscapeCloseWithoutWriting) {
    EmulatorRig rig;
    auto dialog = ShownDialog(rig, 1);
    rig.printer->ClearRecords();
    QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    dialog->show();
    // Showing the dialog again reads the page again, so the records are cleared once more before
    // Escape is pressed.
    rig.printer->ClearRecords();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(rig.printer->Frames().empty());
    EXPECT_TRUE(rig.ui.boxes.isEmpty());
}

TEST(GroupItemDialog, ReusedDialogShowsOnlyTheNewSubGroup) {
    std::vector<GroupItemText> second = PlainGroupItems(2);
    // Other ids than those of group 1, so the expected frames tell which group was written.
    second[0].id = QStringLiteral("51");
    second[1].id = QStringLiteral("52");
    FixtureRig fixture(GroupMenuText(PlainGroupItems(6), second));
    EmulatorRig& rig = *fixture.rig;
    auto dialog = ShownDialog(rig, 1);
    ASSERT_EQ(VisiblePanels(*dialog), 6);
    // Leaves a selection in the fifth list, which the two-item group does not use. The next show
    // has to empty that list, or Set would send its row.
    dialog->lst[4]->setCurrentRow(1);
    dialog->close();

    dialog->SetParameters(QStringLiteral("Two"), 2);
    dialog->show();
    EXPECT_EQ(dialog->m_iItems, 2);
    EXPECT_EQ(VisiblePanels(*dialog), 2);
    EXPECT_EQ(dialog->size(), QSize(354, 300));
    EXPECT_EQ(dialog->lst[0]->count(), 2);
    EXPECT_EQ(dialog->lst[4]->count(), 0);
    rig.printer->ClearRecords();
    ClickSet(*dialog);  // the hidden fifth list of the last show adds nothing
    // No row is picked in this group; both frames repeat the entries that show() marked, value 1
    // for ids 51 and 52.
    const std::vector<QByteArray> expected = {Bytes("0501"), Bytes("045101"), Bytes("045201"), Bytes("0502")};
    EXPECT_EQ(FrameBodies(rig), expected);
}

// One item fixes the form at 183, with equal minimum and maximum size. Going to four items must
// lift that limit and restore 695, since four is the count whose width is the designed one and not
// last panel plus 10.
TEST(GroupItemDialog, FourItemsAfterFewerTakeTheDesignedWidthAgain) {
    FixtureRig fixture(GroupMenuText(PlainGroupItems(4), PlainGroupItems(1)));
    auto dialog = ShownDialog(*fixture.rig, 2);
    EXPECT_EQ(dialog->size(), QSize(183, 300));
    dialog->close();
    dialog->SetParameters(QStringLiteral("Four"), 1);
    dialog->show();
    EXPECT_EQ(dialog->size(), QSize(695, 300));
    EXPECT_EQ(VisiblePanels(*dialog), 4);
}

// Writes the documentation's screenshot when PS_SCREENSHOT_DIR names a folder: the dialog with
// five items of the sample menu's sub-group 1.
TEST(GroupItemDialogScreenshot, FiveItemsOfTheSampleMenu) {
    const QString folder = qEnvironmentVariable("PS_SCREENSHOT_DIR");
    // GTEST_SKIP leaves the test here, so an ordinary run writes no picture.
    if (folder.isEmpty()) GTEST_SKIP() << "set PS_SCREENSHOT_DIR to write it";
    QFile sample(kSampleMenu);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QString menuText = QString::fromUtf8(sample.readAll());
    const QString sixItems = QStringLiteral("[SubGroup01]\nItemCount=6");
    // replace() does nothing when the text is not found, and the picture would then show six
    // items. The match includes the line break, so the menu file must use plain \n at this place.
    ASSERT_TRUE(menuText.contains(sixItems));
    // Lowering the count is enough; the section of the sixth item stays in the text but is no
    // longer shown.
    menuText.replace(sixItems, QStringLiteral("[SubGroup01]\nItemCount=5"));
    FixtureRig fixture(menuText);
    fixture.rig->printer->Modify([](emu::PrinterState& state) {
        state.values[0x30] = 18;
        state.values[0x31] = 6;
        state.values[0x32] = 66;
        state.values[0x33] = 12;
        state.values[0x34] = 2;
    });
    auto dialog = ShownDialog(*fixture.rig, 1, QStringLiteral("Custom form 1"));
    ASSERT_EQ(VisiblePanels(*dialog), 5);
    for (QListWidget* list : dialog->lst) {
        // Centres the marked entry, which in a long list may lie outside the visible part. Lists
        // without a current entry, such as those of unused panels, return null here and are
        // skipped.
        if (list->currentItem()) list->scrollToItem(list->currentItem(), QAbstractItemView::PositionAtCenter);
    }
    // save() does not create folders, so the named folder must already exist or the test fails
    // here.
    EXPECT_TRUE(dialog->grab().save(folder + QStringLiteral("/group-item-dialog.png")));
}

// Every caption shows whole in each language, for the sample menu's two sub-groups.
TEST(GroupItemDialog, NothingIsCutOffInAnyLanguage) {
    for (const TProgramLanguage language :
         {TProgramLanguage::plEN, TProgramLanguage::plCN, TProgramLanguage::plCHT, TProgramLanguage::plJP}) {
        for (const std::int32_t subGroup : {1, 2}) {
            // Rig, context and dialog are made anew for each combination, so no text or size
            // carries over from another language. They are destroyed in reverse order, the dialog
            // before the context it uses.
            EmulatorRig rig;
            test::WindowsContext windows(rig, kSampleMenu, language);
            TFormSetGroupItem dialog(*windows.context);
            dialog.SetParameters(QStringLiteral("Passbook A"), subGroup);
            dialog.show();
            // The label passed along names language and sub-group, so a failure inside the shared
            // check can be traced to its round of the loops.
            test::ExpectNothingCutOff(dialog,
                                      LanguageCode(language).toStdString() + " sub-group " + std::to_string(subGroup));
        }
    }
}

}  // namespace
}  // namespace ps
