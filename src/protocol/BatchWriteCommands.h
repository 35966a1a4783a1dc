#pragma once

// Several items of one page written in one go, in the form the group item dialog writes its
// sub-group: the enter command, the set command of each item without its own enter and save,
// and the save command. Each item's part is cut from its own prepared set command, so every
// item (a flag item too) is encoded exactly as a single write encodes it. Pure: no I/O.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace ps::batchwrite {

// As many items as the group item dialog writes at once.
inline constexpr int kMaxItems = 8;
// A printer takes the group item dialog's combined command (under 100 bytes with the usual
// instructions) in one write; a batch stays within this many bytes, so only unusually long set
// commands make a batch shorter than eight items.
inline constexpr qsizetype kMaxBytes = 256;

// What an item's set command carries between its enter and save commands (the item's set head,
// value bytes and tail); nullopt when it does not begin with enter and end with save, or holds
// nothing between them.
std::optional<QByteArray> SetPart(QByteArrayView setCommand, QByteArrayView enter, QByteArrayView save);

// enter + the parts in order + save: one write.
QByteArray BatchCommand(QByteArrayView enter, const QList<QByteArray>& parts, QByteArrayView save);

// The parts, in order, cut into batches of at most maxItems whose command (framingBytes: the
// enter and save commands, plus the parts) stays within maxBytes; a part too long to share a
// batch goes alone. The result is the number of parts of each batch.
QList<qsizetype> BatchSizes(const QList<qsizetype>& partBytes, qsizetype framingBytes, int maxItems = kMaxItems,
                            qsizetype maxBytes = kMaxBytes);

}  // namespace ps::batchwrite
