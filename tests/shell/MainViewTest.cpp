/*
 * Builds small printer menus as text, loads them into an emulated printer and a program context,
 * and checks the main view that results. Page lists go through MenuText into a temporary file, and
 * MenuRig hands that file to the emulator; a few tests use the shipped sample menu through
 * SampleRig instead. The view lays out its grid and reads the printer's values while it is being
 * constructed, so page, run mode, faults and option files must be in place before the view is
 * created. After that the tests inspect widgets, recorded message boxes and the shared context.
 * Dialogs are observed through the dialogRequested signal, so none is really opened.
 */
#include "shell/uMain2.h"

#include "comm/DriverChannel.h"
#include "support/EmulatorRig.h"
#include "support/TempFiles.h"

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

#include <memory>
#include <utility>
#include <ostream>
#include <vector>

namespace ps {

// Readable failure messages for Qt values.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
inline void PrintTo(const QRect& rect, std::ostream* os) {
    *os << "(" << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height() << ")";
}

namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;
using test::TempFiles;

// The four texts that differ between generated items. ItemSection fills in the rest of the section
// with fixed values, so a test can vary name and icon independently of each other.
struct MenuItemText {
    QString name;
    QString icon;
    QString title;
    QString getInstruction;
};

// An item with a two-value rule whose titles carry a bracketed remark.
MenuItemText PlainItem(int number) {
    // The item number becomes two upper-case hex digits, so item 10 gives "0A" and item 16 gives
    // "10". They serve as the get instruction, which therefore differs between the items of one
    // page.
    const QString digits = QStringLiteral("%1").arg(number, 2, 16, QLatin1Char('0')).toUpper();
    return {QStringLiteral("Item%1").arg(number), QStringLiteral("01_LINE_SPACING"), QStringLiteral("Item %1").arg(number),
            digits};
}

// The first two arg calls consume %1 and %2, and the last one replaces %3 to %6 in a single pass,
// so a percent sign inside an item's text is not taken for another placeholder. The title goes in
// twice, also as "Note of ...", and the instruction digits end the set instruction too. The rule
// separator is a literal backslash followed by r, not a carriage return.
QString ItemSection(const QString& section, int taskIndex, const MenuItemText& item) {
    return QStringLiteral("[%1]\nTaskIndex=%2\nName=%3\nIcon=%4\nTitle.EN=%5\nNote.EN=Note of %5\n"
                          "GetInstruction=%6\nSetInstruction=1B 1D 1E 00 %6\nParameterCount=1\nRuleType=ENUM\n"
                          "Rule.EN=1=One (first)\\r2=Two (second)\nDefault=1\nSubGroup=0\n\n")
        .arg(section)
        .arg(taskIndex)
        .arg(item.name, item.icon, item.title, item.getInstruction);
}

// Writes the list header with its ItemCount, then one section per item. An empty list still yields
// the header with a count of 0, which is how the empty page is produced.
QString ListText(const QString& sectionName, const QString& itemPrefix, const std::vector<MenuItemText>& items,
                 int firstTask) {
    QString text = QStringLiteral("[%1]\nItemCount=%2\n\n").arg(sectionName).arg(items.size());
    // Section numbers start at 1 and are padded to two decimal digits, while task numbers start at
    // firstTask. With prefix "AdvanceItem" and firstTask 40, the second item becomes
    // [AdvanceItem02] with TaskIndex=41.
    for (size_t i = 0; i < items.size(); ++i)
        text += ItemSection(QStringLiteral("%1%2").arg(itemPrefix).arg(i + 1, 2, 10, QLatin1Char('0')),
                            firstTask + static_cast<int>(i), items[i]);
    return text;
}

// The title fills both Name and Title.EN as well as the note, so the arguments are passed as
// section, title, icon rather than in the order of the parameters.
QString IndexItem(const QString& section, const QString& icon, const QString& title) {
    return QStringLiteral("[%1]\nName=%2\nIcon=%3\nTitle.EN=%2\nNote.EN=Go to %2\n\n").arg(section, title, icon);
}

// The items of the three pages plus the one global setting that tests vary. Pages left out stay
// empty, so a test names just the pages it needs.
struct MenuPages {
    MenuPages() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): written as a brace list in the tests
    MenuPages(std::vector<MenuItemText> basePage, std::vector<MenuItemText> advancePage = {},
              std::vector<MenuItemText> maintenancePage = {})
        : base(std::move(basePage)), advance(std::move(advancePage)), maintenance(std::move(maintenancePage)) {}

