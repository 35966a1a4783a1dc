/*
 * Feeds menu text to the loader, through MenuFixture or temporary files, and checks the settings
 * and item records that come out. Driver text is read back with GlobalInfos and GetIndexItem, menu
 * text with GetItemLength and Item. The page number picks the list: 100 for Base, 0 for Advance,
 * 99 for Maintenance, 128 for SubGroup01. Tests start from a new fixture, and loops build one per
 * case, so state carries over only where a test loads into the same model again.
 */
#include <QDateTime>

#include <gtest/gtest.h>

#include "support/MenuFixture.h"
#include "support/TempFiles.h"

namespace ps {
namespace {

// The defaults are applied while the section is read, not when the model is made: here
// EnterInstruction gets its text from a section without keys, while MissingFileLeavesTheModelEmpty
// finds the same field empty.
TEST(GlobalSettingsLoader, EmptySectionGivesEveryDefault) {
    test::MenuFixture f;
    // LastDeepcleantime defaults to the moment of loading, so it has no fixed expected value. The
    // clock is read on both sides of the load and the field must lie between the two.
    const double before = DateTimeToDays(QDateTime::currentDateTime());
    f.LoadDriverText(QStringLiteral("[GlobalSettings]\n"));
    const double after = DateTimeToDays(QDateTime::currentDateTime());
    const TTagSections& g = f.menu->GlobalInfos();
    EXPECT_EQ(g.PrinterName, QStringLiteral("Quillory Printer"));
    EXPECT_EQ(g.MenuVersion, 0);
    EXPECT_EQ(g.nSectionCount, 0u);
    EXPECT_EQ(g.EnterInstruction, QStringLiteral("1B 1D 1E 05 01 1B 1D 1F"));
    EXPECT_EQ(g.SaveInstruction, QStringLiteral("1B 1D 1E 05 02 1B 1D 1F"));
    EXPECT_EQ(g.InstructionTail, QStringLiteral("1B 1D 1F"));
    EXPECT_EQ(g.InstructionGetValueClass, QStringLiteral("1B 1D 1E 05 03"));
    EXPECT_FALSE(g.AffirmReadDisable);
    EXPECT_EQ(g.ReadOnLastFail, 1);
    EXPECT_EQ(g.TimeOutItem, 3000);
    EXPECT_EQ(g.TimeOutPage, 3500);
    EXPECT_EQ(g.WriteReadDelay, 0u);
    EXPECT_EQ(g.ReadMenuDelay, 1000u);
    EXPECT_EQ(g.SleepBeforeRead, 30u);
    EXPECT_TRUE(g.ClearBeforeReadMenu);
    EXPECT_FALSE(g.MultiReadRetry);
    EXPECT_EQ(g.CleanSleeptime, 150u);
    EXPECT_EQ(g.DeepcleanSleeptime, 400u);
    EXPECT_EQ(g.RollercleanTime, 150u);
    EXPECT_EQ(g.ChangeHeadTime, 1200u);
    EXPECT_EQ(g.ChangeBoxTime, 500u);
    EXPECT_EQ(g.DeepcleanIntervaltime, 12u);
    EXPECT_GE(g.LastDeepcleantime, before);
    EXPECT_LE(g.LastDeepcleantime, after);
    EXPECT_EQ(g.NewPrinterSleeptime, 200u);
    EXPECT_EQ(g.DriverVersion, QStringLiteral("1.0.0.1"));
    EXPECT_FALSE(g.WebAddress.isEmpty());
    EXPECT_EQ(g.SettingCommand, QStringLiteral("A100"));
    EXPECT_EQ(g.PrinterType, QStringLiteral("4"));
    EXPECT_EQ(g.LenBM, 0);
    EXPECT_EQ(g.LenLock, 279);
    // ReturnPrefix is held as raw bytes, while InstructionGetValueClass stays hex text. Their
    // defaults spell the same five bytes.
    EXPECT_EQ(g.ReturnPrefix, QByteArray("\x1B\x1D\x1E\x05\x03"));
    // A fixture built without a language uses the tail .EN, which is why most tests here write
    // keys such as Rule.EN.
    EXPECT_EQ(f.menu->LangStrTail(), QStringLiteral(".EN"));
}

TEST(GlobalSettingsLoader, WrittenValues) {
    // A lambda per case lets one table check fields of different types. A key written with nothing
    // after it counts as written and gives an empty value, but a number that can't be read falls
    // back to the default: "abc" leaves TimeOutPage at 3500. Both 0x and $ mark hex, so 20 is 2 *
    // 16 = 32. Switches are read as integers: 2 is non-zero and turns one on, while "true" is no
    // number and leaves the default false.
    const struct {
        const char* line;
        std::function<bool(const TTagSections&)> check;
    } cases[] = {
        {"EnterInstruction=", [](const TTagSections& g) { return g.EnterInstruction.isEmpty(); }},
        {"TimeOutPage=0x20", [](const TTagSections& g) { return g.TimeOutPage == 32; }},
        {"TimeOutPage=$20", [](const TTagSections& g) { return g.TimeOutPage == 32; }},
        {"TimeOutPage=abc", [](const TTagSections& g) { return g.TimeOutPage == 3500; }},
        {"AffirmReadDisable=2", [](const TTagSections& g) { return g.AffirmReadDisable; }},
        {"AffirmReadDisable=true", [](const TTagSections& g) { return !g.AffirmReadDisable; }},
        {"ReturnPrefix=1b 1d 1e 05 03",
         [](const TTagSections& g) { return g.ReturnPrefix == QByteArray("\x1B\x1D\x1E\x05\x03"); }},
        {"ReturnPrefix=1B1D1E0503",
         [](const TTagSections& g) { return g.ReturnPrefix == QByteArray("\x1B\x1D\x1E\x05\x03"); }},
        {"ReturnPrefix=", [](const TTagSections& g) { return g.ReturnPrefix.isEmpty(); }},
        {"MenuVersion=1", [](const TTagSections& g) { return g.MenuVersion == 1; }},
        {"SettingCommand=A120", [](const TTagSections& g) { return g.SettingCommand == QLatin1String("A120"); }},
        {"LastDeepcleantime=2020/01/02 03:04:05",
         [](const TTagSections& g) {
             // Both sides are doubles, hence the tolerance. With days as the unit, 1e-9 is about
             // 0.09 ms, so a time wrong by one second would fail.
             return std::abs(g.LastDeepcleantime - DateTimeToDays(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)))) < 1e-9;
         }},
    };
    for (const auto& c : cases) {
        // A new model for each line keeps a value from an earlier case from passing a later one.
        test::MenuFixture f;
        f.LoadDriverText(QStringLiteral("[GlobalSettings]\n") + QLatin1String(c.line) + QLatin1Char('\n'));
        EXPECT_TRUE(c.check(f.menu->GlobalInfos())) << c.line;
    }
}

