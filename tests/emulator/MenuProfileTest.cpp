// The emulator learns its items from a menu file through the menu model.

#include "EmulatorTestSupport.h"

#include "emulator/MenuProfile.h"
#include "support/TempFiles.h"

namespace ps::emu::test {
namespace {

const QString kSampleMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");

// EXPECT is used because an ASSERT cannot return from a function that has a result; after a failed
// load the caller gets whatever p holds. facts may be null when the caller has no use for them.
PrinterProfile SampleProfile(MenuFacts* facts = nullptr) {
    PrinterProfile p;
    QString error;
    EXPECT_TRUE(MenuProfile::Load(kSampleMenu, p, facts, &error)) << qPrintable(error);
    p.AddBuiltInItems();
    return p;
}

struct SampleItemCase {
    std::uint8_t id;
    const char* setHead;  // empty: no set head
    int width;
    std::int32_t initial;
    ItemKind kind;
};

class SampleMenuItems : public testing::TestWithParam<SampleItemCase> {};

TEST_P(SampleMenuItems, ItemIsLearnedFromItsInstructions) {
    const SampleItemCase c = GetParam();
    const PrinterProfile p = SampleProfile();
    const ItemDefinition* item = p.items.FindById(c.id);
    // Stops here on a null item, as the checks below dereference it.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ToHexText(item->setHead), QLatin1String(c.setHead));
    EXPECT_EQ(item->width, c.width);
    EXPECT_EQ(item->initial, c.initial);
    EXPECT_EQ(item->kind, c.kind);
}

// The id is the one used in a page read and need not appear in the set head: 0x0E is set with 00
// 11. The initial value 0x800000 of that row needs its three bytes, as it does not fit in two.
INSTANTIATE_TEST_SUITE_P(Sample, SampleMenuItems,
                         testing::Values(SampleItemCase{0x01, "00 01", 1, 12, ItemKind::Ordinary},
                                         SampleItemCase{0x05, "00 05", 2, 45, ItemKind::Ordinary},
                                         SampleItemCase{0x0E, "00 11", 3, 0x800000, ItemKind::Ordinary},
                                         SampleItemCase{0x24, "02 0C", 1, 0, ItemKind::Ordinary},
                                         SampleItemCase{0x65, "11 02 01", 1, 0, ItemKind::Alignment},
                                         // A complete command (direct command item) is no set head.
                                         SampleItemCase{0x6D, "", 1, 0, ItemKind::Ordinary}));

TEST(MenuProfileTest, SampleMenuFactsAndServedFile) {
    MenuFacts facts;
    const PrinterProfile p = SampleProfile(&facts);
    EXPECT_EQ(facts.settingCommand, QStringLiteral("A100"));
    EXPECT_GT(facts.itemCount, 30);
    QFile file(kSampleMenu);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(p.menuFile, file.readAll());
}

TEST(MenuProfileTest, PrinterFromTheSampleMenuAnswersItsPageRead) {
    EmulatorRig rig(SampleProfile());
    // LoadPosition (id 05, two bytes): set 300, then read the first five base items.
    rig.Send("1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 00 05 2C 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F");
    // The request body is 05 03, a count of 05 and five ids. 2C 01 above is low byte first, 0x012C
    // = 300; item 01 was not set and must still answer its initial 12.
    const auto entries = ReadPageReply(rig.Exchange("1B 1D 1E 05 03 05 01 02 03 04 05 1B 1D 1F"));
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 5u);
    EXPECT_EQ(DecodeItemValue(entries->at(0x01).value), 12);
    EXPECT_EQ(entries->at(0x05).length, 2);
    EXPECT_EQ(DecodeItemValue(entries->at(0x05).value), 300);
}

TEST(MenuProfileTest, SmallMenuWrittenByTheTest) {
    ps::test::TempFiles files;
    // Three items, one per case: a negative default in two bytes, a GetInstruction of two bytes,
    // and a ParameterCount of 5.
    const QString path = files.WriteUtf8(
        QStringLiteral("menu.dat"), QStringLiteral("[GlobalSettings]\r\nSettingCommand=A400\r\nMenuVersion=1\r\n"
                                                   "[BaseSection]\r\nItemCount=3\r\n"
                                                   "[BaseItem01]\r\nName=Wide\r\nGetInstruction=40\r\nSetInstruction="
                                                   "1B 1D 1E 03 40\r\nParameterCount=2\r\nDefault=-7\r\n"
                                                   "[BaseItem02]\r\nName=TwoByteId\r\nGetInstruction=41 "
                                                   "42\r\nSetInstruction=1B 1D 1E 03 41\r\nParameterCount=1\r\n"
                                                   "[BaseItem03]\r\nName=OddWidth\r\nGetInstruction="
                                                   "43\r\nSetInstruction=1B 1D 1E 03 43\r\nParameterCount=5\r\n"));
    PrinterProfile p;
    MenuFacts facts;
    ASSERT_TRUE(MenuProfile::Load(path, p, &facts));
    EXPECT_EQ(facts.settingCommand, QStringLiteral("A400"));
    ASSERT_NE(p.items.FindById(0x40), nullptr);
    EXPECT_EQ(p.items.FindById(0x40)->initial, -7);
    EXPECT_EQ(p.items.FindById(0x40)->width, 2);
    EXPECT_EQ(p.items.FindById(0x41), nullptr);  // a two-byte id cannot be read in a page
    // The item is still known by its set head: 03 41 comes from SetInstruction without 1B 1D 1E,
    // and 05 is the value byte that follows.
    ASSERT_NE(p.items.FindBySetCommand(Hex("03 41 05")), nullptr);
    // A count of 5 is not taken as the width; the item falls back to one byte.
    EXPECT_EQ(p.items.FindById(0x43)->width, 1);
}

TEST(MenuProfileTest, UnusableMenusAreRefused) {
    ps::test::TempFiles files;
    PrinterProfile p;
    QString error;
    EXPECT_FALSE(MenuProfile::Load(files.Path(QStringLiteral("missing.dat")), p, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    // Min=x is the one rule value that is not a number. The doubled backslash puts a backslash and
    // an r into the file, unlike the real line ends around it.
    const QString badRule = files.WriteUtf8(
        QStringLiteral("bad.dat"),
        QStringLiteral(
            "[BaseSection]\r\nItemCount=1\r\n[BaseItem01]\r\nName=Bad\r\nGetInstruction=40\r\nRuleType=SERIAL\r\n"
            "Rule.EN=Min=x\\rMax=5\\rStep=1\\rDisplayAdd=0\r\n"));
    // Cleared so that the message checked below must come from the second load.
    error.clear();
    EXPECT_FALSE(MenuProfile::Load(badRule, p, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace ps::emu::test
