// The option dialog against the emulated printer: reading and marking a value in every display
// mode, choosing, Default, Set with the bytes the printer received and the read-back, the
// failure messages, Cancel on a busy printer, the hand-over to the group dialogs and the values
// export of run mode 1.

#include "dialogs/uSetItem.h"

#include "comm/SchemeExchange.h"

#include "app/ItemDialogs.h"
#include "base/TextFormat.h"
#include "comm/ExchangeScope.h"
#include "dialogs/uInvoiceTypeSetGroup.h"
#include "dialogs/uSetGroupItem.h"
#include "emulator/FaultPlan.h"
#include "support/EmulatorRig.h"
#include "support/NextModal.h"
#include "support/NothingCutOff.h"
#include "support/SocketQueue.h"
#include "support/TempFiles.h"
#include "support/WindowsContext.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace ps {

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << bytes.toHex(' ').toStdString();
}
// The brackets keep frame borders visible: frames 0501 and 0502 come out as [05 01][05 02], and an
// empty list prints nothing.
inline void PrintTo(const QList<QByteArray>& frames, std::ostream* os) {
    for (const QByteArray& frame : frames) *os << '[' << frame.toHex(' ').toStdString() << ']';
}

namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;
using test::ExpectNothingCutOff;
using test::TempFiles;

// Used both as the page id and as the run mode. Rig puts this 1 into runMode and currentPageId
// alike, and run mode 1 is the one in which the dialog exports the printer's values when it
// closes.
constexpr std::uint8_t kBasePage = 1;

// Base page items: index, id byte, width, rule, default, sub-group.
struct ItemSpec {
    const char* name;
    const char* id;
    // Number of value bytes the set command carries; it becomes ParameterCount in the menu. With
    // width 1 the entry 300 of TooBig cannot be sent, with width 2 the same 300 goes out as 2C 01.
    int width;
    // Entries as value=title, parted by a backslash and the letter r. These are two characters in
    // the menu text, not a carriage return, hence the doubled backslash in the literals.
    const char* rule;
    // A value and not a position in the rule: "2" in Radio3 is the entry with index 1.
    const char* defaultValue;
    // Given only by items that need a faulty command; null lets MenuText build the command from
    // the id.
    const char* setInstruction = nullptr;  // default: 1B 1D 1E 00 <id>
};

// The number of titles in a rule decides the display mode: one title gives the action form, three
// give radio buttons, and the rules with four or more give a list. Adding or removing an entry
// therefore changes what a test exercises. The position of a row is its item index on the base
// page, so rows and the Index enumerators have to stay in the same order.
const ItemSpec kItems[] = {
    {"Radio3", "01", 1, "1=One\\r2=Two\\r3=Three", "2"},
    {"ListDup", "02", 1, "0=Zero\\r1=One\\r2=Two\\r3=Three\\r3=Three again", "1"},
    {"TwoByte", "03", 2, "-5=Minus five\\r0=Zero\\r5=Five\\r300=Three hundred", "0"},
    {"Flags", "04", 3, "0x800000=Paper end\\r0x400000=Paper jam\\r0x200000=Cover open\\r0x100000=Skew", "0x800000"},
    {"Signed", "05", 1, "-1=Minus one\\r0=Zero\\r1=One\\r2=Two", "0"},
    {"TooBig", "06", 1, "0=Zero\\r300=Too big\\r1=One\\r2=Two", "0"},
    {"BadSet", "07", 1, "0=Zero\\r1=One\\r2=Two\\r3=Three", "0", "1B 1D ZZ 00 07"},
    {"LongSet", "08", 1, "0=Zero\\r1=One\\r2=Two\\r3=Three", "0",
     "1B 1D 1E 00 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 00"},
    {"Action", "09", 1, "1=Do it", "1"},
    {"Eleven", "0A", 1, "0=a\\r1=b\\r2=c\\r3=d\\r4=e\\r5=f\\r6=g\\r7=h\\r8=i\\r9=j\\r10=k", "0"},
};

// Zero-based positions in kItems, used both as currentItemIndex and to look up the expected name.
// Insert a new item at the same place in both, or tests will open one item and compare it with
// another.
enum Index { kRadio3, kListDup, kTwoByte, kFlags, kSigned, kTooBig, kBadSet, kLongSet, kAction, kEleven };

// Builds the whole menu file from kItems, so that menu and expectations come from one table. The
// enter and save commands given here have the bodies 0501 and 0502, and the read class has 0503;
// ReceivedSet and the fault plans look for exactly these bytes, so a change here has to be made
// there too.
QString MenuText(bool affirmReadDisable, const QString& webAddress) {
    QString text = QStringLiteral(
                       "[GlobalSettings]\nPrinterName=Quillory TX-300\nMenuVersion=0\nSectionCount=3\n"
                       "EnterInstruction=1B 1D 1E 05 01 1B 1D 1F\nSaveInstruction=1B 1D 1E 05 02 1B 1D 1F\n"
                       "InstructionTail=1B 1D 1F\nGetInstructionClass=1B 1D 1E 05 03\nAffirmReadDisable=%1\n"
                       "SleepBeforeRead=50\nTimeOutItem=3000\nTimeOutPage=3500\nReturnPrefix=1B 1D 1E 05 03\n"
                       "WebAddress=%2\n\n")
                       .arg(affirmReadDisable ? 1 : 0)
                       .arg(webAddress);
    text += QStringLiteral(
        "[BaseItemME]\nName=Base\nIcon=100_SETTINGS\nTitle.EN=Base\n\n"
        "[BaseItem00]\nName=Adv\nIcon=00_ADVANCE\nTitle.EN=Adv\n\n"
        "[BaseItem99]\nName=Mnt\nIcon=99_MAINTENANCE\nTitle.EN=Mnt\n\n");
    // The count comes from the table, so a new item in kItems is part of the menu without another
    // edit.
    text += QStringLiteral("[BaseSection]\nItemCount=%1\n\n").arg(std::size(kItems));
    // Section names and TaskIndex count from 1 while the item index counts from 0: kRadio3 is 0
    // and lands in BaseItem01, kEleven is 9 and lands in BaseItem10.
    int number = 1;
    for (const ItemSpec& item : kItems) {
        // An item's own instruction replaces the built one completely, which lets BadSet carry
        // text that is not hexadecimal and LongSet an overlong command, while their read
        // instructions stay good.
        const QString set = item.setInstruction ? QLatin1String(item.setInstruction)
                                                : QStringLiteral("1B 1D 1E 00 %1").arg(QLatin1String(item.id));
        // The order of the arg calls matters, because each call fills the lowest place marker
        // left. The two numbers take %1 and %2, the three strings passed in one call take %3 to %5
        // (with %3 used three times), then the width and the last pair take %6 to %8.
        text += QStringLiteral(
                    "[BaseItem%1]\nTaskIndex=%2\nName=%3\nIcon=01_LINE_SPACING\nTitle.EN=%3 title\n"
                    "Note.EN=Note of %3\nGetInstruction=%4\nSetInstruction=%5\nParameterCount=%6\n"
                    "RuleType=ENUM\nRule.EN=%7\nDefault=%8\nSubGroup=0\n\n")
                    .arg(number, 2, 10, QLatin1Char('0'))
                    .arg(number)
                    .arg(QLatin1String(item.name), QLatin1String(item.id), set)
                    .arg(item.width)
                    .arg(QLatin1String(item.rule), QLatin1String(item.defaultValue));
        ++number;
    }
    // The other two pages exist but are empty, so the items of kItems can be reached on the base
    // page alone.
    text += QStringLiteral("[AdvanceSection]\nItemCount=0\n\n[MaintenanceSection]\nItemCount=0\n\n");
    return text;
}