// The record that GetIndexItem gives for page 100 comes from [BaseItemME], not from a numbered
// item, and it is there without any [BaseSection]. A title in another language is left out, so
// Title stays empty although Title.CN is written.
TEST(GlobalSettingsLoader, PageSwitchEntryReadsOnlyTheProgramLanguage) {
    test::MenuFixture f;
    f.LoadDriverText(QStringLiteral("[BaseItemME]\nName=Me\nIcon=99_MAINTENANCE\nTitle.CN=维护\nNote.EN=hint\n"));
    TSettingItem entry;
    f.menu->GetIndexItem(100, entry);
    EXPECT_EQ(entry.Name, QStringLiteral("Me"));
    EXPECT_EQ(entry.Icon, QStringLiteral("99_MAINTENANCE"));
    EXPECT_TRUE(entry.Title.isEmpty());
    EXPECT_EQ(entry.Note, QStringLiteral("hint"));

    // The same key under the other language is now read. The record is reused with its empty Title
    // from above, so the check passes only if GetIndexItem writes the field.
    test::MenuFixture chinese(TProgramLanguage::plCN);
    chinese.LoadDriverText(QStringLiteral("[BaseItemME]\nTitle.CN=维护\n"));
    chinese.menu->GetIndexItem(100, entry);
    EXPECT_EQ(entry.Title, QStringLiteral("维护"));
    EXPECT_EQ(chinese.menu->LangStrTail(), QStringLiteral(".CN"));
}

