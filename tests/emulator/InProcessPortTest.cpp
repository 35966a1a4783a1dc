/*
 * Checks how the in-process port hands over replies: one per read, with waiting done on the fake
 * clock and not in real time. By default a short read discards the rest of its reply. Each port
 * also gathers its own incoming bytes until a command is complete.
 */
#include "EmulatorTestSupport.h"

namespace ps::emu::test {
namespace {

TEST(InProcessPortTest, ReadWithoutReplyTimesOutOnTheFakeClock) {
    EmulatorRig rig;
    const std::int64_t before = rig.clock.NowMs();
    const ReadResult r = rig.port->Read(64, 3500);
    EXPECT_EQ(r.status, ReadStatus::TimedOut);
    EXPECT_TRUE(r.bytes.isEmpty());
    // The read itself moves the fake clock; no test code advances it here.
    EXPECT_GE(rig.clock.NowMs() - before, 3500);
}

TEST(InProcessPortTest, ReadTakesOneReplyAndDropsWhatItDoesNotTake) {
    EmulatorRig rig;
    rig.Send("1B 1D 1E 12 0E 1B 1D 1F 1B 1D 1E 12 09 1B 1D 1F");
    const QByteArray clock = rig.port->Read(10, 1000).bytes;  // the clock dialog asks for 10 of 12 bytes
    EXPECT_EQ(clock.size(), 10);
    EXPECT_TRUE(clock.startsWith(Hex("1B 1D 1E 12 0E")));
    EXPECT_TRUE(rig.port->Read(64, 1000).bytes.startsWith(Hex("1B 1D 1E 12 09")));
}

TEST(InProcessPortTest, KeptRestIsReadNext) {
    EmulatorRig rig;
    rig.port->SetKeepUnreadRest(true);
    rig.Send("1B 1D 1E 12 0E 1B 1D 1F");
    EXPECT_EQ(rig.port->Read(10, 1000).bytes.size(), 10);
    // Ten of the twelve bytes went to the first read, so the last two of the closing 1B 1D 1F
    // remain.
    EXPECT_EQ(rig.port->Read(10, 1000).bytes, Hex("1D 1F"));
}

TEST(InProcessPortTest, PurgeDropsUnreadReplies) {
    EmulatorRig rig;
    rig.Send("1B 1D 1E 12 09 1B 1D 1F");
    rig.port->Purge();
    EXPECT_EQ(rig.port->Read(64, 100).status, ReadStatus::TimedOut);
}

TEST(InProcessPortTest, TwoPortsKeepTheirOwnPartialCommands) {
    EmulatorRig rig;
    InProcessPort other(*rig.printer, QStringLiteral("second"));
    // Stops after the count 01; the id 30 and the closing bytes arrive only after the other port's
    // complete command.
    rig.Send("1B 1D 1E 05 03 01");
    ASSERT_TRUE(other.Write(Hex("1B 1D 1E 12 09 1B 1D 1F")));
    EXPECT_TRUE(other.Read(64, 100).bytes.startsWith(Hex("1B 1D 1E 12 09")));
    rig.Send("30 1B 1D 1F");
    const auto entries = ReadPageReply(rig.port->Read(64, 100).bytes);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->count(0x30), 1u);
}

}  // namespace
}  // namespace ps::emu::test