    std::vector<MenuItemText> base;
    std::vector<MenuItemText> advance;
    std::vector<MenuItemText> maintenance;
    bool affirmReadDisable = false;
};

// Puts together a complete menu file: global settings, three index entries, then the three item
// lists. The index entries share the BaseItem prefix with the base page's items but end in ME, 00
// and 99, so they do not clash with BaseItem01 and its successors in lists as short as these. Task
// numbers start at 1, 40 and 80, which keeps the pages apart as long as the base page has at most
// 39 items and the advanced page at most 40.
QString MenuText(const MenuPages& pages) {
    QString text = QStringLiteral(
                       "[GlobalSettings]\nPrinterName=Quillory TX-300\nMenuVersion=0\nSectionCount=3\n"
                       "EnterInstruction=1B 1D 1E 05 01 1B 1D 1F\nSaveInstruction=1B 1D 1E 05 02 1B 1D 1F\n"
                       "InstructionTail=1B 1D 1F\nGetInstructionClass=1B 1D 1E 05 03\nAffirmReadDisable=%1\n"
                       "TimeOutItem=3000\nTimeOutPage=3500\nDriverVersion=9.8.7.6\nReturnPrefix=1B 1D 1E 05 03\n\n")
                       .arg(pages.affirmReadDisable ? 1 : 0);
    text += IndexItem(QStringLiteral("BaseItemME"), QStringLiteral("100_SETTINGS"), QStringLiteral("Basic"));
    text += IndexItem(QStringLiteral("BaseItem00"), QStringLiteral("00_ADVANCE"), QStringLiteral("Advanced"));
    text += IndexItem(QStringLiteral("BaseItem99"), QStringLiteral("99_MAINTENANCE"), QStringLiteral("Maintenance"));
    text += ListText(QStringLiteral("BaseSection"), QStringLiteral("BaseItem"), pages.base, 1);
    text += ListText(QStringLiteral("AdvanceSection"), QStringLiteral("AdvanceItem"), pages.advance, 40);
    text += ListText(QStringLiteral("MaintenanceSection"), QStringLiteral("MaintenanceItem"), pages.maintenance, 80);
    return text;
}

// Numbers from 1, so the item in slot 0 is "Item 1". A count of 0 gives an empty list.
std::vector<MenuItemText> PlainItems(int count) {
    std::vector<MenuItemText> items;
    for (int i = 1; i <= count; ++i) items.push_back(PlainItem(i));
    return items;
}

// A rig whose printer and program both use the menu of these pages.
struct MenuRig {
    // The menu file has to exist before the emulator rig is created from it. Run mode and page are
    // set afterwards but still before a test constructs its view, because the view picks its page
    // and reads values in its constructor. The default run mode, kPageAdvance, is not the
    // stand-alone one.
    explicit MenuRig(const MenuPages& pages, std::uint8_t page = kPageBase, std::uint8_t runMode = kPageAdvance) {
        menuFile = files.WriteUtf8(QStringLiteral("menu.Dat"), MenuText(pages));
        EmulatorRigOptions options;
        options.menuFile = menuFile;
        rig = std::make_unique<EmulatorRig>(options);
        rig->context->runMode = runMode;
        rig->context->currentPageId = page;
    }
    AppContext& context() { return *rig->context; }
    // Declared before rig and so destroyed after it: the temporary files outlive the emulator that
    // was given their path.
    TempFiles files;
    QString menuFile;
    std::unique_ptr<EmulatorRig> rig;
};

// A rig on the shipped sample menu.
std::unique_ptr<EmulatorRig> SampleRig(std::uint8_t page, std::uint8_t runMode = kPageAdvance) {
    auto rig = std::make_unique<EmulatorRig>();
    rig->context->runMode = runMode;
    rig->context->currentPageId = page;
    return rig;
}