TEST(GlobalSettingsLoader, MissingFileLeavesTheModelEmpty) {
    test::MenuFixture f;
    test::TempFiles files;
    // Three ways of having no source: a path without a file, an empty path and a null settings
    // pointer. Each call must return without throwing. Both fields checked below have non-empty
    // defaults, so finding them empty shows that not even the defaults were applied.
    f.menu->LoadFromFile(files.Path(QStringLiteral("missing.Dat")));
    f.menu->LoadFromFile(QString());
    f.menu->LoadDriverSettings(nullptr);
    EXPECT_TRUE(f.menu->GlobalInfos().EnterInstruction.isEmpty());
    EXPECT_TRUE(f.menu->GlobalInfos().SettingCommand.isEmpty());
}

// A version-1 driver file and the printer's menu with the same bytes load as one file would;
// a different file after them gives its own items.
TEST(MenuLoader, FilesOfTheSameBytesAndThenAnotherFile) {
    test::TempFiles files;
    const QByteArray menu = "[GlobalSettings]\nMenuVersion=1\n[BaseSection]\nItemCount=1\n[BaseItem01]\nName=One\n";
    const QString driver = files.Write(QStringLiteral("driver.Dat"), menu);
    const QString fetched = files.Write(QStringLiteral("fetched.Dat"), menu);
    // The copy keeps replace from changing menu itself. "One" and "Two" are equally long, so this
    // file has the same size as the other two and only its content tells it apart.
    const QString other = files.Write(QStringLiteral("other.Dat"), QByteArray(menu).replace("One", "Two"));
    test::MenuFixture f;
    f.menu->LoadFromFile(driver);
    f.menu->LoadPrinterMenu(fetched);
    EXPECT_EQ(f.menu->GlobalInfos().MenuVersion, 1);
    // The items came in twice, from the driver file and from the printer's menu, yet the list
    // holds one. Loading must not append to what is already there.
    ASSERT_EQ(f.menu->GetItemLength(100), 1);
    EXPECT_EQ(f.Item(100, 0).Name, QStringLiteral("One"));
    // The driver file goes first again, so the model is back where it was before the first printer
    // menu. If the list of the first round were reused, the name would still be One.
    f.menu->LoadFromFile(driver);
    f.menu->LoadPrinterMenu(other);
    ASSERT_EQ(f.menu->GetItemLength(100), 1);
    EXPECT_EQ(f.Item(100, 0).Name, QStringLiteral("Two"));
}

