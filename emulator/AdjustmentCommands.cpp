// Print alignment, vertical adjustment and feed precision.
//
// Replies repeat the request's bytes and add the value, framed:
//   12 02 01 q      -> 12 02 01 q v        alignment of print mode q, one signed byte
//   12 14 00        -> 12 14 00 lo hi      vertical adjustment, 16-bit two's complement
//   12 16 00        -> 12 16 00 v          vertical adjustment as one signed byte
//   12 16 00 d      -> 12 16 00 d v        feed precision of distance d (A120), one byte
// Sets: 11 31 00 v (one byte) and 11 31 00 lo hi set the vertical adjustment; on A120
// mechanisms 11 31 00 d s sets the feed precision of distance d. The alignment is set with
// the alignment item's own set command followed by the mode and value bytes. Check patterns:
// 10 10 01 p (alignment), 10 10 02 r (result), 10 25 00 [d] (feed).

#include "emulator/CommandContext.h"

namespace ps::emu {

namespace {

char SignedByte(std::int32_t v) {
    return static_cast<char>(static_cast<std::uint8_t>(v < 0 ? v + 256 : v));
}

std::int32_t FromSignedByte(int b) {
    return b >= 128 ? b - 256 : b;
}

bool ReadAlignment(QByteArrayView body, CommandContext& ctx) {
    if (ByteAt(body, 2) != 0x01 || body.size() != 4) return false;
    const auto mode = static_cast<std::uint8_t>(ByteAt(body, 3));
    const auto it = ctx.state.alignment.find(mode);
    QByteArray reply = body.toByteArray();
    reply.append(SignedByte(it != ctx.state.alignment.end() ? it->second : 0));
    ctx.Reply(reply);
    return true;
}

bool ReadVertical(QByteArrayView body, CommandContext& ctx) {
    if (ByteAt(body, 2) != 0x00 || body.size() != 3) return false;
    const auto w = static_cast<std::uint16_t>(ctx.state.verticalAdjust);
    QByteArray reply = body.toByteArray();
    reply.append(static_cast<char>(w & 0xFF));
    reply.append(static_cast<char>(w >> 8));
    ctx.Reply(reply);
    return true;
}

bool ReadVerticalOrFeed(QByteArrayView body, CommandContext& ctx) {
    if (ByteAt(body, 2) != 0x00) return false;
    QByteArray reply = body.toByteArray();
    if (body.size() == 3) {
        reply.append(SignedByte(ctx.state.verticalAdjust));
    } else if (body.size() == 4) {
        const int d = ByteAt(body, 3);
        reply.append(static_cast<char>(d < 4 ? ctx.state.feedPerDistance[static_cast<std::size_t>(d)] : 0));
    } else {
        return false;
    }
    ctx.Reply(reply);
    return true;
}

bool SetVerticalOrFeed(QByteArrayView body, CommandContext& ctx) {
    if (ByteAt(body, 2) != 0x00) return false;
    if (body.size() == 4) {
        ctx.state.verticalAdjust = FromSignedByte(ByteAt(body, 3));
        ctx.note = QStringLiteral("vertical adjustment %1").arg(ctx.state.verticalAdjust);
        return true;
    }
    if (body.size() != 5) return false;
    if (ctx.profile.IsMechanism("A120")) {
        const int d = ByteAt(body, 3);
        if (d >= 4) return false;
        ctx.state.feedPerDistance[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(ByteAt(body, 4));
        ctx.note = QStringLiteral("feed precision distance %1 = %2").arg(d).arg(ByteAt(body, 4));
    } else {
        ctx.state.verticalAdjust = static_cast<std::int16_t>(ByteAt(body, 3) | (ByteAt(body, 4) << 8));
        ctx.note = QStringLiteral("vertical adjustment %1").arg(ctx.state.verticalAdjust);
    }
    return true;
}

bool PrintPattern(CommandContext& ctx, const QString& what) {
    ++ctx.state.patternCount;
    ctx.PrintPage();
    ctx.note = what;
    return true;
}

}  // namespace

bool HandleAdjustmentCommand(QByteArrayView body, CommandContext& ctx) {
    const int cls = ByteAt(body, 0);
    const int cmd = ByteAt(body, 1);
    if (cls == 0x12 && cmd == 0x02) return ReadAlignment(body, ctx);
    if (cls == 0x12 && cmd == 0x14) return ReadVertical(body, ctx);
    if (cls == 0x12 && cmd == 0x16) return ReadVerticalOrFeed(body, ctx);
    if (cls == 0x11 && cmd == 0x31) return SetVerticalOrFeed(body, ctx);
    if (cls == 0x10 && cmd == 0x10 && body.size() == 4 && (ByteAt(body, 2) == 0x01 || ByteAt(body, 2) == 0x02))
        return PrintPattern(ctx, ByteAt(body, 2) == 0x01 ? QStringLiteral("alignment pattern")
                                                         : QStringLiteral("alignment result pattern"));
    if (cls == 0x10 && cmd == 0x25 && ByteAt(body, 2) == 0x00 && body.size() <= 4)
        return PrintPattern(ctx, QStringLiteral("feed check pattern"));
    return false;
}

}  // namespace ps::emu
