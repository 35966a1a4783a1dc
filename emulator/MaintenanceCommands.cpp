// Ink maintenance: cleanings, the print-head and ink-box changes, the nozzle check, the head
// serial number, and the adjustment bracket 10 00 00 / 10 00 01.
//
// A head change starts with 11 13 00 and 10 03 (the carriage goes to the change position and
// the status shows 2C until the change ends), finishes with 10 07 (the head is primed: 2C for
// the head-change time) or is aborted with 10 08 and 11 13 01. An ink-box change is 10 05:
// the first one starts it, a second one (or 10 07) finishes it; each shows 2E for the
// ink-box-change time and the new box is full. Without an ink box the printer idles at 39.

#include "emulator/CommandContext.h"

#include <algorithm>

namespace ps::emu {

namespace {

constexpr int kInkPerClean = 2;
constexpr int kInkPerDeepClean = 5;

void ChangeInkBox(CommandContext& ctx) {
    ctx.Activity(status_byte::kInkBoxChange, ctx.profile.timings.inkBoxChangeMs);
    if (ctx.state.inkBoxPresent) {
        ctx.state.inkLevelPercent = 100;
        ctx.state.cartridgePages = 0;
    }
}

bool HandleClass10(QByteArrayView body, CommandContext& ctx) {
    PrinterState& s = ctx.state;
    const Timings& t = ctx.profile.timings;
    switch (ByteAt(body, 1)) {
        case 0x00:
            if (ByteAt(body, 2) == 0x00) {
                s.adjustMode = true;
                ctx.note = QStringLiteral("adjustment begins");
            } else if (ByteAt(body, 2) == 0x01) {
                s.adjustMode = false;
                ++s.adjustCommitCount;
                ctx.persist = true;
                ctx.note = QStringLiteral("adjustment stored");
            } else {
                return false;
            }
            return true;
        case 0x01:
            ++s.cleanCount;
            ctx.UseInk(kInkPerClean);
            ctx.Activity(status_byte::kCleaning, t.cleanMs);
            ctx.note = QStringLiteral("cleaning");
            return true;
        case 0x02:
            ++s.deepCleanCount;
            ctx.UseInk(kInkPerDeepClean);
            ctx.Activity(status_byte::kCleaning, t.deepCleanMs);
            ctx.note = QStringLiteral("deep cleaning");
            return true;
        case 0x03:
            s.pendingChange = PendingChange::Head;
            s.status.Clear();
            s.status.Hold(status_byte::kHeadChange);
            ctx.note = QStringLiteral("head change started");
            return true;
        case 0x05:
            if (s.pendingChange == PendingChange::InkBox) {
                s.pendingChange = PendingChange::None;
                ctx.note = QStringLiteral("ink-box change finished");
            } else {
                s.pendingChange = PendingChange::InkBox;
                ctx.note = QStringLiteral("ink-box change");
            }
            ChangeInkBox(ctx);
            return true;
        case 0x06:
            ++s.bearingCleanCount;
            ctx.Activity(status_byte::kCleaning, t.bearingCleanMs);
            ctx.note = QStringLiteral("bearing cleaning");
            return true;
        case 0x07:
            if (s.pendingChange == PendingChange::InkBox) {
                ChangeInkBox(ctx);
                ctx.note = QStringLiteral("ink-box change finished");
            } else {
                ctx.Activity(status_byte::kHeadChange, t.headChangeMs);
                ctx.note = QStringLiteral("head change finished");
            }
            s.pendingChange = PendingChange::None;
            ctx.persist = true;
            return true;
        case 0x08:
            s.pendingChange = PendingChange::None;
            s.status.Clear();
            ctx.note = QStringLiteral("change aborted");
            return true;
        case 0x09:
            if (body.size() < 3) return false;
            ++s.nozzleCheckCount;
            ctx.PrintPage();
            ctx.note = QStringLiteral("nozzle check pattern %1").arg(ByteAt(body, 2), 2, 16, QLatin1Char('0'));
            return true;
        default: return false;
    }
}

bool HandleClass11(QByteArrayView body, CommandContext& ctx) {
    if (ByteAt(body, 1) == 0x13 && (ByteAt(body, 2) == 0x00 || ByteAt(body, 2) == 0x01)) {
        ctx.state.headChangeMode = ByteAt(body, 2) == 0x00;
        ctx.note =
            ctx.state.headChangeMode ? QStringLiteral("head change mode on") : QStringLiteral("head change mode off");
        return true;
    }
    if (ByteAt(body, 1) == 0x33 && ByteAt(body, 2) == 0x04) {
        ctx.state.headSerial = body.sliced(3).first(std::min<qsizetype>(16, body.size() - 3)).toByteArray();
        ctx.persist = true;
        ctx.note = QStringLiteral("head serial number %1").arg(QString::fromLatin1(ctx.state.headSerial).trimmed());
        return true;
    }
    return false;
}

}  // namespace

bool HandleMaintenanceCommand(QByteArrayView body, CommandContext& ctx) {
    switch (ByteAt(body, 0)) {
        case 0x10: return HandleClass10(body, ctx);
        case 0x11: return HandleClass11(body, ctx);
        default: return false;
    }
}

}  // namespace ps::emu
