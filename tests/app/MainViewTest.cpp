/*
 * Drives TfrmMainView2 against an emulated printer and checks its layout, value reading, page
 * changes, dialog requests, port list and stored data. The helpers write a small menu file, start
 * a rig whose printer and program both load it, and set the run mode and page in the context
 * before the view is built, because the view lays out its page and reads the values in its
 * constructor. A recording Ui collects message boxes instead of showing them, so a test can count
 * warnings. A second Ui acts while a page read is running, which is how clicks and timer ticks
 * during an exchange are tested. The layout tests repeat the checks over sample menus, languages
 * and pages.
 */
#include "app/uMain2.h"

#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"
#include "support/EmulatorRig.h"
#include "support/SocketQueue.h"
#include "support/TempFiles.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// Readable failure messages for Qt values (found by argument-dependent look-up, so in their namespace).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}
inline void PrintTo(const QRect& rect, std::ostream* os) {
    *os << "(" << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height() << ")";
}

namespace ps {

namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;
using test::TempFiles;

// The texts of one menu item as they go into the menu file. getInstruction is a pair of hex
// digits, which ItemSection writes both as the item's GetInstruction and as the end of its
// SetInstruction, so it has to differ between the items of a menu.
struct MenuItemText {
    QString name;
    QString icon;
    QString title;
    QString getInstruction;
};

// An item with a two-value rule whose titles carry a bracketed remark.
MenuItemText PlainItem(int number) {
    // The number becomes two upper-case hex digits: 10 gives "0A" and 31 gives "1F". That keeps
    // the instruction distinct for each item of a page up to 255.
    const QString digits = QStringLiteral("%1").arg(number, 2, 16, QLatin1Char('0')).toUpper();
    return {QStringLiteral("Item%1").arg(number), QStringLiteral("01_LINE_SPACING"),
            QStringLiteral("Item %1").arg(number), digits};
}

// The four texts go in with one arg() call, which fills %3 to %6 in a single pass, so a percent
// sign inside a title is not taken for a placeholder. The "\\r" in the rule writes a backslash and
// an r into the file, not a carriage return; it separates value 1, "One (first)", from value 2,
// "Two (second)". Default=1 makes "One (first)" the value the tests expect to see.
QString ItemSection(const QString& section, int taskIndex, const MenuItemText& item) {
    return QStringLiteral(
               "[%1]\nTaskIndex=%2\nName=%3\nIcon=%4\nTitle.EN=%5\nNote.EN=Note of %5\n"
               "GetInstruction=%6\nSetInstruction=1B 1D 1E 00 %6\nParameterCount=1\nRuleType=ENUM\n"
               "Rule.EN=1=One (first)\\r2=Two (second)\nDefault=1\nSubGroup=0\n\n")
        .arg(section)
        .arg(taskIndex)
        .arg(item.name, item.icon, item.title, item.getInstruction);
}

QString ListText(const QString& sectionName, const QString& itemPrefix, const std::vector<MenuItemText>& items,
                 int firstTask) {
    // Sections are numbered from 01 with two decimal digits, so the first base item is
    // "BaseItem01", while task indexes run on from firstTask. MenuText starts the lists at 1, 40
    // and 80: a base list of more than 39 items, or an advanced list of more than 40, would reuse
    // the task indexes of the next one.
    QString text = QStringLiteral("[%1]\nItemCount=%2\n\n").arg(sectionName).arg(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        text += ItemSection(QStringLiteral("%1%2").arg(itemPrefix).arg(i + 1, 2, 10, QLatin1Char('0')),
                            firstTask + static_cast<int>(i), items[i]);
    return text;
}

// The title also serves as the item's name and inside its note. These sections are what the mode
// button's caption comes from: the tests expect the title of the page it leads to.
QString IndexItem(const QString& section, const QString& icon, const QString& title) {
    return QStringLiteral("[%1]\nName=%2\nIcon=%3\nTitle.EN=%2\nNote.EN=Go to %2\n\n").arg(section, title, icon);
}

struct MenuPages {
    // Needed beside the other constructor, whose first parameter has no default: it serves
    // MenuPages{} and the tests that fill the pages afterwards.
    MenuPages() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): written as a brace list in the tests
    MenuPages(std::vector<MenuItemText> basePage, std::vector<MenuItemText> advancePage = {},
              std::vector<MenuItemText> maintenancePage = {})
        : base(std::move(basePage)), advance(std::move(advancePage)), maintenance(std::move(maintenancePage)) {}

    std::vector<MenuItemText> base;
    std::vector<MenuItemText> advance;
    std::vector<MenuItemText> maintenance;
    // Not a constructor argument; a test sets it on the finished object before handing that to
    // MenuRig, which writes the file at once.
    bool affirmReadDisable = false;
};

QString MenuText(const MenuPages& pages) {
    QString text = QStringLiteral(
                       "[GlobalSettings]\nPrinterName=Quillory TX-300\nMenuVersion=0\nSectionCount=3\n"
                       "EnterInstruction=1B 1D 1E 05 01 1B 1D 1F\nSaveInstruction=1B 1D 1E 05 02 1B 1D 1F\n"
                       "InstructionTail=1B 1D 1F\nGetInstructionClass=1B 1D 1E 05 03\nAffirmReadDisable=%1\n"
                       "TimeOutItem=3000\nTimeOutPage=3500\nDriverVersion=9.8.7.6\nReturnPrefix=1B 1D 1E 05 03\n\n")
                       .arg(pages.affirmReadDisable ? 1 : 0);
    // The index items share the "BaseItem" prefix with the numbered base items. ME, 00 and 99 stay
    // clear of those as long as the base page has fewer than 99 items, since numbering starts at
    // 01.
    text += IndexItem(QStringLiteral("BaseItemME"), QStringLiteral("100_SETTINGS"), QStringLiteral("Basic"));
    text += IndexItem(QStringLiteral("BaseItem00"), QStringLiteral("00_ADVANCE"), QStringLiteral("Advanced"));
    text += IndexItem(QStringLiteral("BaseItem99"), QStringLiteral("99_MAINTENANCE"), QStringLiteral("Maintenance"));
    text += ListText(QStringLiteral("BaseSection"), QStringLiteral("BaseItem"), pages.base, 1);
    text += ListText(QStringLiteral("AdvanceSection"), QStringLiteral("AdvanceItem"), pages.advance, 40);
    text += ListText(QStringLiteral("MaintenanceSection"), QStringLiteral("MaintenanceItem"), pages.maintenance, 80);
    return text;
}

std::vector<MenuItemText> PlainItems(int count) {
    std::vector<MenuItemText> items;
    for (int i = 1; i <= count; ++i) items.push_back(PlainItem(i));
    return items;
}

// A rig whose printer and program both use the menu of these pages.
struct MenuRig {
    // The file has to exist before the EmulatorRig is made from it, and the run mode and page have
    // to be set before a test builds its view. The default run mode is the one without side
    // effects in these tests: kPageBase makes the view stand-alone with its own menu and port
    // list, and kPageMaintenance makes it export the base values.
    explicit MenuRig(const MenuPages& pages, std::uint8_t page = kPageBase, std::uint8_t runMode = kPageAdvance) {
        menuFile = files.WriteUtf8(QStringLiteral("menu.Dat"), MenuText(pages));
        EmulatorRigOptions options;
        options.menuFile = menuFile;
        rig = std::make_unique<EmulatorRig>(options);
        rig->context->runMode = runMode;
        rig->context->currentPageId = page;
    }
    AppContext& context() { return *rig->context; }
    // Declared before rig, so it is destroyed after it: the temporary menu file outlives the
    // printer and the context that were set up with it.
    TempFiles files;
    QString menuFile;
    std::unique_ptr<EmulatorRig> rig;
};

// A rig on the shipped sample menu.
std::unique_ptr<EmulatorRig> SampleRig(std::uint8_t page, std::uint8_t runMode = kPageAdvance) {
    // No options are passed, so the printer and the program take the default menu file of
    // EmulatorRigOptions.
    auto rig = std::make_unique<EmulatorRig>();
    rig->context->runMode = runMode;
    rig->context->currentPageId = page;
    return rig;
}

int VisibleSlots(const TfrmMainView2& view) {
    int visible = 0;
    // Asks isHidden() and not isVisible(), because many tests never show the view, and a child of
    // a window that is not shown counts as not visible. A button and its two labels must agree, so
    // a slot that is half hidden fails here, whichever test is counting.
    for (int slot = 0; slot < TfrmMainView2::kSlotCount; ++slot) {
        const bool shown = !view.btn[static_cast<size_t>(slot)]->isHidden();
        EXPECT_EQ(shown, !view.lblTitle[static_cast<size_t>(slot)]->isHidden()) << slot;
        EXPECT_EQ(shown, !view.lblValue[static_cast<size_t>(slot)]->isHidden()) << slot;
        visible += shown ? 1 : 0;
    }
    return visible;
}

QRect SlotRect(int slot) {
    // Even slots stand in the left column and odd ones in the right, 57 pixels from row to row:
    // slot 0 is at (12,15), slot 3 at (210,72) and slot 14 at (12,414). This holds for titles that
    // need no second line, and not for an even last item on the maintenance page.
    const int left = slot % 2 == 1 ? 210 : 12;
    return {left, (slot / 2) * 57 + 15, 52, 44};
}

TEST(MainView, ControlsCarryTheirNamesAndTags) {
    MenuRig rig(MenuPages{PlainItems(3)});
    TfrmMainView2 view(rig.context());
    EXPECT_EQ(view.objectName(), QStringLiteral("TfrmMainView2"));
    for (int slot = 0; slot < TfrmMainView2::kSlotCount; ++slot) {
        const QString digits = QStringLiteral("%1").arg(slot + 1, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(view.findChild<QToolButton*>(QStringLiteral("btn") + digits), view.btn[static_cast<size_t>(slot)]);
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("lbl") + digits), view.lblTitle[static_cast<size_t>(slot)]);
        // The value label's name is the title label's name with a 2 behind it: slot 0 has "lbl01"
        // and "lbl012". findChild compares whole names, so the two are not confused.
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("lbl") + digits + QStringLiteral("2")),
                  view.lblValue[static_cast<size_t>(slot)]);
        // The Tag counts from 1 while the arrays count from 0; currentItemIndex in the context
        // follows the arrays.
        EXPECT_EQ(view.btn[static_cast<size_t>(slot)]->property("Tag").toInt(), slot + 1);
    }
    EXPECT_EQ(view.findChild<QGroupBox*>(QStringLiteral("grp1")), view.grp1);
    EXPECT_EQ(view.findChild<QGroupBox*>(QStringLiteral("grp2")), view.grp2);
    EXPECT_EQ(view.findChild<QToolButton*>(QStringLiteral("btnMode")), view.btnMode);
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("btnClose")), view.btnClose);
    EXPECT_EQ(view.findChild<QComboBox*>(QStringLiteral("cbbPrinterPort")), view.cbbPrinterPort);
    EXPECT_EQ(view.tmrFreshPort->interval(), 3500);
    EXPECT_FALSE(view.tmrFreshPort->isActive());  // not stand-alone
    EXPECT_TRUE(view.cbbPrinterPort->isHidden());
    EXPECT_EQ(view.font().pixelSize(), 11);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("TX-300 Setup of parameter"));
    EXPECT_EQ(view.btnClose->text(), QStringLiteral("Return"));
    // The number is the DriverVersion that MenuText writes, so the label takes it from the menu
    // file.
    EXPECT_EQ(view.lblVersion->text(), QStringLiteral("Version:9.8.7.6"));
}

