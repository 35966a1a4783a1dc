#pragma once

#include <atomic>
#include <cstdint>

namespace ps {

// Ticks and sleeps. Every wait of the program goes through a Clock, so that tests run on a
// FakeClock and a 15-minute wait takes no time.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds; only differences matter.
    virtual std::int64_t NowMs() const = 0;
    virtual void SleepMs(std::int64_t ms) = 0;
    // Whether time goes by on its own (the system clock) or only when somebody sleeps on it or
    // moves it (a test's clock). A wait that runs the windows' event loop for a while needs to
    // know: on a clock that does not move by itself it sleeps instead.
    virtual bool MovesByItself() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t NowMs() const override;
    void SleepMs(std::int64_t ms) override;
    bool MovesByItself() const override { return true; }
};

// Time moves only when somebody sleeps on it or a test advances it. Thread-safe.
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t startMs = 1'000'000) : m_now(startMs) {}
    std::int64_t NowMs() const override { return m_now.load(); }
    void SleepMs(std::int64_t ms) override { Advance(ms); }
    bool MovesByItself() const override { return false; }
    void Advance(std::int64_t ms) {
        if (ms > 0) m_now.fetch_add(ms);
    }

private:
    std::atomic<std::int64_t> m_now;
};

}  // namespace ps