// Counts the slots in use and also checks that button, title and value label of a slot are shown
// or hidden together. It asks isHidden() instead of isVisible(), because many tests never show the
// view, and the children of an unshown window are never visible even when they were not hidden
// themselves.
int VisibleSlots(const TfrmMainView2& view) {
    int visible = 0;
    for (int slot = 0; slot < TfrmMainView2::kSlotCount; ++slot) {
        const bool shown = !view.btn[static_cast<size_t>(slot)]->isHidden();
        EXPECT_EQ(shown, !view.lblTitle[static_cast<size_t>(slot)]->isHidden()) << slot;
        EXPECT_EQ(shown, !view.lblValue[static_cast<size_t>(slot)]->isHidden()) << slot;
        visible += shown ? 1 : 0;
    }
    return visible;
}

// The expected button rectangle in a grid of two columns, filled row by row. Even slots sit at x
// 12 and odd ones at x 210; each row is 57 pixels below the one before. Slot 3 is in row 1, so it
// gets (210, 72) with size 52x44.
QRect SlotRect(int slot) {
    const int left = slot % 2 == 1 ? 210 : 12;
    return {left, (slot / 2) * 57 + 15, 52, 44};
}

TEST(MainView, ControlsCarryTheirNamesAndTags) {
    MenuRig rig(MenuPages{PlainItems(3)});
    TfrmMainView2 view(rig.context());
    EXPECT_EQ(view.objectName(), QStringLiteral("TfrmMainView2"));
    for (int slot = 0; slot < TfrmMainView2::kSlotCount; ++slot) {
        // Object names count from 1 with two digits. Slot 0 is btn01 with title lbl01 and value
        // lbl012, the value label adding a "2" to the title's name. The Tag property checked below
        // is also one-based.
        const QString digits = QStringLiteral("%1").arg(slot + 1, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(view.findChild<QToolButton*>(QStringLiteral("btn") + digits), view.btn[static_cast<size_t>(slot)]);
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("lbl") + digits), view.lblTitle[static_cast<size_t>(slot)]);
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("lbl") + digits + QStringLiteral("2")),
                  view.lblValue[static_cast<size_t>(slot)]);
        EXPECT_EQ(view.btn[static_cast<size_t>(slot)]->property("Tag").toInt(), slot + 1);
    }
    EXPECT_EQ(view.findChild<QGroupBox*>(QStringLiteral("grp1")), view.grp1);
    EXPECT_EQ(view.findChild<QGroupBox*>(QStringLiteral("grp2")), view.grp2);
    EXPECT_EQ(view.findChild<QToolButton*>(QStringLiteral("btnMode")), view.btnMode);
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("btnClose")), view.btnClose);
    EXPECT_EQ(view.findChild<QComboBox*>(QStringLiteral("cbbPrinterPort")), view.cbbPrinterPort);
    EXPECT_EQ(view.tmrFreshPort->interval(), 3500);
    EXPECT_FALSE(view.tmrFreshPort->isActive());     // not stand-alone
    EXPECT_TRUE(view.cbbPrinterPort->isHidden());
    EXPECT_EQ(view.font().pixelSize(), 11);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("TX-300 Setup of parameter"));
    EXPECT_EQ(view.btnClose->text(), QStringLiteral("Return"));
    // The version comes from DriverVersion in the generated menu text, so the two strings must be
    // changed together.
    EXPECT_EQ(view.lblVersion->text(), QStringLiteral("Version:9.8.7.6"));
}

TEST(MainView, EmptyPageHidesTheWholeGrid) {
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
        // QRect::right() is left + width - 1, so the added 1 gives the true edge and the 10 is the
        // gap. For slot 0 that is 63 + 1 + 10 = 74.
        EXPECT_EQ(title->x(), SlotRect(slot).right() + 1 + 10);
        EXPECT_EQ(title->y(), SlotRect(slot).y() + 3);
        const QLabel* value = view.lblValue[static_cast<size_t>(slot)];
        // The value label hangs below the title at a distance that depends on the title's actual
        // height, so its y cannot be written as a constant here.
        EXPECT_EQ(value->geometry(), QRect(title->x(), title->y() + title->height() + 5, 130, 50));
        EXPECT_EQ(view.btn[static_cast<size_t>(slot)]->toolTip(), QStringLiteral("Note of Item %1").arg(slot + 1));
    }
    EXPECT_EQ(view.grp2->x(), 205);
    EXPECT_EQ(view.grp2->width(), view.grp1->width() - 205 - 8);
    EXPECT_EQ(view.width(), 440);
    // Two rows would need far less room. The height is fixed on this page, unlike on the advanced
    // and maintenance pages, where it follows the number of rows.
    EXPECT_EQ(view.height(), 539);  // the base page keeps its height
}

