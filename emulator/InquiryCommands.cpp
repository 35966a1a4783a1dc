// Counters, ink drying time, the printer clock, locks and the printer's own information.
//
//   12 07 02 -> 12 07 02 n(LE32)   pages printed with the current black cartridge
//   12 07 05 -> 12 07 05 n(LE32)   total pages
//   12 07 07 -> 12 07 07 p         black ink left, percent
//   12 09    -> 12 09 lo hi        ink drying time as set (11 1D lo hi)
//   12 0E    -> 12 0E t(LE32)      clock, local seconds since 1970; it counts on by itself
//   10 1D t(LE32)                  new clock value, taken over by the restart 11 01
//   10 38 n p1..pn                 locks: 01 04 / 01 03 release / engage the paper box,
//                                  02 05 xx releases the screen
//   12 00    -> 12 00 text         firmware version (ASCII)
//   12 33 04 -> 12 33 04 sn(16) 00(8)  the head serial number last set by 11 33 04

#include "emulator/ByteCodec.h"
#include "emulator/CommandContext.h"

namespace ps::emu {

namespace {

bool ReadCounter(QByteArrayView body, CommandContext& ctx) {
    if (body.size() != 3) return false;
    QByteArray reply = body.toByteArray();
    switch (ByteAt(body, 2)) {
        case 0x02: AppendLe32(reply, ctx.state.cartridgePages); break;
        case 0x05: AppendLe32(reply, ctx.state.totalPages); break;
        case 0x07: reply.append(static_cast<char>(ctx.state.inkBoxPresent ? ctx.state.inkLevelPercent : 0)); break;
        default: return false;
    }
    ctx.Reply(reply);
    return true;
}

bool HandleLocks(QByteArrayView body, CommandContext& ctx) {
    const int count = ByteAt(body, 2);
    if (count < 0 || body.size() != 3 + count) return false;
    const int action = ByteAt(body, 3);
    if (count == 1 && (action == 0x03 || action == 0x04)) {
        ctx.state.paperBoxLocked = action == 0x03;
        ctx.note = ctx.state.paperBoxLocked ? QStringLiteral("paper box locked") : QStringLiteral("paper box released");
    } else if (count == 2 && action == 0x05) {
        ctx.state.screenLocked = false;
        ctx.state.lastScreenLockCommand = body.toByteArray();
        ctx.note = QStringLiteral("screen released");
    } else {
        return false;
    }
    ctx.persist = true;
    return true;
}

}  // namespace

bool HandleInquiryCommand(QByteArrayView body, CommandContext& ctx) {
    const int cls = ByteAt(body, 0);
    const int cmd = ByteAt(body, 1);
    PrinterState& s = ctx.state;
    if (cls == 0x12 && cmd == 0x07) return ReadCounter(body, ctx);
    if (cls == 0x12 && cmd == 0x09 && body.size() == 2) {
        QByteArray reply = body.toByteArray();
        AppendLe16(reply, s.dryingTime);
        ctx.Reply(reply);
        return true;
    }
    if (cls == 0x11 && cmd == 0x1D && body.size() == 4) {
        s.dryingTime = static_cast<std::uint16_t>(ReadLe16(body, 2));
        ctx.note = QStringLiteral("drying time %1").arg(s.dryingTime);
        return true;
    }
    if (cls == 0x12 && cmd == 0x0E && body.size() == 2) {
        QByteArray reply = body.toByteArray();
        AppendLe32(reply, static_cast<std::uint32_t>(ctx.ClockSeconds()));
        ctx.Reply(reply);
        return true;
    }
    if (cls == 0x10 && cmd == 0x1D && body.size() == 6) {
        s.pendingClock = ReadLe32(body, 2);
        ctx.note = QStringLiteral("clock %1 pending until restart").arg(*s.pendingClock);
        return true;
    }
    if (cls == 0x11 && cmd == 0x01 && body.size() == 2) {
        ++s.restartCount;
        if (s.pendingClock) {
            s.clockBaseSeconds = *s.pendingClock;
            s.clockBaseAtMs = ctx.now;
            s.pendingClock.reset();
        }
        ctx.Activity(status_byte::kBusy, ctx.profile.timings.restartMs);
        ctx.persist = true;
        ctx.note = QStringLiteral("restart");
        return true;
    }
    if (cls == 0x10 && cmd == 0x38) return HandleLocks(body, ctx);
    if (cls == 0x12 && cmd == 0x00 && body.size() == 2) {
        QByteArray reply = body.toByteArray();
        reply.append(ctx.profile.firmware.toLatin1());
        ctx.Reply(reply);
        return true;
    }
    if (cls == 0x12 && cmd == 0x33 && ByteAt(body, 2) == 0x04 && body.size() == 3) {
        QByteArray reply = body.toByteArray();
        reply.append(s.headSerial.leftJustified(16, '\0', true));
        reply.append(QByteArray(8, '\0'));
        ctx.Reply(reply);
        return true;
    }
    return false;
}

}  // namespace ps::emu