TEST(MainView, EmptyPageHidesTheWholeGrid) {
    // All three lists are empty, so the constructor has to get through a page without a single
    // item.
    MenuRig rig(MenuPages{});
    TfrmMainView2 view(rig.context());
    EXPECT_EQ(VisibleSlots(view), 0);
}

TEST(MainView, ThreeItemsFillTwoRows) {
    MenuRig rig(MenuPages{PlainItems(3)});
    TfrmMainView2 view(rig.context());
    EXPECT_TRUE(view.ValuesRead());
    EXPECT_EQ(VisibleSlots(view), 3);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(view.btn[static_cast<size_t>(slot)]->geometry(), SlotRect(slot)) << slot;
        const QLabel* title = view.lblTitle[static_cast<size_t>(slot)];
        EXPECT_EQ(title->text(), QStringLiteral("Item %1").arg(slot + 1));
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. The gap is 10
        // pixels, which puts titles at x = 74 in the left column and x = 272 in the right.
        EXPECT_EQ(title->x(), SlotRect(slot).right() + 1 + 10);
        EXPECT_EQ(title->y(), SlotRect(slot).y() + 3);
        const QLabel* value = view.lblValue[static_cast<size_t>(slot)];
        EXPECT_EQ(value->geometry(), QRect(title->x(), title->y() + title->height() + 5, 130, 50));
        EXPECT_EQ(view.btn[static_cast<size_t>(slot)]->toolTip(), QStringLiteral("Note of Item %1").arg(slot + 1));
    }
    EXPECT_EQ(view.grp2->x(), 205);
    // The mode panel starts at 205 and ends 8 pixels before the right edge of grp1, however wide
    // grp1 is.
    EXPECT_EQ(view.grp2->width(), view.grp1->width() - 205 - 8);
    // The right column's title has its designed width of 150 pixels inside the view.
    EXPECT_GE(view.grp1->x() + view.grp1->width(), view.lblTitle[1]->x() + 150);
    EXPECT_LE(view.grp1->x() + view.grp1->width(), view.width());
    EXPECT_EQ(view.height(), 539);  // the base page keeps its height
}

TEST(MainView, FifteenItemsFillEightRows) {
    MenuRig rig(MenuPages{PlainItems(15)});
    TfrmMainView2 view(rig.context());
    EXPECT_EQ(VisibleSlots(view), 15);
    for (int slot = 0; slot < 15; ++slot) EXPECT_EQ(view.btn[static_cast<size_t>(slot)]->geometry(), SlotRect(slot));
    // Slot 14 is alone in the eighth row: 7 * 57 + 15 = 414.
    EXPECT_EQ(view.btn[14]->y(), 414);
}