// One emulated printer with the generated menu and a context that already points at one item.
// Tests set the printer's value first, then show the dialog, since the dialog reads the value
// while it is being shown.
struct Rig {
    // The options come by value because the constructor writes its own menu path into them; a
    // menuFile set by the caller is overwritten. The files member has to be built before menuFile,
    // as this initializer writes through it.
    explicit Rig(int itemIndex, bool affirmReadDisable = false, EmulatorRigOptions options = {},
                 const QString& webAddress = QStringLiteral("https://example.test/"))
        : menuFile(files.WriteUtf8(QStringLiteral("menu.Dat"), MenuText(affirmReadDisable, webAddress))) {
        options.menuFile = menuFile;
        rig = std::make_unique<EmulatorRig>(options);
        rig->context->runMode = kBasePage;
        rig->context->currentPageId = kBasePage;
        // A zero-based index on the base page. A test can change it between two dialogs to walk
        // through several items on one printer.
        rig->context->currentItemIndex = itemIndex;
    }
    AppContext& context() { return *rig->context; }
    emu::VirtualPrinter& printer() { return *rig->printer; }
    RecordingUi& ui() { return rig->ui; }
    // Changes the printer's state directly instead of through a command, so the dialog can learn
    // the value by reading it. Calling this while a dialog is open leaves the dialog with what it
    // read before.
    void SetValue(std::uint8_t id, std::int32_t value) {
        rig->printer->Modify([&](emu::PrinterState& state) { state.values[id] = value; });
    }
    // The frames the printer received from now on.
    void ForgetFrames() { rig->printer->ClearRecords(); }
    // Copies out the bodies of the frames recorded since the last ForgetFrames. Tests clear the
    // records right before the step they check, otherwise the frames of the opening read would be
    // among them.
    QList<QByteArray> Frames() const {
        QList<QByteArray> frames;
        for (const auto& frame : rig->printer->Frames()) frames.append(frame.bytes);
        return frames;
    }
    // The texts in the order the boxes were recorded, which lets a test compare the whole list and
    // so catch an extra box as well as a missing one.
    QStringList BoxTexts() const {
        QStringList texts;
        for (const auto& box : rig->ui.boxes) texts.append(box.text);
        return texts;
    }

    // The declaration order matters: members are built from top to bottom and destroyed from
    // bottom to top, so the menu file is written before the emulator is created and the emulator
    // is gone before the temporary files are.
    TempFiles files;
    QString menuFile;
    std::unique_ptr<EmulatorRig> rig;
};

// Shows the dialog without a modal loop, as the tests click it.
std::unique_ptr<TfrmSetItem> ShowDialog(Rig& rig) {
    // The opening read is finished when show() returns. Tests look at the marked value, or at the
    // box of a failed read, right after this call without waiting.
    auto dialog = std::make_unique<TfrmSetItem>(rig.context());
    dialog->show();
    return dialog;
}

// Whether the printer received the set command with this frame body (class, id and value
// bytes) between the enter and the save commands. Frames are recorded as their bodies.
bool ReceivedSet(const QList<QByteArray>& frames, const char* bodyHex) {
    const QByteArray body = QByteArray::fromHex(bodyHex);
    // Three neighbouring frames are compared at a time, so a set with another frame between it and
    // the enter or save command does not count. Adding 2 to the index, instead of subtracting it
    // from the size, also handles lists of fewer than three frames: the loop does not run and the
    // result is false. For "000103" the match is 0501, then class 00, id 01, value 03, then 0502.
    for (qsizetype i = 0; i + 2 < frames.size(); ++i) {
        if (frames[i] == QByteArray::fromHex("0501") && frames[i + 1] == body &&
            frames[i + 2] == QByteArray::fromHex("0502"))
            return true;
    }
    return false;
}

// A radio button takes clicks on its indicator and caption, not on the rest of its row.
void ClickRadio(TfrmSetItem& dialog, int index) {
    QAbstractButton* radio = dialog.rg1Buttons->button(index);
    // A failed ASSERT leaves this helper but not the test that called it, which goes on with
    // nothing clicked. It also needs a function that returns void.
    ASSERT_NE(radio, nullptr);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
}

// Goes by the selection and not by the current row, since the two can differ in a list widget. It
// gives -1 both for no selected row and for several, so flag lists are checked entry by entry
// instead.
int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.size() == 1 ? list->row(selected.first()) : -1;
}

TEST(OptionDialog, DisplayModeAndHeightFollowTheNumberOfTitles) {
    struct Case {
        int item;
        std::int32_t mode;
        int height;
        bool multi;
    };
    // Height per item: three radio buttons give 3 * 21 + 200 = 263, the list with five titles 260,
    // the flag list 320 although it has four titles, the list with eleven titles 330. The last
    // column says whether several entries can be selected together.
    const Case cases[] = {
        {kRadio3, TfrmSetItem::kModeRadio, 3 * 21 + 200, false},
        {kListDup, TfrmSetItem::kModeList, 260, false},
        {kFlags, TfrmSetItem::kModeList, 320, true},
        {kEleven, TfrmSetItem::kModeList, 330, false},
        {kAction, TfrmSetItem::kModeAction, TfrmSetItem::kActionFormHeight, false},
    };
    for (const Case& c : cases) {
        // A new printer and menu for each case, so no case sees values or boxes of the one before.
        Rig rig(c.item);
        const auto dialog = ShowDialog(rig);
        EXPECT_EQ(dialog->m_iShowMode, c.mode) << c.item;
        EXPECT_EQ(dialog->height(), c.height) << c.item;
        EXPECT_EQ(dialog->width(), 358);
        // Each panel is compared with the mode in both directions, so a second panel left visible
        // fails just as a missing one does.
        EXPECT_EQ(dialog->pnlType1->isVisible(), c.mode == TfrmSetItem::kModeRadio) << c.item;
        EXPECT_EQ(dialog->pnlType2->isVisible(), c.mode == TfrmSetItem::kModeList) << c.item;
        EXPECT_EQ(dialog->pnlType3->isVisible(), c.mode == TfrmSetItem::kModeAction) << c.item;
        EXPECT_EQ(dialog->lst2->selectionMode() == QAbstractItemView::MultiSelection, c.multi) << c.item;
        EXPECT_EQ(dialog->windowTitle(), QLatin1String(kItems[c.item].name) + QStringLiteral(" title"));
        EXPECT_EQ(dialog->lblInfo->text(), QStringLiteral("Note of ") + QLatin1String(kItems[c.item].name));
        // The action form swaps Set and Default for its own start button, since an item with one
        // title has no value to pick.
        const bool action = c.mode == TfrmSetItem::kModeAction;
        EXPECT_EQ(dialog->btnSet->isVisible(), !action);
        EXPECT_EQ(dialog->btnDefault->isVisible(), !action);
        EXPECT_EQ(dialog->btnInkset->isVisible(), action);
        // Hidden for the action item as well, because this menu gives it no steps to page through.
        EXPECT_FALSE(dialog->btnNext->isVisible());
    }
}

TEST(OptionDialog, ReadValueIsMarkedInEveryMode) {
    // One printer serves four dialogs in turn. Each block closes its dialog before the next item
    // index is set, and the box list is checked once at the end for all four reads.
    Rig rig(kRadio3);
    rig.SetValue(0x01, 3);
    rig.SetValue(0x02, 2);
    rig.SetValue(0x03, -5);
    rig.SetValue(0x04, 0x800000 | 0x200000);
    {
        const auto dialog = ShowDialog(rig);
        // The button id is the entry's position, not its value: value 3 is the third entry and has
        // id 2.
        EXPECT_EQ(dialog->rg1Buttons->checkedId(), 2);
        EXPECT_EQ(dialog->m_iValueIndex, 2);
        EXPECT_FALSE(dialog->btnSet->isEnabled());  // only a choice enables Set
    }
    rig.context().currentItemIndex = kListDup;
    {
        const auto dialog = ShowDialog(rig);
        EXPECT_EQ(SelectedRow(dialog->lst2), 2);
        EXPECT_EQ(dialog->m_iValueIndex, 2);
    }
    rig.context().currentItemIndex = kTwoByte;
    {
        const auto dialog = ShowDialog(rig);
        // The value -5 belongs to the first entry; a two-byte read that lost the sign would find
        // no entry and leave no row selected.
        EXPECT_EQ(SelectedRow(dialog->lst2), 0);
    }
    rig.context().currentItemIndex = kFlags;
    {
        const auto dialog = ShowDialog(rig);
        // For a flag list m_iValueIndex holds the combined bits, here 0xA00000, and not a row.
        // Code that uses the field has to know the list kind first.
        EXPECT_EQ(dialog->m_iValueIndex, 0x800000 | 0x200000);
        EXPECT_TRUE(dialog->lst2->item(0)->isSelected());
        EXPECT_FALSE(dialog->lst2->item(1)->isSelected());
        EXPECT_TRUE(dialog->lst2->item(2)->isSelected());
    }
    EXPECT_TRUE(rig.ui().boxes.isEmpty()) << rig.BoxTexts().join(QLatin1Char('|')).toStdString();
}

