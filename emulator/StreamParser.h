#pragma once

// Splits the byte stream a printer receives into framed commands (1B 1D 1E ... 1B 1D 1F) and
// printed data. Like the printer, it reads the printed data as ESC/P command data: the data
// bytes of bit images and other commands with a byte count are skipped as data, so a raster
// pattern that happens to contain 1B 1D 1E does not open a frame. It reports form feeds,
// resets (ESC @) and the print position set by GS ( F. State carries over between writes, so
// a command may arrive in pieces. Memory is bounded: a frame body longer than kMaxFrameBody is
// dropped and the bytes up to its tail are discarded.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace ps::emu {

struct StreamEvent {
    enum class Kind {
        Frame,          // bytes: the frame body between head and tail
        PrintedData,    // bytes: a run of unframed bytes
        FrameDropped,   // value: bytes dropped (an oversized frame, or one cut off by a new head)
        FormFeed,       // 0C in the printed data
        Reset,          // ESC @
        PrintPosition,  // GS ( F: code = function (1 print start, 2 cut), value = the distance
    };
    Kind kind;
    QByteArray bytes;
    std::int64_t value = 0;
    int code = 0;
};

class StreamParser {
public:
    static constexpr qsizetype kMaxFrameBody = 64 * 1024;

    std::vector<StreamEvent> Feed(QByteArrayView bytes);
    // Forgets any partial command (a new connection starts clean).
    void Reset();
    bool InsideFrame() const { return m_state == State::Frame || m_state == State::DroppingFrame; }

private:
    enum class State {
        Text,
        Esc,         // after 1B
        EscGs,       // after 1B 1D: 1E opens a frame
        Gs,          // after 1D in printed data
        Params,      // collecting a command's parameter bytes
        SkipData,    // skipping a command's data bytes
        RleCount,    // run-length compressed raster: next counter byte
        RleLiteral,  // ... literal bytes
        RleRepeat,   // ... the byte to repeat
        Frame,
        DroppingFrame,
    };
    enum class ParamCommand { EscStar, EscDot, EscParen, GsParen, EscC, Fixed, ZeroTerminated };

    void Step(std::uint8_t b, std::vector<StreamEvent>& events);
    void StepEsc(std::uint8_t b, std::vector<StreamEvent>& events);
    void StepParams(std::uint8_t b, std::vector<StreamEvent>& events);
    void StepFrame(std::uint8_t b, std::vector<StreamEvent>& events);
    void StartParams(ParamCommand command, int count);
    void FinishParams(std::vector<StreamEvent>& events);
    void Print(std::uint8_t b) { m_printed.append(static_cast<char>(b)); }
    void FlushPrinted(std::vector<StreamEvent>& events);
    void StartFrame(std::vector<StreamEvent>& events);

    State m_state = State::Text;
    QByteArray m_printed;
    QByteArray m_frame;
    std::int64_t m_dropped = 0;
    std::uint8_t m_last1 = 0, m_last2 = 0;  // last two bytes while dropping a frame

    ParamCommand m_paramCommand = ParamCommand::Fixed;
    int m_paramsWanted = 0;
    QByteArray m_params;
    std::int64_t m_skipLeft = 0;
    // GS ( F: the first data bytes are kept to read the function and distance.
    QByteArray m_gsData;
    bool m_keepGsData = false;
    // Run-length raster: decoded bytes still to come, and the current run.
    std::int64_t m_rleLeft = 0;
    int m_rleRun = 0;
};

}  // namespace ps::emu
