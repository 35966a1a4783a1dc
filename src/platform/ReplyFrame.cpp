#include "platform/ReplyFrame.h"

#include <algorithm>

namespace ps {
namespace {

constexpr char kHead[] = {'\x1B', '\x1D', '\x1E'};
constexpr char kTail[] = {'\x1B', '\x1D', '\x1F'};
constexpr qsizetype kFrameBytes = 3;

unsigned Byte(QByteArrayView bytes, qsizetype i) {
    return static_cast<unsigned char>(bytes[i]);
}

bool TailAt(QByteArrayView reply, qsizetype at) {
    return at + kFrameBytes <= reply.size() && reply.sliced(at, kFrameBytes) == QByteArrayView(kTail, kFrameBytes);
}

// Where a reply of a fixed layout puts its tail (the offset in reply), given the offset of its
// head; -1 while bytes that the offset depends on have not come yet.
qsizetype ValueReplyTail(QByteArrayView reply, qsizetype origin) {
    qsizetype at = origin + 5;  // head and class
    if (at >= reply.size()) return -1;
    const unsigned count = Byte(reply, at++);
    for (unsigned entry = 0; entry < count; ++entry) {
        if (at + 2 > reply.size()) return -1;
        at += 2 + Byte(reply, at + 1);  // id, length, value
    }
    return at;
}

bool IsValueRead(QByteArrayView command) {
    return command.size() >= kFrameBytes + 3 && Byte(command, 3) == 0x05 && Byte(command, 4) == 0x03;
}

// The ids a value read asks for (as many as it holds, whatever its count says).
QByteArrayView AskedIds(QByteArrayView command) {
    const qsizetype count = Byte(command, 5);
    const qsizetype room = std::max<qsizetype>(command.size() - 6 - kFrameBytes, 0);
    return command.sliced(6, std::min(count, room));
}

// Whether the whole value reply at origin answers the ids asked: each of its ids is one of them,
// in their order.
bool AnswersIds(QByteArrayView asked, QByteArrayView reply, qsizetype origin) {
    qsizetype at = origin + 5;
    const unsigned count = Byte(reply, at++);
    qsizetype next = 0;  // the first asked id the next entry may be
    for (unsigned entry = 0; entry < count; ++entry) {
        const char id = reply[at];
        while (next < asked.size() && asked[next] != id) ++next;
        if (next == asked.size()) return false;
        ++next;
        at += 2 + Byte(reply, at + 1);
    }
    return true;
}

struct ValueFrames {
    qsizetype answer = -1;   // where the reply that answers starts; -1 when it has not begun
    qsizetype staleEnd = 0;  // the end of the last stale reply before it
};

// Walks the value replies in reply: stale ones (whole, other ids) are passed over.
ValueFrames FindValueFrames(QByteArrayView command, QByteArrayView reply) {
    const char head[] = {kHead[0], kHead[1], kHead[2], '\x05', '\x03'};
    const QByteArrayView valueHead(head, 5);
    const QByteArrayView asked = AskedIds(command);
    ValueFrames frames;
    for (qsizetype from = 0;;) {
        const qsizetype origin = reply.indexOf(valueHead, from);
        if (origin < 0) return frames;
        const qsizetype tail = ValueReplyTail(reply, origin);
        if (tail < 0 || tail + kFrameBytes > reply.size() || !TailAt(reply, tail) || AnswersIds(asked, reply, origin)) {
            frames.answer = origin;
            return frames;
        }
        frames.staleEnd = tail + kFrameBytes;
        from = frames.staleEnd;
    }
}

qsizetype ModelReplyTail(QByteArrayView reply, qsizetype origin) {
    const qsizetype nameLength = origin + 11;  // head, class, CRC-32, version
    if (nameLength >= reply.size()) return -1;
    return nameLength + 1 + Byte(reply, nameLength);
}

ReplyEnd FixedLayoutEnd(QByteArrayView reply, qsizetype tail) {
    if (tail < 0 || tail + kFrameBytes > reply.size()) return ReplyEnd::Partial;
    // No tail where the layout puts it: the reply is not laid out as expected, so the line must
    // fall quiet instead.
    return TailAt(reply, tail) ? ReplyEnd::Complete : ReplyEnd::Open;
}

}  // namespace

ReplyEnd ReplyFrameEnd(QByteArrayView command, QByteArrayView reply) {
    const QByteArrayView head(kHead, kFrameBytes);
    if (command.size() < kFrameBytes + 2 || !command.startsWith(head)) return ReplyEnd::Open;
    const unsigned first = Byte(command, 3);
    const unsigned second = Byte(command, 4);
    if (first == 0x06) return ReplyEnd::Open;

    if (IsValueRead(command)) {
        const qsizetype origin = FindValueFrames(command, reply).answer;
        return origin < 0 ? ReplyEnd::Open : FixedLayoutEnd(reply, ValueReplyTail(reply, origin));
    }
    // The reply's frame answers the command's class; bytes before it are not the reply.
    const char replyHead[] = {kHead[0], kHead[1], kHead[2], static_cast<char>(first), static_cast<char>(second)};
    const bool exact = first == 0x04 && second == 0x0F;
    const qsizetype origin = reply.indexOf(QByteArrayView(replyHead, exact ? 5 : 4));
    if (origin < 0) return ReplyEnd::Open;
    if (first == 0x04 && second == 0x0F) return FixedLayoutEnd(reply, ModelReplyTail(reply, origin));
    return reply.size() >= origin + 4 + kFrameBytes && reply.endsWith(QByteArrayView(kTail, kFrameBytes))
               ? ReplyEnd::Likely
               : ReplyEnd::Open;
}

qsizetype StaleReplyBytes(QByteArrayView command, QByteArrayView reply) {
    const QByteArrayView head(kHead, kFrameBytes);
    if (!command.startsWith(head) || !IsValueRead(command)) return 0;
    return FindValueFrames(command, reply).staleEnd;
}

}  // namespace ps