TEST(OptionDialog, ClickingTheMarkedEntryChoosesIt) {
    Rig rig(kListDup);
    rig.SetValue(0x02, 1);
    const auto dialog = ShowDialog(rig);
    ASSERT_EQ(SelectedRow(dialog->lst2), 1);
    ASSERT_FALSE(dialog->btnSet->isEnabled());
    // The row is already selected, so this click changes no selection. Set has to be enabled by
    // the click itself; a dialog that listened to selection changes alone would leave the user
    // unable to send the value already shown. The rectangle is in viewport coordinates, which is
    // why the viewport gets the click.
    QTest::mouseClick(dialog->lst2->viewport(), Qt::LeftButton, {},
                      dialog->lst2->visualItemRect(dialog->lst2->item(1)).center());
    EXPECT_TRUE(dialog->btnSet->isEnabled());
    EXPECT_EQ(dialog->m_iValueIndex, 1);
}

// Declared ahead because tests above its definition look up sample items by name.
int SampleIndexOf(AppContext& context, std::uint8_t page, const QString& name);

// A radio button checked through the accessibility interface, as a screen reader checks it.
void ToggleThroughAccessibility(QWidget* widget) {
    // Turns accessibility on for the whole process, as when an assistive client is connected.
    // Nothing here turns it off again, so later tests run with it on.
    QAccessible::setActive(true);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Checked first because asking for an action the element does not offer could pass without a
    // sign, and the caller would then fail for an unclear reason.
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
}

TEST(OptionDialog, ARadioButtonToggledThroughAccessibilityIsAChoice) {
    Rig rig(kRadio3);
    rig.SetValue(0x01, 1);
    const auto dialog = ShowDialog(rig);
    ASSERT_EQ(dialog->rg1Buttons->checkedId(), 0);
    ASSERT_FALSE(dialog->btnSet->isEnabled());
    // No mouse or key event takes place here. The choice has to be noticed through the button's
    // own change of state, after which Set must work as it does after a click.
    ToggleThroughAccessibility(dialog->rg1Buttons->button(2));
    EXPECT_EQ(dialog->rg1Buttons->checkedId(), 2);
    EXPECT_TRUE(dialog->btnSet->isEnabled());
    EXPECT_EQ(dialog->m_iValueIndex, 2);
    rig.ForgetFrames();
    QTest::mouseClick(dialog->btnSet, Qt::LeftButton);
    EXPECT_TRUE(ReceivedSet(rig.Frames(), "000103")) << ::testing::PrintToString(rig.Frames());
    EXPECT_EQ(rig.printer().ItemValue(0x01), 3);
}

TEST(OptionDialog, AListEntryChosenThroughAccessibilityIsAChoice) {
    Rig rig(kListDup);
    rig.SetValue(0x02, 1);
    const auto dialog = ShowDialog(rig);
    ASSERT_FALSE(dialog->btnSet->isEnabled());
    QAccessible::setActive(true);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dialog->lst2);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    // The row is selected through the list's table interface, without an event from the mouse. Row
    // 2 holds value 2, which is why the set body below is 000202.
    EXPECT_TRUE(list->tableInterface()->selectRow(2));
    EXPECT_TRUE(dialog->btnSet->isEnabled());
    EXPECT_EQ(dialog->m_iValueIndex, 2);
    rig.ForgetFrames();
    QTest::mouseClick(dialog->btnSet, Qt::LeftButton);
    EXPECT_TRUE(ReceivedSet(rig.Frames(), "000202")) << ::testing::PrintToString(rig.Frames());
}

// While the value is read (and the please-wait window repaints after it) the user's clicks are
// dropped, and a press that does not pass the windows' input filter (an assistive
// technology's) starts no second exchange; afterwards the dialog takes input again.
TEST(OptionDialog, InputDuringTheReadStartsNoSecondExchange) {
    Rig rig(kRadio3);
    rig.SetValue(0x01, 1);
    // The dialog runs on this second context, with its own user interface and clock, against the
    // same emulated printer. Boxes and messages are therefore looked up in windows, while frames
    // and values still come from rig.
    test::WindowsContext windows(*rig.rig, rig.menuFile);
    TfrmSetItem dialog(*windows.context);
    // Stays false if the hook is never called. Without the assertion on it, the checks below could
    // pass although no input was tried during the read.
    bool hookRan = false;
    bool inputBlocked = false;
    // Has to be armed before show(), because the read runs inside that call. The hook tries both
    // ways in: mouse events, which the input filter is meant to drop, and direct calls of the
    // button and its handler, which go past the filter and have to be turned down by the dialog.
    windows.clock.Arm([&] {
        hookRan = true;
        inputBlocked = windows.ui.InputBlocked();
        ClickRadio(dialog, 2);
        QTest::mouseClick(dialog.btnDefault, Qt::LeftButton);
        QTest::mouseClick(dialog.btnSet, Qt::LeftButton);
        dialog.btnSet->click();
        dialog.btnSetClick();
    });
    // Cleared before show(), so the frames checked below are those of the opening read and of
    // whatever the hook managed to send.
    rig.ForgetFrames();
    dialog.show();
    ASSERT_TRUE(hookRan);
    EXPECT_TRUE(inputBlocked);
    // Only the read reached the printer; the read value is marked and nothing is chosen.
    for (const QByteArray& frame : rig.Frames())
        EXPECT_TRUE(frame.startsWith(QByteArray::fromHex("0503"))) << frame.toHex(' ').toStdString();
    EXPECT_EQ(rig.printer().ItemValue(0x01), 1);
    // Entry 0 is the value read. A click let through would show here: the radio click would leave
    // entry 2 checked, the Default click entry 1.
    EXPECT_EQ(dialog.rg1Buttons->checkedId(), 0);
    EXPECT_FALSE(dialog.btnSet->isEnabled());
    EXPECT_TRUE(windows.BoxTexts().isEmpty()) << windows.BoxTexts().join(QLatin1Char('|')).toStdString();
    // The block on input and the running exchange both have to end with the read; either one left
    // behind would make the dialog ignore the user from here on.
    EXPECT_FALSE(windows.ui.InputBlocked());
    EXPECT_FALSE(ExchangeInProgress(*windows.context));

    // The same choice that was dropped during the read now goes through, which shows that the
    // earlier clicks failed because of the exchange and not because of where they landed.
    ClickRadio(dialog, 2);
    rig.ForgetFrames();
    QTest::mouseClick(dialog.btnSet, Qt::LeftButton);
    EXPECT_TRUE(ReceivedSet(rig.Frames(), "000103")) << ::testing::PrintToString(rig.Frames());
    EXPECT_EQ(windows.BoxTexts(), QStringList{windows.context->messages.SetPrinterSuccessI});
}

