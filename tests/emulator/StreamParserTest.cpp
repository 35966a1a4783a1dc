/*
 * Feeds hex streams to StreamParser and checks the events it returns. Each Feed call gives a list
 * of events, and Collect folds it into a running Parsed, so the results of many calls on one
 * parser add up. The parser keeps its place inside an unfinished command between calls, which is
 * why a stream must give the same result in pieces as in one write, until Reset discards that
 * state.
 */
#include "EmulatorTestSupport.h"

#include "emulator/StreamParser.h"

namespace ps::emu::test {
namespace {

struct Parsed {
    QList<QByteArray> frames;
    QByteArray printed;
    int formFeeds = 0;
    int resets = 0;
    int dropped = 0;
    QList<std::pair<int, std::int64_t>> positions;
};

Parsed Collect(const std::vector<StreamEvent>& events, Parsed p = {}) {
    for (const StreamEvent& e : events) {
        switch (e.kind) {
            case StreamEvent::Kind::Frame: p.frames << e.bytes; break;
            case StreamEvent::Kind::PrintedData: p.printed += e.bytes; break;
            // The 0C also arrives as printed data, so this counts form feeds without taking the
            // byte away; Reset does the same for 1B 40.
            case StreamEvent::Kind::FormFeed: ++p.formFeeds; break;
            case StreamEvent::Kind::Reset: ++p.resets; break;
            case StreamEvent::Kind::FrameDropped: ++p.dropped; break;
            case StreamEvent::Kind::PrintPosition: p.positions.append({e.code, e.value}); break;
        }
    }
    return p;
}

// Feeds the stream in pieces cut at every multiple of step.
Parsed FeedInSteps(const QByteArray& stream, qsizetype step) {
    StreamParser parser;
    Parsed p;
    // The last piece may be shorter: 8 bytes in steps of 3 go in as 3, 3 and 2.
    for (qsizetype i = 0; i < stream.size(); i += step)
        p = Collect(parser.Feed(QByteArrayView(stream).sliced(i, std::min(step, stream.size() - i))), p);
    return p;
}

struct StreamCase {
    const char* name;
    const char* stream;
    QList<const char*> frames;  // bodies
    const char* printed;
    int formFeeds;
    int resets;
};

class StreamSplitting : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamSplitting, SameCommandsWhereverTheWritesAreCut) {
    const StreamCase c = GetParam();
    const QByteArray stream = Hex(c.stream);
    // From one byte per write up to the whole stream in one, so heads, tails and length fields get
    // cut too.
    for (qsizetype step = 1; step <= stream.size(); ++step) {
        SCOPED_TRACE(step);
        const Parsed p = FeedInSteps(stream, step);
        ASSERT_EQ(p.frames.size(), c.frames.size());
        for (qsizetype i = 0; i < p.frames.size(); ++i) EXPECT_EQ(ToHexText(p.frames[i]), QLatin1String(c.frames[i]));
        EXPECT_EQ(ToHexText(p.printed), QLatin1String(c.printed));
        EXPECT_EQ(p.formFeeds, c.formFeeds);
        EXPECT_EQ(p.resets, c.resets);
    }
}

// In the bit image row 05 00 announces five data bytes, so 1B 1D 1E 10 01 is image and the next
// head opens a real command. In the row with a new head, the unfinished 05 03 02 appears neither
// as a frame nor as print. In the black mark row 04 00 is the parameter length, which leaves 1B 40
// as a reset.
INSTANTIATE_TEST_SUITE_P(
    Streams, StreamSplitting,
    testing::Values(StreamCase{"item set in one write",
                               "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F",
                               {"05 01", "04 22 01", "05 02"},
                               "",
                               0,
                               0},
                    StreamCase{"printed text around a frame",
                               "41 42 0D 0A 1B 1D 1E 12 0E 1B 1D 1F 43 0C",
                               {"12 0E"},
                               "41 42 0D 0A 43 0C",
                               1,
                               0},
                    StreamCase{"ESC sequences stay printed data",
                               "1B 40 1B 55 01 1B 4A 18 1B 1D 1E 10 09 81 1B 1D 1F 0C",
                               {"10 09 81"},
                               "1B 40 1B 55 01 1B 4A 18 0C",
                               1,
                               1},
                    StreamCase{"bit image data holding a frame head is data",
                               "1B 2A 00 05 00 1B 1D 1E 10 01 1B 1D 1E 06 03 1B 1D 1F",
                               {"06 03"},
                               "1B 2A 00 05 00 1B 1D 1E 10 01",
                               0,
                               0},
                    StreamCase{"a new head drops the unfinished command",
                               "1B 1D 1E 05 03 02 1B 1D 1E 12 09 1B 1D 1F",
                               {"12 09"},
                               "",
                               0,
                               0},
                    StreamCase{"black mark print position",
                               "1D 28 46 04 00 01 00 38 02 1B 40 1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F",
                               {"05 01", "05 02"},
                               "1D 28 46 04 00 01 00 38 02 1B 40",
                               0,
                               1},
                    StreamCase{"form feed alone", "0C", {}, "0C", 1, 0}),
    [](const testing::TestParamInfo<StreamCase>& caseInfo) {
        // gtest does not accept spaces in these names, so they become underscores. The cast
        // matters because isalnum is undefined for negative char values.
        std::string n = caseInfo.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(StreamParserTest, ReportsThePrintPositionOfGsParenF) {
    StreamParser parser;
    // 04 00 is the length, 01 the code, and 38 02 the value, low byte first, which gives 0x238.
    const Parsed p = Collect(parser.Feed(Hex("1D 28 46 04 00 01 00 38 02 1D 28 46 04 00 02 00 2E 06")));
    ASSERT_EQ(p.positions.size(), 2);
    EXPECT_EQ(p.positions[0], (std::pair<int, std::int64_t>{1, 0x238}));
    EXPECT_EQ(p.positions[1], (std::pair<int, std::int64_t>{2, 0x62E}));
}

TEST(StreamParserTest, CompressedRasterIsSkippedAsData) {
    // ESC . 1 (run-length), 1 row of 16 dots = 2 bytes: a repeat of 2 bytes of 1B, then a frame.
    StreamParser parser;
    // The data is counted unpacked: FF 1B stands for 1B 1B, which fills the row's two bytes.
    // Taking one byte more would swallow the start of the head that follows.
    const Parsed p = Collect(parser.Feed(Hex("1B 2E 01 14 14 01 10 00 FF 1B 1B 1D 1E 12 09 1B 1D 1F")));
    ASSERT_EQ(p.frames.size(), 1);
    EXPECT_EQ(p.frames[0], Hex("12 09"));
}

TEST(StreamParserTest, OversizedFrameIsDroppedAndTheNextOneParsed) {
    StreamParser parser;
    QByteArray stream = Hex("1B 1D 1E 05 03");
    stream.append(QByteArray(1024 * 1024, '\x41'));
    stream.append(Hex("1B 1D 1F 1B 1D 1E 12 0E 1B 1D 1F"));
    Parsed p;
    for (qsizetype i = 0; i < stream.size(); i += 4096)
        p = Collect(parser.Feed(QByteArrayView(stream).sliced(i, std::min<qsizetype>(4096, stream.size() - i))), p);
    // The frame is spread over more than 250 Feed calls but must be reported as dropped once, with
    // none of its bytes turning into print.
    EXPECT_EQ(p.dropped, 1);
    ASSERT_EQ(p.frames.size(), 1);
    EXPECT_EQ(p.frames[0], Hex("12 0E"));
    EXPECT_TRUE(p.printed.isEmpty());
}

TEST(StreamParserTest, ResetForgetsAPartialCommand) {
    StreamParser parser;
    parser.Feed(Hex("1B 1D 1E 05 03 01"));
    EXPECT_TRUE(parser.InsideFrame());
    parser.Reset();
    EXPECT_FALSE(parser.InsideFrame());
    // Without the reset these bytes would complete the frame 05 03 01 24. After it there is no
    // open frame for the tail to close.
    const Parsed p = Collect(parser.Feed(Hex("24 1B 1D 1F")));
    EXPECT_TRUE(p.frames.isEmpty());
}

}  // namespace
}  // namespace ps::emu::test
