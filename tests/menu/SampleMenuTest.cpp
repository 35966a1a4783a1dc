// The bundled sample menus are the program's demo menus, the emulator's profiles and the checker's
// examples: they must load cleanly in every language, reach every item (a page shows at most 15)
// and together carry every key word the views dispatch on. The TX-300's menu is the one the
// emulated printer carries; the TX-310's holds the other mechanisms' maintenance variants.

#include <QFileInfo>
#include <QSet>

#include <ostream>
#include <tuple>

#include <gtest/gtest.h>

#include "support/MenuFixture.h"

// Readable test names and failures (found by argument-dependent look-up, so in QString's namespace).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}

namespace ps {
namespace {

const QString kSample = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
const QString kSampleV1 = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings_v1.Dat");
const QString kSecondModel = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-310_Settings.Dat");
// Must stay below the three paths it copies: constants in one source file are initialised in the
// order they are written.
const QString kShippedMenus[] = {kSample, kSampleV1, kSecondModel};
// Pages the content tests walk through. Page 129 is among them, but LoadsWithoutAnyMessage leaves
// it out of the pages that must have items.
constexpr std::uint8_t kPages[] = {0, 100, 99, 128, 129, 191};
constexpr int kShownItemsPerPage = 15;

// Takes a file and a language, so 3 files and 4 languages make 12 runs.
class SampleMenu : public testing::TestWithParam<std::tuple<QString, TProgramLanguage>> {};

TEST_P(SampleMenu, LoadsWithoutAnyMessage) {
    const auto& [file, language] = GetParam();
    ASSERT_TRUE(QFileInfo::exists(file));
    test::MenuFixture f(language);
    // Both loads take the same file, in this order. The two tests that read MenuVersion make this
    // call first; those that just walk the items do without it.
    f.menu->LoadFromFile(file);
    ASSERT_NO_THROW(f.menu->LoadPrinterMenu(file));
    // A problem in the menu may be recorded as a notice instead of thrown, so a load without an
    // exception is not enough. Each notice becomes a failure of its own with its text.
    for (const MenuNotice& box : f.menu->Notices()) ADD_FAILURE() << box.text.toStdString();
    EXPECT_EQ(f.menu->GlobalInfos().MenuVersion, file == kSampleV1 ? 1 : 0);
    for (std::uint8_t page :
         {std::uint8_t{0}, std::uint8_t{100}, std::uint8_t{99}, std::uint8_t{128}, std::uint8_t{191}}) {
        // Stops at an empty page, whose item loop would otherwise check nothing and pass. The page
        // is cast to int because a std::uint8_t prints as a character.
        ASSERT_GT(f.menu->GetItemLength(page), 0) << int(page);
        for (int i = 0; i < f.menu->GetItemLength(page); ++i) {
            const TSettingItem item = f.Item(page, i);
            EXPECT_FALSE(item.Title.isEmpty()) << int(page) << "/" << i;
            // An item without a rule type offers no values to choose from, so the checks of values
            // and default do not apply.
            if (item.RuleType.isEmpty()) continue;
            EXPECT_GT(item.nRuleValueCount, 0u) << item.Name.toStdString();
            QString title;
            // title starts empty for each item and is filled through the reference; if it is still
            // empty, the default value has no text to show.
            f.menu->GetTitleFromValue(page, i, title, item.ValueDefault);
            EXPECT_FALSE(title.isEmpty()) << "default of " << item.Name.toStdString() << " has no title";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FilesAndLanguages, SampleMenu,
                         testing::Combine(testing::ValuesIn(kShippedMenus),
                                          testing::Values(TProgramLanguage::plCN, TProgramLanguage::plCHT,
                                                          TProgramLanguage::plEN, TProgramLanguage::plJP)),
                         [](const testing::TestParamInfo<SampleMenu::ParamType>& param) {
                             // Test names may not contain '-', so a file "A-1_x.Dat" gives "A_1_x"
                             // followed by '_' and the language code. The code is needed to keep
                             // the four runs of one file apart.
                             QString name = QFileInfo(std::get<0>(param.param)).baseName() + QLatin1Char('_') +
                                            LanguageCode(std::get<1>(param.param));
                             return name.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

// Takes just the file and uses the fixture's default language: page sizes and ids are properties
// of the menu's structure.
class ShippedMenu : public testing::TestWithParam<QString> {};

// The main view shows 15 items a page: an item beyond them could never be reached.
TEST_P(ShippedMenu, EveryPageFitsTheGrid) {
    test::MenuFixture f;
    f.menu->LoadPrinterMenu(GetParam());
    // Exactly 15 items still fit, and a page without items passes here.
    for (std::uint8_t page : kPages) EXPECT_LE(f.menu->GetItemLength(page), kShownItemsPerPage) << int(page);
}

TEST_P(ShippedMenu, ItemIdsAreSingleBytesAndUnique) {
    test::MenuFixture f;
    f.menu->LoadPrinterMenu(GetParam());
    // Declared outside the page loop, so an id must be unique across all the pages of a file, not
    // just within one.
    QSet<QString> ids;
    for (std::uint8_t page : kPages) {
        for (int i = 0; i < f.menu->GetItemLength(page); ++i) {
            // Upper case makes "0a" and "0A" the same id, as they stand for the same byte.
            const QString id = f.Item(page, i).GetInstruction.toUpper();
            // Items without an instruction have no id; without this skip the length check would
            // fail for them, and two of them would count as duplicates.
            if (id.isEmpty()) continue;
            EXPECT_EQ(id.size(), 2) << id.toStdString();
            // Two characters are not enough, they must also decode to one byte: "0A" does.
            EXPECT_EQ(f.menu->HexString2AnsiString(id, false).size(), 1) << id.toStdString();
            EXPECT_FALSE(ids.contains(id)) << "duplicate id " << id.toStdString();
            ids.insert(id);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShippedMenu, testing::ValuesIn(kShippedMenus), [](const testing::TestParamInfo<QString>& param) {
        return QFileInfo(param.param).baseName().replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    });

TEST(SampleMenuContent, TogetherCarryEveryDispatchKeyWord) {
    // The sets gather both files before anything is checked, so a key word may be in either one.
    // kSampleV1 is left out; the next test compares its items with those of kSample.
    QSet<QString> names, icons;
    int subGroup1 = 0, subGroup64 = 0;
    for (const QString& file : {kSample, kSecondModel}) {
        test::MenuFixture f;
        f.menu->LoadPrinterMenu(file);
        for (std::uint8_t page : kPages) {
            for (int i = 0; i < f.menu->GetItemLength(page); ++i) {
                const TSettingItem item = f.Item(page, i);
                names.insert(item.Name);
                icons.insert(item.Icon);
                // A comparison adds 0 or 1, so this counts the items in the group.
                subGroup1 += item.iSubGroup == 1;
                subGroup64 += item.iSubGroup == 64;
            }
        }
    }
    // Names and icons are separate key words: Ink_Changehead and Ink_Changebox are required in
    // both lists, and finding one as a name does not cover it as an icon.
    for (const char* name :
         {"Ink_Inquiry", "Ink_Inquiry2", "Ink_Dry", "NormalSet", "Ink_Timer", "Ink_Lock", "InkJet_FeedPrecision",
          "Ink_Changehead", "Ink_ChangeheadA", "Ink_ChangeheadB", "Ink_ChangeheadC", "Ink_ChangeheadD", "Ink_Changebox",
          "Ink_ChangeboxA", "Ink_ChangeboxB", "Ink_ChangeboxC", "Ink_ChangeboxD"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    for (const char* icon : {"Ink_Adjust", "Ink_Horizontal", "Ink_Clean", "Ink_Deepclean", "Ink_Bearing_Clean",
                             "Ink_Changehead", "Ink_Changebox", "Ink_Holecheck"})
        EXPECT_TRUE(icons.contains(QLatin1String(icon))) << icon;
    EXPECT_GE(subGroup1, 1);
    EXPECT_GE(subGroup64, 1);
}

TEST(SampleMenuContent, VersionOneVariantHasTheSameItems) {
    test::MenuFixture v0, v1;
    v0.menu->LoadFromFile(kSample);
    v0.menu->LoadPrinterMenu(kSample);
    v1.menu->LoadFromFile(kSampleV1);
    v1.menu->LoadPrinterMenu(kSampleV1);
    EXPECT_EQ(v1.menu->GlobalInfos().MenuVersion, 1);
    for (std::uint8_t page : kPages) {
        // Equal lengths are required before the items are compared, since one index is used for
        // both menus.
        ASSERT_EQ(v0.menu->GetItemLength(page), v1.menu->GetItemLength(page)) << int(page);
        for (int i = 0; i < v0.menu->GetItemLength(page); ++i) {
            // Items are paired by position, so the order must agree as well: swapping two items in
            // one file fails.
            const TSettingItem a = v0.Item(page, i), b = v1.Item(page, i);
            EXPECT_EQ(a.Name, b.Name);
            EXPECT_EQ(a.GetInstruction, b.GetInstruction);
            EXPECT_EQ(a.SetInstruction, b.SetInstruction);
            EXPECT_EQ(a.RuleValues.RuleValue, b.RuleValues.RuleValue);
            EXPECT_EQ(a.RuleValues.RuleTitle, b.RuleValues.RuleTitle);
        }
    }
}

}  // namespace
}  // namespace ps