TEST(MainView, FifteenItemsFillEightRows) {
    MenuRig rig(MenuPages{PlainItems(15)});
    TfrmMainView2 view(rig.context());
    EXPECT_EQ(VisibleSlots(view), 15);
    for (int slot = 0; slot < 15; ++slot) EXPECT_EQ(view.btn[static_cast<size_t>(slot)]->geometry(), SlotRect(slot));
    // Slot 14 is alone in row 7: 7 * 57 + 15 = 414.
    EXPECT_EQ(view.btn[14]->y(), 414);
}

// One item more than the grid has slots. The surplus item is left out without an extra button, and
// the first fifteen keep their places.
TEST(MainView, SixteenItemsShowTheFirstFifteen) {
    MenuRig rig(MenuPages{PlainItems(16)});
    TfrmMainView2 view(rig.context());
    EXPECT_EQ(VisibleSlots(view), 15);
    EXPECT_EQ(view.lblTitle[14]->text(), QStringLiteral("Item 15"));
    EXPECT_EQ(view.findChild<QToolButton*>(QStringLiteral("btn16")), nullptr);
}

TEST(MainView, AdvancedPageHeightCountsItsRows) {
    MenuRig rig(MenuPages{PlainItems(1), PlainItems(5)}, kPageAdvance);
    TfrmMainView2 view(rig.context());
    // Five items take three rows, the last one half filled, so the height is 57 * 3 + 110 = 281.
    EXPECT_EQ(view.height(), 57 * 3 + 110);
}

TEST(MainView, MaintenancePagePutsAnEvenLastItemAloneOnANewRow) {
    MenuRig rig(MenuPages{PlainItems(1), {}, PlainItems(4)}, kPageMaintenance);
    TfrmMainView2 view(rig.context());
    EXPECT_EQ(VisibleSlots(view), 4);
    // In the normal grid slot 3 would be at (210, 72). On this page an even count moves the last
    // item to the left column of the next row, at (12, 129), so four items take three rows and the
    // height below counts that extra row.
    EXPECT_EQ(view.btn[3]->geometry(), QRect(12, 2 * 57 + 15, 52, 44));
    EXPECT_EQ(view.height(), 57 * 3 + 110);
}

