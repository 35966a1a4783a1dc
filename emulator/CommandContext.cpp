#include "emulator/CommandContext.h"

#include "emulator/ByteCodec.h"

#include <algorithm>

namespace ps::emu {

void CommandContext::Reply(QByteArrayView body) {
    replies.push_back({Framed(body), now, false});
}

void CommandContext::PrintPage() {
    ++state.totalPages;
    ++state.cartridgePages;
    if (profile.timings.printMs > 0) Activity(status_byte::kBusy, profile.timings.printMs);
}

void CommandContext::Activity(std::uint8_t statusByte, std::int64_t durationMs) {
    state.status.StartActivity(statusByte, now + std::max<std::int64_t>(durationMs, 0));
}

void CommandContext::UseInk(int percent) {
    state.inkLevelPercent = std::max(0, state.inkLevelPercent - percent);
}

std::int64_t CommandContext::ClockSeconds() const {
    // The state pairs a clock reading with the millisecond it was set at; with base 1000 set at
    // 5000 ms, 7900 ms reads 1002.
    return state.clockBaseSeconds + (now - state.clockBaseAtMs) / 1000;
}

}  // namespace ps::emu