// The set, the pause before the read-back and the read-back are one exchange.
TEST(OptionDialog, InputDuringTheSetStartsNoSecondExchange) {
    Rig rig(kRadio3);
    rig.SetValue(0x01, 1);
    test::WindowsContext windows(*rig.rig, rig.menuFile);
    TfrmSetItem dialog(*windows.context);
    dialog.show();
    ClickRadio(dialog, 2);
    // The -1 tells a hook that never ran apart from one that ran and found no set command, which
    // would give 0.
    int setsDuringTheExchange = -1;
    // Armed after the dialog is shown and a value chosen, so the hook runs in the set exchange and
    // not in the opening read. Both handlers are called directly, past the input filter.
    windows.clock.Arm([&] {
        dialog.btnSetClick();
        dialog.btnCancelClick();
        setsDuringTheExchange = 0;
        for (const QByteArray& frame : rig.Frames())
            setsDuringTheExchange += frame == QByteArray::fromHex("000103") ? 1 : 0;
    });
    rig.ForgetFrames();
    QTest::mouseClick(dialog.btnSet, Qt::LeftButton);
    // Exactly one: the user's set was already sent when the hook ran, and the second call of the
    // handler added none. The single success box further down shows that the cancel attempt raised
    // no message either.
    EXPECT_EQ(setsDuringTheExchange, 1);
    EXPECT_TRUE(ReceivedSet(rig.Frames(), "000103")) << ::testing::PrintToString(rig.Frames());
    EXPECT_EQ(windows.BoxTexts(), QStringList{windows.context->messages.SetPrinterSuccessI});
}

// The size comes with the item when the dialog shows: it is centred for that size, over its
// parent or on the screen.
TEST(OptionDialog, CentredForTheSizeTheItemGivesIt) {
    // One item for each way the height is found: 263 for the radio buttons, 330 for the long list
    // and the fixed height of the action form. A dialog centred before it got its final size would
    // be off by half the difference.
    for (const int item : {kRadio3, kEleven, kAction}) {
        Rig rig(item);
        QWidget owner;
        owner.setGeometry(150, 120, 900, 700);
        owner.show();
        TfrmSetItem over(rig.context(), &owner);
        over.show();
        const QPoint offset = over.frameGeometry().center() - owner.frameGeometry().center();
        // Centres are whole pixels, so an odd and an even size can differ by one in each
        // direction; two in total is allowed for that rounding.
        EXPECT_LE(offset.manhattanLength(), 2) << item << ": " << offset.x() << "," << offset.y();

        TfrmSetItem alone(rig.context());
        alone.show();
        const QPoint screenOffset = alone.frameGeometry().center() - alone.screen()->availableGeometry().center();
        EXPECT_LE(screenOffset.manhattanLength(), 2) << item << ": " << screenOffset.x() << "," << screenOffset.y();
    }
}

// Every button caption, radio button and one-line label as wide as its text needs, wrapped
// texts within their height, group titles within their box, buttons apart and in the form.

// No caption is cut: every button, radio button and one-line label is as wide as its text
// needs, in each language, in every display mode (the sample menu's items).
TEST(OptionDialog, NothingIsCutOffInAnyLanguage) {
    struct Shot {
        const char* item;
        std::uint8_t page;
        const char* menu = "TX-300_Settings.Dat";  // the sample menu that holds the item
    };
    // Chosen so that radio buttons, list, flag list, action form and the form with steps are all
    // measured. The entry that names its own menu is an item looked up in that other sample menu.
    const Shot shots[] = {{"PrintSpeed", 1},
                          {"LineSpacing", 1},
                          {"BeeperAlerts", kPageAdvance},
                          {"Ink_Clean", kPageMaintenance},
                          {"Ink_ChangeheadB", kPageMaintenance, "TX-310_Settings.Dat"},
                          {"Ink_HolecheckA100", kPageMaintenance}};
    for (const TProgramLanguage language :
         {TProgramLanguage::plEN, TProgramLanguage::plCN, TProgramLanguage::plCHT, TProgramLanguage::plJP}) {
        for (const Shot& shot : shots) {
            EmulatorRigOptions options;
            options.menuFile = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/") + QLatin1String(shot.menu);
            EmulatorRig rig(options);
            test::WindowsContext windows(rig, options.menuFile, language);
            AppContext& context = *windows.context;
            bool found = false;
            // Items are found by name, so the test does not depend on their position in the sample
            // menu. Once an item is found the remaining pages are passed over, and the first page
            // that holds the name wins.
            for (std::uint8_t page : {std::uint8_t{1}, kPageAdvance, kPageMaintenance}) {
                const int index = SampleIndexOf(context, page, QLatin1String(shot.item));
                if (index < 0 || found) continue;
                context.currentPageId = page;
                context.currentItemIndex = index;
                found = true;
            }
            ASSERT_TRUE(found) << shot.item;
            TfrmSetItem dialog(context);
            dialog.show();
            const std::string where = LanguageCode(language).toStdString() + " " + shot.item;
            ExpectNothingCutOff(dialog, where);
            // A dialog with steps shows other texts after a change of step, so the widths have to
            // be measured again.
            if (dialog.Wizard().HasSteps()) {
                dialog.btnBackClick();  // the first step's picture and text
                ExpectNothingCutOff(dialog, where + " step 1");
            }
        }
    }
}

TEST(OptionDialog, EqualValuesMarkTheLaterEntry) {
    Rig rig(kListDup);
    rig.SetValue(0x02, 3);
    const auto dialog = ShowDialog(rig);
    // Rows 3 and 4 both stand for value 3, so the value read cannot tell them apart. The last
    // match is the one marked.
    EXPECT_EQ(SelectedRow(dialog->lst2), 4);
    EXPECT_EQ(dialog->m_iValueIndex, 4);
}

