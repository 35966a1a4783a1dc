// The emulator's stream parser on any byte stream: frames, printed data, dropped frames and
// print positions, the stream fed whole or in two pieces.

#include "FuzzCheck.h"

#include "emulator/StreamParser.h"

#include <vector>

using namespace ps::emu;

namespace {

// What a stream says, whatever writes it came in: the events other than printed data in order,
// each with the number of printed bytes before it, and all printed bytes. (Form feeds and resets
// are reported as they come, printed data when a write ends or a frame starts, so cutting the
// stream moves printed data between them.)
struct Transcript {
    std::vector<StreamEvent> events;
    std::vector<qsizetype> printedBeforeFrame;
    QByteArray printed;

    explicit Transcript(const std::vector<StreamEvent>& all) {
        for (const StreamEvent& e : all) {
            if (e.kind == StreamEvent::Kind::PrintedData) {
                printed += e.bytes;
                continue;
            }
            events.push_back(e);
            if (e.kind == StreamEvent::Kind::Frame) printedBeforeFrame.push_back(printed.size());
        }
    }
    bool operator==(const Transcript& other) const {
        if (printed != other.printed || printedBeforeFrame != other.printedBeforeFrame ||
            events.size() != other.events.size())
            return false;
        for (size_t i = 0; i < events.size(); ++i) {
            const StreamEvent& a = events[i];
            const StreamEvent& b = other.events[i];
            if (a.kind != b.kind || a.bytes != b.bytes || a.value != b.value || a.code != b.code) return false;
        }
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArrayView all(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const qsizetype cut = all.isEmpty() ? 0 : data[0] % (all.size() + 1);

    StreamParser whole;
    const std::vector<StreamEvent> events = whole.Feed(all);
    qsizetype printed = 0;
    qsizetype framed = 0;
    for (const StreamEvent& e : events) {
        switch (e.kind) {
            case StreamEvent::Kind::Frame:
                // A frame body is bounded and never holds the tail that closed it.
                FUZZ_CHECK(e.bytes.size() <= StreamParser::kMaxFrameBody);
                framed += e.bytes.size() + 6;
                break;
            case StreamEvent::Kind::PrintedData:
                FUZZ_CHECK(!e.bytes.isEmpty());
                printed += e.bytes.size();
                break;
            case StreamEvent::Kind::FrameDropped: FUZZ_CHECK(e.value > 0 && e.value <= all.size()); break;
            case StreamEvent::Kind::PrintPosition: FUZZ_CHECK(e.value >= 0 && e.value <= 65535); break;
            default: break;
        }
    }
    // No byte is reported twice.
    FUZZ_CHECK(printed + framed <= all.size());

    StreamParser pieces;
    std::vector<StreamEvent> split = pieces.Feed(all.first(cut));
    for (StreamEvent& e : pieces.Feed(all.sliced(cut))) split.push_back(std::move(e));
    FUZZ_CHECK(Transcript(events) == Transcript(split));
    FUZZ_CHECK(whole.InsideFrame() == pieces.InsideFrame());

    whole.Reset();
    FUZZ_CHECK(!whole.InsideFrame());
    return 0;
}
