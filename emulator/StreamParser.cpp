#include "emulator/StreamParser.h"

namespace ps::emu {

namespace {

// Head and tail of a frame share the first two bytes, ESC GS; only the third tells an opening from
// an end.
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kGs = 0x1D;
constexpr std::uint8_t kHeadEnd = 0x1E;
constexpr std::uint8_t kTailEnd = 0x1F;
constexpr std::uint8_t kFormFeed = 0x0C;

// ESC/P commands with one parameter byte.
bool TakesOneParameter(std::uint8_t c) {
    switch (c) {
        case 'J':
        case 'j':
        case 'U':
        case '3':
        case 'A':
        case '+':
        case 'x':
        case 'k':
        case 'l':
        case 'Q':
        case 'R':
        case 't':
        case 'p':
        case 'w':
        case 'S':
        case '!':
        case '-':
        case 'W':
        case 'N':
        case 'r':
        case 'a':
        case 'I':
        case 'q':
        case 'X':
        case 'f':
        case 'c': return true;
        default: return false;
    }
}

// Bytes per column of ESC * bit images, by density mode.
int BytesPerColumn(std::uint8_t mode) {
    switch (mode) {
        case 32:
        case 33:
        case 38:
        case 39:
        case 40: return 3;
        case 71:
        case 72:
        case 73: return 6;
        default: return 1;
    }
}

int Byte(const QByteArray& bytes, qsizetype i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

}  // namespace

std::vector<StreamEvent> StreamParser::Feed(QByteArrayView bytes) {
    std::vector<StreamEvent> events;
    for (const char c : bytes) Step(static_cast<std::uint8_t>(c), events);
    // Printed bytes do not wait for the next call. An ESC or ESC GS at the end of the input is not
    // in m_printed yet; it stays in m_state until the next byte decides its meaning.
    FlushPrinted(events);
    return events;
}

void StreamParser::Reset() {
    // m_last1, m_last2, m_paramCommand and m_paramsWanted need no clearing, as they are set on
    // entry to the states that read them.
    m_state = State::Text;
    m_printed.clear();
    m_frame.clear();
    m_params.clear();
    m_gsData.clear();
    m_dropped = 0;
    m_skipLeft = 0;
    m_rleLeft = 0;
    m_rleRun = 0;
    m_keepGsData = false;
}

void StreamParser::FlushPrinted(std::vector<StreamEvent>& events) {
    if (m_printed.isEmpty()) return;
    events.push_back({StreamEvent::Kind::PrintedData, m_printed});
    m_printed.clear();
}

void StreamParser::StartFrame(std::vector<StreamEvent>& events) {
    // Flushing first keeps the order: bytes printed before the frame are reported before its
    // event.
    FlushPrinted(events);
    m_frame.clear();
    m_state = State::Frame;
}

void StreamParser::Step(std::uint8_t b, std::vector<StreamEvent>& events) {
    switch (m_state) {
        case State::Text:
            if (b == kEsc) {
                m_state = State::Esc;  // held back until it is known not to open a frame
            } else if (b == kGs) {
                Print(b);
                m_state = State::Gs;
            } else {
                Print(b);
                if (b == kFormFeed) events.push_back({StreamEvent::Kind::FormFeed, {}});
            }
            return;
        case State::Esc: StepEsc(b, events); return;
        case State::EscGs:
            if (b == kHeadEnd) {
                StartFrame(events);
            } else {
                Print(kEsc);
                m_state = State::Text;
                Step(kGs, events);
                Step(b, events);
            }
            return;
        case State::Gs:
            if (b == '(') {
                Print(b);
                StartParams(ParamCommand::GsParen, 3);
            } else {
                m_state = State::Text;
                Step(b, events);
            }
            return;
        case State::Params: StepParams(b, events); return;
        case State::SkipData:
            Print(b);
            if (m_keepGsData && m_gsData.size() < 8) m_gsData.append(static_cast<char>(b));
            if (--m_skipLeft <= 0) {
                m_state = State::Text;
                if (m_keepGsData && m_gsData.size() >= 4) {
                    StreamEvent e{StreamEvent::Kind::PrintPosition, {}};
                    e.code = Byte(m_gsData, 0);
                    e.value = Byte(m_gsData, 2) + 256 * Byte(m_gsData, 3);
                    events.push_back(e);
                }
                m_keepGsData = false;
            }
            return;
        case State::RleCount:
            Print(b);
            if (b < 128) {
                m_rleRun = b + 1;
                m_state = State::RleLiteral;
            } else {
                m_rleRun = 257 - b;
                m_state = State::RleRepeat;
            }
            return;
        case State::RleLiteral:
            Print(b);
            --m_rleLeft;
            if (--m_rleRun <= 0 || m_rleLeft <= 0) m_state = m_rleLeft > 0 ? State::RleCount : State::Text;
            return;
        case State::RleRepeat:
            Print(b);
            m_rleLeft -= m_rleRun;
            m_state = m_rleLeft > 0 ? State::RleCount : State::Text;
            return;
        case State::Frame: StepFrame(b, events); return;
        case State::DroppingFrame:
            ++m_dropped;
            if (m_last2 == kEsc && m_last1 == kGs && (b == kTailEnd || b == kHeadEnd)) {
                events.push_back({StreamEvent::Kind::FrameDropped, {}, m_dropped});
                m_dropped = 0;
                m_last1 = m_last2 = 0;
                if (b == kHeadEnd)
                    StartFrame(events);
                else
                    m_state = State::Text;
                return;
            }
            m_last2 = m_last1;
            m_last1 = b;
            return;
    }
}

void StreamParser::StepEsc(std::uint8_t b, std::vector<StreamEvent>& events) {
    if (b == kGs) {
        m_state = State::EscGs;
        return;
    }
    Print(kEsc);
    if (b == kEsc) {  // the first ESC was printed data; the second may open a frame
        m_state = State::Esc;
        return;
    }
    Print(b);
    m_state = State::Text;
    if (b == '@') {
        events.push_back({StreamEvent::Kind::Reset, {}});
    } else if (b == '*') {
        StartParams(ParamCommand::EscStar, 3);
    } else if (b == '.') {
        StartParams(ParamCommand::EscDot, 6);
    } else if (b == '(') {
        StartParams(ParamCommand::EscParen, 3);
    } else if (b == 'C') {
        StartParams(ParamCommand::EscC, 1);
    } else if (b == 'D' || b == 'B') {
        // The list ends at a zero or at the 33rd byte, so a missing terminator cannot swallow the
        // rest of the stream.
        StartParams(ParamCommand::ZeroTerminated, 33);
    } else if (b == '$' || b == '\\') {
        StartParams(ParamCommand::Fixed, 2);
    } else if (TakesOneParameter(b)) {
        StartParams(ParamCommand::Fixed, 1);
    }
}

void StreamParser::StartParams(ParamCommand command, int count) {
    m_paramCommand = command;
    m_paramsWanted = count;
    m_params.clear();
    m_state = State::Params;
}

void StreamParser::StepParams(std::uint8_t b, std::vector<StreamEvent>& events) {
    Print(b);
    m_params.append(static_cast<char>(b));
    if (m_paramCommand == ParamCommand::ZeroTerminated) {
        if (b == 0 || m_params.size() >= m_paramsWanted) m_state = State::Text;
        return;
    }
    if (m_paramCommand == ParamCommand::EscC && m_params.size() == 1 && b == 0) {
        m_paramsWanted = 2;  // ESC C 0 n: page length in inches
        return;
    }
    if (m_params.size() >= m_paramsWanted) FinishParams(events);
}

void StreamParser::FinishParams(std::vector<StreamEvent>&) {
    m_state = State::Text;
    std::int64_t skip = 0;
    switch (m_paramCommand) {
        case ParamCommand::EscStar:
            skip = static_cast<std::int64_t>(Byte(m_params, 1) + 256 * Byte(m_params, 2)) *
                   BytesPerColumn(static_cast<std::uint8_t>(Byte(m_params, 0)));
            break;
        case ParamCommand::EscDot: {
            const std::int64_t rows = Byte(m_params, 3);
            const std::int64_t dots = Byte(m_params, 4) + 256 * Byte(m_params, 5);
            const std::int64_t total = rows * ((dots + 7) / 8);
            if (Byte(m_params, 0) == 0) {
                skip = total;
            } else if (Byte(m_params, 0) == 1 && total > 0) {
                m_rleLeft = total;
                m_state = State::RleCount;
                return;
            }
            break;
        }
        case ParamCommand::EscParen: skip = Byte(m_params, 1) + 256 * Byte(m_params, 2); break;
        case ParamCommand::GsParen:
            skip = Byte(m_params, 1) + 256 * Byte(m_params, 2);
            m_keepGsData = Byte(m_params, 0) == 'F';
            m_gsData.clear();
            break;
        case ParamCommand::EscC:
        case ParamCommand::Fixed:
        case ParamCommand::ZeroTerminated: break;
    }
    if (skip > 0) {
        m_skipLeft = skip;
        m_state = State::SkipData;
    } else {
        m_keepGsData = false;
    }
}

void StreamParser::StepFrame(std::uint8_t b, std::vector<StreamEvent>& events) {
    m_frame.append(static_cast<char>(b));
    const qsizetype n = m_frame.size();
    if (n >= 3 && Byte(m_frame, n - 3) == kEsc && Byte(m_frame, n - 2) == kGs) {
        if (b == kTailEnd) {
            m_frame.chop(3);
            events.push_back({StreamEvent::Kind::Frame, m_frame});
            m_frame.clear();
            m_state = State::Text;
            return;
        }
        if (b == kHeadEnd) {  // a new command before this one ended: this one is lost
            // n includes the new head but not the lost one, both three bytes long, so it equals
            // the lost head plus body: 10 body bytes give 13. The state stays Frame for the new
            // body.
            events.push_back({StreamEvent::Kind::FrameDropped, {}, n});
            m_frame.clear();
            return;
        }
    }
    // The extra 2 leaves room for the tail's ESC GS, so a body of exactly kMaxFrameBody bytes
    // still passes.
    if (n > kMaxFrameBody + 2) {
        // The 3 counts the head, which was never stored in m_frame. Keeping the last two bytes
        // lets a tail that has already begun be recognised while dropping.
        m_dropped = n + 3;
        m_last2 = static_cast<std::uint8_t>(Byte(m_frame, n - 2));
        m_last1 = b;
        m_frame.clear();
        m_frame.squeeze();
        m_state = State::DroppingFrame;
    }
}

}  // namespace ps::emu
