/*
 * Strips single set commands to their middle parts and joins these between one enter and one save;
 * BatchSizes plans how many consecutive parts each joined command takes.
 */
#include "protocol/BatchWriteCommands.h"

#include <algorithm>

namespace ps::batchwrite {

std::optional<QByteArray> SetPart(QByteArrayView setCommand, QByteArrayView enter, QByteArrayView save) {
    // Requiring a longer command keeps the enter and save matches from overlapping.
    if (setCommand.size() <= enter.size() + save.size()) return std::nullopt;
    if (!setCommand.startsWith(enter) || !setCommand.endsWith(save)) return std::nullopt;
    const QByteArrayView part = setCommand.sliced(enter.size(), setCommand.size() - enter.size() - save.size());
    return part.toByteArray();
}

QByteArray BatchCommand(QByteArrayView enter, const QList<QByteArray>& parts, QByteArrayView save) {
    QByteArray command = enter.toByteArray();
    for (const QByteArray& part : parts) command += part;
    command.append(save);
    return command;
}

QList<qsizetype> BatchSizes(const QList<qsizetype>& partBytes, qsizetype framingBytes, int maxItems,
                            qsizetype maxBytes) {
    QList<qsizetype> sizes;
    qsizetype count = 0;
    qsizetype bytes = framingBytes;
    for (const qsizetype part : partBytes) {
        // With 16 framing bytes and a limit of 256, parts of 100, 100 and 100 give sizes 2 and 1,
        // as a third would make 316. Testing count first prevents an empty batch before an
        // oversized part.
        if (count > 0 && (count >= std::max(maxItems, 1) || bytes + part > maxBytes)) {
            sizes.append(count);
            count = 0;
            bytes = framingBytes;
        }
        ++count;
        bytes += part;
    }
    if (count > 0) sizes.append(count);
    return sizes;
}

}  // namespace ps::batchwrite
