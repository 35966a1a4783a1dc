#pragma once

// Everything the printer remembers: item values, adjustments, counters, clock, locks and the
// progress of its maintenance work. Plain data; VirtualPrinter guards it.

#include "emulator/PrinterStatus.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace ps::emu {

enum class PendingChange { None, Head, InkBox };

struct PrinterState {
    // Item values by id byte.
    std::map<std::uint8_t, std::int32_t> values;
    // Print alignment by print-mode code (12 02 01 q / item set with a mode byte).
    std::map<std::uint8_t, std::int32_t> alignment;
    // Vertical adjustment (11 31 00 v or lo hi; read by 12 14 00 and 12 16 00).
    std::int32_t verticalAdjust = 0;
    // Feed precision per feed distance on A120 mechanisms (11 31 00 d s; 12 16 00 d).
    std::array<std::uint8_t, 4> feedPerDistance{};
    // Ink drying time as the wire carries it: 10 ms units, or the step itself on A120.
    std::uint16_t dryingTime = 100;

    std::uint32_t totalPages = 0;
    std::uint32_t cartridgePages = 0;
    int inkLevelPercent = 100;
    bool inkBoxPresent = true;

    // The printer clock: local seconds since 1970 at clockBaseAtMs on the emulator's clock.
    std::int64_t clockBaseSeconds = 0;
    std::int64_t clockBaseAtMs = 0;
    std::optional<std::uint32_t> pendingClock;  // 10 1D, applied by the restart 11 01

    bool screenLocked = true;
    bool paperBoxLocked = true;
    QByteArray lastScreenLockCommand;

    // Black mark distances: print start position (GS ( F, 0.176 mm units) and the tear-off
    // distance (04 24, 1/144 inch).
    std::uint16_t printStartPosition = 0;
    std::uint16_t tearOffDistance = 0;
    std::uint16_t cutPosition = 0;

    // The head serial number as the 16 bytes of 11 33 04.
    QByteArray headSerial;
    bool headChangeMode = false;  // 11 13 00 on, 11 13 01 off
    PendingChange pendingChange = PendingChange::None;

    // A page-length measurement (00 1B) in progress: its result appears in item 4E at that time.
    std::optional<std::int64_t> measurementReadyAtMs;

    bool settingMode = false;  // between 05 01 and 05 02
    bool adjustMode = false;   // between 10 00 00 and 10 00 01
    int enterCount = 0;
    int saveCount = 0;
    int adjustCommitCount = 0;
    int cleanCount = 0;
    int deepCleanCount = 0;
    int bearingCleanCount = 0;
    int nozzleCheckCount = 0;
    int patternCount = 0;  // alignment, result and feed check patterns
    int resetCount = 0;    // ESC @
    int restartCount = 0;  // 11 01
    int unknownCommandCount = 0;
    int droppedFrameCount = 0;

    PrinterStatus status;
};

}  // namespace ps::emu