TEST(MainView, SixteenItemsShowTheFirstFifteen) {
    MenuRig rig(MenuPages{PlainItems(16)});
    TfrmMainView2 view(rig.context());
    EXPECT_EQ(VisibleSlots(view), 15);
    EXPECT_EQ(view.lblTitle[14]->text(), QStringLiteral("Item 15"));
    // The view has 15 slots and no more. Items beyond them are left out without an error, and no
    // further button is created for them.
    EXPECT_EQ(view.findChild<QToolButton*>(QStringLiteral("btn16")), nullptr);
}

TEST(MainView, AdvancedPageHeightCountsItsRows) {
    // The base page gets one item and the advanced page five, so the height shows which list was
    // counted: five items need three rows, 57 * 3 + 110 = 281.
    MenuRig rig(MenuPages{PlainItems(1), PlainItems(5)}, kPageAdvance);
    TfrmMainView2 view(rig.context());
    EXPECT_EQ(view.height(), 57 * 3 + 110);
}

TEST(MainView, MaintenancePagePutsAnEvenLastItemAloneOnANewRow) {
    MenuRig rig(MenuPages{PlainItems(1), {}, PlainItems(4)}, kPageMaintenance);
    TfrmMainView2 view(rig.context());
    EXPECT_EQ(VisibleSlots(view), 4);
    // By the usual rule slot 3 would stand at (210,72). As the last of an even number of items on
    // this page it moves to the left column of the next row, at y = 129, and the height counts
    // that row: (4 + 2) / 2 = 3.
    EXPECT_EQ(view.btn[3]->geometry(), QRect(12, 2 * 57 + 15, 52, 44));
    EXPECT_EQ(view.height(), 57 * 3 + 110);
}

TEST(MainView, MaintenancePageHeightCountsOnlyTheShownItems) {
    MenuRig rig(MenuPages{PlainItems(1), {}, PlainItems(31)}, kPageMaintenance);
    TfrmMainView2 view(rig.context());
    EXPECT_EQ(VisibleSlots(view), 15);
    // The 15 shown items give 17 / 2 = 8 rows and 566 pixels; counting all 31 would give 16 rows
    // and 1022 pixels.
    EXPECT_EQ(view.height(), 57 * ((15 + 2) / 2) + 110);
}

TEST(MainView, AdvancedPageHeightCountsOnlyTheShownItems) {
    MenuRig rig(MenuPages{PlainItems(1), PlainItems(20)}, kPageAdvance);
    TfrmMainView2 view(rig.context());
    // Here the row count is (items + 1) / 2, without the extra row of the maintenance page. The 15
    // shown items give 8 rows and 566 pixels, where counting all 20 would give 10 rows and 680.
    EXPECT_EQ(view.height(), 57 * ((15 + 1) / 2) + 110);
}

TEST(MainView, CurrentValuesCarryThePrefixAndLoseTheBracket) {
    MenuRig rig(MenuPages{PlainItems(3)});
    TfrmMainView2 view(rig.context());
    // Values are compared only after the read is known to have worked; after a failed read the
    // labels are empty and the loop would merely repeat the same failure. "One (first)" is cut at
    // the bracket, so the blank before it stays at the end of the text.
    ASSERT_TRUE(view.ValuesRead());
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(view.lblValue[static_cast<size_t>(slot)]->text(), QStringLiteral("Current :One ")) << slot;
    EXPECT_TRUE(rig.rig->ui.boxes.isEmpty());
}

TEST(MainView, SampleMenuShowsCurrentValues) {
    auto rig = SampleRig(kPageBase);
    TfrmMainView2 view(*rig->context);
    ASSERT_TRUE(view.ValuesRead());
    EXPECT_EQ(view.lblTitle[0]->text(), QStringLiteral("Line spacing"));
    EXPECT_EQ(view.lblValue[0]->text(), QStringLiteral("Current :1/6 inch "));
}

