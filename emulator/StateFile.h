#pragma once

// Keeps the printer's remembered values across runs (--state FILE): a JSON object written
// whole (temporary file and rename). A file that cannot be read, is too large or holds values
// of the wrong kind is refused as a whole; the printer then starts from its profile.

#include "emulator/PrinterState.h"

#include <QString>

#include <cstdint>

namespace ps::emu {

class StateFile {
public:
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    // clockOffsetSeconds: the printer clock minus the computer's local time.
    static bool Save(const QString& path, const PrinterState& state, std::int64_t clockOffsetSeconds,
                     QString* error = nullptr);
    static bool Load(const QString& path, PrinterState& state, std::int64_t& clockOffsetSeconds,
                     QString* error = nullptr);
};

}  // namespace ps::emu
