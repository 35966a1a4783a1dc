// How soon the windows answer while a maintenance wait runs on the system clock: another thread
// posts an event every 37 ms (as a screen reader's questions arrive from outside) during a
// three-second wait whose printer stays busy; the counters give the mean and the longest time
// from posting to running, in milliseconds.

#include "comm/StatusWait.h"
#include "platform/Clock.h"
#include "widgets/QtUi.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t kWaitMs = 3000;
constexpr std::uint8_t kCleaning = 0x2A;

void BM_AnswerDuringAMaintenanceWait(benchmark::State& state) {
    ps::SystemClock clock;
    ps::QtUi ui;
    std::vector<std::int64_t> answers;  // touched on this thread only
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread poster([&] {
            while (!done) {
                const std::int64_t posted = clock.NowMs();
                QMetaObject::invokeMethod(
                    qApp, [&answers, &clock, posted] { answers.push_back(clock.NowMs() - posted); },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(37));
            }
        });
        const std::int64_t end = clock.NowMs() + kWaitMs;
        ps::StatusWait wait(
            clock, ui,
            [](std::uint8_t& status) {
                status = kCleaning;
                return true;
            },
            [&] { return clock.NowMs() >= end; });
        wait.WaitWhileBusy(0, kCleaning);
        done = true;
        poster.join();
        QCoreApplication::processEvents();  // what was posted last
    }
    if (answers.empty()) return;
    const double mean = std::accumulate(answers.begin(), answers.end(), 0.0) / static_cast<double>(answers.size());
    state.counters["answer_mean_ms"] = mean;
    state.counters["answer_max_ms"] = static_cast<double>(*std::max_element(answers.begin(), answers.end()));
    state.counters["events"] = static_cast<double>(answers.size());
}
BENCHMARK(BM_AnswerDuringAMaintenanceWait)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
