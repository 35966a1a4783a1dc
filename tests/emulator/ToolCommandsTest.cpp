// The adjustment and inquiry tools: alignment, vertical adjustment, feed precision, counters,
// ink drying time, clock, locks, black mark, direct commands and the USB view of the printer.

#include "EmulatorTestSupport.h"

#include <QDateTime>

namespace ps::emu::test {
namespace {

// Feeds raw command bytes to an emulated printer and checks the reply bytes together with the
// state the printer records. The tests build an EmulatorRig of their own, so counters and settings
// begin fresh in each. Commands are frames that open with 1B 1D 1E and close with 1B 1D 1F; Send
// or port->Write delivers them, and Exchange sends a request and returns the answer for checks by
// byte offset. The size given to Exchange is an upper bound, since some tests pass 64 and expect
// 11 bytes. Parameterised suites pair wire bytes with the value they must produce.
struct AlignmentCase {
    std::uint8_t mode;
    std::uint8_t valueByte;
};

class Alignment : public testing::TestWithParam<AlignmentCase> {};

// The request holds the mode at offset 6. The reply is one byte longer, with the value following
// the mode's place at offset 7: three head bytes, three command bytes, two data bytes and three
// tail bytes make 11.
TEST_P(Alignment, WrittenValueIsByteSevenOfTheReadReply) {
    const AlignmentCase c = GetParam();
    EmulatorRig rig;
    // "1B 1D 1E 10 00 00 1B 1D 1F " + SetInstruction + mode + value + tail + "1B 1D 1E 10 00 01 1B 1D 1F"
    QByteArray set = Hex("1B 1D 1E 10 00 00 1B 1D 1F 1B 1D 1E 11 02 01");
    set.append(static_cast<char>(c.mode));
    set.append(static_cast<char>(c.valueByte));
    set.append(Hex("1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F"));
    ASSERT_TRUE(rig.port->Write(set));
    const QByteArray read = Hex("1B 1D 1E 12 02 01") + QByteArray(1, static_cast<char>(c.mode)) + Hex("1B 1D 1F");
    const QByteArray reply = rig.Exchange(read, 11);
    ASSERT_EQ(reply.size(), 11);
    EXPECT_EQ(At(reply, 7), c.valueByte);
    // The opening 10 00 00 frame and the closing 10 00 01 frame together count as one commit, not
    // two.
    EXPECT_EQ(rig.printer->State().adjustCommitCount, 1);
    // Other modes keep their own values.
    const QByteArray other =
        Hex("1B 1D 1E 12 02 01") + QByteArray(1, static_cast<char>(c.mode ^ 0x01)) + Hex("1B 1D 1F");
    // Flipping the lowest bit gives a mode that differs from the written one whatever it is: 0
    // becomes 1, 3 becomes 2, 5 becomes 4. It was not set in this rig, so it must still read 0.
    EXPECT_EQ(At(rig.Exchange(other, 11), 7), 0);
}

// 0xF6 and 0xFD have the high bit set, so these cases also need the byte compared as unsigned:
// 246, not -10.
INSTANTIATE_TEST_SUITE_P(Modes, Alignment,
                         testing::Values(AlignmentCase{0x00, 0xF6}, AlignmentCase{0x01, 0x05},
                                         AlignmentCase{0x02, 0xFD}, AlignmentCase{0x03, 0x0A},
                                         AlignmentCase{0x05, 0x0C}, AlignmentCase{0x06, 0x10}));

// A printed pattern raises two counters, its own and the page total, so two commands give 2 in
// both.
TEST(AlignmentPatterns, CheckAndResultPatternsArePrinted) {
    EmulatorRig rig;
    rig.Send("1B 1D 1E 10 10 01 02 1B 1D 1F");
    rig.Send("1B 1D 1E 10 10 02 06 1B 1D 1F");
    EXPECT_EQ(rig.printer->State().patternCount, 2);
    EXPECT_EQ(rig.printer->State().totalPages, 2u);
}

// The reply returns the byte exactly as sent, while the state holds it as a signed number: 0xFD is
// 253, and 253 - 256 = -3.
TEST(VerticalAdjustment, OneByteVariantReadsByteSix) {
    EmulatorRig rig;
    rig.Send("1B 1D 1E 11 31 00 FD 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F");
    const QByteArray reply = rig.Exchange("1B 1D 1E 12 16 00 1B 1D 1F", 10);
    ASSERT_EQ(reply.size(), 10);
    EXPECT_EQ(At(reply, 6), 0xFD);
    EXPECT_EQ(rig.printer->State().verticalAdjust, -3);
}

struct VerticalCase {
    const char* valueBytes;
    std::int32_t value;
};

class VerticalTwoBytes : public testing::TestWithParam<VerticalCase> {};

// The two bytes are a low-first two's complement number. For 6A FF, 106 + 256 * 255 = 65386, which
// is at least 32768, so 65536 is taken off and -150 remains.
TEST_P(VerticalTwoBytes, ValueIsBytesSixAndSevenLowFirst) {
    const VerticalCase c = GetParam();
    EmulatorRig rig;
    ASSERT_TRUE(
        rig.port->Write(Hex("1B 1D 1E 11 31 00") + Hex(c.valueBytes) + Hex("1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")));
    const QByteArray reply = rig.Exchange("1B 1D 1E 12 14 00 1B 1D 1F", 11);
    ASSERT_EQ(reply.size(), 11);
    int v = At(reply, 6) + 256 * At(reply, 7);
    if (v >= 32768) v -= 65536;
    EXPECT_EQ(v, c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, VerticalTwoBytes,
                         testing::Values(VerticalCase{"6A FF", -150}, VerticalCase{"B4 00", 180},
                                         VerticalCase{"F1 FF", -15}, VerticalCase{"00 00", 0}));

// The value is set with one byte but read through the 12 14 query, the one the two-byte tests use.
// Just the byte at offset 6 is compared, so the test fixes nothing about the rest of that reply.
TEST(FeedPrecision, OtherMechanismsShareTheOneByteValue) {
    EmulatorRig rig;
    rig.Send("1B 1D 1E 11 31 00 FD 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F");
    const QByteArray reply = rig.Exchange("1B 1D 1E 12 14 00 1B 1D 1F", 64);
    EXPECT_EQ(At(reply, 6), 0xFD);
    rig.Send("1B 1D 1E 10 25 00 1B 1D 1F");
    EXPECT_EQ(rig.printer->State().patternCount, 1);
}

// On this profile the set frame carries a distance index before the value: 02 07 stores 7 for
// distance 2, and 00 0C stores 12 for distance 0. Writing distance 0 second shows that a later set
// leaves the earlier one alone; distances 1 and 3 stay 0.
TEST(FeedPrecision, A120KeepsOneValuePerDistance) {
    EmulatorRig rig(TestProfile("A120"));
    rig.Send("1B 1D 1E 11 31 00 02 07 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F");
    rig.Send("1B 1D 1E 11 31 00 00 0C 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F");
    const std::uint8_t expected[] = {0x0C, 0x00, 0x07, 0x00};
    for (int d = 0; d < 4; ++d) {
        // The distance index goes into the request too, which moves the value from offset 6 to
        // offset 7 and makes the reply 11 bytes instead of 10.
        const QByteArray request = Hex("1B 1D 1E 12 16 00") + QByteArray(1, static_cast<char>(d)) + Hex("1B 1D 1F");
        const QByteArray reply = rig.Exchange(request, 64);
        ASSERT_EQ(reply.size(), 11) << d;
        EXPECT_EQ(At(reply, 7), expected[d]) << d;
    }
    rig.Send("1B 1D 1E 10 25 00 02 1B 1D 1F");
    EXPECT_EQ(rig.printer->State().patternCount, 1);
}

struct CounterCase {
    const char* request;
    // A pointer to member lets one test body preset and check whichever counter the case names.
    std::uint32_t PrinterState::*counter;
};

class Counters : public testing::TestWithParam<CounterCase> {};

TEST_P(Counters, PageCountIsLittleEndianAtSix) {
    const CounterCase c = GetParam();
    EmulatorRig rig;
    // Member access binds tighter than the .* operator, so this reads as s.*(c.counter). A start
    // value above 255 makes the byte order visible: 12347 is 0x303B and must arrive as 3B 30 00
    // 00.
    rig.printer->Modify([&](PrinterState& s) { s.*c.counter = 12345; });
    // A form feed ends a page even when nothing was printed on it, so both bytes count.
    rig.Send("0C 0C");  // two more pages
    const QByteArray reply = rig.Exchange(c.request, 14);
    ASSERT_EQ(reply.size(), 13);
    EXPECT_EQ(ReadLe32(reply, 6), 12347u);
    EXPECT_EQ(reply.mid(10), Hex("1B 1D 1F"));
}

INSTANTIATE_TEST_SUITE_P(Queries, Counters,
                         testing::Values(CounterCase{"1B 1D 1E 12 07 05 1B 1D 1F", &PrinterState::totalPages},
                                         CounterCase{"1B 1D 1E 12 07 02 1B 1D 1F", &PrinterState::cartridgePages}));

// The parameterised suite runs under the name Queries/Counters, so this plain test can share the
// suite name without a clash.
TEST(Counters, InkLevelIsByteSixOfTenBytes) {
    EmulatorRig rig;
    rig.printer->Modify([](PrinterState& s) { s.inkLevelPercent = 64; });
    const QByteArray reply = rig.Exchange("1B 1D 1E 12 07 07 1B 1D 1F", 10);
    ASSERT_EQ(reply.size(), 10);
    EXPECT_EQ(At(reply, 6), 64);
}

struct DryingCase {
    const char* wireBytes;
};

class DryingTime : public testing::TestWithParam<DryingCase> {};

// This command has no third code byte, so the value begins at offset 5 rather than 6. The cases C8
// 00 and 00 03 put the nonzero byte on different sides, so swapped or dropped bytes would show.
TEST_P(DryingTime, ReadGivesBytesFiveAndSixAsSet) {
    EmulatorRig rig;
    ASSERT_TRUE(rig.port->Write(Hex("1B 1D 1E 11 1D") + Hex(GetParam().wireBytes) +
                                Hex("1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F")));
    const QByteArray reply = rig.Exchange("1B 1D 1E 12 09 1B 1D 1F", 10);
    ASSERT_EQ(reply.size(), 10);
    EXPECT_EQ(reply.mid(5, 2), Hex(GetParam().wireBytes));
}

INSTANTIATE_TEST_SUITE_P(Steps, DryingTime,
                         testing::Values(DryingCase{"C8 00"}, DryingCase{"64 00"}, DryingCase{"00 00"},
                                         DryingCase{"00 03"}));

TEST(PrinterClock, StartsAtLocalTimeAndCountsSeconds) {
    EmulatorRig rig;
    const std::int64_t before = HostLocalSeconds();
    QByteArray reply = rig.Exchange("1B 1D 1E 12 0E 1B 1D 1F", 10);
    ASSERT_EQ(reply.size(), 10);
    const std::uint32_t t0 = ReadLe32(reply, 5);
    // Host time may move on between the two readings, hence the tolerance of two seconds. The
    // later check is exact because the rig's clock is advanced by hand, in milliseconds: 61'000
    // adds 61.
    EXPECT_LE(std::abs(static_cast<std::int64_t>(t0) - before), 2);
    rig.clock.Advance(61'000);
    reply = rig.Exchange("1B 1D 1E 12 0E 1B 1D 1F", 10);
    EXPECT_EQ(ReadLe32(reply, 5), t0 + 61);
}

// The time travels low byte first, so 00 71 92 65 stands for 0x65927100. The first read shows the
// new time still pending; the 11 01 frame restarts the printer and brings it into force, and from
// there it counts on.
TEST(PrinterClock, SetTakesEffectWithTheRestart) {
    EmulatorRig rig;
    rig.Send("1B 1D 1E 10 1D 00 71 92 65 1B 1D 1F");
    EXPECT_NE(ReadLe32(rig.Exchange("1B 1D 1E 12 0E 1B 1D 1F", 10), 5), 0x65927100u);
    rig.Send("1B 1D 1E 11 01 1B 1D 1F");
    EXPECT_EQ(ReadLe32(rig.Exchange("1B 1D 1E 12 0E 1B 1D 1F", 10), 5), 0x65927100u);
    rig.clock.Advance(5'000);
    EXPECT_EQ(ReadLe32(rig.Exchange("1B 1D 1E 12 0E 1B 1D 1F", 10), 5), 0x65927105u);
}

struct LockCase {
    const char* command;
    bool screenLocked;
    bool paperBoxLocked;
};

class Locks : public testing::TestWithParam<LockCase> {};

TEST_P(Locks, CommandChangesItsLock) {
    const LockCase c = GetParam();
    EmulatorRig rig;
    // Unlocking the paper box first means that a true value afterwards can come from nothing but
    // the command.
    rig.printer->Modify([](PrinterState& s) { s.paperBoxLocked = false; });
    rig.Send(c.command);
    EXPECT_EQ(rig.printer->State().screenLocked, c.screenLocked);
    EXPECT_EQ(rig.printer->State().paperBoxLocked, c.paperBoxLocked);
    // The first case expects the paper box to stay as it was preset, which an ignored command
    // would satisfy too; the unknown count shows that the command was recognised.
    EXPECT_EQ(rig.printer->State().unknownCommandCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, Locks,
                         testing::Values(LockCase{"1B 1D 1E 10 38 02 05 1E 1B 1D 1F", false, false},
                                         LockCase{"1B 1D 1E 10 38 01 04 1B 1D 1F", true, false},
                                         LockCase{"1B 1D 1E 10 38 01 03 1B 1D 1F", true, true}));

struct BlackMarkCase {
    const char* command;
    int combined;  // 100 a + 10 b + c after the command, starting from 0
};

class BlackMarkSwitches : public testing::TestWithParam<BlackMarkCase> {};

// The reply has six bytes before the entries, and an entry here is id, length and one value byte.
// The values therefore stand at 8, 11 and 14, and 15 bytes are the least that can be indexed.
// Joining them as decimal digits shows at once which switch moved: 10 means the middle one alone.
TEST_P(BlackMarkSwitches, StateQueryShowsTheSwitch) {
    EmulatorRig rig;
    rig.Send(GetParam().command);
    const QByteArray reply = rig.Exchange("1B 1D 1E 05 03 03 24 4F 50 1B 1D 1F", 1023);
    ASSERT_GE(reply.size(), 15);
    EXPECT_EQ(100 * At(reply, 8) + 10 * At(reply, 11) + At(reply, 14), GetParam().combined);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, BlackMarkSwitches,
    testing::Values(BlackMarkCase{"1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 02 0C 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 100},
                    BlackMarkCase{"1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 02 0C 00 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 0},
                    BlackMarkCase{"1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 10},
                    BlackMarkCase{"1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 00 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 0},
                    BlackMarkCase{"1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 25 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 1},
                    BlackMarkCase{"1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 25 00 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F", 0}));

// The two distances use opposite byte orders: 38 02 is low first and gives 0x238, while 06 2E is
// high first and gives 0x62E. The 1B 40 after the first is a printer reset, counted once, and the
// print start position must survive it.
TEST(BlackMarkDistances, PrintOffsetAndTearOffAreKept) {
    EmulatorRig rig;
    rig.Send("1D 28 46 04 00 01 00 38 02 1B 40 1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F");
    rig.Send("1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 24 06 2E 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F");
    const PrinterState s = rig.printer->State();
    EXPECT_EQ(s.printStartPosition, 0x238);
    EXPECT_EQ(s.tearOffDistance, 0x62E);
    EXPECT_EQ(s.resetCount, 1);
    EXPECT_EQ(s.unknownCommandCount, 0);
}

TEST(DirectCommand, AnswerStartsAtTheFrameHead) {
    EmulatorRig rig;
    const QByteArray reply = rig.Exchange("1B 1D 1E 12 00 1B 1D 1F", 1024);
    ASSERT_TRUE(reply.startsWith(Hex("1B 1D 1E 12 00")));
    // The text has no length byte, so its size follows from the frame: five bytes in front and
    // three tail bytes leave size - 8.
    EXPECT_EQ(reply.mid(5, reply.size() - 8), rig.printer->Profile().firmware.toLatin1());
    // A page read as a direct command, shown from offset 5 for 3 bytes.
    const QByteArray page = rig.Exchange("1B 1D 1E 05 03 03 24 4F 50 1B 1D 1F", 1024);
    EXPECT_EQ(ToHexText(page.mid(5, 3)), QStringLiteral("03 24 01"));
}

TEST(UnknownCommands, AreRecordedAndGetNoReply) {
    EmulatorRig rig;
    rig.Send("1B 1D 1E 7E 7F 1B 1D 1F");
    // Silence has to be waited for, so this read runs for its full 500 ms and must end as a
    // timeout.
    EXPECT_EQ(rig.port->Read(64, 500).status, ReadStatus::TimedOut);
    const auto frames = rig.printer->Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(frames[0].understood);
    // The recorded frame holds the command bytes alone, without head and tail.
    EXPECT_EQ(frames[0].bytes, Hex("7E 7F"));
}

TEST(UsbView, DeviceIdCarriesMakerModelCommandSetAndSerial) {
    PrinterProfile profile = TestProfile();
    profile.serial = QStringLiteral("ABC123");
    EmulatorRig rig(profile);
    const QByteArray id = rig.printer->DeviceId();
    ASSERT_GE(id.size(), 14);
    // The first two bytes give the length high byte first, unlike the counters, and the length
    // includes those two bytes themselves. The text therefore starts at offset 2.
    EXPECT_EQ(At(id, 0) * 256 + At(id, 1), id.size());
    const QString text = QString::fromLatin1(id.mid(2));
    for (const char* field : {"MFG:Quillory;", "MDL:TX-300;", "CMD:", "SN:ABC123;"})
        EXPECT_TRUE(text.contains(QLatin1String(field))) << field;
    EXPECT_EQ(rig.port->StatusByte(), status_byte::kReady);
}

}  // namespace
}  // namespace ps::emu::test
