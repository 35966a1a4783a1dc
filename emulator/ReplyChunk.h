#pragma once

#include <QByteArray>

#include <cstdint>

namespace ps::emu {

// One transfer from the printer to the host: a reply, or the separate image of a file request.
struct ReplyChunk {
    QByteArray bytes;
    std::int64_t readyAtMs = 0;  // not readable before this time
    bool closeAfter = false;     // the connection drops once these bytes are out
};

}  // namespace ps::emu
