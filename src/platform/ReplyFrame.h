#pragma once

// Where a printer's reply ends, judged from the command that asked for it and the bytes that
// have come so far, so that the driver can end an exchange as soon as the reply is whole
// instead of waiting for the line to fall quiet. Replies are framed 1B 1D 1E ... 1B 1D 1F:
// - a value read (class 05 03, an id count and the ids) is answered by 05 03, an entry count,
//   entries of id, length and value, and the tail: its end is known exactly, whatever bytes the
//   values hold. The reply's ids are among the asked ones, in their order (the printer leaves
//   out the ids it does not know); a whole value reply with any other id answers an earlier
//   read, whose exchange gave up before it came: it is stale, never this command's reply;
// - the model query (04 0F) by 04 0F, a CRC (4), a version (2), a name length and the name;
// - a file request (06 xx) by a header and the menu image, which may come apart: no end is
//   assumed, the line must fall quiet;
// - any other framed command by a frame of the same class, whose body may hold any byte: a
//   tail at the end of what has come is only likely the end.
// Pure: no I/O.

#include <QByteArrayView>

namespace ps {

enum class ReplyEnd {
    Open,      // no end in sight: wait until the line falls quiet
    Partial,   // a reply of a known layout has begun and more of it is due: wait for it
    Likely,    // a frame's tail ends what has come; a short silence confirms it
    Complete,  // the whole reply frame is here
};

ReplyEnd ReplyFrameEnd(QByteArrayView command, QByteArrayView reply);

// How many bytes at the start of reply are stale: up to the end of the last whole value reply
// that does not answer command (a value read) and comes before the one that does. 0 for every
// other command, and while no such reply has come.
qsizetype StaleReplyBytes(QByteArrayView command, QByteArrayView reply);

}  // namespace ps
