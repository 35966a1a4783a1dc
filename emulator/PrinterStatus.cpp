#include "emulator/PrinterStatus.h"

namespace ps::emu {

void PrinterStatus::StartActivity(std::uint8_t byte, std::int64_t untilMs) {
    m_activity = byte;
    m_until = untilMs;
    // Starting work ends a hold, so the idle byte follows it.
    m_held = false;
}

void PrinterStatus::Hold(std::uint8_t byte) {
    m_held = true;
    m_heldByte = byte;
}

void PrinterStatus::Release() {
    m_held = false;
}

void PrinterStatus::Clear() {
    m_held = false;
    m_until = 0;
}

bool PrinterStatus::Active(std::int64_t nowMs) const {
    return nowMs < m_until;
}

std::uint8_t PrinterStatus::Current(std::int64_t nowMs, std::uint8_t idleByte) const {
    if (Active(nowMs)) return m_activity;
    if (m_held) return m_heldByte;
    return idleByte;
}

}  // namespace ps::emu
