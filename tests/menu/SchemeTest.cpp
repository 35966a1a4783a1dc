/*
 * Checks the model's accessors against one small menu: which list a page number leads to, what a
 * read or write outside a list does, and that records handed out are copies. SchemeTest loads
 * kMenu anew for each of its tests, so a write in one is not seen in another. The last two tests
 * need no menu and cover the byte helpers for instructions and replies.
 */
#include "menu/Scheme.h"

#include <gtest/gtest.h>

#include "support/MenuFixture.h"

namespace ps {
namespace {

// The first item of each list has a name of its own, so reading the wrong list shows at once.
const QString kMenu = QStringLiteral(
    "[BaseSection]\nItemCount=2\n"
    "[BaseItem01]\nName=LineSpacing\nTitle.EN=Line "
    "spacing\nGetInstruction=24\nRuleType=ENUM\nRule.EN=0=1/6\\r1=1/8\nDefault=1\n"
    "[BaseItem02]\nName=Second\nTitle.EN=Second\n"
    "[AdvanceSection]\nItemCount=1\n[AdvanceItem01]\nName=Adv\n"
    "[MaintenanceSection]\nItemCount=1\n[MaintenanceItem01]\nName=Maint\n"
    "[SubGroup01]\nItemCount=1\n[SubGroup01Item01]\nName=G1\n"
    "[SubGroup02]\nItemCount=1\n[SubGroup02Item01]\nName=G2\n"
    "[SubGroup64]\nItemCount=1\n[SubGroup64Item01]\nName=G64\n");

class SchemeTest : public testing::Test {
protected:
    void SetUp() override { f.LoadMenuText(kMenu); }
    test::MenuFixture f;
};

// Pages 1, 100 and 101 share the base list. From 128 up, page 128 + n - 1 is SubGroup n, so 191 is
// SubGroup64. Page 130 would be SubGroup03, which the text does not have, and it is simply empty.
TEST_F(SchemeTest, PagesChooseTheirLists) {
    const struct {
        std::uint8_t page;
        int length;
        const char* firstName;
    } cases[] = {
        {0, 1, "Adv"},
        {1, 2, "LineSpacing"},
        {100, 2, "LineSpacing"},
        {101, 2, "LineSpacing"},
        {99, 1, "Maint"},
        {128, 1, "G1"},
        {129, 1, "G2"},
        {191, 1, "G64"},
        {2, 0, ""},
        {130, 0, ""},
        {255, 0, ""},
        {127, 0, ""},
    };
    for (const auto& c : cases) {
        // A uint8_t would be printed as a character, hence the int.
        EXPECT_EQ(f.menu->GetItemLength(c.page), c.length) << int(c.page);
        EXPECT_EQ(f.Item(c.page, 0).Name, QLatin1String(c.firstName)) << int(c.page);
    }
}

TEST_F(SchemeTest, GetItemOutsideTheListLeavesTheCallersRecordAlone) {
    for (const auto& [page, index] : {std::pair<std::uint8_t, int>{100, -1}, {100, 2}, {2, 0}, {255, 0}}) {
        TSettingItem item;
        item.Title = QStringLiteral("untouched");
        // Neither 7 nor the title is a default, so a record that was reset would be noticed as
        // well as one that was filled. Index 2 is one past the two base items.
        item.nParameterByte = 7;
        EXPECT_FALSE(f.menu->GetItem(page, index, item));
        EXPECT_EQ(item.Title, QStringLiteral("untouched"));
        EXPECT_EQ(item.nParameterByte, 7u);
    }
}

TEST_F(SchemeTest, SetValueCurrentChangesTheModelNotEarlierCopies) {
    const TSettingItem before = f.Item(100, 0);
    EXPECT_EQ(before.ValueCurrent, 1);
    // Written through page 1 and read through page 100, which share one list.
    f.menu->SetItem_ValueCurrent(1, 0, 0);
    EXPECT_EQ(f.Item(100, 0).ValueCurrent, 0);
    EXPECT_EQ(before.ValueCurrent, 1);

    // An index past the end, a negative index and a page without a list are all ignored without an
    // error.
    f.menu->SetItem_ValueCurrent(100, 5, 9);
    f.menu->SetItem_ValueCurrent(100, -1, 9);
    f.menu->SetItem_ValueCurrent(7, 0, 9);
    EXPECT_EQ(f.Item(100, 0).ValueCurrent, 0);
    EXPECT_EQ(f.Item(100, 1).ValueCurrent, 0);
}

TEST_F(SchemeTest, AffirmReadDisableSwitches) {
    EXPECT_FALSE(f.menu->GlobalInfos().AffirmReadDisable);
    f.menu->SetAffirmReadDisableStatus(true);
    EXPECT_TRUE(f.menu->GlobalInfos().AffirmReadDisable);
}

TEST(SchemeBytes, HexString2AnsiString) {
    test::MenuFixture f;
    // Digits are taken in pairs, with or without blanks between them. A single digit at the end is
    // dropped, and "ZZ" is skipped while the pairs after it still count. With visible set, 0D and
    // 7F become dots but 20 stays a space.
    const struct {
        const char16_t* text;
        bool visible;
        QByteArray expected;
    } cases[] = {
        {u"1B 1D 1E 05 03", false, QByteArray("\x1B\x1D\x1E\x05\x03")},
        {u"1b1d1", false, QByteArray("\x1B\x1D")},
        {u"1B ZZ 41", false, QByteArray("\x1B\x41")},
        {u"41 0D 7F 20", true, QByteArray("A.. ")},
        {u"1B 1D 1E 05 01 1B 1D 1F", false, QByteArray("\x1B\x1D\x1E\x05\x01\x1B\x1D\x1F")},
        {u"1b1d1e0501\t1b1d1f", false, QByteArray("\x1B\x1D\x1E\x05\x01\x1B\x1D\x1F")},
        {u"00 FF", false, QByteArray("\x00\xFF", 2)},
        {u"", false, QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.menu->HexString2AnsiString(QString::fromUtf16(c.text), c.visible), c.expected)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(SchemeBytes, FindMem) {
    // The search length is passed as 5 and leaves out the literal's closing zero. The result is a
    // zero-based offset, or -1 if nothing is found or the length is zero or negative.
    const char buffer[] = "\x01\x1B\x1D\x1E\x05";
    EXPECT_EQ(TSchemeOptions2::FindMem("\x01\x1B", buffer, 2, 5), 0);
    EXPECT_EQ(TSchemeOptions2::FindMem("\x1D\x1E", buffer, 2, 5), 2);
    EXPECT_EQ(TSchemeOptions2::FindMem("\x1D\x1E", buffer, 2, 0), -1);
    EXPECT_EQ(TSchemeOptions2::FindMem("\x05\x06", buffer, 2, 5), -1);  // partial match at the very end
    EXPECT_EQ(TSchemeOptions2::FindMem("\x1B", buffer, 1, -4), -1);
}

}  // namespace
}  // namespace ps
