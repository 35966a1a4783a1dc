// Where a reply ends, from the command that asked for it and the bytes that have come so far.

#include "platform/ReplyFrame.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace ps {
namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

struct Case {
    const char* what;
    const char* command;
    const char* reply;
    // Partial means that the layout shows more bytes must come, Open that the bytes do not tell
    // where the reply ends, and Likely that the tail has come but no layout confirms it.
    ReplyEnd end;
};

// After 05 03 come the number of ids and the ids. The reply repeats the number and gives each id a
// length and its value: 01 24 01 05 is one entry, id 24, with the one-byte value 05.
const char* kItemRead = "1B 1D 1E 05 03 01 24 1B 1D 1F";
const char* kPageRead = "1B 1D 1E 05 03 02 30 31 1B 1D 1F";
const char* kModelQuery = "1B 1D 1E 04 0F 08 01 02 03 04 05 06 07 08 1B 1D 1F";

TEST(ReplyFrame, EndsWhereTheFrameOfTheCommandEnds) {
    const Case cases[] = {
        {"item reply", kItemRead, "1B 1D 1E 05 03 01 24 01 05 1B 1D 1F", ReplyEnd::Complete},
        {"item reply without its last byte", kItemRead, "1B 1D 1E 05 03 01 24 01 05 1B 1D", ReplyEnd::Partial},
        {"only the head", kItemRead, "1B 1D 1E 05 03", ReplyEnd::Partial},
        {"nothing yet", kItemRead, "", ReplyEnd::Open},
        {"no value for the id", kItemRead, "1B 1D 1E 05 03 00 1B 1D 1F", ReplyEnd::Complete},
        {"garbage before the reply", kItemRead, "00 FF 55 1B 1D 1E 05 03 01 24 01 05 1B 1D 1F", ReplyEnd::Complete},
        {"values that hold the tail", kPageRead, "1B 1D 1E 05 03 02 30 03 1B 1D 1F 31 01 07 1B 1D 1F",
         ReplyEnd::Complete},
        {"cut right after a value that holds the tail", kPageRead, "1B 1D 1E 05 03 02 30 03 1B 1D 1F",
         ReplyEnd::Partial},
        {"an entry longer than what has come", kItemRead, "1B 1D 1E 05 03 01 24 07 05 1B 1D 1F", ReplyEnd::Partial},
        {"no tail where the layout puts it", kItemRead, "1B 1D 1E 05 03 01 24 01 05 00 1B 1D 1F", ReplyEnd::Open},
        {"a wrong class in the reply", kItemRead, "1B 1D 1E 05 43 01 24 01 05 1B 1D 1F", ReplyEnd::Open},
        {"model reply", kModelQuery, "1B 1D 1E 04 0F AA BB CC DD 01 00 02 54 58 1B 1D 1F", ReplyEnd::Complete},
        {"model reply whose CRC holds the tail", kModelQuery, "1B 1D 1E 04 0F 1B 1D 1F DD 01 00 02 54 58 1B 1D 1F",
         ReplyEnd::Complete},
        {"model reply cut in its name", kModelQuery, "1B 1D 1E 04 0F AA BB CC DD 01 00 02 54", ReplyEnd::Partial},
        // The image may follow its header as a transfer of its own: only silence ends it.
        {"file request", "1B 1D 1E 06 03 1B 1D 1F", "1B 1D 1E 06 03 00 10 00 00 01 00 1B 1D 1F", ReplyEnd::Open},
        {"counter reply", "1B 1D 1E 12 05 1B 1D 1F", "1B 1D 1E 12 05 01 02 03 04 1B 1D 1F", ReplyEnd::Likely},
        {"counter reply before its tail", "1B 1D 1E 12 05 1B 1D 1F", "1B 1D 1E 12 05 01 02 03", ReplyEnd::Open},
        {"a frame of another class", "1B 1D 1E 12 05 1B 1D 1F", "1B 1D 1E 13 05 01 1B 1D 1F", ReplyEnd::Open},
        {"a command that is not framed", "50 49 4E 47", "1B 1D 1E 05 03 00 1B 1D 1F", ReplyEnd::Open},
        // A value reply for other ids answers an earlier read: the reply is still to come.
        {"only a late page reply", kItemRead, "1B 1D 1E 05 03 02 30 01 00 31 01 02 1B 1D 1F", ReplyEnd::Open},
        {"a late page reply, then the item's", kItemRead,
         "1B 1D 1E 05 03 02 30 01 00 31 01 02 1B 1D 1F 1B 1D 1E 05 03 01 24 01 05 1B 1D 1F", ReplyEnd::Complete},
        {"a late item reply, then the start of the page's", kPageRead,
         "1B 1D 1E 05 03 01 24 01 05 1B 1D 1F 1B 1D 1E 05 03 02 30", ReplyEnd::Partial},
        {"ids out of the asked order", kPageRead, "1B 1D 1E 05 03 02 31 01 00 30 01 02 1B 1D 1F", ReplyEnd::Open},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplyFrameEnd(Hex(c.command), Hex(c.reply)), c.end) << c.what;
}