// The generated rule titles the default value "One (first)". The view cuts at the bracket but
// keeps the space in front of it, hence the trailing blank in the expected text.
TEST(MainView, CurrentValuesCarryThePrefixAndLoseTheBracket) {
    MenuRig rig(MenuPages{PlainItems(3)});
    TfrmMainView2 view(rig.context());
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

TEST(MainView, NoValueMarkerShowsNothing) {
    MenuRig rig(MenuPages{PlainItems(2)});
    // The program's menu has a third item the printer does not know: the page read gives it
    // no value.
    TempFiles files;
    MenuPages wider{PlainItems(2)};
    // The instruction 7E does not occur in the printer's own menu, whose two items use 01 and 02.
    // The item is added to the program's side alone, so the two menus disagree on purpose.
    wider.base.push_back({QStringLiteral("Unknown"), QStringLiteral("01_LINE_SPACING"), QStringLiteral("Unknown"),
                          QStringLiteral("7E")});
    const QString widerFile = files.WriteUtf8(QStringLiteral("wider.Dat"), MenuText(wider));
    // Replaces the menu in the program's context, while the emulated printer keeps the one it was
    // created with. This has to happen before the view is constructed, since that is when the page
    // is read.
    TSchemeOptions2& menu = rig.context().NewMenu();
    menu.LoadFromFile(widerFile);
    menu.LoadPrinterMenu(widerFile);

    TfrmMainView2 view(rig.context());
    ASSERT_TRUE(view.ValuesRead());
    TSettingItem unknown;
    ASSERT_TRUE(rig.context().menu->GetItem(kPageBase, 2, unknown));
    // Makes sure the item really holds the no-value marker, so that the empty label below is due
    // to the marker and not to a failed read. The item index is zero-based, so 2 is the third
    // item.
    ASSERT_EQ(unknown.ValueCurrent, kNoValue);
    EXPECT_EQ(view.lblValue[0]->text(), QStringLiteral("Current :One "));
    EXPECT_EQ(view.lblValue[2]->text(), QString());
}

TEST(MainView, SilentPrinterGivesTheReadWarning) {
    MenuRig rig(MenuPages{PlainItems(3)});
    emu::FaultPlan silence;
    silence.silent = true;
    // The fault must be set before the view exists, because the read that runs into the silence is
    // made by the constructor.
    rig.rig->printer->SetFaults(silence);
    TfrmMainView2 view(rig.context());
    EXPECT_FALSE(view.ValuesRead());
    ASSERT_EQ(rig.rig->ui.boxes.size(), 1);
    EXPECT_EQ(rig.rig->ui.boxes[0].text, rig.context().messages.ReadTimeout);
    EXPECT_EQ(rig.rig->ui.boxes[0].caption, rig.context().messages.HintTitle);
    EXPECT_EQ(rig.rig->ui.boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(view.lblValue[0]->text(), QString());

    // The argument false redraws the page without reporting the missing values, so the number of
    // recorded boxes stays at 1.
    view.ShowPageItems(false);  // no warning afterwards
    EXPECT_EQ(rig.rig->ui.boxes.size(), 1);
}

// The same silent printer as in the test above, but with AffirmReadDisable=1 in the menu. The
// values still count as not read; what changes is that the user is not told.
TEST(MainView, ReadDisabledMenuGivesNoReadWarning) {
    MenuPages pages{PlainItems(3)};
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
    // One item with this icon among three is enough to make the view treat the whole page
    // differently. The printer is silent so that an attempted read would show up as a warning box.
    pages.maintenance[1].icon = QStringLiteral("Ink_Clean");
    MenuRig rig(pages, kPageMaintenance);
    emu::FaultPlan silence;
    silence.silent = true;
    rig.rig->printer->SetFaults(silence);
    TfrmMainView2 view(rig.context());
    EXPECT_FALSE(view.ValuesRead());
    EXPECT_TRUE(rig.rig->ui.boxes.isEmpty());
}

// Walks from the base page to maintenance and on to the advanced page, where the button
// disappears. The label beside the button names the page a click leads to, not the current one, so
// it reads "Maintenance" while the base page is shown.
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
    // (n + 2) / 2 in whole numbers is the row count of the maintenance page: 3 items give 2 rows
    // and 4 give 3, which includes the extra row for an even last item. The height uses the full
    // item count, while the grid shows no more than fifteen.
    EXPECT_EQ(view.height(), 57 * ((maintenanceItems + 2) / 2) + 110);
    EXPECT_EQ(VisibleSlots(view), 15);

    QTest::mouseClick(view.btnMode, Qt::LeftButton);
    EXPECT_EQ(rig->context->currentPageId, kPageAdvance);
    EXPECT_TRUE(view.btnMode->isHidden());
    EXPECT_TRUE(view.lblMode->isHidden());
    EXPECT_TRUE(view.grp2->isHidden());
    EXPECT_TRUE(rig->ui.boxes.isEmpty());
}

// A view that starts on the advanced page keeps its mode button and leads to the base page.
// Arriving there by clicking, as in the test above, hides the button instead.
TEST(MainView, ViewStartedOnTheAdvancedPageLeadsToTheBasePage) {
    auto rig = SampleRig(kPageAdvance);
    TfrmMainView2 view(*rig->context);
    EXPECT_FALSE(view.btnMode->isHidden());
    EXPECT_EQ(view.lblMode->text(), QStringLiteral("Basic settings"));
}

TEST(MainView, EachKeyWordOpensItsDialog) {
    // Each row pairs an item with the dialog it must request, and its position is also its slot.
    // The first row is recognised by its icon, as its name means nothing to the view. Three rows
    // share the icon Ink_Selftest and are told apart by name. The last two fall through to
    // TfrmSetItem: one because the match is case-sensitive, the other because it holds no key
    // word.
    const std::vector<std::pair<MenuItemText, QString>> rows = {
        {{QStringLiteral("Whatever"), QStringLiteral("Ink_Adjust"), QStringLiteral("Adjust"), QStringLiteral("01")},
         QStringLiteral("TfrmInkSet")},
        {{QStringLiteral("Ink_Inquiry"), QStringLiteral("Ink_Selftest"), QStringLiteral("Inquiry"), QStringLiteral("02")},
         QStringLiteral("TInquiry")},
        {{QStringLiteral("Ink_Inquiry2"), QStringLiteral("Ink_Selftest"), QStringLiteral("Inquiry 2"), QStringLiteral("03")},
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
        {{QStringLiteral("ink_dry"), QStringLiteral("ink_adjust"), QStringLiteral("Case differs"), QStringLiteral("0A")},
         QStringLiteral("TfrmSetItem")},
        {{QStringLiteral("LineSpacing"), QStringLiteral("01_LINE_SPACING"), QStringLiteral("Plain"), QStringLiteral("0B")},
         QStringLiteral("TfrmSetItem")},
    };
    MenuPages pages;
    for (const auto& row : rows) pages.base.push_back(row.first);
    MenuRig rig(pages);
    TfrmMainView2 view(rig.context());
    // The view must really be shown here, otherwise the checks that it hides for the dialog and
    // comes back afterwards would say nothing.
    view.show();
    QStringList requested;
    // Receiver and sender live in the same thread, so the lambda runs inside the click, before
    // mouseClick returns. That is why the view's hidden state can be checked in it and the
    // collected names directly after the click.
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
    // Plants a text that the view would not produce. If the click did not fill the labels again,
    // the last check would still find "stale".
    view.lblValue[0]->setText(QStringLiteral("stale"));
    view.btn[0]->click();
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), QStringLiteral("TfrmSetItem"));
    EXPECT_EQ(view.lblValue[0]->text(), QStringLiteral("Current :One "));
}