// A printer on a socket port (a raw network queue) is read through the driver data channel.
TEST(MainView, SocketPrinterShowsCurrentValuesReadThroughTheDriver) {
    test::SocketQueue queue;
    AppContext& context = *queue.rig.context;
    TSchemeOptions2& menu = context.NewMenu();
    menu.LoadFromFile(QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"));
    menu.LoadPrinterMenu(QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"));
    context.runMode = kPageAdvance;
    context.currentPageId = kPageBase;
    TfrmMainView2 view(context);
    ASSERT_TRUE(view.ValuesRead());
    EXPECT_EQ(view.lblValue[0]->text(), QStringLiteral("Current :1/6 inch "));
    EXPECT_TRUE(queue.rig.ui.boxes.isEmpty());
    // One page command brought the values, not one command for each item. This is checked before
    // the second view sends commands of its own.
    EXPECT_EQ(queue.Commands(), QStringList{QStringLiteral("05 03")});

    // A socket printer that does not answer gets the same warning as a USB printer.
    emu::FaultPlan silence;
    // The fault is set only now, so the first view could still read. No box had been recorded up
    // to here, so the single box counted below comes from the second view.
    silence.silent = true;
    queue.rig.printer->SetFaults(silence);
    TfrmMainView2 silent(context);
    EXPECT_FALSE(silent.ValuesRead());
    ASSERT_EQ(queue.rig.ui.boxes.size(), 1);
    EXPECT_EQ(queue.rig.ui.boxes[0].text, context.messages.ReadTimeout);
}

TEST(MainView, NoValueMarkerShowsNothing) {
    MenuRig rig(MenuPages{PlainItems(2)});
    // The program's menu has a third item the printer does not know: the page read gives it
    // no value.
    TempFiles files;
    MenuPages wider{PlainItems(2)};
    wider.base.push_back({QStringLiteral("Unknown"), QStringLiteral("01_LINE_SPACING"), QStringLiteral("Unknown"),
                          QStringLiteral("7E")});
    const QString widerFile = files.WriteUtf8(QStringLiteral("wider.Dat"), MenuText(wider));
    // NewMenu replaces the program's menu only. The printer keeps the two-item menu it was started
    // with, and that difference is what leaves instruction 7E without a value.
    TSchemeOptions2& menu = rig.context().NewMenu();
    menu.LoadFromFile(widerFile);
    menu.LoadPrinterMenu(widerFile);

    TfrmMainView2 view(rig.context());
    ASSERT_TRUE(view.ValuesRead());
    TSettingItem unknown;
    ASSERT_TRUE(rig.context().menu->GetItem(kPageBase, 2, unknown));
    // Makes sure the item really carries the marker while the read as a whole succeeded. Without
    // this an empty label could also come from a failed read.
    ASSERT_EQ(unknown.ValueCurrent, kNoValue);
    EXPECT_EQ(view.lblValue[0]->text(), QStringLiteral("Current :One "));
    EXPECT_EQ(view.lblValue[2]->text(), QString());
}

TEST(MainView, SilentPrinterGivesTheReadWarning) {
    MenuRig rig(MenuPages{PlainItems(3)});
    emu::FaultPlan silence;
    silence.silent = true;
    rig.rig->printer->SetFaults(silence);
    TfrmMainView2 view(rig.context());
    EXPECT_FALSE(view.ValuesRead());
    ASSERT_EQ(rig.rig->ui.boxes.size(), 1);
    EXPECT_EQ(rig.rig->ui.boxes[0].text, rig.context().messages.ReadTimeout);
    EXPECT_EQ(rig.rig->ui.boxes[0].caption, rig.context().messages.HintTitle);
    EXPECT_EQ(rig.rig->ui.boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(view.lblValue[0]->text(), QString());

    // The printer is still silent, so this read fails too. With false the view keeps quiet about
    // it, and the count stays at the one box from the constructor.
    view.ShowPageItems(false);  // no warning afterwards
    EXPECT_EQ(rig.rig->ui.boxes.size(), 1);
}

TEST(MainView, ReadDisabledMenuGivesNoReadWarning) {
    MenuPages pages{PlainItems(3)};
    // The same silent printer as in the test before, so this menu setting alone accounts for the
    // missing warning. The values still count as not read.
    pages.affirmReadDisable = true;
    MenuRig rig(pages);
    emu::FaultPlan silence;
    silence.silent = true;
    rig.rig->printer->SetFaults(silence);
    TfrmMainView2 view(rig.context());
    EXPECT_FALSE(view.ValuesRead());
    EXPECT_TRUE(rig.rig->ui.boxes.isEmpty());
}

TEST(MainView, InkPageIsNotReadAndGivesNoWarning) {
    MenuPages pages{PlainItems(1), {}, PlainItems(3)};
    // One item with this icon among three is enough to keep the whole page from being read. The
    // silent printer is the control: an attempted read would leave a warning, as it does on the
    // base page.
    pages.maintenance[1].icon = QStringLiteral("Ink_Clean");
    MenuRig rig(pages, kPageMaintenance);
    emu::FaultPlan silence;
    silence.silent = true;
    rig.rig->printer->SetFaults(silence);
    TfrmMainView2 view(rig.context());
    EXPECT_FALSE(view.ValuesRead());
    EXPECT_TRUE(rig.rig->ui.boxes.isEmpty());
}

TEST(MainView, ModeButtonCyclesThroughThePages) {
    auto rig = SampleRig(kPageBase);
    TfrmMainView2 view(*rig->context);
    EXPECT_FALSE(view.btnMode->isHidden());
    EXPECT_EQ(view.lblMode->text(), QStringLiteral("Maintenance"));
    EXPECT_EQ(view.btnMode->size(), QSize(52, 44));
    EXPECT_EQ(view.lblMode->x(), view.btnMode->x() + view.btnMode->width() + 10);

    QTest::mouseClick(view.btnMode, Qt::LeftButton);
    EXPECT_EQ(rig->context->currentPageId, kPageMaintenance);
    EXPECT_EQ(view.lblMode->text(), QStringLiteral("Advanced settings"));
    const int maintenanceItems = rig->context->menu->GetItemLength(kPageMaintenance);
    // The whole list is put into the formula here, which agrees with the view only while all its
    // items are shown: 15 items give 17 / 2 = 8 rows. With a sixteenth item in the sample menu
    // this line would expect 9 rows and the view would still show 8.
    EXPECT_EQ(view.height(), 57 * ((maintenanceItems + 2) / 2) + 110);
    EXPECT_EQ(VisibleSlots(view), 15);

    QTest::mouseClick(view.btnMode, Qt::LeftButton);
    EXPECT_EQ(rig->context->currentPageId, kPageAdvance);
    // The cycle ends on the advanced page when the view was started on another one. A view that
    // starts on the advanced page does show the button, which then leads to the base page.
    EXPECT_TRUE(view.btnMode->isHidden());
    EXPECT_TRUE(view.lblMode->isHidden());
    EXPECT_TRUE(view.grp2->isHidden());
    EXPECT_TRUE(rig->ui.boxes.isEmpty());
}

// A Ui that does one thing the next time the program processes events. After a page read the
// view keeps the please-wait window repainting, inside the exchange: what the action does
// happens "during the read", as a click the user makes meanwhile.
class ActDuringReadUi : public RecordingUi {
public:
    void ProcessEvents() override {
        RecordingUi::ProcessEvents();
        if (!during) return;
        // The action is taken out of the member before it runs, because it may itself cause events
        // to be processed; otherwise it would start again inside itself. A moved-from
        // std::function has no specified content, so the member is cleared explicitly.
        const std::function<void()> action = std::move(during);
        during = nullptr;
        action();
        ++actions;
    }
    std::function<void()> during;
    // Counts finished actions. The tests assert that it is 1, since without a read that processes
    // events their checks would pass with nothing having happened.
    int actions = 0;
};

// The rig's printer and services with that Ui, on the sample menu.
struct ActDuringReadRig {
    explicit ActDuringReadRig(std::uint8_t page) {
        // A second context is needed because the Ui is given at construction. It borrows the
        // services of the inner rig through plain pointers, and the member order fits that:
        // context is destroyed first, then ui, then rig.
        context = std::make_unique<AppContext>(rig.context->messages, ui, *rig.env, rig.clock);
        context->spooler = rig.spooler.get();
        context->ports = rig.ports.get();
        context->driver = rig.driver.get();
        context->sharedMemory = &rig.sharedMemory;
        context->usbStatus = rig.ports.get();
        context->printerName = rig.context->printerName;
        context->printerFileStem = rig.context->printerFileStem;
        context->programIniFile = rig.context->programIniFile;
        context->runMode = kPageAdvance;
        context->currentPageId = page;
        // The default options name the same file the inner rig's printer was started with, so both
        // sides agree on the items.
        const QString sample = EmulatorRigOptions().menuFile;
        TSchemeOptions2& menu = context->NewMenu();
        menu.LoadFromFile(sample);
        menu.LoadPrinterMenu(sample);
    }
    // Page reads the printer received since the records were cleared.
    int PageReads() const {
        // Frames are matched by their first two bytes, 05 03, the page-read command; other traffic
        // is not counted. A test clears the printer's records after building the view, so that the
        // constructor's own read is left out.
        int reads = 0;
        for (const emu::ReceivedFrame& frame : rig.printer->Frames())
            reads += frame.bytes.startsWith(QByteArray::fromHex("0503")) ? 1 : 0;
        return reads;
    }
    EmulatorRig rig;
    ActDuringReadUi ui;
    std::unique_ptr<AppContext> context;
};

TEST(MainView, ModeButtonClickedAgainDuringThePageReadIsIgnored) {
    ActDuringReadRig rig(kPageAdvance);
    TfrmMainView2 view(*rig.context);
    view.show();
    rig.rig.printer->ClearRecords();
    bool exchangeRan = false;
    // Set after the view exists, or the constructor's read would use up the action. The lambda
    // holds references to locals of the test, and it runs inside the click below. If the second
    // click were obeyed, the page would go on from the base page to maintenance and a second page
    // read would follow.
    rig.ui.during = [&] {
        exchangeRan = ExchangeInProgress(*rig.context);
        QTest::mouseClick(view.btnMode, Qt::LeftButton);  // the second click of a double click
    };
    QTest::mouseClick(view.btnMode, Qt::LeftButton);
    ASSERT_EQ(rig.ui.actions, 1);
    EXPECT_TRUE(exchangeRan);
    EXPECT_FALSE(ExchangeInProgress(*rig.context));
    EXPECT_EQ(rig.context->currentPageId, kPageBase);
    EXPECT_TRUE(view.ValuesRead());
    EXPECT_EQ(rig.PageReads(), 1);
    EXPECT_FALSE(view.btnMode->isHidden());
    EXPECT_EQ(view.lblMode->text(), QStringLiteral("Maintenance"));

    // Afterwards the button works again: on to page 99 and page 0.
    QTest::mouseClick(view.btnMode, Qt::LeftButton);
    EXPECT_EQ(rig.context->currentPageId, kPageMaintenance);
    QTest::mouseClick(view.btnMode, Qt::LeftButton);
    EXPECT_EQ(rig.context->currentPageId, kPageAdvance);
}

TEST(MainView, ItemClickedDuringThePageReadOpensNothing) {
    ActDuringReadRig rig(kPageBase);
    TfrmMainView2 view(*rig.context);
    view.show();
    // The spy stands in for the code that opens dialogs. Together with the view staying visible it
    // shows that the click was dropped: an accepted click hides the view while the request is
    // handled.
    QSignalSpy requests(&view, &TfrmMainView2::dialogRequested);
    rig.rig.printer->ClearRecords();
    rig.ui.during = [&] { QTest::mouseClick(view.btn[0], Qt::LeftButton); };
    view.ShowPageItems(false);
    ASSERT_EQ(rig.ui.actions, 1);
    EXPECT_EQ(requests.count(), 0);
    EXPECT_EQ(rig.PageReads(), 1);
    EXPECT_TRUE(view.isVisible());

    QTest::mouseClick(view.btn[0], Qt::LeftButton);  // after the read it opens its dialog
    EXPECT_EQ(requests.count(), 1);
}

TEST(MainView, PortRefreshWaitsWhileThePageIsRead) {
    ActDuringReadRig rig(kPageBase);
    TfrmMainView2 view(*rig.context);
    // This view is not stand-alone, so the test supplies the port options itself and calls the
    // timer's slot by hand.
    view.m_IniOptions = std::make_unique<TIniOptions>();
    view.m_IniOptions->SetSettingsLocalPorts(QStringLiteral("COM1 LPT1"));
    ASSERT_EQ(view.cbbPrinterPort->count(), 0);
    // -1 cannot be a number of entries, so a lambda that never ran is told apart from a refresh
    // that added nothing.
    int entriesDuringRead = -1;
    rig.ui.during = [&] {
        view.tmrFreshPortTimer();
        entriesDuringRead = view.cbbPrinterPort->count();
    };
    view.ShowPageItems(false);
    ASSERT_EQ(rig.ui.actions, 1);
    EXPECT_EQ(entriesDuringRead, 0);
    view.tmrFreshPortTimer();
    EXPECT_EQ(view.cbbPrinterPort->count(), 2);
}

TEST(MainView, ViewStartedOnTheAdvancedPageLeadsToTheBasePage) {
    auto rig = SampleRig(kPageAdvance);
    // The counterpart of the cycle test: here the advanced page is where the view starts, so the
    // button is offered.
    TfrmMainView2 view(*rig->context);
    EXPECT_FALSE(view.btnMode->isHidden());
    EXPECT_EQ(view.lblMode->text(), QStringLiteral("Basic settings"));
}

TEST(MainView, EachKeyWordOpensItsDialog) {
    // In the first row the icon decides, as the name is an ordinary one. The inquiry rows and
    // NormalSet share one icon, so there the name decides, and "Ink_Inquiry2" must not be taken
    // for "Ink_Inquiry". The row with lower-case key words shows that the comparison minds the
    // case: it falls through to the plain option dialog, like the last row. The table must not
    // grow beyond the 15 slots, since each row is clicked on its own button.
    const std::vector<std::pair<MenuItemText, QString>> rows = {
        {{QStringLiteral("Whatever"), QStringLiteral("Ink_Adjust"), QStringLiteral("Adjust"), QStringLiteral("01")},
         QStringLiteral("TfrmInkSet")},
        {{QStringLiteral("Ink_Inquiry"), QStringLiteral("Ink_Selftest"), QStringLiteral("Inquiry"),
          QStringLiteral("02")},
         QStringLiteral("TInquiry")},
        {{QStringLiteral("Ink_Inquiry2"), QStringLiteral("Ink_Selftest"), QStringLiteral("Inquiry 2"),
          QStringLiteral("03")},
         QStringLiteral("TInquiry2")},
        {{QStringLiteral("Ink_Dry"), QStringLiteral("Ink_Dry"), QStringLiteral("Dry"), QStringLiteral("04")},
         QStringLiteral("TInkDry")},
        {{QStringLiteral("NormalSet"), QStringLiteral("Ink_Selftest"), QStringLiteral("Normal"), QStringLiteral("05")},
         QStringLiteral("TNormalSet")},
        {{QStringLiteral("Ink_Timer"), QStringLiteral("Ink_Timer"), QStringLiteral("Timer"), QStringLiteral("06")},
         QStringLiteral("TTime")},
        {{QStringLiteral("Ink_Lock"), QStringLiteral("03_FORM_LOCK"), QStringLiteral("Lock"), QStringLiteral("07")},
         QStringLiteral("TLock")},
        {{QStringLiteral("Ink_Horizontal2"), QStringLiteral("Ink_Horizontal"), QStringLiteral("Horizontal"),
          QStringLiteral("08")},
         QStringLiteral("THorizontal")},
        {{QStringLiteral("InkJet_FeedPrecision"), QStringLiteral("InkJet_FeedPrecision"), QStringLiteral("Feed"),
          QStringLiteral("09")},
         QStringLiteral("TFormFeedPrecision")},
        {{QStringLiteral("BlackMark_Set"), QStringLiteral("34_BLACK_SIGN"), QStringLiteral("Black mark"),
          QStringLiteral("0C")},
         QStringLiteral("TBMset")},
        {{QStringLiteral("ink_dry"), QStringLiteral("ink_adjust"), QStringLiteral("Case differs"),
          QStringLiteral("0A")},
         QStringLiteral("TfrmSetItem")},
        {{QStringLiteral("LineSpacing"), QStringLiteral("01_LINE_SPACING"), QStringLiteral("Plain"),
          QStringLiteral("0B")},
         QStringLiteral("TfrmSetItem")},
    };
    MenuPages pages;
    for (const auto& row : rows) pages.base.push_back(row.first);
    MenuRig rig(pages);
    TfrmMainView2 view(rig.context());
    view.show();
    QStringList requested;
    // The lambda runs within the signal's emission, so it sees the view as it is while a dialog
    // would be open. That check means something only because the view was shown first; an unshown
    // view would always pass it.
    QObject::connect(&view, &TfrmMainView2::dialogRequested, &view, [&](const QString& dialog) {
        EXPECT_FALSE(view.isVisible());  // hidden while the dialog is open
        requested.append(dialog);
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        requested.clear();
        QTest::mouseClick(view.btn[i], Qt::LeftButton);
        ASSERT_EQ(requested.size(), 1) << i;
        EXPECT_EQ(requested[0], rows[i].second) << i;
        EXPECT_EQ(rig.context().currentItemIndex, static_cast<std::int32_t>(i));
        EXPECT_TRUE(view.isVisible()) << i;  // shown again afterwards
    }
}

TEST(MainView, OptionDialogRefreshesTheValues) {
    MenuRig rig(MenuPages{PlainItems(2)});
    TfrmMainView2 view(rig.context());
    ASSERT_EQ(view.lblValue[0]->text(), QStringLiteral("Current :One "));
    // The "dialog" changes the value on the printer's side of the menu model; the view reads again.
    QSignalSpy requests(&view, &TfrmMainView2::dialogRequested);
    // Nothing changes on the printer, so a refreshed label would look the same as an old one.
    // Overwriting the text by hand makes the refresh visible.
    view.lblValue[0]->setText(QStringLiteral("stale"));
    view.btn[0]->click();
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), QStringLiteral("TfrmSetItem"));
    EXPECT_EQ(view.lblValue[0]->text(), QStringLiteral("Current :One "));
}

QByteArray Utf16Le(const QString& text) {
    QByteArray bytes;
    // Writes the low byte first whatever the machine's own byte order: "A" becomes 41 00.
    // Characters outside the basic plane are two QChars and so take four bytes.
    for (const QChar ch : text) {
        bytes.append(static_cast<char>(ch.unicode() & 0xFF));
        bytes.append(static_cast<char>(ch.unicode() >> 8));
    }
    return bytes;
}

QByteArray StoredTimeData(AppContext& context) {
    QByteArray data;
    EXPECT_TRUE(GetPrinterTimeData(context, context.printerName, data, 200));
    return data;
}

TEST(MainView, ShortTimeDataIsRepairedOnShow) {
    MenuRig rig(MenuPages{PlainItems(1)});
    // Ten characters make 20 bytes. The view replaces them with its default of 21 characters, the
    // 42 bytes expected below, and does so on show.
    ASSERT_TRUE(SetPrinterTimeData(rig.context(), QStringLiteral("TX-300"), Utf16Le(QStringLiteral("2020/01/01"))));
    TfrmMainView2 view(rig.context());
    view.show();
    const QByteArray stored = StoredTimeData(rig.context());
    EXPECT_EQ(stored.size(), 42);
    EXPECT_EQ(stored, Utf16Le(QStringLiteral("2017/08/09 10:10:33 0")));
}

TEST(MainView, MissingTimeDataIsWrittenOnShow) {
    MenuRig rig(MenuPages{PlainItems(1)});
    TfrmMainView2 view(rig.context());
    view.show();
    // With no data stored, showing the view writes the same default that replaces data that is too
    // short.
    EXPECT_EQ(StoredTimeData(rig.context()), Utf16Le(QStringLiteral("2017/08/09 10:10:33 0")));
}

TEST(MainView, LongTimeDataIsKeptOnShow) {
    MenuRig rig(MenuPages{PlainItems(1)});
    // 22 characters, 44 bytes: long enough to be kept byte for byte, including the two-digit
    // number at the end.
    const QByteArray longText = Utf16Le(QStringLiteral("2024/05/01 12:00:00 17"));
    ASSERT_TRUE(SetPrinterTimeData(rig.context(), QStringLiteral("TX-300"), longText));
    TfrmMainView2 view(rig.context());
    view.show();
    EXPECT_EQ(StoredTimeData(rig.context()), longText);
}

TEST(MainView, MaintenanceRunModeExportsTheBaseValuesOnClose) {
    auto rig = SampleRig(kPageMaintenance, kPageMaintenance);
    const QString exportFile = rig->context->printerFileStem;
    // Makes sure the file found later was written by this view. The braces around the view end its
    // lifetime before the second check.
    ASSERT_FALSE(QFile::exists(exportFile));
    { TfrmMainView2 view(*rig->context); }
    EXPECT_TRUE(QFile::exists(exportFile));
}

TEST(MainView, OtherRunModesExportNothing) {
    // The same steps as in the test before with another run mode, so the run mode is what decides
    // about the export.
    auto rig = SampleRig(kPageBase, kPageAdvance);
    { TfrmMainView2 view(*rig->context); }
    EXPECT_FALSE(QFile::exists(rig->context->printerFileStem));
}

TEST(MainView, PortListShortensUsbEntriesAndFallsBackToLpt1) {
    MenuRig rig(MenuPages{PlainItems(1)});
    TfrmMainView2 view(rig.context());
    view.m_IniOptions = std::make_unique<TIniOptions>();
    view.m_IniOptions->SetSettingsLocalPorts(QStringLiteral("COM1 LPT1 USB001 _USB"));
    // A port name that is not in the list. The refresh then selects LPT1 and also writes it back
    // to the context, so the program goes on with the port the box displays.
    rig.context().currentPortName = QStringLiteral("nowhere");
    view.RefreshPortList();
    ASSERT_EQ(view.cbbPrinterPort->count(), 4);
    EXPECT_EQ(view.cbbPrinterPort->itemText(0), QStringLiteral("COM1"));
    EXPECT_EQ(view.cbbPrinterPort->itemText(2), QStringLiteral("B001"));
    EXPECT_EQ(view.cbbPrinterPort->itemText(3).size(), 6);
    EXPECT_EQ(view.cbbPrinterPort->currentText(), QStringLiteral("LPT1"));
    EXPECT_EQ(rig.context().currentPortName, QStringLiteral("LPT1"));

    // The current port is found by its port file; choosing another entry makes it current.
    rig.context().currentPortName = view.m_slLocalPortFile.at(3).toLower();
    view.RefreshPortList();
    EXPECT_EQ(view.cbbPrinterPort->currentIndex(), 3);
    view.cbbPrinterPort->setCurrentIndex(0);
    EXPECT_EQ(rig.context().currentPortName, QStringLiteral("COM1"));
}

TEST(MainView, PortListWithoutLpt1OrCurrentPortSelectsNothing) {
    MenuRig rig(MenuPages{PlainItems(1)});
    TfrmMainView2 view(rig.context());
    view.m_IniOptions = std::make_unique<TIniOptions>();
    view.m_IniOptions->SetSettingsLocalPorts(QStringLiteral("COM1 COM2"));
    rig.context().currentPortName = QStringLiteral("elsewhere");
    view.RefreshPortList();
    // With neither the current port nor LPT1 in the list nothing is selected, and the context
    // keeps its name; a refresh must not put an empty name in its place.
    EXPECT_EQ(view.cbbPrinterPort->currentIndex(), -1);
    EXPECT_EQ(rig.context().currentPortName, QStringLiteral("elsewhere"));
}

// The options file next to the program, present for one test.
class ProgramOptionsFile {
public:
    // The path is derived from the test program's own path, so the view finds the file by its
    // usual look-up. The QFile is local and closes at the end of the constructor, so the text is
    // on disk before a view is built. Written() is false when the file did not open or took fewer
    // bytes than the text has.
    explicit ProgramOptionsFile(const QString& text) : m_path(OptionsFileFor(QCoreApplication::applicationFilePath())) {
        QFile file(m_path);
        m_written =
            file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
    }
    // Removes the file even when an assertion ends the test early, so that later stand-alone views
    // do not pick it up. Copying is forbidden because two owners would both remove it.
    ~ProgramOptionsFile() { QFile::remove(m_path); }
    ProgramOptionsFile(const ProgramOptionsFile&) = delete;
    ProgramOptionsFile& operator=(const ProgramOptionsFile&) = delete;
    bool Written() const { return m_written; }

private:
    QString m_path;
    bool m_written = false;
};

TEST(MainView, StandAloneModeLoadsItsOwnMenuAndOffersThePorts) {
    const QString sampleMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
    // DefaultScheme is given relative to the program's folder. The test then compares canonical
    // paths, since the joined path may still contain ".." steps.
    const QString relativeMenu = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(sampleMenu);
    ProgramOptionsFile options(
        QStringLiteral("[Settings]\nLocalPorts=LPT1 _USB\nDefaultScheme=%1\n").arg(relativeMenu));
    ASSERT_TRUE(options.Written());
    MenuRig rig(MenuPages{PlainItems(2)}, kPageBase, kPageBase);
    const TSchemeOptions2* startupMenu = rig.context().menu.get();

    TfrmMainView2 view(rig.context());
    EXPECT_NE(rig.context().menu.get(), startupMenu);
    EXPECT_EQ(QFileInfo(rig.context().driverMenuFile).canonicalFilePath(), QFileInfo(sampleMenu).canonicalFilePath());
    // The rig's own menu would show "Item 1" here, so this title proves that the page was filled
    // from the menu named in the options file.
    EXPECT_EQ(view.lblTitle[0]->text(), QStringLiteral("Line spacing"));
    EXPECT_FALSE(view.cbbPrinterPort->isHidden());
    EXPECT_TRUE(view.tmrFreshPort->isActive());
    ASSERT_EQ(view.cbbPrinterPort->count(), 2);
    EXPECT_EQ(view.cbbPrinterPort->itemText(0), QStringLiteral("LPT1"));
    EXPECT_EQ(view.cbbPrinterPort->currentIndex(), 0);
    EXPECT_EQ(rig.context().currentPortName, QStringLiteral("LPT1"));
}

TEST(MainView, DiagnosticLabelsHiddenWithoutTheMarker) {
    // A file of this name in the home folder switches the labels on, so on such a machine the test
    // has nothing to check. The port label gets its text even while it is hidden.
    if (QFileInfo(QDir::home().filePath(QStringLiteral("RERerev"))).isFile()) GTEST_SKIP() << "marker file present";
    MenuRig rig(MenuPages{PlainItems(1)});
    TfrmMainView2 view(rig.context());
    EXPECT_TRUE(view.lblPort->isHidden());
    EXPECT_TRUE(view.lblPrinter->isHidden());
    EXPECT_EQ(view.lblPort->text(), rig.rig->portName);
}

// The shipped sample menus: the TX-300's, which the emulated printer carries, and the second
// model's with the other mechanisms' maintenance variants.
const QString kSampleMenus[] = {QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"),
                                QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-310_Settings.Dat")};

struct LanguageCase {
    const char* name;
    std::uint16_t languageId;
};
const LanguageCase kLanguages[] = {{"CN", 0x0804}, {"CHT", 0x0404}, {"EN", 0x0409}, {"JP", 0x0411}};

// The sample rig with its program in another language, on a sample menu, on one page.
std::unique_ptr<EmulatorRig> LanguageRig(std::uint16_t languageId, std::uint8_t page,
                                         const QString& menuFile = kSampleMenus[0]) {
    EmulatorRigOptions options;
    options.menuFile = menuFile;
    auto rig = std::make_unique<EmulatorRig>(options);
    rig->context->runMode = kPageAdvance;
    rig->context->currentPageId = page;
    // The messages come first: the menu loaded afterwards takes its item texts in their language.
    // The menu the rig loaded at its start has those of the earlier language, hence the new one.
    rig->context->messages = TGlobalString::Load(languageId);
    TSchemeOptions2& menu = rig->context->NewMenu();  // the items' texts in that language
    menu.LoadFromFile(menuFile);
    menu.LoadPrinterMenu(menuFile);
    return rig;
}

// Whether a label shows its whole text: it fits the label's width and height, or it is elided
// with the whole text as the label's tooltip.
bool ShowsWholeText(const QLabel& label, const QString& wholeText) {
    // Shortened text has to end in an ellipsis and carry the whole text as tooltip; a label that
    // merely shows something else fails.
    if (label.text() != wholeText) return label.toolTip() == wholeText && label.text().endsWith(QChar(0x2026));
    const int flags = label.wordWrap() ? Qt::TextWordWrap : 0;
    // The height of 10000 lets the text wrap freely, so the result is the height it needs and not
    // a clipped one. A single word wider than the label cannot wrap and shows up as excess width.
    const QRect needed = label.fontMetrics().boundingRect(QRect(0, 0, label.width(), 10000), flags, wholeText);
    return needed.width() <= label.width() && needed.height() <= label.height();
}

// Every shown control lies inside its parent, and so inside the view's client area.
void ExpectEverythingInside(const TfrmMainView2& view, const std::string& where) {
    for (const QWidget* widget : view.findChildren<QWidget*>()) {
        // isVisibleTo ignores whether the view itself is on the screen. Child windows, such as a
        // drop-down list, are skipped because their geometry is in screen coordinates and not in
        // the parent's.
        if (!widget->isVisibleTo(&view) || widget->isWindow()) continue;
        const QWidget* parent = widget->parentWidget();
        EXPECT_TRUE(QRect(QPoint(0, 0), parent->size()).contains(widget->geometry()))
            << where << ": " << widget->objectName().toStdString() << " " << testing::PrintToString(widget->geometry())
            << " leaves " << parent->objectName().toStdString() << " " << testing::PrintToString(parent->rect());
        const QRect inView(widget->mapTo(&view, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(view.rect().contains(inView)) << where << ": " << widget->objectName().toStdString();
    }
}

// No title runs into a button or the mode panel.
void ExpectTitlesClearOfButtons(const TfrmMainView2& view, const std::string& where) {
    for (const QLabel* title : view.lblTitle) {
        // Hidden titles and buttons keep an old geometry that would give false overlaps. The
        // rectangles are compared without mapping, which is right only while titles, buttons and
        // the mode panel have the same parent.
        if (title->isHidden()) continue;
        for (const QToolButton* button : view.btn) {
            if (button->isHidden()) continue;
            EXPECT_FALSE(title->geometry().intersects(button->geometry()))
                << where << ": " << title->text().toStdString();
        }
        if (view.grp2->isHidden()) continue;
        EXPECT_FALSE(title->geometry().intersects(view.grp2->geometry()))
            << where << ": " << title->text().toStdString();
    }
}

TEST(MainViewLayout, NothingIsCutInAnyLanguageOnAnyPage) {
    for (const QString& menuFile : kSampleMenus) {
        for (const LanguageCase& language : kLanguages) {
            for (const std::uint8_t page : {kPageBase, kPageMaintenance, kPageAdvance}) {
                // A new rig and view for each of the 24 combinations of two menus, four languages
                // and three pages, so no layout carries over from the one before.
                auto rig = LanguageRig(language.languageId, page, menuFile);
                TfrmMainView2 view(*rig->context);
                view.show();
                const std::string where = QFileInfo(menuFile).fileName().toStdString() + " " + language.name +
                                          " page " + std::to_string(page);
                ExpectEverythingInside(view, where);
                ExpectTitlesClearOfButtons(view, where);
                for (int slot = 0; slot < TfrmMainView2::kSlotCount; ++slot) {
                    const QLabel* title = view.lblTitle[static_cast<size_t>(slot)];
                    if (title->isHidden()) continue;
                    TSettingItem item;
                    ASSERT_TRUE(rig->context->menu->GetItem(page, slot, item));
                    EXPECT_TRUE(ShowsWholeText(*title, item.Title)) << where << ": " << item.Title.toStdString();
                    const QLabel* value = view.lblValue[static_cast<size_t>(slot)];
                    // The label's own text is passed as the whole text, so this checks that it
                    // fits and would not notice a shortened value.
                    EXPECT_TRUE(ShowsWholeText(*value, value->text())) << where << ": " << value->text().toStdString();
                }
                if (!view.lblMode->isHidden()) {
                    TSettingItem indexItem;
                    // Repeats the order of the mode button (base, maintenance, advanced, base) to
                    // find the item whose title the caption should show.
                    const std::uint8_t next = page == kPageAdvance ? kPageBase
                                              : page == kPageBase  ? kPageMaintenance
                                                                   : kPageAdvance;
                    rig->context->menu->GetIndexItem(next, indexItem);
                    EXPECT_TRUE(ShowsWholeText(*view.lblMode, indexItem.Title)) << where;
                }
            }
        }
    }
}

TEST(MainViewLayout, ATitleTooLongForItsLabelWrapsAndOneLongWordIsElided) {
    MenuPages pages{PlainItems(4)};
    // The long titles are in slots 1 and 3, the right column. The first has blanks to wrap at; the
    // second is a single word and can only be shortened.
    pages.base[1].title = QStringLiteral("A title much too long for the label beside its button");
    pages.base[3].title = QStringLiteral("Unbreakable_title_far_too_long_for_one_label_of_the_grid");
    MenuRig rig(pages);
    TfrmMainView2 view(rig.context());
    view.show();
    const QLabel* wrapped = view.lblTitle[1];
    EXPECT_TRUE(wrapped->wordWrap());
    EXPECT_EQ(wrapped->text(), pages.base[1].title);
    EXPECT_LE(wrapped->width(), 150);
    EXPECT_TRUE(ShowsWholeText(*wrapped, pages.base[1].title));
    // The value moves below the wrapped title, and the next row below the value.
    EXPECT_EQ(view.lblValue[1]->y(), wrapped->geometry().bottom() + 1 + 5);
    // In an ordinary grid the second row starts at y = 72. Here it has to move down, or the value
    // under the wrapped title would run into it.
    EXPECT_GT(view.btn[2]->y(), view.lblValue[1]->y() + view.lblValue[1]->fontMetrics().height());
    const QLabel* elided = view.lblTitle[3];
    EXPECT_EQ(elided->toolTip(), pages.base[3].title);
    // The shortened label gives assistive tools the whole title through its accessible name. The
    // wrapped one needs none, as its text is already complete.
    EXPECT_EQ(elided->accessibleName(), pages.base[3].title);
    EXPECT_TRUE(wrapped->accessibleName().isEmpty());
    EXPECT_TRUE(ShowsWholeText(*elided, pages.base[3].title));
    ExpectEverythingInside(view, "long titles");
}

TEST(MainViewAccessibility, ButtonsAreNamedByTheirItemAndPage) {
    auto rig = SampleRig(kPageBase);
    TfrmMainView2 view(*rig->context);
    view.show();
    // Bounded by the item count and by the slots, since a page may hold more items than the view
    // has buttons.
    for (int slot = 0; slot < rig->context->menu->GetItemLength(kPageBase) && slot < TfrmMainView2::kSlotCount;
         ++slot) {
        TSettingItem item;
        ASSERT_TRUE(rig->context->menu->GetItem(kPageBase, slot, item));
        QToolButton* button = view.btn[static_cast<size_t>(slot)];
        EXPECT_EQ(button->accessibleName(), item.Title);
        // The interface belongs to Qt's own cache and must not be deleted here. That also allows
        // the mode button's interface to be asked again after the click, when it reports the new
        // name.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), item.Title);
        EXPECT_EQ(accessible->text(QAccessible::Description), item.Note);
    }
    QAccessibleInterface* mode = QAccessible::queryAccessibleInterface(view.btnMode);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->text(QAccessible::Name), QStringLiteral("Maintenance"));

    QTest::mouseClick(view.btnMode, Qt::LeftButton);  // on page 99 it leads to the advanced page
    EXPECT_EQ(mode->text(QAccessible::Name), QStringLiteral("Advanced settings"));
    TSettingItem first;
    ASSERT_TRUE(rig->context->menu->GetItem(kPageMaintenance, 0, first));
    EXPECT_EQ(view.btn[0]->accessibleName(), first.Title);
}

// Writes the screenshots of the documentation when PS_WRITE_SCREENSHOTS is set.
void SaveScreenshot(std::uint16_t languageId, std::uint8_t page, const QString& fileName) {
    auto rig = LanguageRig(languageId, page);
    TfrmMainView2 view(*rig->context);
    view.show();
    if (page == kPageBase) {
        // In a void helper ASSERT returns from the helper only: this picture is not written, and
        // the caller goes on with the next one. The maintenance page is not checked for read
        // values.
        ASSERT_TRUE(view.ValuesRead());
    }
    ExpectEverythingInside(view, fileName.toStdString());
    const QString folder = QStringLiteral(PS_SOURCE_DIR "/docs/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(view.grab().save(folder + QLatin1Char('/') + fileName));
}

TEST(MainViewScreenshot, PagesHundredAndNinetyNineInEnglishAndChinese) {
    // Unset and empty count alike, so an ordinary test run never writes into the source folder.
    if (qEnvironmentVariableIsEmpty("PS_WRITE_SCREENSHOTS")) GTEST_SKIP() << "set PS_WRITE_SCREENSHOTS to write them";
    SaveScreenshot(0x0409, kPageBase, QStringLiteral("main-view-en.png"));
    SaveScreenshot(0x0804, kPageBase, QStringLiteral("main-view-cn.png"));
    SaveScreenshot(0x0409, kPageMaintenance, QStringLiteral("main-view-99-en.png"));
    SaveScreenshot(0x0804, kPageMaintenance, QStringLiteral("main-view-99-cn.png"));
}

}  // namespace
}  // namespace ps
