#pragma once

// The printer's status byte (what the USB port status request returns). Timed work sets it
// for a while and it then falls back to the idle value, which the printer derives from its
// ink: ready, ink empty or no ink box. Everything is computed from the clock when asked, so no
// timer runs.

#include <cstdint>

namespace ps::emu {

namespace status_byte {
inline constexpr std::uint8_t kReady = 0x18;  // selected, no error
inline constexpr std::uint8_t kInkEmpty = 0x1A;
inline constexpr std::uint8_t kBusy = 0x1F;
inline constexpr std::uint8_t kCleaning = 0x2A;      // '*'
inline constexpr std::uint8_t kHeadChange = 0x2C;    // ','
inline constexpr std::uint8_t kInkBoxChange = 0x2E;  // '.'
inline constexpr std::uint8_t kNoInkBox = 0x39;      // '9'
}  // namespace status_byte

class PrinterStatus {
public:
    // Shows byte until untilMs. A later activity replaces an earlier one.
    void StartActivity(std::uint8_t byte, std::int64_t untilMs);
    // Shows byte until Release (a head change waiting for its finish).
    void Hold(std::uint8_t byte);
    void Release();
    // Ends any activity at once.
    void Clear();

    bool Active(std::int64_t nowMs) const;
    std::int64_t ActivityEndsAt() const { return m_until; }
    std::uint8_t Current(std::int64_t nowMs, std::uint8_t idleByte) const;

private:
    std::uint8_t m_activity = 0;
    std::int64_t m_until = 0;
    bool m_held = false;
    std::uint8_t m_heldByte = 0;
};

}  // namespace ps::emu