// Two bytes per UTF-16 code unit, low byte first, without byte order mark or terminator: "2"
// becomes 32 00. The tests can therefore expect exactly twice as many bytes as characters.
QByteArray Utf16Le(const QString& text) {
    QByteArray bytes;
    for (const QChar ch : text) {
        bytes.append(static_cast<char>(ch.unicode() & 0xFF));
        bytes.append(static_cast<char>(ch.unicode() >> 8));
    }
    return bytes;
}

// Reads back under the context's printer name. Tests that store data beforehand write it under the
// literal "TX-300", so the two names must be equal for them to meet in the same record.
QByteArray StoredTimeData(AppContext& context) {
    QByteArray data;
    EXPECT_TRUE(GetPrinterTimeData(context, context.printerName, data, 200));
    return data;
}

// The stored date has 10 characters, 20 bytes, which is too short. Showing the view replaces it by
// the default text of 21 characters, hence the 42 bytes.
TEST(MainView, ShortTimeDataIsRepairedOnShow) {
    MenuRig rig(MenuPages{PlainItems(1)});
    ASSERT_TRUE(SetPrinterTimeData(rig.context(), QStringLiteral("TX-300"), Utf16Le(QStringLiteral("2020/01/01"))));
    TfrmMainView2 view(rig.context());
    view.show();
    const QByteArray stored = StoredTimeData(rig.context());
    EXPECT_EQ(stored.size(), 42);
    EXPECT_EQ(stored, Utf16Le(QStringLiteral("2017/08/09 10:10:33 0")));
}

// With nothing stored beforehand, showing the view writes the same default as for data that is too
// short.
TEST(MainView, MissingTimeDataIsWrittenOnShow) {
    MenuRig rig(MenuPages{PlainItems(1)});
    TfrmMainView2 view(rig.context());
    view.show();
    EXPECT_EQ(StoredTimeData(rig.context()), Utf16Le(QStringLiteral("2017/08/09 10:10:33 0")));
}

TEST(MainView, LongTimeDataIsKeptOnShow) {
    MenuRig rig(MenuPages{PlainItems(1)});
    // 22 characters make 44 bytes, slightly longer than the default text. Such data must come
    // through the show event unchanged.
    const QByteArray longText = Utf16Le(QStringLiteral("2024/05/01 12:00:00 17"));
    ASSERT_TRUE(SetPrinterTimeData(rig.context(), QStringLiteral("TX-300"), longText));
    TfrmMainView2 view(rig.context());
    view.show();
    EXPECT_EQ(StoredTimeData(rig.context()), longText);
}

