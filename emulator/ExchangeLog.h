#pragma once

// The machine-readable log of the exchanges (--log FILE): one JSON object per line for every
// frame received, every run of printed data, every reply sent and every connection event,
// with the bytes as hex text. Fields: t (ms on the emulator clock), conn, dir ("in", "out" or
// "-"), type, hex, length, and for some types a note. A FIFO without a reader is refused, not
// waited for.

#include "base/OutputDescriptor.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>

namespace ps::emu {

class ExchangeLog {
public:
    // Printed data is logged with at most this many bytes of hex.
    static constexpr qsizetype kMaxPrintedHex = 256;

    bool Open(const QString& path, QString* error = nullptr);
    bool IsOpen() const { return m_file != nullptr; }

    void Frame(std::int64_t t, int conn, QByteArrayView body, const QString& note = {});
    void Printed(std::int64_t t, int conn, QByteArrayView bytes);
    void Reply(std::int64_t t, int conn, QByteArrayView bytes, std::int64_t readyAt, const QString& note = {});
    void Event(std::int64_t t, int conn, const QString& type, const QString& note = {});

private:
    void Write(std::int64_t t, int conn, const char* dir, const QString& type, QByteArrayView bytes, qsizetype length,
               const QString& note, std::int64_t readyAt = -1);

    std::unique_ptr<OutputDescriptor> m_file;
};

}  // namespace ps::emu
