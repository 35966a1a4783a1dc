#include "comm/StatusWait.h"

#include "platform/Clock.h"
#include "platform/RecordingUi.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ps {

void PrintTo(const StatusWaitOutcome& o, std::ostream* os) {
    *os << "status=" << int{o.lastStatus} << " stillBusy=" << o.stillBusy << " cancelled=" << o.cancelled;
}

namespace {

constexpr std::uint8_t kBusy = 0x2A;

// A printer that answers the status queries from a script: the byte, or a failed read.
struct ScriptedStatus {
    std::vector<std::optional<std::uint8_t>> answers;  // the last one repeats
    int asked = 0;
    bool operator()(std::uint8_t& status) {
        const std::optional<std::uint8_t>& answer = answers[std::min<size_t>(asked, answers.size() - 1)];
        ++asked;
        if (!answer) return false;
        status = *answer;
        return true;
    }
};

TEST(StatusWait, EndsWithTheFirstStatusThatIsNotTheBusyByte) {
    struct Case {
        const char* name;
        std::vector<std::optional<std::uint8_t>> answers;  // empty: the port tells no status
        int cancelAfterEvents;                             // -1: never
        StatusWaitOutcome expected;
        int asked;
        std::int64_t elapsedMs;  // after the pause of 4 s
    };
    const Case cases[] = {
        {"busy, then ready", {kBusy, kBusy, 0x00}, -1, {0x00, false, false}, 3, 4000 + 3 * 1000},
        {"no ink box at the end", {kBusy, 0x39}, -1, {0x39, false, false}, 2, 4000 + 2 * 1000},
        {"never ready within the passes",
         {kBusy},
         -1,
         {kBusy, true, false},
         StatusWait::kPasses,
         4000 + StatusWait::kPasses * 1000},
        {"status read failing", {kBusy, std::nullopt}, -1, {kBusy, false, false}, 2, 4000 + 2 * 1000},
        {"no status on this port", {}, -1, {0, false, false}, 0, 4000 + StatusWait::kPasses * 1000},
        // 40 slices of the pause, then three passes.
        {"cancelled", {kBusy}, 43, {kBusy, false, true}, 2, 4000 + 3 * 1000},
        {"cancelled during the pause", {kBusy}, 10, {0, false, true}, 0, 1000},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        RecordingUi ui;
        ScriptedStatus printer{c.answers};
        StatusWait::StatusSource source;
        if (!c.answers.empty()) source = [&printer](std::uint8_t& status) { return printer(status); };
        StatusWait wait(clock, ui, source,
                        [&] { return c.cancelAfterEvents >= 0 && ui.processEventsCalls >= c.cancelAfterEvents; });
        const std::int64_t start = clock.NowMs();
        EXPECT_EQ(wait.WaitWhileBusy(4000, kBusy), c.expected) << c.name;
        EXPECT_EQ(printer.asked, c.asked) << c.name;
        EXPECT_EQ(clock.NowMs() - start, c.elapsedMs) << c.name;
        EXPECT_GT(ui.processEventsCalls, 0) << c.name;  // the windows stay alive
    }
}

// The wait tells the Ui how far it has come on its clock: 0 at the start, then after every
// slice of the pause and every pass, towards the expected length where the printer can be asked
// (capped at the full length; unknown without one) and towards the full length elsewhere.
TEST(StatusWait, ReportsItsProgressOnItsClock) {
    constexpr std::int64_t kFullMs = 4000 + StatusWait::kPasses * 1000;
    struct Case {
        const char* name;
        bool canAsk;
        std::int64_t expectedMs;
        std::optional<std::int64_t> totalMs;
    };
    const Case cases[] = {
        {"usb, the menu's time", true, 150'000, 150'000},
        {"usb, longer than the wait", true, 1'200'000, kFullMs},
        {"usb, no time in the menu", true, 0, std::nullopt},
        {"no status on this port", false, 150'000, kFullMs},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        RecordingUi ui;
        ScriptedStatus printer{{kBusy, kBusy, kBusy, 0x00}};
        StatusWait::StatusSource source;
        if (c.canAsk) source = [&printer](std::uint8_t& status) { return printer(status); };
        StatusWait wait(clock, ui, source, {});
        const std::int64_t start = clock.NowMs();
        wait.WaitWhileBusy(4000, kBusy, {QStringLiteral("cleaning"), c.expectedMs});
        const std::int64_t waited = clock.NowMs() - start;

        ASSERT_FALSE(ui.progress.isEmpty()) << c.name;
        // The start, 40 slices of the pause, then one report per pass.
        const qsizetype passes = c.canAsk ? 4 : StatusWait::kPasses;
        EXPECT_EQ(ui.progress.size(), 1 + 40 + passes) << c.name;
        EXPECT_EQ(ui.progress.first().elapsedMs, 0) << c.name;
        EXPECT_EQ(ui.progress[40].elapsedMs, 4000) << c.name;  // the pause's end
        EXPECT_EQ(ui.progress.last().elapsedMs, waited) << c.name;
        for (qsizetype i = 1; i < ui.progress.size(); ++i)
            ASSERT_GT(ui.progress[i].elapsedMs, ui.progress[i - 1].elapsedMs) << c.name << " at " << i;
        for (const WaitProgress& p : ui.progress) {
            ASSERT_EQ(p.what, QStringLiteral("cleaning")) << c.name;
            ASSERT_EQ(p.totalMs, c.totalMs) << c.name;
            ASSERT_EQ(p.canAskPrinter, c.canAsk) << c.name;
        }
    }
}

TEST(StatusWait, PauseAloneReportsNoProgress) {
    FakeClock clock;
    RecordingUi ui;
    StatusWait wait(clock, ui, {}, {});
    EXPECT_TRUE(wait.Pause(2000));
    EXPECT_TRUE(ui.progress.isEmpty());
}

TEST(StatusWait, PauseKeepsTheWindowsAliveAndStopsWhenCancelled) {
    FakeClock clock;
    RecordingUi ui;
    bool cancelled = false;
    StatusWait wait(clock, ui, {}, [&] { return cancelled; });
    const std::int64_t start = clock.NowMs();
    EXPECT_TRUE(wait.Pause(8000));
    EXPECT_EQ(clock.NowMs() - start, 8000);
    EXPECT_EQ(ui.processEventsCalls, 80);
    cancelled = true;
    EXPECT_FALSE(wait.Pause(5000));
    EXPECT_EQ(clock.NowMs() - start, 8000);
}

}  // namespace
}  // namespace ps