TEST(OptionDialog, ValueNotInTheListLeavesNothingChosenAndSetAsksForAChoice) {
    Rig rig(kRadio3);
    // No entry of Radio3 has this value; the read itself works, it just finds nothing to mark.
    rig.SetValue(0x01, 9);
    const auto dialog = ShowDialog(rig);
    EXPECT_EQ(dialog->rg1Buttons->checkedId(), -1);
    EXPECT_LT(dialog->m_iValueIndex, 0);
    rig.ForgetFrames();
    // Called directly because Set is disabled until something is chosen, and a mouse click on a
    // disabled button would do nothing.
    dialog->btnSetClick();
    ASSERT_EQ(rig.ui().boxes.size(), 1);
    EXPECT_EQ(rig.ui().boxes[0].text, rig.context().messages.HaveToSelectAnItem);
    EXPECT_EQ(rig.ui().boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(rig.Frames().isEmpty());
}

// A printer that takes the set but keeps its old value (a locked setting, a clamped value) is
// never told "Setup is successful.": the window names both values and stays open with the
// printer's own value marked.
TEST(OptionDialog, APrinterThatKeepsItsValueIsToldApart) {
    {
        Rig rig(kRadio3);
        rig.SetValue(0x01, 1);
        const auto dialog = ShowDialog(rig);
        emu::FaultPlan ignoring;
        ignoring.ignoreSets = true;
        // Set after the dialog has read the value, so the opening read is not touched by the
        // fault. The printer still records the set command, which is why ReceivedSet holds
        // although the value stays 1.
        rig.printer().SetFaults(ignoring);
        ClickRadio(*dialog, 2);
        rig.ForgetFrames();
        QTest::mouseClick(dialog->btnSet, Qt::LeftButton);
        EXPECT_TRUE(ReceivedSet(rig.Frames(), "000103")) << ::testing::PrintToString(rig.Frames());
        EXPECT_EQ(rig.printer().ItemValue(0x01), 1);
        const TSchemeOptions2& menu = *rig.context().menu;
        // The first value is the one asked for, the second the one the printer still has. Both are
        // shown through the menu, so the user sees titles from the rule in place of raw numbers.
        const QString kept =
            FormatText(rig.context().messages.PrinterKeptValue,
                       {menu.ShownValue(kBasePage, kRadio3, 3), menu.ShownValue(kBasePage, kRadio3, 1)});
        ASSERT_EQ(rig.BoxTexts(), QStringList{kept});
        EXPECT_EQ(rig.ui().boxes[0].icon, MsgIcon::Warning);
        EXPECT_FALSE(dialog->isHidden());
        EXPECT_EQ(dialog->rg1Buttons->checkedId(), 0);  // the printer's value, not the choice
        TSettingItem item;
        // The model has to hold the value read back, not the one sent; otherwise other users of
        // the menu would take the refused 3 for the current setting.
        rig.context().menu->GetItem(kBasePage, kRadio3, item);
        EXPECT_EQ(item.ValueCurrent, 1);
    }
}

TEST(OptionDialog, ChoosingARadioButtonSetsAndConfirmsTheValue) {
    Rig rig(kRadio3);
    rig.SetValue(0x01, 1);
    const auto dialog = ShowDialog(rig);
    ClickRadio(*dialog, 2);
    EXPECT_TRUE(dialog->btnSet->isEnabled());
    rig.ForgetFrames();
    QTest::mouseClick(dialog->btnSet, Qt::LeftButton);
    EXPECT_TRUE(ReceivedSet(rig.Frames(), "000103")) << ::testing::PrintToString(rig.Frames());
    EXPECT_EQ(rig.printer().ItemValue(0x01), 3);
    ASSERT_EQ(rig.ui().boxes.size(), 1);
    EXPECT_EQ(rig.ui().boxes[0].text, rig.context().messages.SetPrinterSuccessI);
    EXPECT_EQ(rig.ui().boxes[0].icon, MsgIcon::Information);
    EXPECT_TRUE(dialog->isHidden());
    // Records that the printer took a write. On closing, the export in run mode 1 depends on such
    // a write.
    EXPECT_TRUE(dialog->m_bHasSetPrinter);
    EXPECT_EQ(dialog->btnCancel->text(), rig.context().messages.ParametersBtnReturn);
    // The model follows the confirmed value.
    TSettingItem item;
    rig.context().menu->GetItem(kBasePage, kRadio3, item);
    EXPECT_EQ(item.ValueCurrent, 3);
}

TEST(OptionDialog, ThePauseBeforeTheReadBackIsBounded) {
    // A damaged menu (or one fetched from the printer) asks for a pause of seven weeks (-1 read
    // as an unsigned count).
    TempFiles files;
    // Built by hand and not through Rig, because the menu text has to be changed before it is
    // written.
    EmulatorRigOptions options;
    // The replacement relies on MenuText containing exactly SleepBeforeRead=50. If that text
    // changes there, nothing is replaced and the test passes without trying the long pause. Read
    // as an unsigned 32-bit count, -1 is 4294967295 ms, about 49.7 days.
    options.menuFile = files.WriteUtf8(QStringLiteral("menu.Dat"), MenuText(false, QStringLiteral("0"))
                                                                       .replace(QStringLiteral("SleepBeforeRead=50"),
                                                                                QStringLiteral("SleepBeforeRead=-1")));
    EmulatorRig emulated(options);
    AppContext& context = *emulated.context;
    context.runMode = kBasePage;
    context.currentPageId = kBasePage;
    context.currentItemIndex = kRadio3;
    TfrmSetItem dialog(context);
    dialog.show();
    ClickRadio(dialog, 2);
    // Time is taken from the rig's clock, the one the context's pauses run on, and not from the
    // system clock.
    const std::int64_t start = emulated.clock.NowMs();
    QTest::mouseClick(dialog.btnSet, Qt::LeftButton);
    // The read-back's pause and the worker's pause before the page read that follows, each bounded.
    EXPECT_LE(emulated.clock.NowMs() - start, 2 * kLongestMenuWaitMs + 1000);
    EXPECT_EQ(emulated.printer->ItemValue(0x01), 3);
}

TEST(OptionDialog, SetEncodesEveryWidth) {
    struct Case {
        int item;
        std::function<void(TfrmSetItem&)> choose;
        // Written out by hand instead of being computed, so a mistake in the encoder cannot hide
        // in the expectation.
        const char* sent;  // frame body of the set: class, id, value bytes
        std::uint8_t id;
        std::int32_t confirmed;
    };
    // Returns a function that holds its row by value, so it can be stored in the table and called
    // once the dialog exists.
    const auto pickRow = [](int row) {
        return [row](TfrmSetItem& d) {
            QTest::mouseClick(d.lst2->viewport(), Qt::LeftButton, {},
                              d.lst2->visualItemRect(d.lst2->item(row)).center());
        };
    };
    // The widths are encoded differently. One byte is two's complement: -1 gives FF. Two bytes go
    // low byte first, so 300 (0x012C) gives 2C 01, and a negative value keeps its magnitude and
    // sets the top bit of the second byte, so -5 gives 05 80. Three flag bytes go high byte first:
    // 0x800000 and 0x200000 make 0xA00000, sent as A0 00 00.
    const Case cases[] = {
        {kSigned, pickRow(0), "0005FF", 0x05, -1},
        {kTwoByte, pickRow(0), "00030580", 0x03, -5},
        {kTwoByte, pickRow(3), "00032C01", 0x03, 300},
        // Entries 0 and 2 of a flag list: bits 23 and 21.
        {kFlags,
         [](TfrmSetItem& d) {
             // A click in this list toggles its entry, so an entry already selected would be
             // switched off by the clicks below. Starting from an empty selection makes the result
             // independent of what was read.
             d.lst2->clearSelection();
             for (int row : {0, 2})
                 QTest::mouseClick(d.lst2->viewport(), Qt::LeftButton, {},
                                   d.lst2->visualItemRect(d.lst2->item(row)).center());
         },
         "0004A00000", 0x04, 0xA00000},
    };
    for (const Case& c : cases) {
        Rig rig(c.item);
        // Starts the flag item with no bits set, so the confirmed 0xA00000 can come from the set
        // alone. For the other cases this value plays no part.
        rig.SetValue(0x04, 0);
        const auto dialog = ShowDialog(rig);
        c.choose(*dialog);
        ASSERT_TRUE(dialog->btnSet->isEnabled()) << c.sent;
        rig.ForgetFrames();
        dialog->btnSetClick();
        EXPECT_TRUE(ReceivedSet(rig.Frames(), c.sent)) << c.sent << " got " << ::testing::PrintToString(rig.Frames());
        EXPECT_EQ(rig.printer().ItemValue(c.id), c.confirmed) << c.sent;
        ASSERT_FALSE(rig.ui().boxes.isEmpty());
        EXPECT_EQ(rig.ui().boxes.last().text, rig.context().messages.SetPrinterSuccessI) << c.sent;
    }
}

TEST(OptionDialog, DefaultMarksTheDefaultAndSendsNothing) {
    Rig rig(kRadio3);
    rig.SetValue(0x01, 1);
    const auto dialog = ShowDialog(rig);
    rig.ForgetFrames();
    QTest::mouseClick(dialog->btnDefault, Qt::LeftButton);
    EXPECT_EQ(dialog->rg1Buttons->checkedId(), 1);  // Default=2 is the second entry
    EXPECT_EQ(dialog->m_iValueIndex, 1);
    // Default counts as a choice, so the user can send it at once, but the printer hears nothing
    // until Set is pressed.
    EXPECT_TRUE(dialog->btnSet->isEnabled());
    EXPECT_TRUE(rig.Frames().isEmpty());
}

TEST(OptionDialog, OfflinePrinter) {
    EmulatorRigOptions options;
    options.offline = true;
    Rig rig(kRadio3, false, options);
    const auto dialog = ShowDialog(rig);
    // The box comes from the read that failed while the dialog was being shown.
    ASSERT_EQ(rig.ui().boxes.size(), 1);
    EXPECT_EQ(rig.ui().boxes[0].text, rig.context().messages.PrinterNotFound);
    EXPECT_EQ(rig.ui().boxes[0].caption, rig.context().messages.HintTitle);
    EXPECT_EQ(rig.ui().boxes[0].icon, MsgIcon::Error);
    EXPECT_EQ(dialog->rg1Buttons->checkedId(), -1);
    // Choosing still works without a printer. The second message therefore comes from Set finding
    // the printer missing, not from a missing choice.
    ClickRadio(*dialog, 0);
    rig.ForgetFrames();
    dialog->btnSetClick();
    EXPECT_EQ(rig.ui().boxes.last().text, rig.context().messages.PrinterNotFound);
    EXPECT_TRUE(rig.Frames().isEmpty());
    // Cancel reports the printer and closes.
    dialog->btnCancelClick();
    // An offline printer does not keep the dialog open, unlike a busy one; otherwise the user
    // could not leave it.
    EXPECT_TRUE(dialog->isHidden());
}

TEST(OptionDialog, ReadFailureWarnsUnlessReadsAreNotAffirmed) {
    for (const bool affirmReadDisable : {false, true}) {
        EmulatorRigOptions options;
        options.declareUsbPort = false;  // the driver cannot reach the printer: every exchange fails
        Rig rig(kRadio3, affirmReadDisable, options);
        const auto dialog = ShowDialog(rig);
        // The menu's AffirmReadDisable silences the failed read alone. The failed write further
        // down is reported in both rounds.
        if (affirmReadDisable) {
            EXPECT_TRUE(rig.ui().boxes.isEmpty());
        } else {
            ASSERT_EQ(rig.ui().boxes.size(), 1);
            EXPECT_EQ(rig.ui().boxes[0].text, rig.context().messages.PrinterStatusError);
            EXPECT_EQ(rig.ui().boxes[0].caption, rig.context().messages.ErrorTitle);
            EXPECT_EQ(rig.ui().boxes[0].icon, MsgIcon::Warning);
        }
        EXPECT_LT(dialog->m_iValueIndex, 0);
        // The write fails the same way.
        ClickRadio(*dialog, 0);
        dialog->btnSetClick();
        EXPECT_EQ(rig.ui().boxes.last().text, rig.context().messages.SetPrinterFail);
        // Stays false because no write got through, which in run mode 1 also means that closing
        // exports nothing.
        EXPECT_FALSE(dialog->m_bHasSetPrinter);
        EXPECT_TRUE(dialog->btnCancel->isEnabled());
        EXPECT_TRUE(dialog->pnlTop->isEnabled());
        // The failed choice is used up: the other controls come back, but Set waits for a new
        // choice.
        EXPECT_FALSE(dialog->btnSet->isEnabled());
        EXPECT_TRUE(dialog->isVisible());
    }
}

// A read-back that brings no usable answer (none in time, one cut short, one without its prefix,
// bytes ahead of it on the driver route) never ends in "Setup is successful.", unless the menu
// says values cannot be read back.
TEST(OptionDialog, ReadBackFailure) {
    // Each entry alters one field of a fault plan, so all four kinds of bad answer run through the
    // same steps and the same expectations.
    const struct {
        const char* name;
        std::function<void(emu::FaultPlan&)> fault;
    } faults[] = {
        {"no reply", [](emu::FaultPlan& p) { p.silent = true; }},
        {"cut short", [](emu::FaultPlan& p) { p.truncateTo = 7; }},
        {"wrong prefix", [](emu::FaultPlan& p) { p.wrongPrefix = true; }},
        {"garbage first", [](emu::FaultPlan& p) { p.garbageBefore = QByteArray("\x00\x7F", 2); }},
    };
    for (const auto& fault : faults)
        for (const bool affirmReadDisable : {false, true}) {
            // Names the fault and the menu setting in every failure message, since all eight
            // combinations share the lines below.
            SCOPED_TRACE(std::string(fault.name) + (affirmReadDisable ? ", AffirmReadDisable" : ""));
            Rig rig(kRadio3, affirmReadDisable);
            rig.SetValue(0x01, 1);
            const auto dialog = ShowDialog(rig);
            // From now on the printer takes commands but gives no usable answer to a read.
            emu::FaultPlan badReads;
            fault.fault(badReads);
            // Limits the fault to commands whose body starts with the read class 0503. Enter, set
            // and save are answered normally, so the set arrives and just its confirmation is
            // missing.
            badReads.onlyFor = QByteArray::fromHex("0503");
            // Put in place after the dialog is shown; set earlier, it would spoil the opening read
            // and add a box of its own.
            rig.printer().SetFaults(badReads);
            ClickRadio(*dialog, 2);
            dialog->btnSetClick();
            EXPECT_EQ(rig.printer().ItemValue(0x01), 3);  // the set itself arrived
            // True in both rounds although the read-back failed: the flag stands for a write the
            // printer took, not for a confirmed value.
            EXPECT_TRUE(dialog->m_bHasSetPrinter);
            ASSERT_FALSE(rig.ui().boxes.isEmpty());
            if (affirmReadDisable) {
                EXPECT_EQ(rig.ui().boxes.last().text, rig.context().messages.SetPrinterSuccessI);
                EXPECT_TRUE(dialog->isHidden());
            } else {
                // An unconfirmed write is reported as a timeout and the dialog stays open with its
                // controls enabled, so the user can try again or leave.
                EXPECT_EQ(rig.ui().boxes.last().text, rig.context().messages.SetPrinterTimeout);
                EXPECT_EQ(rig.ui().boxes.last().icon, MsgIcon::Error);
                EXPECT_TRUE(dialog->isVisible());
                EXPECT_TRUE(dialog->btnCancel->isEnabled());
                EXPECT_TRUE(dialog->btnDefault->isEnabled());
                EXPECT_TRUE(dialog->pnlTop->isEnabled());
            }
        }
}

TEST(OptionDialog, MenuFaultsAreRefusedBeforeAnythingIsSent) {
    struct Case {
        int item;
        int row;
        const char* expectedStart;
    };
    // One fault of each kind: 300 is above the 255 that fits in one byte, ZZ is no hexadecimal
    // number, and the third command is over the length limit. The second message is compared up to
    // its bracket, as the rest of it is not fixed here.
    const Case cases[] = {
        {kTooBig, 1, "The value 300 of [TooBig title] cannot be sent in 1 byte(s)."},
        {kBadSet, 1, "The command of [BadSet title] is not valid hexadecimal text ("},
        {kLongSet, 1, "The set command of [LongSet title] is longer than 66 bytes."},
    };
    for (const Case& c : cases) {
        Rig rig(c.item);
        const auto dialog = ShowDialog(rig);
        // Selecting the row from code counts as a choice too, which the next assertion makes
        // certain before Set is tried.
        dialog->lst2->setCurrentRow(c.row);
        ASSERT_TRUE(dialog->btnSet->isEnabled());
        rig.ForgetFrames();
        dialog->btnSetClick();
        // Not even the enter command may go out: a printer left in its setting mode by a refused
        // command would be worse off than one never addressed.
        EXPECT_TRUE(rig.Frames().isEmpty()) << c.item;
        ASSERT_EQ(rig.ui().boxes.size(), 1) << c.item;
        EXPECT_TRUE(rig.ui().boxes[0].text.startsWith(QLatin1String(c.expectedStart)))
            << rig.ui().boxes[0].text.toStdString();
        EXPECT_EQ(rig.ui().boxes[0].icon, MsgIcon::Error);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->pnlTop->isEnabled());
        EXPECT_TRUE(dialog->btnCancel->isEnabled());
        EXPECT_FALSE(dialog->m_bHasSetPrinter);
    }
}