TEST(MenuLoader, CountsGapsAndNumbering) {
    test::MenuFixture f;
    // ItemCount alone sets the length of a list, and the section number minus one is the index.
    // BaseItem02 is absent but keeps its slot, and BaseItem04 lies beyond the count of 3 and is
    // dropped.
    QString text = QStringLiteral(
        "[BaseSection]\nItemCount=3\n"
        "[BaseItem01]\nName=One\nParameterCount=2\nDefault=5\n"
        "[BaseItem03]\nName=Three\nExplain.EN=not read here\n"
        "[BaseItem04]\nName=Beyond the count\n"
        "[AdvanceSection]\nItemCount=0\n[AdvanceItem01]\nName=ignored\n"
        "[MaintenanceSection]\nItemCount=-4\n[MaintenanceItem01]\nName=ignored\n"
        "[SubGroup01]\nItemCount=100\n[SubGroup01Item100]\nName=Hundred\n[SubGroup01Item09]\nName=Nine\n");
    f.LoadMenuText(text);
    ASSERT_EQ(f.menu->GetItemLength(100), 3);
    EXPECT_EQ(f.Item(100, 0).Name, QStringLiteral("One"));
    EXPECT_EQ(f.Item(100, 0).nParameterByte, 2u);
    EXPECT_EQ(f.Item(100, 0).ValueDefault, 5);
    EXPECT_EQ(f.Item(100, 0).ValueCurrent, 5);
    // A slot without a section is a record with defaults: one parameter byte and no rule values.
    const TSettingItem gap = f.Item(100, 1);
    EXPECT_TRUE(gap.Name.isEmpty());
    EXPECT_TRUE(gap.Title.isEmpty());
    EXPECT_EQ(gap.nParameterByte, 1u);
    EXPECT_EQ(gap.nRuleValueCount, 0u);
    // Explain.EN is written for this base item yet stays empty; the next test finds Explain filled
    // for a maintenance item.
    EXPECT_TRUE(f.Item(100, 2).Explain.isEmpty());
    // A count of 0 and a count of -4 both give an empty list, even with an item section present.
    EXPECT_EQ(f.menu->GetItemLength(0), 0);
    EXPECT_EQ(f.menu->GetItemLength(99), 0);
    ASSERT_EQ(f.menu->GetItemLength(128), 100);
    // Numbers below ten have a leading zero and three digits follow 99, so Item09 is index 8 and
    // Item100 is index 99.
    EXPECT_EQ(f.Item(128, 8).Name, QStringLiteral("Nine"));
    EXPECT_EQ(f.Item(128, 99).Name, QStringLiteral("Hundred"));
    EXPECT_TRUE(f.menu->Notices().isEmpty());
}

TEST(MenuLoader, ItemKeysAndLanguageTails) {
    test::MenuFixture f(TProgramLanguage::plJP);
    f.LoadMenuText(QStringLiteral(
        "[BaseItem00]\nIcon=100_SETTINGS\nTitle.JP=設定\n"
        "[BaseItem99]\nName=ToMaint\nIcon=99_MAINTENANCE\nTitle.EN=Maintenance\n"
        "[MaintenanceSection]\nItemCount=1\n"
        "[MaintenanceItem01]\nTaskIndex=7\nName=Ink_Clean\nIcon=Ink_Clean\nTitle.JP=クリーニング\nTitle.EN=Clean\n"
        "Note.JP=ノート\nExplain.JP=説明\nGetInstruction=60\nSetInstruction=1B 1D 1E 10 01\nParameterCount=1\n"
        "RuleType=enum\nRule.JP=0=いいえ\\r1=はい\nRule.EN=0=No\nDefault=1\nSubGroup=64\n"));
    const TSettingItem item = f.Item(99, 0);
    EXPECT_EQ(item.TaskIndex, 7);
    EXPECT_EQ(item.Name, QStringLiteral("Ink_Clean"));
    EXPECT_EQ(item.Title, QStringLiteral("クリーニング"));
    EXPECT_EQ(item.Note, QStringLiteral("ノート"));
    EXPECT_EQ(item.Explain, QStringLiteral("説明"));
    EXPECT_EQ(item.GetInstruction, QStringLiteral("60"));
    EXPECT_EQ(item.SetInstruction, QStringLiteral("1B 1D 1E 10 01"));
    EXPECT_EQ(item.iSubGroup, 64);
    // Rule.JP has two entries and Rule.EN one, so a count of 2 shows that the rule follows the
    // language too. The lower-case "enum" is accepted.
    EXPECT_EQ(item.nRuleValueCount, 2u);
    EXPECT_EQ(item.RuleValues.RuleTitle.value(1), QStringLiteral("はい"));

    TSettingItem entry;
    f.menu->GetIndexItem(0, entry);
    EXPECT_EQ(entry.Title, QStringLiteral("設定"));
    // The record still holds the Japanese title of page 0, so the empty Title below also shows
    // that GetIndexItem clears old content.
    f.menu->GetIndexItem(99, entry);
    EXPECT_EQ(entry.Name, QStringLiteral("ToMaint"));
    EXPECT_TRUE(entry.Title.isEmpty());  // only Title.EN is there; no fallback to another language
}

