#pragma once

// What a command handler works with: the printer's profile and state, the time, the faults
// that shape downloads, and where its replies go.

#include "emulator/FaultPlan.h"
#include "emulator/PrinterProfile.h"
#include "emulator/PrinterState.h"
#include "emulator/ReplyChunk.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace ps::emu {

struct CommandContext {
    CommandContext(const PrinterProfile& p, PrinterState& s, const FaultPlan& f, std::int64_t t,
                   std::vector<ReplyChunk>& out)
        : profile(p), state(s), faults(f), now(t), replies(out) {}

    const PrinterProfile& profile;
    PrinterState& state;
    const FaultPlan& faults;
    std::int64_t now;
    std::vector<ReplyChunk>& replies;
    // Set by a handler when the remembered state should be written out now.
    bool persist = false;
    // What the printer made of the command, for the log.
    QString note;

    // Queues the framed reply with this body.
    void Reply(QByteArrayView body);
    // A page leaves the printer: counters move, and the printer is busy while it prints.
    void PrintPage();
    // Shows a status byte for a while.
    void Activity(std::uint8_t statusByte, std::int64_t durationMs);
    // Uses up ink (cleaning), down to 0.
    void UseInk(int percent);
    // The printer clock now, in local seconds since 1970.
    std::int64_t ClockSeconds() const;
};

// Byte i of a frame body, or -1 when the body is shorter.
inline int ByteAt(QByteArrayView body, qsizetype i) {
    return i >= 0 && i < body.size() ? static_cast<std::uint8_t>(body[i]) : -1;
}

// Each family returns true when it knew the command. Frame bodies start at the class byte.
bool HandleValueCommand(QByteArrayView body, CommandContext& ctx);        // 05 01, 05 02, 05 03
bool HandleItemSet(QByteArrayView body, CommandContext& ctx);             // the items' set heads
bool HandleMaintenanceCommand(QByteArrayView body, CommandContext& ctx);  // 10 0x, 11 13, 11 33
bool HandleAdjustmentCommand(QByteArrayView body, CommandContext& ctx);   // alignment, vertical, feed
bool HandleInquiryCommand(QByteArrayView body, CommandContext& ctx);      // counters, drying, clock, locks, info
bool HandlePaperCommand(QByteArrayView body, CommandContext& ctx);        // 00 1B measure, 04 24 tear-off
bool HandleDownloadCommand(QByteArrayView body, CommandContext& ctx);     // 04 0F 08, 06 03

}  // namespace ps::emu