TEST(OptionDialog, CancelStaysOpenWhileTheUsbPrinterIsBusy) {
    Rig rig(kRadio3);
    const auto dialog = ShowDialog(rig);
    emu::FaultPlan busy;
    busy.busy = true;
    // The printer becomes busy after the opening read, so the one box recorded is the one that
    // Cancel raises.
    rig.printer().SetFaults(busy);
    QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    ASSERT_EQ(rig.ui().boxes.size(), 1);
    EXPECT_EQ(rig.ui().boxes[0].text, rig.context().messages.WaitingForPrinterWork);
    EXPECT_TRUE(dialog->isVisible());
    // An empty plan removes the fault, and the same dialog can then be closed. The refusal before
    // was for that moment and left nothing blocked.
    rig.printer().SetFaults({});
    QTest::keyClick(dialog.get(), Qt::Key_Escape);  // Esc presses Cancel
    EXPECT_TRUE(dialog->isHidden());
}

TEST(OptionDialog, BusyStatusIsNotAskedOnPortsWithoutUsb) {
    EmulatorRigOptions options;
    options.declareUsbPort = false;
    // Reads are set as not affirmed because without the USB port the opening read fails; its
    // warning would otherwise fill the box list that has to stay empty below.
    Rig rig(kRadio3, true, options);
    const auto dialog = ShowDialog(rig);
    emu::FaultPlan busy;
    busy.busy = true;
    rig.printer().SetFaults(busy);
    dialog->btnCancelClick();
    EXPECT_TRUE(rig.ui().boxes.isEmpty());
    // The printer reports itself busy, yet the dialog closes: without a USB port the status is not
    // asked and so cannot hold the user back.
    EXPECT_TRUE(dialog->isHidden());
}