TEST(MenuLoader, ARuleLongerThan2047CharactersIsCutBeforeParsing) {
    test::MenuFixture f;
    QString rule;
    // Entries take 6, 8 or 10 characters for numbers of one, two or three digits: 60 + 720 + 222 *
    // 10 = 3000 characters, or 322 entries.
    for (int v = 0; rule.size() < 3000; ++v) rule += QStringLiteral("%1=v%1\\r").arg(v);
    f.LoadMenuText(QStringLiteral("[BaseSection]\nItemCount=1\n[BaseItem01]\nRuleType=ENUM\nRule.EN=") + rule);
    const TSettingItem item = f.Item(100, 0);
    const QString cut = rule.left(2047);
    // Each written break ends one entry, and a tail without one counts as one more. The first 2047
    // characters hold 226 whole entries and the start "226=v22", so 227 are expected. The limit of
    // 300 below would catch a rule that was not cut, with its 322.
    const int expectedEntries =
        static_cast<int>(cut.count(QStringLiteral("\\r"))) + (cut.endsWith(QLatin1String("\\r")) ? 0 : 1);
    EXPECT_EQ(static_cast<int>(item.nRuleValueCount), expectedEntries);
    EXPECT_LT(item.nRuleValueCount, 300u);
}

TEST(MenuLoader, HugeItemCountIsBoundedAndReported) {
    test::MenuFixture f;
    // Two billion still fits a signed 32-bit integer, so the result of 100000 comes from the bound
    // and not from a failed number read.
    f.LoadMenuText(QStringLiteral("[BaseSection]\nItemCount=2000000000\n"));
    EXPECT_EQ(f.menu->GetItemLength(100), 100000);
    ASSERT_EQ(f.menu->Notices().size(), 1);
    EXPECT_TRUE(f.menu->Notices()[0].text.contains(QStringLiteral("BaseSection")));
}

TEST(MenuLoader, FatalSerialRuleNamesTheSection) {
    test::MenuFixture f;
    // Caught by hand instead of with EXPECT_THROW because the message is checked. It must name the
    // section and the item's title, so that the faulty entry can be found in the menu text.
    try {
        f.LoadMenuText(
            QStringLiteral("[AdvanceSection]\nItemCount=2\n[AdvanceItem02]\nTitle.EN=Form length\nRuleType=SERIAL\n"
                           "Rule.EN=Min=0\\rMax=10\\rStep=0\\rDisplayAdd=0\n"));
        FAIL() << "a Step of 0 must stop loading";
    } catch (const MenuRuleError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("AdvanceItem02")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Form length")));
    }
}

TEST(MenuLoader, BinaryAndTruncatedFilesLoadWithoutCrashing) {
    test::TempFiles files;
    QByteArray binary;
    // The product is unsigned and wraps, and its top eight bits give the byte, so each run gets
    // the same 65536 bytes.
    for (int i = 0; i < 65536; ++i) binary.append(static_cast<char>((i * 2654435761u) >> 24));
    // The text stops right after "1=", inside the second rule entry, and the second of the two
    // counted items has no section.
    const QByteArray truncated("[BaseSection]\nItemCount=2\n[BaseItem01]\nName=Cut\nRuleType=ENUM\nRule.EN=0=a\\r1=");
    for (const QByteArray& bytes : {binary, truncated, QByteArray("\xFF\xFE"), QByteArray()}) {
        test::MenuFixture f;
        const QString path = files.Write(QStringLiteral("menu.Dat"), bytes);
        f.menu->LoadFromFile(path);
        f.menu->LoadPrinterMenu(path);
        // No exception may leave the loads. The limit is 2 because the truncated text asks for two
        // items.
        EXPECT_LE(f.menu->GetItemLength(100), 2);
    }
}

}  // namespace
}  // namespace ps
