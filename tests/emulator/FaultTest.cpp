// Faults on demand: each one changes the replies (or the status) the way it says, only for
// the commands and the number of replies it is told.

#include "EmulatorTestSupport.h"

namespace ps::emu::test {
namespace {

// Asks for two items, 30 and 31. In the reply the count is at offset 5, the first id at 6 and its
// length at 7; the checks below rely on these positions.
const char* const kPageRead = "1B 1D 1E 05 03 02 30 31 1B 1D 1F";

// Builds a fresh printer without faults on each call, so the result serves as the undamaged
// reference whatever the calling test has done to its own rig.
QByteArray NormalReply() {
    EmulatorRig rig;
    return rig.Exchange(kPageRead);
}

TEST(Faults, DelayHoldsTheReplyBackOnTheClock) {
    EmulatorRig rig;
    FaultPlan plan;
    plan.replyDelayMs = 2000;
    rig.printer->SetFaults(plan);
    rig.Send(kPageRead);
    // The first read gives up at 1500 ms, before the 2000 ms delay has passed. The second needs
    // only the remaining 500 ms of its 1000, and it shows that a timeout does not lose the pending
    // reply.
    EXPECT_EQ(rig.port->Read(4096, 1500).status, ReadStatus::TimedOut);
    const ReadResult later = rig.port->Read(4096, 1000);
    EXPECT_EQ(later.status, ReadStatus::Data);
    EXPECT_EQ(later.bytes, NormalReply());
}

TEST(Faults, SilentPrinterNeverAnswers) {
    EmulatorRig rig;
    FaultPlan plan;
    plan.silent = true;
    rig.printer->SetFaults(plan);
    rig.Send(kPageRead);
    EXPECT_EQ(rig.port->Read(4096, 5000).status, ReadStatus::TimedOut);
    EXPECT_EQ(rig.printer->Frames().size(), 1u);  // received all the same
}

// One fault and its check. Both are plain function pointers, so the lambdas in the table must not
// capture anything.
struct ReplyFaultCase {
    const char* name;
    void (*configure)(FaultPlan&);
    void (*check)(const QByteArray& reply, const QByteArray& normal);
};

class ReplyFaults : public testing::TestWithParam<ReplyFaultCase> {};

TEST_P(ReplyFaults, ReplyIsSpoiltAsConfigured) {
    EmulatorRig rig;
    FaultPlan plan;
    GetParam().configure(plan);
    rig.printer->SetFaults(plan);
    GetParam().check(rig.Exchange(kPageRead), NormalReply());
    // Only the reply of this rig is counted; the reference comes from a printer of its own.
    EXPECT_EQ(rig.printer->FaultedReplyCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReplyFaults,
    testing::Values(ReplyFaultCase{"garbage_before", [](FaultPlan& p) { p.garbageBefore = Hex("00 FF 55"); },
                                   [](const QByteArray& r, const QByteArray& n) {
                                       EXPECT_EQ(r.indexOf(Hex("1B 1D 1E 05 03")), 3);
                                       EXPECT_EQ(r.mid(3), n);
                                   }},
                    ReplyFaultCase{"wrong_prefix", [](FaultPlan& p) { p.wrongPrefix = true; },
                                   [](const QByteArray& r, const QByteArray& n) {
                                       EXPECT_EQ(r.size(), n.size());
                                       EXPECT_LT(r.indexOf(Hex("1B 1D 1E 05 03")), 0);
                                   }},
                    ReplyFaultCase{"truncated", [](FaultPlan& p) { p.truncateTo = 7; },
                                   [](const QByteArray& r, const QByteArray& n) { EXPECT_EQ(r, n.left(7)); }},
                    ReplyFaultCase{"invalid_entry_length", [](FaultPlan& p) { p.invalidEntryLength = true; },
                                   [](const QByteArray& r, const QByteArray&) {
                                       EXPECT_EQ(At(r, 7), 0x07);
                                       const auto entries = ReadPageReply(r);
                                       ASSERT_TRUE(entries.has_value());
                                       EXPECT_TRUE(entries->empty());
                                   }}),
    [](const testing::TestParamInfo<ReplyFaultCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(Faults, DisconnectMidTransferDropsTheConnection) {
    EmulatorRig rig;
    FaultPlan plan;
    // Six bytes cover the prefix and the count. They are still delivered; only the next read
    // reports the loss, and writes fail from then on until Reconnect.
    plan.disconnectAfter = 6;
    rig.printer->SetFaults(plan);
    rig.Send(kPageRead);
    const ReadResult first = rig.port->Read(4096, 1000);
    EXPECT_EQ(first.bytes, NormalReply().left(6));
    EXPECT_EQ(rig.port->Read(4096, 1000).status, ReadStatus::Disconnected);
    EXPECT_FALSE(rig.port->Write(Hex(kPageRead)));
    rig.port->Reconnect();
    EXPECT_TRUE(rig.port->Connected());
}

TEST(Faults, BusyStatusWhateverHappens) {
    EmulatorRig rig;
    FaultPlan plan;
    plan.busy = true;
    rig.printer->SetFaults(plan);
    EXPECT_EQ(rig.Status(), status_byte::kBusy);
    // An empty plan removes all faults, and the status follows at once without any clock movement.
    rig.printer->SetFaults({});
    EXPECT_EQ(rig.Status(), status_byte::kReady);
}

TEST(Faults, IgnoredSetIsTakenButTheOldValueReadsBack) {
    EmulatorRig rig;
    FaultPlan plan;
    plan.ignoreSets = true;
    rig.printer->SetFaults(plan);
    rig.Send("1B 1D 1E 01 30 07 1B 1D 1F");
    // 3 is the initial value of item 30 in the test profile. The frame is still recorded as
    // understood, so only reading the value back reveals that the set was ignored.
    EXPECT_EQ(rig.printer->ItemValue(0x30), 3);
    EXPECT_EQ(rig.printer->Frames().back().understood, true);
    rig.printer->SetFaults({});
    rig.Send("1B 1D 1E 01 30 07 1B 1D 1F");
    EXPECT_EQ(rig.printer->ItemValue(0x30), 7);
}

TEST(Faults, CountAndCommandFilterLimitTheDamage) {
    EmulatorRig rig;
    FaultPlan plan;
    plan.truncateTo = 3;
    plan.count = 1;
    plan.onlyFor = Hex("05 03");
    rig.printer->SetFaults(plan);
    EXPECT_EQ(rig.Exchange("1B 1D 1E 12 09 1B 1D 1F").size(), 10);  // another command: untouched
    EXPECT_EQ(rig.Exchange(kPageRead).size(), 3);                   // the first matching reply
    EXPECT_EQ(rig.Exchange(kPageRead), NormalReply());              // count used up
}

TEST(Faults, SkipSparesTheFirstMatchingRepliesThenCountApplies) {
    EmulatorRig rig;
    FaultPlan plan;
    plan.truncateTo = 3;
    // Skip is used up before count: of four matching replies, two pass whole, the third is cut to
    // 3 bytes and the fourth passes again. Spared replies do not add to the faulted count.
    plan.skip = 2;
    plan.count = 1;
    plan.onlyFor = Hex("05 03");
    rig.printer->SetFaults(plan);
    EXPECT_EQ(rig.Exchange("1B 1D 1E 12 09 1B 1D 1F").size(), 10);  // another command: not counted
    EXPECT_EQ(rig.Exchange(kPageRead), NormalReply());
    EXPECT_EQ(rig.Exchange(kPageRead), NormalReply());
    EXPECT_EQ(rig.Exchange(kPageRead).size(), 3);
    EXPECT_EQ(rig.Exchange(kPageRead), NormalReply());
    EXPECT_EQ(rig.printer->FaultedReplyCount(), 1);
}

TEST(Faults, FramesOfOneWriteShareTheirWriteNumber) {
    EmulatorRig rig;
    // Three frames in a single write: a set between 05 01 and 05 02. They must share a write
    // number, while the later write gets a higher one.
    rig.Send("1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 01 30 07 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F");
    rig.Send("1B 1D 1E 05 01 1B 1D 1F");
    const std::vector<ReceivedFrame> frames = rig.printer->Frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].write, frames[1].write);
    EXPECT_EQ(frames[1].write, frames[2].write);
    EXPECT_LT(frames[2].write, frames[3].write);
    EXPECT_EQ(rig.printer->ItemValue(0x30), 7);
}

}  // namespace
}  // namespace ps::emu::test
