// Maintenance: the status byte moves through the values the maintenance wizard waits on and
// returns to ready, all on the fake clock.

#include "EmulatorTestSupport.h"

namespace ps::emu::test {
namespace {

// One row of the timed table. during is the status expected while the work runs. duration points
// to a Timings member, so the test reads the length from the profile of the rig it has just built.
struct TimedCase {
    const char* name;
    const char* command;
    std::uint8_t during;
    std::int64_t Timings::*duration;
};

class TimedMaintenance : public testing::TestWithParam<TimedCase> {};

TEST_P(TimedMaintenance, StatusShowsTheWorkThenReturnsToReady) {
    const TimedCase c = GetParam();
    EmulatorRig rig;
    ASSERT_EQ(rig.Status(), status_byte::kReady);
    rig.Send(c.command);
    const std::int64_t duration = rig.printer->Profile().timings.*c.duration;
    EXPECT_EQ(rig.Status(), c.during);
    // Both edges are pinned: with a duration of 1000 the status must still show the work at 999
    // and be ready at exactly 1000.
    rig.clock.Advance(duration - 1);
    EXPECT_EQ(rig.Status(), c.during);
    rig.clock.Advance(1);
    EXPECT_EQ(rig.Status(), status_byte::kReady);
}

// The rows with a serial number and a clock restart hold two frames, and the status is checked
// after both. 10 07 on its own counts as a head change; after an ink box start the same bytes
// finish that change instead. The lambda's results become test names, so keep them unique and to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, TimedMaintenance,
    testing::Values(
        TimedCase{"cleaning", "1B 1D 1E 10 01 1B 1D 1F", status_byte::kCleaning, &Timings::cleanMs},
        TimedCase{"deep_cleaning", "1B 1D 1E 10 02 1B 1D 1F", status_byte::kCleaning, &Timings::deepCleanMs},
        TimedCase{"bearing_cleaning", "1B 1D 1E 10 06 1B 1D 1F", status_byte::kCleaning, &Timings::bearingCleanMs},
        TimedCase{"ink_box_change", "1B 1D 1E 10 05 1B 1D 1F", status_byte::kInkBoxChange, &Timings::inkBoxChangeMs},
        TimedCase{"head_change_finish_without_start", "1B 1D 1E 10 07 1B 1D 1F", status_byte::kHeadChange,
                  &Timings::headChangeMs},
        TimedCase{"head_change_with_serial",
                  "1B 1D 1E 11 33 04 41 42 43 31 32 33 34 35 36 37 38 39 20 20 20 20 00 00 00 00 00 00 00 00 1B 1D 1F "
                  "1B 1D 1E 10 07 1B 1D 1F",
                  status_byte::kHeadChange, &Timings::headChangeMs},
        TimedCase{"clock_restart", "1B 1D 1E 10 1D 00 71 92 65 1B 1D 1F 1B 1D 1E 11 01 1B 1D 1F", status_byte::kBusy,
                  &Timings::restartMs}),
    [](const testing::TestParamInfo<TimedCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(HeadChange, StartHoldsTheChangeStatusUntilTheFinish) {
    EmulatorRig rig;
    rig.Send("1B 1D 1E 11 13 00 1B 1D 1F 1B 1D 1E 10 03 1B 1D 1F");
    EXPECT_TRUE(rig.printer->State().headChangeMode);
    // Ten simulated minutes do not end the change; it takes the finish command below and then
    // headChangeMs.
    rig.clock.Advance(10 * 60 * 1000);
    EXPECT_EQ(rig.Status(), status_byte::kHeadChange);
    rig.Send("1B 1D 1E 10 07 1B 1D 1F");
    EXPECT_EQ(rig.Status(), status_byte::kHeadChange);
    rig.clock.Advance(rig.printer->Profile().timings.headChangeMs);
    EXPECT_EQ(rig.Status(), status_byte::kReady);
    EXPECT_EQ(rig.printer->State().pendingChange, PendingChange::None);
}

TEST(HeadChange, AbortReturnsToReadyAtOnce) {
    EmulatorRig rig;
    rig.Send("1B 1D 1E 11 13 00 1B 1D 1F 1B 1D 1E 10 03 1B 1D 1F");
    // The clock is not advanced after this, so ready has to come from the commands themselves and
    // not from an elapsed timer.
    rig.Send("1B 1D 1E 10 08 1B 1D 1F 1B 1D 1E 11 13 01 1B 1D 1F");
    EXPECT_EQ(rig.Status(), status_byte::kReady);
    EXPECT_FALSE(rig.printer->State().headChangeMode);
}

TEST(HeadChange, SerialNumberIsKeptAndReadable) {
    EmulatorRig rig;
    // A 12-character number padded with four blanks, then eight zero bytes (41 bytes in all).
    const QByteArray command =
        Hex("1B 1D 1E 11 33 04 41 42 43 31 32 33 34 35 36 37 38 39 20 20 20 20 00 00 00 00 00 00 00 00 1B 1D 1F "
            "1B 1D 1E 10 07 1B 1D 1F");
    // First frame: 3 head + 3 code + 24 data + 3 tail = 33 bytes; the second frame adds 8.
    ASSERT_EQ(command.size(), 41);
    ASSERT_TRUE(rig.port->Write(command));
    EXPECT_EQ(rig.printer->State().headSerial, QByteArray("ABC123456789    "));
    const QByteArray reply = rig.Exchange("1B 1D 1E 12 33 04 1B 1D 1F");
    // Offset 6 steps over the three-byte head and the three bytes after it. The blanks belong to
    // the stored number, the eight zeros do not.
    EXPECT_EQ(reply.mid(6, 16), QByteArray("ABC123456789    "));
}

TEST(InkBoxChange, WizardStartAndFinishBothShowTheChange) {
    EmulatorRig rig;
    rig.printer->Modify([](PrinterState& s) {
        s.inkLevelPercent = 10;
        s.cartridgePages = 40;
    });
    rig.Send("1B 1D 1E 10 05 1B 1D 1F");  // start (ChangeboxA)
    rig.clock.Advance(rig.printer->Profile().timings.inkBoxChangeMs);
    rig.Send("1B 1D 1E 10 07 1B 1D 1F");  // finish, A and B form
    // The first timed stretch has run out, yet 10 07 shows the ink box status and not the head
    // change, so the printer must remember which change was started.
    EXPECT_EQ(rig.Status(), status_byte::kInkBoxChange);
    rig.clock.Advance(rig.printer->Profile().timings.inkBoxChangeMs);
    EXPECT_EQ(rig.Status(), status_byte::kReady);
    EXPECT_EQ(rig.printer->State().inkLevelPercent, 100);
    EXPECT_EQ(rig.printer->State().cartridgePages, 0u);
}

TEST(InkBoxChange, WithoutAnInkBoxTheChangeEndsInNoInkBox) {
    EmulatorRig rig;
    rig.printer->Modify([](PrinterState& s) { s.inkBoxPresent = false; });
    EXPECT_EQ(rig.Status(), status_byte::kNoInkBox);
    rig.Send("1B 1D 1E 10 05 1B 1D 1F");
    // A running change takes precedence over the missing box. 10 05 does not put a box in, so the
    // earlier status returns afterwards.
    EXPECT_EQ(rig.Status(), status_byte::kInkBoxChange);
    rig.clock.Advance(rig.printer->Profile().timings.inkBoxChangeMs);
    EXPECT_EQ(rig.Status(), status_byte::kNoInkBox);
}

TEST(Cleaning, UsesInkAndAnEmptyPrinterReportsIt) {
    EmulatorRig rig;
    rig.printer->Modify([](PrinterState& s) { s.inkLevelPercent = 3; });
    rig.Send("1B 1D 1E 10 01 1B 1D 1F");
    // Checked before the clock moves: the ink is taken when the cleaning begins, 3 - 2 = 1.
    EXPECT_EQ(rig.printer->State().inkLevelPercent, 1);
    rig.clock.Advance(rig.printer->Profile().timings.cleanMs);
    rig.Send("1B 1D 1E 10 02 1B 1D 1F");
    rig.clock.Advance(rig.printer->Profile().timings.deepCleanMs);
    EXPECT_EQ(rig.printer->State().inkLevelPercent, 0);
    EXPECT_EQ(rig.Status(), status_byte::kInkEmpty);
    const QByteArray reply = rig.Exchange("1B 1D 1E 12 07 07 1B 1D 1F");
    EXPECT_EQ(At(reply, 6), 0);
}

TEST(NozzleCheck, PrintsAPageForEitherCode) {
    EmulatorRig rig;
    rig.Send("1B 1D 1E 10 09 81 1B 1D 1F");
    rig.Send("1B 1D 1E 10 09 00 1B 1D 1F");
    rig.Send("0C");
    const PrinterState s = rig.printer->State();
    EXPECT_EQ(s.nozzleCheckCount, 2);
    // Two check pages plus the page ended by 0C.
    EXPECT_EQ(s.totalPages, 3u);
}

TEST(NozzleCheck, RawJobWithFramesInsideIsPrintedAndObeyed) {
    EmulatorRig rig;
    QByteArray job = Hex("1B 40 1B 55 01 1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 01 30 02 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F");
    // 04 00 is the column count, low byte first. The first six data bytes look like an empty frame
    // and the other six like form feeds; a parser that scanned for markers instead of counting
    // would add pages and lose image bytes.
    job += Hex("1B 2A 27 04 00") + Hex("1B 1D 1E 1B 1D 1F 0C 0C 0C 0C 0C 0C");  // 4 columns x 3 bytes of image data
    job += Hex("1B 4A 18 1B 1D 1E 10 09 81 1B 1D 1F 0C 1B 40");
    ASSERT_TRUE(rig.port->Write(job));
    const PrinterState s = rig.printer->State();
    EXPECT_EQ(rig.printer->ItemValue(0x30), 2);
    EXPECT_EQ(s.nozzleCheckCount, 1);
    EXPECT_EQ(s.totalPages, 2u);  // the check pattern and one form feed; the image's 0C bytes are data
    EXPECT_EQ(s.resetCount, 2);
    EXPECT_TRUE(rig.printer->PrintedData().contains(Hex("1B 2A 27 04 00 1B 1D 1E 1B 1D 1F")));
}

}  // namespace
}  // namespace ps::emu::test
