#pragma once

// Faults on demand, for tests: what goes wrong with the printer's replies and status.

#include "emulator/ReplyChunk.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace ps::emu {

struct FaultPlan {
    // Which commands' replies suffer: frame bodies that begin with these bytes (empty: all).
    QByteArray onlyFor;
    // How many replies suffer (-1: every one).
    int count = -1;
    // How many matching replies go out unharmed before the faults begin.
    int skip = 0;

    std::int64_t replyDelayMs = 0;    // replies become readable this much later
    bool silent = false;              // no reply at all
    QByteArray garbageBefore;         // bytes sent ahead of the reply
    bool wrongPrefix = false;         // the reply's second class byte is changed
    int truncateTo = -1;              // only the first n bytes of the reply are sent
    bool invalidEntryLength = false;  // a page reply's first entry gets the length byte 07
    int disconnectAfter = -1;         // the connection drops after n bytes of the reply
    // Each byte of a reply becomes readable this much after the one before, as on a slow serial
    // line (9600 baud carries about one byte a millisecond).
    std::int64_t bytePaceMs = 0;

    // Printer-wide faults.
    bool busy = false;                 // the status byte says busy (1F) whatever happens
    bool oversizedFileLength = false;  // the file request announces kOversizedFileLength
    bool corruptZlib = false;          // the menu image's compressed stream is damaged
    bool ignoreSets = false;           // item set commands are taken but change no value
    QByteArray omitIds;                // value replies leave these item ids out, as unknown ones

    static constexpr std::uint32_t kOversizedFileLength = 0x40000000;  // 1 GiB

    bool AffectsReplies() const;
    // A short description for logs ("delay=200,garbage=3").
    QString Describe() const;
};

// Applies a FaultPlan's reply faults and counts the replies it has spoilt.
class FaultInjector {
public:
    void SetPlan(const FaultPlan& plan) {
        m_plan = plan;
        m_applied = 0;
        m_spared = 0;
    }
    const FaultPlan& Plan() const { return m_plan; }
    int AppliedCount() const { return m_applied; }

    // Changes the replies to the command with this frame body. Returns whether a fault applied.
    bool Apply(QByteArrayView frameBody, std::vector<ReplyChunk>& replies);

private:
    FaultPlan m_plan;
    int m_applied = 0;
    int m_spared = 0;
};

}  // namespace ps::emu
