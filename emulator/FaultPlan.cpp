/*
 * Describes a fault plan for logs and applies its reply faults to the chunks queued for a command.
 * Apply filters by command, then by the skip and count limits, and then edits the chunks in a
 * fixed order.
 */
#include "emulator/FaultPlan.h"

#include "emulator/ByteCodec.h"

#include <QStringList>

#include <algorithm>

namespace ps::emu {

// A new reply fault must be listed here, or Apply returns before reaching it. Faults such as busy
// or corruptZlib are absent because they do not act on finished replies.
bool FaultPlan::AffectsReplies() const {
    return replyDelayMs > 0 || silent || !garbageBefore.isEmpty() || wrongPrefix || truncateTo >= 0 ||
           invalidEntryLength || disconnectAfter >= 0 || bytePaceMs > 0;
}

QString FaultPlan::Describe() const {
    QStringList parts;
    if (!onlyFor.isEmpty()) parts << QStringLiteral("only-for=") + ToHexText(onlyFor);
    if (count >= 0) parts << QStringLiteral("count=%1").arg(count);
    if (skip > 0) parts << QStringLiteral("skip=%1").arg(skip);
    if (replyDelayMs > 0) parts << QStringLiteral("delay=%1").arg(replyDelayMs);
    if (silent) parts << QStringLiteral("silent");
    if (!garbageBefore.isEmpty()) parts << QStringLiteral("garbage=%1").arg(garbageBefore.size());
    if (wrongPrefix) parts << QStringLiteral("wrong-prefix");
    if (truncateTo >= 0) parts << QStringLiteral("truncate=%1").arg(truncateTo);
    if (invalidEntryLength) parts << QStringLiteral("bad-entry-length");
    if (disconnectAfter >= 0) parts << QStringLiteral("disconnect-after=%1").arg(disconnectAfter);
    if (bytePaceMs > 0) parts << QStringLiteral("pace=%1").arg(bytePaceMs);
    if (busy) parts << QStringLiteral("busy");
    if (oversizedFileLength) parts << QStringLiteral("oversized-file-length");
    if (corruptZlib) parts << QStringLiteral("corrupt-zlib");
    if (ignoreSets) parts << QStringLiteral("ignore-sets");
    if (!omitIds.isEmpty()) parts << QStringLiteral("omit-ids=%1").arg(QString::fromLatin1(omitIds.toHex(' ')));
    return parts.join(u',');
}

namespace {

// One chunk per byte, each readable paceMs after the one before.
void Pace(std::vector<ReplyChunk>& replies, std::int64_t paceMs) {
    std::vector<ReplyChunk> paced;
    std::int64_t last = 0;
    for (const ReplyChunk& chunk : replies) {
        // The clock never runs backwards between chunks. At a pace of 5, three bytes ready at 100
        // go out at 100, 105 and 110; a chunk ready at 108 then starts at 115.
        last = std::max(last, chunk.readyAtMs);
        for (qsizetype i = 0; i < chunk.bytes.size(); ++i) {
            last += i == 0 && paced.empty() ? 0 : paceMs;
            paced.push_back({chunk.bytes.sliced(i, 1), last, chunk.closeAfter && i + 1 == chunk.bytes.size()});
        }
    }
    replies = std::move(paced);
}

}  // namespace

bool FaultInjector::Apply(QByteArrayView frameBody, std::vector<ReplyChunk>& replies) {
    if (replies.empty() || !m_plan.AffectsReplies()) return false;
    if (!m_plan.onlyFor.isEmpty() && !frameBody.startsWith(m_plan.onlyFor)) return false;
    if (m_plan.count >= 0 && m_applied >= m_plan.count) return false;
    // Only matching replies get this far and use up the skip. With skip 2 and count 1, the third
    // matching reply alone is spoilt.
    if (m_spared < m_plan.skip) {
        ++m_spared;
        return false;
    }
    ++m_applied;

    if (m_plan.silent) {
        replies.clear();
        return true;
    }
    for (ReplyChunk& chunk : replies) chunk.readyAtMs += m_plan.replyDelayMs;

    // The edits at fixed offsets must precede the garbage, which shifts the bytes. Flipping 0x40
    // turns a class byte 03 into 43.
    QByteArray& first = replies.front().bytes;
    if (m_plan.wrongPrefix && first.size() > 4) first[4] = static_cast<char>(first[4] ^ 0x40);
    // Page reply: head (3), 05 03, count, then the first entry's id and length byte.
    if (m_plan.invalidEntryLength && first.size() > 7 && first[3] == 0x05 && first[4] == 0x03) first[7] = 0x07;
    if (!m_plan.garbageBefore.isEmpty()) first.prepend(m_plan.garbageBefore);
    // Garbage counts towards the limit, and later chunks, such as a separately sent image, are
    // dropped.
    if (m_plan.truncateTo >= 0) {
        first.truncate(m_plan.truncateTo);
        replies.resize(1);
    }
    if (m_plan.disconnectAfter >= 0) {
        first.truncate(m_plan.disconnectAfter);
        replies.resize(1);
        replies.front().closeAfter = true;
    }
    // Pacing comes last so that it spreads out the bytes that remain after the cuts.
    if (m_plan.bytePaceMs > 0) Pace(replies, m_plan.bytePaceMs);
    return true;
}

}  // namespace ps::emu