TEST(MainView, MaintenanceRunModeExportsTheBaseValuesOnClose) {
    auto rig = SampleRig(kPageMaintenance, kPageMaintenance);
    const QString exportFile = rig->context->printerFileStem;
    ASSERT_FALSE(QFile::exists(exportFile));
    {
        // The inner scope exists to destroy the view before the check, as the export is written
        // when the view goes away. The context belongs to the rig and is still alive then.
        TfrmMainView2 view(*rig->context);
    }
    EXPECT_TRUE(QFile::exists(exportFile));
}

// The counterpart of the test above: the view is destroyed in the same way, but with run mode
// kPageAdvance no file may appear.
TEST(MainView, OtherRunModesExportNothing) {
    auto rig = SampleRig(kPageBase, kPageAdvance);
    { TfrmMainView2 view(*rig->context); }
    EXPECT_FALSE(QFile::exists(rig->context->printerFileStem));
}

TEST(MainView, PortListShortensUsbEntriesAndFallsBackToLpt1) {
    MenuRig rig(MenuPages{PlainItems(1)});
    TfrmMainView2 view(rig.context());
    // Gives the view options made in the test, so the port list does not depend on an options
    // file. They must be set before RefreshPortList, which builds the combo box from them.
    view.m_IniOptions = std::make_unique<TIniOptions>();
    view.m_IniOptions->SetSettingsLocalPorts(QStringLiteral("COM1 LPT1 USB001 _USB"));
    rig.context().currentPortName = QStringLiteral("nowhere");
    view.RefreshPortList();
    ASSERT_EQ(view.cbbPrinterPort->count(), 4);
    EXPECT_EQ(view.cbbPrinterPort->itemText(0), QStringLiteral("COM1"));
    // USB001 is cut to its last four characters for display. The _USB entry is displayed with six
    // characters, and only that length is checked.
    EXPECT_EQ(view.cbbPrinterPort->itemText(2), QStringLiteral("B001"));
    EXPECT_EQ(view.cbbPrinterPort->itemText(3).size(), 6);
    // "nowhere" matches no entry, so the list falls back to LPT1 and also writes that choice into
    // the context.
    EXPECT_EQ(view.cbbPrinterPort->currentText(), QStringLiteral("LPT1"));
    EXPECT_EQ(rig.context().currentPortName, QStringLiteral("LPT1"));

    // The current port is found by its port file; choosing another entry makes it current.
    rig.context().currentPortName = view.m_slLocalPortFile.at(3).toLower();
    // The port file is passed in lower case, so finding entry 3 again also shows that the
    // comparison ignores case.
    view.RefreshPortList();
    EXPECT_EQ(view.cbbPrinterPort->currentIndex(), 3);
    view.cbbPrinterPort->setCurrentIndex(0);
    EXPECT_EQ(rig.context().currentPortName, QStringLiteral("COM1"));
}

// Without a match and without LPT1 to fall back on, the combo box has no selection, and the
// current port in the context keeps its old value.
TEST(MainView, PortListWithoutLpt1OrCurrentPortSelectsNothing) {
    MenuRig rig(MenuPages{PlainItems(1)});
    TfrmMainView2 view(rig.context());
    view.m_IniOptions = std::make_unique<TIniOptions>();
    view.m_IniOptions->SetSettingsLocalPorts(QStringLiteral("COM1 COM2"));
    rig.context().currentPortName = QStringLiteral("elsewhere");
    view.RefreshPortList();
    EXPECT_EQ(view.cbbPrinterPort->currentIndex(), -1);
    EXPECT_EQ(rig.context().currentPortName, QStringLiteral("elsewhere"));
}

// The options file next to the program, present for one test.
class ProgramOptionsFile {
public:
    // Creates the file for the lifetime of the object, overwriting one of the same name. The local
    // QFile closes at the end of the constructor, so the text is on disk before a view is created.
    // Success means that the number of bytes written equals the UTF-8 size, not the number of
    // characters. A constructor cannot use ASSERT, so the outcome is kept for Written().
    explicit ProgramOptionsFile(const QString& text) : m_path(OptionsFileFor(QCoreApplication::applicationFilePath())) {
        QFile file(m_path);
        m_written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
    }
    ~ProgramOptionsFile() { QFile::remove(m_path); }
    // A copy would delete the file in its own destructor while the first object still needs it.
    ProgramOptionsFile(const ProgramOptionsFile&) = delete;
    ProgramOptionsFile& operator=(const ProgramOptionsFile&) = delete;
    bool Written() const { return m_written; }

private:
    QString m_path;
    bool m_written = false;
};

