#pragma once

// The printer's sense of time. Every timed behaviour of the emulator (status transitions,
// reply delays, the printer clock, read time-outs of the in-process port) asks a Clock, so
// tests run on a FakeClock and never sleep.

#include <atomic>
#include <cstdint>

namespace ps::emu {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds; only differences matter.
    virtual std::int64_t NowMs() const = 0;
    // Lets the given time pass (a real sleep, or an advance of a fake clock).
    virtual void SleepMs(std::int64_t ms) = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t NowMs() const override;
    void SleepMs(std::int64_t ms) override;
};

// Time moves only when someone sleeps on it or a test advances it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t startMs = 1'000'000) : m_now(startMs) {}
    std::int64_t NowMs() const override { return m_now.load(); }
    void SleepMs(std::int64_t ms) override { Advance(ms); }
    void Advance(std::int64_t ms) {
        if (ms > 0) m_now.fetch_add(ms);
    }

private:
    std::atomic<std::int64_t> m_now;
};

}  // namespace ps::emu
