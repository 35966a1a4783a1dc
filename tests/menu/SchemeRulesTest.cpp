/*
 * Checks how a rule string becomes two parallel lists, values and titles, and how a value is
 * turned back into a title. ENUM rules write out each entry; SERIAL rules compute them from Min,
 * Max, Step and DisplayAdd. Most rule tests go through Parse, which runs ParseItemRule on a bare
 * item, while the later ones load whole menus, where a limit spans several items. Problems come in
 * two kinds: notices, which the model collects while parsing goes on, and MenuRuleError, which
 * ends it.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "support/MenuFixture.h"

namespace ps {
namespace {

// Result of one parse, where values[i] belongs to titles[i]. It holds its own lists because the
// fixture they came from is gone when Parse returns.
struct Parsed {
    QList<std::int32_t> values;
    QStringList titles;
    QList<MenuNotice> boxes;  // the rule errors loading met
};

// Runs one rule through a new model, so the notices returned belong to this rule alone. The string
// goes straight to ParseItemRule and does not meet the cut at 2047 characters that menu text gets.
// A fatal rule throws out of here and gives no result.
Parsed Parse(const QString& type, const QString& rule, const QString& title = QStringLiteral("Item"),
             bool withTitles = true) {
    test::MenuFixture f;
    f.menu->SetValueTitlesWanted(withTitles);
    TSettingItem item;
    item.RuleType = type;
    item.RuleString = rule;
    item.Title = title;
    f.menu->ParseItemRule(item);
    // Checked for every rule that goes through here: the stored count and both list lengths agree,
    // also when titles are not wanted.
    EXPECT_EQ(item.nRuleValueCount, static_cast<std::uint32_t>(item.RuleValues.RuleValue.size()));
    EXPECT_EQ(item.RuleValues.RuleValue.size(), item.RuleValues.RuleTitle.size());
    return {item.RuleValues.RuleValue, item.RuleValues.RuleTitle, f.menu->Notices()};
}

TEST(EnumRule, Cases) {
    // In these literals "\\r" is two characters, a backslash and an r. A break at the end adds no
    // entry, and a comma directly followed by a break separates once. Quotes keep commas and
    // breaks inside a title, and a doubled quote stands for one. A plain space or tab within a
    // title does not separate, while U+0001 does. An entry without '=' such as "7" is a value with
    // an empty title.
    const struct {
        const char16_t* rule;
        QList<std::int32_t> values;
        QStringList titles;
    } cases[] = {
        {u"0=Off\\r1=On", {0, 1}, {QStringLiteral("Off"), QStringLiteral("On")}},
        {u"0=Off,1=On", {0, 1}, {QStringLiteral("Off"), QStringLiteral("On")}},
        {u"1=Normal print\\r2=Fast", {1, 2}, {QStringLiteral("Normal print"), QStringLiteral("Fast")}},
        {u"$10=Sixteen\\r0x11=Seventeen\\r-3=Minus",
         {16, 17, -3},
         {QStringLiteral("Sixteen"), QStringLiteral("Seventeen"), QStringLiteral("Minus")}},
        {u"0=Off\\r1=On\\r", {0, 1}, {QStringLiteral("Off"), QStringLiteral("On")}},
        {u"  0 = padded \\r", {0}, {QStringLiteral("padded")}},
        {u"\"0=a, b\",1=c", {0, 1}, {QStringLiteral("a, b"), QStringLiteral("c")}},
        {u"\"0=say \"\"hi\"\"\"", {0}, {QStringLiteral("say \"hi\"")}},
        {u"5=tab\there", {5}, {QStringLiteral("tab\there")}},
        // '^' and '`' stand for a space and a tab, also inside quotes; other control codes separate
        {u"0=a^b`c\\r1=^^x^^", {0, 1}, {QStringLiteral("a b\tc"), QStringLiteral("x")}},
        {u"\"0=q^uo,te\"", {0}, {QStringLiteral("q uo,te")}},
        {u"0=a\u00011=b", {0, 1}, {QStringLiteral("a"), QStringLiteral("b")}},
        {u"7", {7}, {QString()}},
        {u"", {}, {}},
        // a written line break ('\' 'r') separates like a real one, and stays inside quotes
        {u"\\r\\r0=a,\\r1=b", {0, 1}, {QStringLiteral("a"), QStringLiteral("b")}},
        {u"\"0=a\\rb\",1=c", {0, 1}, {QStringLiteral("a\r\nb"), QStringLiteral("c")}},
        {u"0=a\\\\r1=b", {0, 1}, {QStringLiteral("a\\"), QStringLiteral("b")}},
        {u"0=a\\", {0}, {QStringLiteral("a\\")}},
    };
    for (const auto& c : cases) {
        // fromUtf16 without a length reads up to the first zero character, so no rule in the table
        // can contain one.
        const Parsed p = Parse(QStringLiteral("ENUM"), QString::fromUtf16(c.rule));
        EXPECT_EQ(p.values, c.values) << QString::fromUtf16(c.rule).toStdString();
        EXPECT_EQ(p.titles, c.titles) << QString::fromUtf16(c.rule).toStdString();
        EXPECT_TRUE(p.boxes.isEmpty()) << QString::fromUtf16(c.rule).toStdString();
    }
}

TEST(EnumRule, NonIntegerValueIsReportedAndBecomesZero) {
    // A bad number does not end an ENUM rule: the entry keeps its title, takes the value 0, and
    // the next one is read as usual. The number in brackets in the message is the zero-based entry
    // index.
    const Parsed p = Parse(QStringLiteral("enum"), QStringLiteral("x=Bad\\r1=One"), QStringLiteral("Copy mode"));
    EXPECT_EQ(p.values, (QList<std::int32_t>{0, 1}));
    EXPECT_EQ(p.titles, (QStringList{QStringLiteral("Bad"), QStringLiteral("One")}));
    ASSERT_EQ(p.boxes.size(), 1);
    EXPECT_EQ(p.boxes[0].caption, QStringLiteral("Rule parse error"));
    EXPECT_EQ(p.boxes[0].text, QStringLiteral("while parseing Enum rule\"Copy mode\"(0)Exception !"));
}

TEST(EnumRule, TrailingCommaGivesAnEmptyEntryWithAMessage) {
    // Unlike a break, a comma at the end opens another entry. It is empty, so it has no number to
    // read and is reported at index 2. The same happens between two commas in a row.
    const Parsed p = Parse(QStringLiteral("ENUM"), QStringLiteral("0=Off,1=On,"));
    // The size check matters here because value(2) below would also give an empty string for a
    // list that is too short.
    EXPECT_EQ(p.values.size(), 3);
    EXPECT_EQ(p.titles.value(2), QString());
    ASSERT_EQ(p.boxes.size(), 1);
    EXPECT_TRUE(p.boxes[0].text.contains(QStringLiteral("(2)")));
    const Parsed twoCommas = Parse(QStringLiteral("ENUM"), QStringLiteral("0=Off,,1=On"));
    EXPECT_EQ(twoCommas.values.size(), 3);
}

TEST(EnumRule, ThousandsOfEntries) {
    QString rule;
    for (int v = 0; v < 5000; ++v) rule += QStringLiteral("%1=Value %1,").arg(v);
    // Without this the last comma would add an empty entry number 5001 and a notice.
    rule.chop(1);
    const Parsed p = Parse(QStringLiteral("ENUM"), rule);
    ASSERT_EQ(p.values.size(), 5000);
    EXPECT_EQ(p.values.back(), 4999);
    EXPECT_EQ(p.titles.back(), QStringLiteral("Value 4999"));
    EXPECT_TRUE(p.boxes.isEmpty());
}

TEST(SerialRule, Cases) {
    // DisplayAdd changes only the shown number: value 0 with DisplayAdd=1 and Title " line"
    // becomes "1 line". Min and Max are put in order, so 10 to 0 by 5 gives 0, 5, 10. A negative
    // Step counts by its size, so 0 to 5 by -2 gives 0, 2, 4 and never reaches 5.
    const struct {
        const char16_t* rule;
        QList<std::int32_t> values;
        QStringList titles;
    } cases[] = {
        {u"Min=0\\rMax=3\\rStep=1\\rDisplayAdd=1\\rTitle= line",
         {0, 1, 2, 3},
         {QStringLiteral("1 line"), QStringLiteral("2 line"), QStringLiteral("3 line"), QStringLiteral("4 line")}},
        {u"Min=10\\rMax=0\\rStep=5\\rDisplayAdd=0",
         {0, 5, 10},
         {QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("10")}},
        {u"Min=0\\rMax=5\\rStep=-2\\rDisplayAdd=0",
         {0, 2, 4},
         {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("4")}},
        {u"Min=10\\rMax=10\\rStep=1\\rDisplayAdd=0\\rmmMultiply=0.1\\rTitle= dots",
         {10},
         {QStringLiteral("10 dots\t ( 1.00mm )")}},
        {u"min=2\\rMAX=2\\rstep=1\\rdisplayadd=3\\rmmMultiply=0.5", {2}, {QStringLiteral("5\t ( 1.00mm )")}},
        {u"Min=1\\rMax=1\\rStep=1\\rDisplayAdd=0\\rmmMultiply=0.001", {1}, {QStringLiteral("1")}},
        {u"Min=1\\rMax=1\\rStep=1\\rDisplayAdd=0\\rmmMultiply=0.0011", {1}, {QStringLiteral("1\t ( 0.00mm )")}},
        {u"Min=1\\rMax=1\\rStep=1\\rDisplayAdd=0\\rmmMultiply=abc", {1}, {QStringLiteral("1")}},
        {u"Min=$10\\rMax=$11\\rStep=1\\rDisplayAdd=0\\rMin=99", {16, 17}, {QStringLiteral("16"), QStringLiteral("17")}},
    };
    // Millimetres come from the value, not from the shown number: 2 * 0.5 is 1.00mm beside the
    // title 5. A multiplier of 0.001 adds no millimetre text, while 0.0011 does, even though it
    // prints as 0.00. One that can't be read is ignored without a notice. Key names match in any
    // case, and the first of two Min keys wins, so 16 stays and 99 is dropped.
    for (const auto& c : cases) {
        const Parsed p = Parse(QStringLiteral("Serial"), QString::fromUtf16(c.rule));
        EXPECT_EQ(p.values, c.values) << QString::fromUtf16(c.rule).toStdString();
        EXPECT_EQ(p.titles, c.titles) << QString::fromUtf16(c.rule).toStdString();
        EXPECT_TRUE(p.boxes.isEmpty()) << QString::fromUtf16(c.rule).toStdString();
    }
}

// A reader that wants no titles gets the same values and reports, and empty titles.
TEST(ValueRules, WithoutTitlesTheValuesAndReportsStay) {
    const struct {
        const char* type;
        const char16_t* rule;
    } cases[] = {
        {"ENUM", u"0=Off\\r1=On\\r$10=Sixteen"},
        {"ENUM", u"x=Bad\\r1=One"},
        {"SERIAL", u"Min=10\\rMax=0\\rStep=5\\rDisplayAdd=3\\rmmMultiply=0.1\\rTitle= dots"},
        {"SERIAL", u"Min=0\\rMax=3"},
        {"SERIAL", u"Min=-2147483648\\rMax=2147483647\\rStep=1\\rDisplayAdd=0"},
    };
    for (const auto& c : cases) {
        const QString rule = QString::fromUtf16(c.rule);
        // Each rule is parsed twice and a throw is recorded instead of ending the test, so the
        // fatal case, which lacks Step and DisplayAdd, is compared as well. Its lists then stay
        // empty on both sides.
        bool fatalWith = false;
        bool fatalWithout = false;
        Parsed with;
        Parsed without;
        try {
            with = Parse(QLatin1String(c.type), rule);
        } catch (const MenuRuleError&) {
            fatalWith = true;
        }
        try {
            without = Parse(QLatin1String(c.type), rule, QStringLiteral("Item"), false);
        } catch (const MenuRuleError&) {
            fatalWithout = true;
        }
        EXPECT_EQ(fatalWith, fatalWithout) << rule.toStdString();
        EXPECT_EQ(with.values, without.values) << rule.toStdString();
        // Must stop the test on a mismatch, since the loop below indexes both lists with the
        // length of the first.
        ASSERT_EQ(with.boxes.size(), without.boxes.size()) << rule.toStdString();
        for (qsizetype i = 0; i < with.boxes.size(); ++i) EXPECT_EQ(with.boxes[i].text, without.boxes[i].text);
        // QStringList(n) holds n empty strings: the titles keep their places, so the lists remain
        // parallel.
        EXPECT_EQ(without.titles, QStringList(without.values.size())) << rule.toStdString();
        // Guards the comparison itself. If no titles were made in either mode, the checks above
        // would still pass.
        if (!fatalWith) {
            EXPECT_FALSE(with.titles.isEmpty()) << rule.toStdString();
        }
    }
}

// A serial rule has no single entry to skip, so a bad number is fatal here, where an ENUM rule
// would put 0 and go on. Title and mmMultiply may be absent, as the cases above show, but
// DisplayAdd must be present and hold a number. A Step of 0 would never get from Min to Max.
TEST(SerialRule, FatalErrors) {
    const char16_t* rules[] = {
        u"Min=0\\rMax=3\\rStep=0\\rDisplayAdd=0",
        u"Min=0\\rMax=3\\rStep=1",
        u"Min=a\\rMax=3\\rStep=1\\rDisplayAdd=0",
        u"Min=0\\rMax=3\\rStep=1\\rDisplayAdd=",
    };
    for (const char16_t* rule : rules) {
        test::MenuFixture f;
        TSettingItem item;
        item.RuleType = QStringLiteral("SERIAL");
        item.RuleString = QString::fromUtf16(rule);
        item.Title = QStringLiteral("Form length");
        EXPECT_THROW(f.menu->ParseItemRule(item), MenuRuleError) << QString::fromUtf16(rule).toStdString();
    }
}

TEST(SerialRule, MissingRuleShowsTheShortRuleMessageThenFails) {
    // The fixture is made here instead of inside Parse because the notice is read after the throw,
    // when a fixture local to Parse would be gone.
    test::MenuFixture f;
    TSettingItem item;
    item.RuleType = QStringLiteral("SERIAL");
    item.Title = QStringLiteral("Speed");
    EXPECT_THROW(f.menu->ParseItemRule(item), MenuRuleError);
    ASSERT_EQ(f.menu->Notices().size(), 1);
    EXPECT_EQ(f.menu->Notices()[0].text,
              QStringLiteral("while parseing Serial rule\"Speed\"Exception !\r\nMay be leak to write a key word"));
}

TEST(SerialRule, EnormousSeriesIsBoundedAndReported) {
    // The range holds 2^32 = 4294967296 values, more than 32 bits can count. The notice gives the
    // number asked for, while the list is cut to the limit and keeps the low end. The first title
    // is -2147483648 + 2147483647 = -1.
    const Parsed p = Parse(QStringLiteral("SERIAL"),
                           QStringLiteral("Min=-2147483648\\rMax=2147483647\\rStep=1\\rDisplayAdd=2147483647"));
    EXPECT_EQ(p.values.size(), kMaxSerialValues);
    EXPECT_EQ(p.values.front(), INT32_MIN);
    EXPECT_EQ(p.titles.front(), QStringLiteral("-1"));
    ASSERT_EQ(p.boxes.size(), 1);
    EXPECT_TRUE(p.boxes[0].text.contains(QStringLiteral("4294967296 values")));
}

TEST(SerialRule, TheWholeMenuHoldsABoundedNumberOfValues) {
    // Twenty full-length series in a few hundred bytes of file ask for 1.3 million values.
    QString text = QStringLiteral("[BaseSection]\nItemCount=20\n");
    // The arg call pads to two digits, so 1 gives [BaseItem01], the form the loader looks for.
    for (int i = 1; i <= 20; ++i)
        text +=
            QStringLiteral(
                "[BaseItem%1]\nParameterCount=2\nRuleType=SERIAL\nRule.EN=Min=0\\rMax=65535\\rStep=1\\rDisplayAdd=0\n")
                .arg(i, 2, 10, QLatin1Char('0'));
    test::MenuFixture f;
    for (int load = 0; load < 2; ++load) {  // loading again starts with the whole budget
        // Empties the notices of the first pass, so the single one expected below belongs to this
        // load.
        f.menu->TakeNotices();
        f.LoadMenuText(text);
        std::int64_t total = 0;
        for (int i = 0; i < 20; ++i) total += f.Item(100, i).RuleValues.RuleValue.size();
        EXPECT_EQ(total, kMaxMenuRuleValues);
        // Each series has 65536 values and 16 * 65536 = 1048576 is the whole budget. Index 15 is
        // the sixteenth item and the last to be filled; from index 16 on nothing is left.
        EXPECT_EQ(f.Item(100, 15).RuleValues.RuleValue.size(), kMaxSerialValues);
        EXPECT_TRUE(f.Item(100, 16).RuleValues.RuleValue.isEmpty());
        EXPECT_EQ(f.Item(100, 16).nRuleValueCount, 0u);
        ASSERT_EQ(f.menu->Notices().size(), 1);  // once, not once per item
        EXPECT_TRUE(f.menu->Notices()[0].text.contains(QStringLiteral("1048576")));
    }
}

// A type other than ENUM or SERIAL, or none at all, is passed over without a notice, even if the
// string would be a valid ENUM rule.
TEST(Rules, OtherTypesLeaveTheListEmpty) {
    for (const QString& type : {QStringLiteral("LIST"), QString()}) {
        const Parsed p = Parse(type, QStringLiteral("0=a\\r1=b"));
        EXPECT_TRUE(p.values.isEmpty());
        EXPECT_TRUE(p.boxes.isEmpty());
    }
}

// Loads four items whose parameter widths differ, because GetTitleFromValue chooses by width: 1
// and 2 look the value up in the list, 3 treats it as a set of flags, and 4 gives no title.
class TitleFromValue : public testing::Test {
protected:
    void SetUp() override {
        f.LoadMenuText(QStringLiteral(
            "[BaseSection]\nItemCount=4\n"
            "[BaseItem01]\nParameterCount=2\nRuleType=ENUM\nRule.EN=5=first\\r6=six\\r5=second\n"
            "[BaseItem02]\nParameterCount=3\nRuleType=ENUM\nRule.EN=1=a,2=b,3=c,4=d,5=e,6=f,7=g,8=h\n"
            "[BaseItem03]\nParameterCount=4\nRuleType=ENUM\nRule.EN=5=x\n"
            "[BaseItem04]\nParameterCount=1\nRuleType=SERIAL\nRule.EN=Min=12\\rMax=12\\rStep=1\\rDisplayAdd=0\\r"
            "mmMultiply=0.1\\rTitle= (1/6 inch)\n"));
    }
    QString Title(int index, std::int32_t value) {
        // Starts with text that no case expects, so a lookup that left the string untouched would
        // be noticed. A miss has to clear it.
        QString title = QStringLiteral("stale");
        f.menu->GetTitleFromValue(100, index, title, value);
        return title;
    }
    test::MenuFixture f;
};

TEST_F(TitleFromValue, Cases) {
    EXPECT_EQ(Title(0, 5), QStringLiteral("second"));  // the last equal entry wins
    EXPECT_EQ(Title(0, 6), QStringLiteral("six"));
    EXPECT_EQ(Title(0, 7), QString());
    // Flags count down from bit 23: entry 1 is bit 23, entry 2 is bit 22 and entry 8 is bit 24 - 8
    // = 16. The result lists the entry numbers, not the titles a and b.
    EXPECT_EQ(Title(1, (1 << 23) | (1 << 22)), QStringLiteral("1, 2"));
    EXPECT_EQ(Title(1, 1 << 16), QStringLiteral("8"));
    EXPECT_EQ(Title(1, 1), QStringLiteral("No"));  // bit 0 belongs to no listed entry
    EXPECT_EQ(Title(1, 0), QStringLiteral("No"));
    EXPECT_EQ(Title(2, 5), QString());  // a width other than 1, 2, 3
    EXPECT_EQ(Title(3, 12), QStringLiteral("12 (1/6 inch)\t ( 1.20mm )"));
    EXPECT_EQ(Title(4, 5), QString());  // no such item
    EXPECT_EQ(Title(-1, 5), QString());
}

TEST(TitleFromValueFlags, TwentyFourFlagsAtMost) {
    test::MenuFixture f;
    QString rule;
    // Thirty entries compete for the 24 bits of a three-byte value, so 25 to 30 have no bit to
    // stand on.
    for (int v = 1; v <= 30; ++v) rule += QStringLiteral("%1=f%1,").arg(v);
    rule.chop(1);
    f.LoadMenuText(
        QStringLiteral("[BaseSection]\nItemCount=1\n[BaseItem01]\nParameterCount=3\nRuleType=ENUM\nRule.EN=") + rule);
    QString title;
    f.menu->GetTitleFromValue(100, 0, title, 0xFFFFFF);
    // All 24 bits are set, and 24 numbers have 23 commas between them. The last is 24, at bit 0.
    EXPECT_EQ(title.count(QLatin1Char(',')), 23);
    EXPECT_TRUE(title.endsWith(QStringLiteral("24")));
}

}  // namespace
}  // namespace ps

namespace ps {
namespace {

// Millimetre titles are written like "%.2f" for every value of a long series, ties included.
TEST(SerialRule, MillimetreTextMatchesPrintf) {
    // An odd value times 0.125 lies exactly halfway between two printed numbers, so the rounding
    // of ties shows. The multiplier -0.005 shows that the size decides whether millimetres are
    // written, not the sign, and 0 times it is a negative zero, which printf writes as -0.00. The
    // last multiplier is barely above the 0.001 that gives no millimetres.
    for (const double mm : {0.1, 0.125, 0.1411, 0.42333, 2.54, -0.005, 0.005, 1e-3 + 1e-9}) {
        // Seventeen significant digits bring a double back unchanged from text, so the parser
        // multiplies by the same number as the check below.
        const QString rule =
            QStringLiteral("Min=-400\\rMax=400\\rStep=1\\rDisplayAdd=0\\rmmMultiply=%1").arg(mm, 0, 'g', 17);
        test::MenuFixture f;
        TSettingItem item;
        item.RuleType = QStringLiteral("SERIAL");
        item.RuleString = rule;
        f.menu->ParseItemRule(item);
        // From -400 to 400 by 1, zero included, makes 801 values.
        ASSERT_EQ(item.RuleValues.RuleTitle.size(), 801);
        for (qsizetype j = 0; j < item.RuleValues.RuleTitle.size(); ++j) {
            const int v = item.RuleValues.RuleValue[j];
            char expected[64];
            std::snprintf(expected, sizeof expected, "%d\t ( %.2fmm )", v, v * mm);
            ASSERT_EQ(item.RuleValues.RuleTitle[j], QString::fromLatin1(expected)) << "mm " << mm << " v " << v;
        }
    }
}

}  // namespace
}  // namespace ps