TEST(MainView, StandAloneModeLoadsItsOwnMenuAndOffersThePorts) {
    const QString sampleMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
    // The menu is given relative to the program's folder, so the test also covers how the view
    // resolves such a path. The options object is declared before the view and therefore removes
    // the file after the view is gone.
    const QString relativeMenu = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(sampleMenu);
    ProgramOptionsFile options(QStringLiteral("[Settings]\nLocalPorts=LPT1 _USB\nDefaultScheme=%1\n").arg(relativeMenu));
    ASSERT_TRUE(options.Written());
    // Run mode kPageBase is what makes the view stand alone. The rig's own two-item menu is there
    // to be replaced by the one named in the options file.
    MenuRig rig(MenuPages{PlainItems(2)}, kPageBase, kPageBase);
    const TSchemeOptions2* startupMenu = rig.context().menu.get();

    TfrmMainView2 view(rig.context());
    EXPECT_NE(rig.context().menu.get(), startupMenu);
    // Canonical paths are compared because the path built from the relative one may still contain
    // ".." steps.
    EXPECT_EQ(QFileInfo(rig.context().driverMenuFile).canonicalFilePath(), QFileInfo(sampleMenu).canonicalFilePath());
    EXPECT_EQ(view.lblTitle[0]->text(), QStringLiteral("Line spacing"));
    EXPECT_FALSE(view.cbbPrinterPort->isHidden());
    EXPECT_TRUE(view.tmrFreshPort->isActive());
    ASSERT_EQ(view.cbbPrinterPort->count(), 2);
    EXPECT_EQ(view.cbbPrinterPort->itemText(0), QStringLiteral("LPT1"));
    EXPECT_EQ(view.cbbPrinterPort->currentIndex(), 0);
    EXPECT_EQ(rig.context().currentPortName, QStringLiteral("LPT1"));
}

TEST(MainView, DiagnosticLabelsHiddenWithoutTheMarker) {
    // A file of this name in the home folder turns the diagnostic labels on, so on such a machine
    // the test is skipped rather than failed.
    if (QFileInfo(QDir::home().filePath(QStringLiteral("RERerev"))).isFile()) GTEST_SKIP() << "marker file present";
    MenuRig rig(MenuPages{PlainItems(1)});
    TfrmMainView2 view(rig.context());
    EXPECT_TRUE(view.lblPort->isHidden());
    EXPECT_TRUE(view.lblPrinter->isHidden());
    // The label is filled with the port name even while it stays hidden.
    EXPECT_EQ(view.lblPort->text(), rig.rig->portName);
}

// Writes the screenshots of the documentation when PS_WRITE_SCREENSHOTS is set.
void SaveScreenshot(TProgramLanguage language, std::uint16_t languageId, const QString& fileName) {
    auto rig = SampleRig(kPageBase);
    if (language != TProgramLanguage::plEN) {
        rig->context->messages = TGlobalString::Load(languageId);
        const QString menuFile = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
        // Messages and menu are both exchanged before the view is constructed, as it takes its
        // texts from the context at that point.
        TSchemeOptions2& menu = rig->context->NewMenu();
        menu.LoadFromFile(menuFile);
        menu.LoadPrinterMenu(menuFile);
    }
    TfrmMainView2 view(*rig->context);
    view.show();
    ASSERT_TRUE(view.ValuesRead());
    const QString folder = QStringLiteral(PS_SOURCE_DIR "/docs/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(view.grab().save(folder + QLatin1Char('/') + fileName));
}

TEST(MainViewScreenshot, EnglishAndChinese) {
    // An unset variable and an empty one both skip the test, so a normal run does not write into
    // the source tree.
    if (qEnvironmentVariableIsEmpty("PS_WRITE_SCREENSHOTS")) GTEST_SKIP() << "set PS_WRITE_SCREENSHOTS to write them";
    SaveScreenshot(TProgramLanguage::plEN, 0x0409, QStringLiteral("main-view-en.png"));
    SaveScreenshot(TProgramLanguage::plCN, 0x0804, QStringLiteral("main-view-cn.png"));
}

}  // namespace
}  // namespace ps