TEST(OptionDialog, WebLinkFollowsTheWebAddress) {
    {
        // A web address of "0" in the menu means that no link is shown.
        Rig rig(kRadio3, false, {}, QStringLiteral("0"));
        const auto dialog = ShowDialog(rig);
        EXPECT_TRUE(dialog->lblWeb->isHidden());
    }
    {
        Rig rig(kRadio3, false, {}, QString());
        const auto dialog = ShowDialog(rig);
        EXPECT_TRUE(dialog->lblWeb->isVisible());
    }
    Rig rig(kRadio3);
    const auto dialog = ShowDialog(rig);
    ASSERT_TRUE(dialog->lblWeb->isVisible());
    EXPECT_TRUE(dialog->lblWeb->text().contains(QLatin1String("https://example.test/")));
    // The link's own target is a mere placeholder. The address opened has to come from the menu,
    // so the test passes "#" and expects the menu's address.
    emit dialog->lblWeb->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(rig.ui().openedUrls, QList<QString>{QStringLiteral("https://example.test/")});
}

TEST(OptionDialog, RunModeOneExportsAfterASuccessfulWriteOnly) {
    {
        // A write that never succeeded: nothing is exported.
        EmulatorRigOptions options;
        options.declareUsbPort = false;
        Rig rig(kRadio3, false, options);
        const auto dialog = ShowDialog(rig);
        ClickRadio(*dialog, 0);
        dialog->btnSetClick();
        dialog->close();
        EXPECT_FALSE(QFile::exists(rig.context().printerFileStem));
    }
    // One successful write, even with a failed read-back, exports on close.
    Rig rig(kRadio3);
    const auto dialog = ShowDialog(rig);
    // Spoils a single answer: the body 050301 is the read of item 01, and the count of 1 lets
    // later reads through. The read-back thus fails while the page read for the export still
    // works. Set before the dialog was shown, the fault would be spent on the opening read.
    emu::FaultPlan silentItemRead;
    silentItemRead.silent = true;
    silentItemRead.onlyFor = QByteArray::fromHex("050301");
    silentItemRead.count = 1;
    rig.printer().SetFaults(silentItemRead);
    ClickRadio(*dialog, 1);
    dialog->btnSetClick();
    EXPECT_EQ(rig.ui().boxes.last().text, rig.context().messages.SetPrinterTimeout);
    // The timeout leaves the dialog open, so the export has not happened yet. It belongs to
    // closing the dialog and not to the write.
    EXPECT_FALSE(QFile::exists(rig.context().printerFileStem));
    dialog->close();
    EXPECT_TRUE(QFile::exists(rig.context().printerFileStem));
}

// A printer on a socket port: the export after a set reads the page through the driver.
TEST(OptionDialog, RunModeOneExportsASocketPrintersValuesReadThroughTheDriver) {
    TempFiles files;
    const QString menuFile =
        files.WriteUtf8(QStringLiteral("menu.Dat"), MenuText(false, QStringLiteral("https://example.test/")));
    test::SocketQueue queue(menuFile, QStringLiteral("Quillory TX-300"));
    AppContext& context = *queue.rig.context;
    // The context gets the same menu file that the queue was built with, so the item index below
    // means the same item to the dialog and to the emulated printer.
    queue.LoadMenu(menuFile);
    context.runMode = kBasePage;
    context.currentPageId = kBasePage;
    context.currentItemIndex = kRadio3;
    auto dialog = std::make_unique<TfrmSetItem>(context);
    dialog->show();
    ClickRadio(*dialog, 1);
    dialog->btnSetClick();
    EXPECT_EQ(queue.rig.ui.boxes.last().text, context.messages.SetPrinterSuccessI);
    dialog->close();
    // The stem is opened as it stands, without an extension.
    QFile file(context.printerFileStem);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    // Item lines start at the third line, so item 0 is expected at position 2 and begins with "0 =
    // Current :". QStringList::value gives an empty string past the end, so a file that is too
    // short fails the check instead of stopping the program.
    EXPECT_EQ(lines.value(0), QStringLiteral("[CurrentValues]"));
    EXPECT_TRUE(lines.value(2 + kRadio3).startsWith(QStringLiteral("%1 = Current :").arg(kRadio3)))
        << lines.join(QLatin1Char('|')).toStdString();
}

TEST(OptionDialog, MainViewRunModeDoesNotExport) {
    Rig rig(kRadio3);
    // Replaces the run mode 1 set by Rig before the dialog is created; everything else matches a
    // successful set in the base mode.
    rig.context().runMode = 100;
    const auto dialog = ShowDialog(rig);
    ClickRadio(*dialog, 1);
    dialog->btnSetClick();
    // The successful set has already closed the dialog, so the moment of the export has passed
    // when the file is looked for.
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_FALSE(QFile::exists(rig.context().printerFileStem));
}

// The sample menu's form type (sub-group 1) and media type (sub-group 64) items.
int SampleIndexOf(AppContext& context, std::uint8_t page, const QString& name) {
    // Goes through the page in order and returns the first item with this name, or -1 when the
    // page has none, which callers use to try the next page.
    for (int i = 0; i < context.menu->GetItemLength(page); ++i) {
        TSettingItem item;
        context.menu->GetItem(page, i, item);
        if (item.Name == name) return i;
    }
    return -1;
}

// An emulator with its default menu, pointed at an item by name. Used for the items with
// sub-groups, which the generated menu does not have.
struct SampleRig {
    explicit SampleRig(const QString& itemName) {
        rig.context->runMode = 1;
        // Both pages are searched without stopping, so an item present on both would be taken from
        // the advanced page. If neither page has the name, the context keeps its old page and
        // index and no error is raised.
        for (std::uint8_t page : {std::uint8_t{1}, kPageAdvance}) {
            const int index = SampleIndexOf(*rig.context, page, itemName);
            if (index < 0) continue;
            rig.context->currentPageId = page;
            rig.context->currentItemIndex = index;
        }
    }
    EmulatorRig rig;
};

using test::OnNextModal;

