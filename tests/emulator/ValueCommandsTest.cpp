// Item values: page and single reads, the set commands of 1-, 2- and 3-byte items with the
// enter and save commands around them, confirmed by reading back.

#include "EmulatorTestSupport.h"

namespace ps::emu::test {
namespace {

// Reads and sets numbered item values over the emulated printer's command port. A read names a
// count and the ids, and its reply lists id, length and value bytes for the ids the printer knows;
// ReadPageReply turns that into a map by id and DecodeItemValue into a signed number. A set is
// framed by an enter command (05 01) and a save command (05 02). Tests either place values
// straight into the printer state and read them over the wire, or send sets and check both the
// state and the reply.
TEST(ValueReads, PageReplyHasPrefixCountEntriesAndTail) {
    EmulatorRig rig;
    rig.printer->Modify([](PrinterState& s) {
        s.values[0x24] = 1;
        s.values[0x4F] = 0;
        s.values[0x50] = 1;
    });
    const QByteArray reply = rig.Exchange("1B 1D 1E 05 03 03 24 4F 50 1B 1D 1F");
    EXPECT_EQ(ToHexText(reply), QStringLiteral("1B 1D 1E 05 03 03 24 01 01 4F 01 00 50 01 01 1B 1D 1F"));
    // The black mark dialog reads the three values at offsets 8, 11 and 14.
    EXPECT_EQ(100 * At(reply, 8) + 10 * At(reply, 11) + At(reply, 14), 101);
}

struct ReadCase {
    std::uint8_t id;
    std::int32_t value;
    int width;
    const char* valueBytes;
};

class SingleItemRead : public testing::TestWithParam<ReadCase> {};

TEST_P(SingleItemRead, ValueStandsAtOffsetEightWithItsLengthAtSeven) {
    const ReadCase c = GetParam();
    EmulatorRig rig;
    // Writing the state directly keeps the set commands out of this test, so a failure points at
    // the read path.
    rig.printer->Modify([&](PrinterState& s) { s.values[c.id] = c.value; });
    const QByteArray request = Hex("1B 1D 1E 05 03 01") + QByteArray(1, static_cast<char>(c.id)) + Hex("1B 1D 1F");
    const QByteArray reply = rig.Exchange(request);
    ASSERT_TRUE(reply.startsWith(Hex("1B 1D 1E 05 03 01")));
    EXPECT_EQ(At(reply, 6), c.id);
    EXPECT_EQ(At(reply, 7), c.width);
    EXPECT_EQ(ToHexText(reply.mid(8, c.width)), QLatin1String(c.valueBytes));
    EXPECT_EQ(reply.mid(8 + c.width), Hex("1B 1D 1F"));
    EXPECT_EQ(DecodeItemValue(reply.mid(8, At(reply, 7))), c.value);
}

// The coding depends on the width. One byte is two's complement, so -1 is FF. Two bytes are low
// first with the sign in the top bit of the second: 4660 is 0x1234 and goes as 34 12, while -5 is
// 05 80, not FB FF. Three bytes are high first: 66051 is 0x010203 and goes as 01 02 03.
INSTANTIATE_TEST_SUITE_P(Widths, SingleItemRead,
                         testing::Values(ReadCase{0x30, 5, 1, "05"}, ReadCase{0x30, -1, 1, "FF"},
                                         ReadCase{0x31, 4660, 2, "34 12"}, ReadCase{0x31, -5, 2, "05 80"},
                                         ReadCase{0x32, 66051, 3, "01 02 03"}, ReadCase{0x4B, -19, 2, "13 80"}));

// Three ids are asked and 0x99 is not known, so the count in the reply says 2, the entries present
// rather than the ids asked. Id 0x31 after it must still be read; 660 is what a fresh rig holds
// there.
TEST(ValueReads, UnknownIdsGetNoEntry) {
    EmulatorRig rig;
    const QByteArray reply = rig.Exchange("1B 1D 1E 05 03 03 30 99 31 1B 1D 1F");
    const auto entries = ReadPageReply(reply);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(At(reply, 5), 2);
    EXPECT_EQ(entries->size(), 2u);
    EXPECT_EQ(entries->count(0x99), 0u);
    EXPECT_EQ(DecodeItemValue(entries->at(0x31).value), 660);
}

// The count says 9 but the frame ends after one id. The tail bounds the list, so one entry comes
// back, with the fresh rig's value 3.
TEST(ValueReads, CountBeyondTheIdsSentReadsWhatIsThere) {
    EmulatorRig rig;
    const auto entries = ReadPageReply(rig.Exchange("1B 1D 1E 05 03 09 30 1B 1D 1F"));
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(DecodeItemValue(entries->at(0x30).value), 3);
}

struct SetCase {
    // Becomes part of the test name, so it must be unique within the list and hold just letters,
    // digits and underscores.
    const char* name;
    const char* command;  // as the option or group dialog sends it
    // The item's id in read requests, which can differ from the code in the set command: 02 0C
    // sets item 0x24, and 00 10 sets item 0x0F.
    std::uint8_t id;
    std::int32_t value;
};

class ItemSet : public testing::TestWithParam<SetCase> {};

TEST_P(ItemSet, ReadBackGivesTheValueSet) {
    const SetCase c = GetParam();
    EmulatorRig rig;
    rig.Send(c.command);
    // The state is checked before the reply, which tells a set that was not applied from a read
    // that is coded wrongly.
    EXPECT_EQ(rig.printer->ItemValue(c.id), c.value);
    const QByteArray request = Hex("1B 1D 1E 05 03 01") + QByteArray(1, static_cast<char>(c.id)) + Hex("1B 1D 1F");
    const auto entries = ReadPageReply(rig.Exchange(request));
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->count(c.id), 1u);
    EXPECT_EQ(DecodeItemValue(entries->at(c.id).value), c.value);
}

// The value bytes follow the width rules of the reads. 13 80 is -19 and 46 00 is 70, both low
// first with a sign bit; FE in one byte is -2. The three flag bytes A0 00 00 are high first, and
// A0 is 1010 0000 in binary, so entries 0 and 2 count from the top bit.
INSTANTIATE_TEST_SUITE_P(
    Commands, ItemSet,
    testing::Values(
        SetCase{"one_byte", "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 01 30 07 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 0x30, 7},
        SetCase{"one_byte_minus_one", "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 01 30 FF 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F",
                0x30, -1},
        SetCase{"two_bytes_minus_five", "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 01 31 05 80 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F",
                0x31, -5},
        SetCase{"two_bytes", "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 01 31 34 12 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 0x31,
                4660},
        SetCase{"flags_entries_0_and_2",
                "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 01 32 A0 00 00 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 0x32, 0xA00000},
        SetCase{"black_mark_on", "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 02 0C 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 0x24, 1},
        SetCase{"black_mark_mode_1", "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 0x4F,
                1},
        SetCase{"page_length_lock_off", "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 25 00 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F",
                0x50, 0},
        SetCase{"top_of_form_minus_19", "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 13 13 80 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F",
                0x4B, -19},
        SetCase{"top_of_form_70", "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 13 46 00 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 0x4B,
                70},
        SetCase{"page_length_90mm", "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 00 1A D5 00 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F",
                0x4D, 213},
        SetCase{"copy_mode_auto", "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 00 10 07 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 0x0F,
                7},
        SetCase{"alignment_item_as_ordinary",
                "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 11 02 01 FE 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 0x65, -2}),
    [](const testing::TestParamInfo<SetCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(ItemSets, SeveralSetsInOneWriteAllApply) {
    EmulatorRig rig;
    // The group dialog's combined command: left margin 3 and copy mode 7.
    rig.Send("1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 00 0B 03 1B 1D 1F 1B 1D 1E 00 10 07 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F");
    EXPECT_EQ(rig.printer->ItemValue(0x0A), 3);
    EXPECT_EQ(rig.printer->ItemValue(0x0F), 7);
    const PrinterState s = rig.printer->State();
    // Both sets share a single enter and a single save, so each counter stands at 1, and the save
    // has closed the setting mode.
    EXPECT_EQ(s.enterCount, 1);
    EXPECT_EQ(s.saveCount, 1);
    EXPECT_FALSE(s.settingMode);
}

// Frames have to be put together across writes, since here even the three-byte head arrives in
// pieces. 2C 01 is 44 + 256 = 300.
TEST(ItemSets, CommandSplitAcrossWritesStillApplies) {
    EmulatorRig rig;
    const QByteArray command = Hex("1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 01 31 2C 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F");
    for (const char byte : command) ASSERT_TRUE(rig.port->Write(QByteArrayView(&byte, 1)));
    EXPECT_EQ(rig.printer->ItemValue(0x31), 300);
}

TEST(ItemSets, EnterLeavesTheSettingModeOpenUntilSave) {
    EmulatorRig rig;
    rig.Send("1B 1D 1E 05 01 1B 1D 1F");
    EXPECT_TRUE(rig.printer->State().settingMode);
    rig.Send("1B 1D 1E 05 02 1B 1D 1F");
    EXPECT_FALSE(rig.printer->State().settingMode);
}

// The offsets hold for this order of ids and these widths: 4B takes two value bytes at 8 and 9, 0A
// one at 12, 0F one at 15, and 4D two at 18 and 19. Asking in another order would move them. The
// sets are sent in a different order from the read, which must not matter.
TEST(CardGroup, ReadOfTheFourSettingsHasFixedOffsets) {
    EmulatorRig rig;
    rig.Send(
        "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 13 13 80 1B 1D 1F 1B 1D 1E 00 1A D5 00 1B 1D 1F "
        "1B 1D 1E 00 0B 05 1B 1D 1F 1B 1D 1E 00 10 00 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F");
    const QByteArray reply = rig.Exchange("1B 1D 1E 05 03 04 4B 0A 0F 4D 1B 1D 1F");
    ASSERT_GE(reply.size(), 20);
    EXPECT_EQ(At(reply, 8), 0x13);
    EXPECT_EQ(At(reply, 9), 0x80);
    EXPECT_EQ(At(reply, 12), 5);
    EXPECT_EQ(At(reply, 15), 0);
    EXPECT_EQ(At(reply, 18) + 256 * At(reply, 19), 213);
    // Without the page length: three ids, 12 bytes at least.
    EXPECT_GE(rig.Exchange("1B 1D 1E 05 03 03 4B 0A 0F 1B 1D 1F").size(), 12);
}

// The measurement keeps the printer busy, and the measured length reads 0 until it is done. The
// rig's clock is moved by exactly measureMs, so the test needs no real waiting and also fixes that
// the result is there at that moment, not later.
TEST(CardGroup, MeasuredPageLengthAppearsAfterTheMeasurement) {
    EmulatorRig rig;
    rig.Send("1B 1D 1E 00 1B 00 00 1B 1D 1F");
    EXPECT_EQ(rig.Status(), status_byte::kBusy);
    QByteArray reply = rig.Exchange("1B 1D 1E 05 03 01 4E 1B 1D 1F");
    EXPECT_EQ(At(reply, 8) + 256 * At(reply, 9), 0);
    rig.clock.Advance(rig.printer->Profile().timings.measureMs);
    EXPECT_EQ(rig.Status(), status_byte::kReady);
    reply = rig.Exchange("1B 1D 1E 05 03 01 4E 1B 1D 1F");
    ASSERT_GE(reply.size(), 12);
    EXPECT_EQ(At(reply, 8) + 256 * At(reply, 9), rig.printer->Profile().passbookPageLength);
}

}  // namespace
}  // namespace ps::emu::test