// Byte by byte, a value reply is awaited from its head on and complete at its last byte, not one
// byte before.
TEST(ReplyFrame, AReplyComingByteByByteIsCompleteOnlyAtItsLastByte) {
    // The value of id 31 is 1B 1D, the beginning of a tail, directly before the real tail. The
    // prefix of 11 bytes also ends in 1B 1D 1F, inside the value of id 30.
    const QByteArray reply = Hex("1B 1D 1E 05 03 02 30 03 1B 1D 1F 31 02 1B 1D 1B 1D 1F");
    // The head is five bytes long, so shorter prefixes are Open. The loop stops one byte short of
    // the whole reply, which is checked after it.
    for (qsizetype n = 0; n < reply.size(); ++n)
        EXPECT_EQ(ReplyFrameEnd(Hex(kPageRead), reply.first(n)), n < 5 ? ReplyEnd::Open : ReplyEnd::Partial) << n;
    EXPECT_EQ(ReplyFrameEnd(Hex(kPageRead), reply), ReplyEnd::Complete);
}

// What comes before the reply that answers a value read and is itself a whole value reply for
// other ids is stale; anything else is left for the reply's reader to judge.
TEST(ReplyFrame, StaleBytesAreTheWholeValueRepliesForOtherIdsBeforeTheAnswer) {
    const char* late = "1B 1D 1E 05 03 02 30 01 00 31 01 02 1B 1D 1F";  // 15 bytes
    const char* item = "1B 1D 1E 05 03 01 24 01 05 1B 1D 1F";
    struct Stale {
        const char* what;
        const char* command;
        QByteArray reply;
        qsizetype stale;
    };
    const Stale cases[] = {
        {"the answer alone", kItemRead, Hex(item), 0},
        {"a late reply alone", kItemRead, Hex(late), 15},
        {"a late reply, then the answer", kItemRead, Hex(late) + Hex(item), 15},
        {"two late replies, then the answer", kItemRead, Hex(late) + Hex(late) + Hex(item), 30},
        {"garbage, a late reply, the answer", kItemRead, Hex("00 FF") + Hex(late) + Hex(item), 17},
        {"a late reply not whole yet", kItemRead, Hex(late).first(10), 0},
        {"a page reply answers the page read", kPageRead, Hex(late), 0},
        {"the same bytes for another command", "1B 1D 1E 12 05 1B 1D 1F", Hex(late), 0},
        {"no reply", kItemRead, QByteArray(), 0},
    };
    for (const Stale& c : cases) EXPECT_EQ(StaleReplyBytes(Hex(c.command), c.reply), c.stale) << c.what;
}

}  // namespace
}  // namespace ps