TEST(OptionDialog, SubGroupItemHandsOverToTheGroupItemDialog) {
    SampleRig sample(QStringLiteral("FormType"));
    const auto dialog = std::make_unique<TfrmSetItem>(*sample.rig.context);
    dialog->show();
    // Differs from plain items, where a value just read leaves Set disabled. Here the user may
    // want the group dialog behind the current value without changing that value.
    EXPECT_TRUE(dialog->btnSet->isEnabled());  // a sub-group item can be set as read
    dialog->m_iValueIndex = 4;
    dialog->lst2->setCurrentRow(4);  // "Custom"
    QString caption;
    int shownItems = -1;
    // Has to be set up before Set is pressed, because the modal group dialog holds up btnSetClick
    // until it is closed. An assertion failing in here ends the callback alone; caption and
    // shownItems then keep their start values and fail the checks further down.
    OnNextModal(*sample.rig.context, [&](QWidget* modal) {
        auto* group = qobject_cast<TFormSetGroupItem*>(modal);
        ASSERT_NE(group, nullptr);
        caption = group->windowTitle();
        shownItems = group->m_iItems;
        // Only the top margin chosen: 18/60 inch.
        for (QListWidget* list : group->lst) list->clearSelection();
        // Row 18 stands for value 18, which is 12 hexadecimal and goes out low byte first: class
        // 04, id 01, then 12 00. All lists are cleared before, so no other margin joins the
        // combined command.
        group->lst[0]->setCurrentRow(18);
        group->btnSetClick();
    });
    sample.rig.printer->ClearRecords();
    dialog->btnSetClick();
    EXPECT_EQ(caption, QStringLiteral("Custom"));
    EXPECT_EQ(shownItems, 6);
    // The item's own set, then the group's combined command: enter, the top margin, save.
    QList<QByteArray> frames;
    for (const auto& frame : sample.rig.printer->Frames()) frames.append(frame.bytes);
    EXPECT_TRUE(ReceivedSet(frames, "010D04")) << ::testing::PrintToString(frames);
    EXPECT_TRUE(ReceivedSet(frames, "04011200")) << ::testing::PrintToString(frames);
    EXPECT_EQ(sample.rig.printer->ItemValue(0x30), 18);
    EXPECT_TRUE(dialog->isVisible());  // the option dialog stays open after the group dialog
    ASSERT_NE(dialog->GroupItemDialog(), nullptr);
    // The item's value is set under class 01 and id 0D, but the printer keeps it under 0x1D, so
    // the two numbers differ on purpose between the frame check and this one.
    EXPECT_EQ(sample.rig.printer->ItemValue(0x1D), 4);
}

TEST(OptionDialog, CardChoicesHandOverToTheCardGroupDialog) {
    SampleRig sample(QStringLiteral("MediaType"));
    const auto dialog = std::make_unique<TfrmSetItem>(*sample.rig.context);
    dialog->show();
    // Both rounds use the same option dialog, which stays open after each group dialog.
    for (const int choice : {3, 4}) {
        dialog->lst2->setCurrentRow(choice);
        dialog->m_iValueIndex = choice;
        QString caption;
        bool pageLengthShown = false;
        OnNextModal(*sample.rig.context, [&](QWidget* modal) {
            auto* card = qobject_cast<TfrmInvoiceType_SetGruop*>(modal);
            ASSERT_NE(card, nullptr);
            caption = card->windowTitle();
            // Noted while the group dialog is open, as a closed dialog's panels no longer count as
            // visible.
            pageLengthShown = card->pnlItem2->isVisible();
            card->lst1->setCurrentRow(0);  // -19/60 inch
            // Typed in both rounds, although the field is visible for the passbook alone. The card
            // round thereby shows that a text in the hidden field is not sent.
            card->medt1->setText(QStringLiteral("90"));
            card->btnSetClick();
        });
        sample.rig.printer->ClearRecords();
        dialog->btnSetClick();
        EXPECT_EQ(caption, choice == 3 ? QStringLiteral("Card") : QStringLiteral("Passbook"));
        EXPECT_EQ(pageLengthShown, choice == 4);
        QList<QByteArray> frames;
        for (const auto& frame : sample.rig.printer->Frames()) frames.append(frame.bytes);
        QByteArray all;
        // Joins the frames with a separator after each one, so a single search checks the bytes of
        // several frames, their order and that nothing lies between them.
        for (const QByteArray& frame : frames) all += frame + '|';
        // The card group's one write: enter, top of form, the page length with the passbook only, save.
        const QByteArray expected = choice == 4
                                        ? QByteArray::fromHex("0501") + "|" + QByteArray::fromHex("04131380") + "|" +
                                              QByteArray::fromHex("001AD500") + "|"
                                        : QByteArray::fromHex("0501") + "|" + QByteArray::fromHex("04131380") + "|";
        EXPECT_TRUE(all.contains(expected)) << ::testing::PrintToString(frames);
        // Searches all the frames, not just the group's write, so a page length sent at some other
        // point of the card round is found as well.
        EXPECT_EQ(all.contains(QByteArray::fromHex("001A")), choice == 4);
    }
    // Choices up to 2 go to the group item dialog of sub-group 64.
    dialog->lst2->setCurrentRow(1);
    dialog->m_iValueIndex = 1;
    // Keeps -1 if no dialog opens or if it is of the wrong class.
    int page = -1;
    OnNextModal(*sample.rig.context, [&](QWidget* modal) {
        auto* group = qobject_cast<TFormSetGroupItem*>(modal);
        ASSERT_NE(group, nullptr);
        page = group->PageId();
    });
    dialog->btnSetClick();
    EXPECT_EQ(page, 191);
}

TEST(OptionDialog, TheMainViewsItemsOpenTheOptionDialogOnly) {
    Rig rig(kRadio3);
    QWidget owner;
    bool shown = false;
    // Notes the class of the modal dialog that opens, so a true result from OpenItemDialog is not
    // enough: the right dialog must really have been shown.
    OnNextModal(rig.context(), [&](QWidget* modal) { shown = qobject_cast<TfrmSetItem*>(modal) != nullptr; });
    EXPECT_TRUE(OpenItemDialog(rig.context(), QStringLiteral("TfrmSetItem"), &owner));
    EXPECT_TRUE(shown);
    // A class name the program has no dialog for opens nothing.
    EXPECT_FALSE(OpenItemDialog(rig.context(), QStringLiteral("TNoSuchDialog"), &owner));
}

// Writes the documentation's screenshots when PS_SCREENSHOT_DIR names a folder: the option
// dialog on the sample menu in each display mode, in English and (with "-cn") in Chinese.
TEST(OptionDialogScreenshot, EveryDisplayMode) {
    const QString folder = qEnvironmentVariable("PS_SCREENSHOT_DIR");
    // Skipped in ordinary runs, as the pictures are output for the documentation and not a check
    // of behaviour.
    if (folder.isEmpty()) GTEST_SKIP() << "set PS_SCREENSHOT_DIR to write it";
    struct Shot {
        const char* item;
        const char* file;
    };
    const Shot shots[] = {{"PrintSpeed", "option-dialog-radio"},
                          {"LineSpacing", "option-dialog-list"},
                          {"BeeperAlerts", "option-dialog-flags"},
                          {"Ink_Clean", "option-dialog-action"},
                          {"Ink_ChangeheadB", "option-dialog-wizard"}};
    for (const auto& [language, suffix] :
         {std::pair{TProgramLanguage::plEN, ""}, std::pair{TProgramLanguage::plCN, "-cn"}}) {
        for (const Shot& shot : shots) {
            // A new printer for each picture, so the flag value set below for one item does not
            // show up in the others.
            EmulatorRig rig;
            rig.context->runMode = kPageMaintenance;
            test::WindowsContext windows(rig, EmulatorRigOptions().menuFile, language);
            AppContext& context = *windows.context;
            bool found = false;
            for (std::uint8_t page : {std::uint8_t{1}, kPageAdvance, kPageMaintenance}) {
                const int index = SampleIndexOf(context, page, QLatin1String(shot.item));
                if (index < 0 || found) continue;
                context.currentPageId = page;
                context.currentItemIndex = index;
                found = true;
            }
            ASSERT_TRUE(found) << shot.item;
            // Gives the flag list two marked entries, so its picture shows that several can be
            // chosen together. It has to happen before show(), which reads the value.
            if (QLatin1String(shot.item) == QLatin1String("BeeperAlerts"))
                rig.printer->Modify([](emu::PrinterState& state) { state.values[0x0E] = 0x800000 | 0x200000; });
            TfrmSetItem dialog(context);
            dialog.show();
            const QString file =
                folder + QLatin1Char('/') + QLatin1String(shot.file) + QLatin1String(suffix) + QStringLiteral(".png");
            // The widget draws itself into the picture, so windows lying over it on the screen do
            // not matter. A file that cannot be written, for instance in a missing folder, fails
            // the test with its name.
            EXPECT_TRUE(dialog.grab().save(file)) << file.toStdString();
        }
    }
}

}  // namespace
}  // namespace ps
