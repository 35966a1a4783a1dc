#include "emulator/FaultPlan.h"

#include "emulator/ByteCodec.h"

#include <QStringList>

namespace ps::emu {

bool FaultPlan::AffectsReplies() const {
    return replyDelayMs > 0 || silent || !garbageBefore.isEmpty() || wrongPrefix || truncateTo >= 0 ||
           invalidEntryLength || disconnectAfter >= 0;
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
    if (busy) parts << QStringLiteral("busy");
    if (oversizedFileLength) parts << QStringLiteral("oversized-file-length");
    if (corruptZlib) parts << QStringLiteral("corrupt-zlib");
    if (ignoreSets) parts << QStringLiteral("ignore-sets");
    return parts.join(u',');
}

bool FaultInjector::Apply(QByteArrayView frameBody, std::vector<ReplyChunk>& replies) {
    if (replies.empty() || !m_plan.AffectsReplies()) return false;
    if (!m_plan.onlyFor.isEmpty() && !frameBody.startsWith(m_plan.onlyFor)) return false;
    if (m_plan.count >= 0 && m_applied >= m_plan.count) return false;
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

    QByteArray& first = replies.front().bytes;
    if (m_plan.wrongPrefix && first.size() > 4) first[4] = static_cast<char>(first[4] ^ 0x40);
    // Page reply: head (3), 05 03, count, then the first entry's id and length byte.
    if (m_plan.invalidEntryLength && first.size() > 7 && first[3] == 0x05 && first[4] == 0x03) first[7] = 0x07;
    if (!m_plan.garbageBefore.isEmpty()) first.prepend(m_plan.garbageBefore);
    if (m_plan.truncateTo >= 0) {
        first.truncate(m_plan.truncateTo);
        replies.resize(1);
    }
    if (m_plan.disconnectAfter >= 0) {
        first.truncate(m_plan.disconnectAfter);
        replies.resize(1);
        replies.front().closeAfter = true;
    }
    return true;
}

}  // namespace ps::emu
