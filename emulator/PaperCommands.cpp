// Paper handling outside the items: the page-length measurement of passbooks (00 1B 00 00;
// the printer is busy while it measures, then item 4E holds the length in 1/60 inch) and the
// black mark tear-off distance (04 24, high byte first, 1/144 inch).

#include "emulator/CommandContext.h"

namespace ps::emu {

bool HandlePaperCommand(QByteArrayView body, CommandContext& ctx) {
    const int cls = ByteAt(body, 0);
    const int cmd = ByteAt(body, 1);
    if (cls == 0x00 && cmd == 0x1B && body.size() == 4) {
        ctx.state.measurementReadyAtMs = ctx.now + ctx.profile.timings.measureMs;
        ctx.Activity(status_byte::kBusy, ctx.profile.timings.measureMs);
        ctx.note = QStringLiteral("measuring the page length");
        return true;
    }
    if (cls == 0x04 && cmd == 0x24 && body.size() == 4) {
        ctx.state.tearOffDistance = static_cast<std::uint16_t>((ByteAt(body, 2) << 8) | ByteAt(body, 3));
        ctx.note = QStringLiteral("tear-off distance %1").arg(ctx.state.tearOffDistance);
        return true;
    }
    return false;
}

}  // namespace ps::emu
