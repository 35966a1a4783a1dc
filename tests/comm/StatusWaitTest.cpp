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
        int cancelAfterEvents;                               // -1: never
        StatusWaitOutcome expected;
        int asked;
        std::int64_t elapsedMs;  // after the pause of 4 s
    };
    const Case cases[] = {
        {"busy, then ready", {kBusy, kBusy, 0x00}, -1, {0x00, false, false}, 3, 4000 + 3 * 1000},
        {"no ink box at the end", {kBusy, 0x39}, -1, {0x39, false, false}, 2, 4000 + 2 * 1000},
        {"never ready within the passes", {kBusy}, -1, {kBusy, true, false}, StatusWait::kPasses,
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
