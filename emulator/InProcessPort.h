#pragma once

// The printer as a device inside the same process: a function call per write and per read,
// with read time-outs measured on the printer's clock (a FakeClock makes them instant). A read
// returns bytes of one reply transfer; what it does not take of that transfer is lost, as on a
// USB bulk pipe (SetKeepUnreadRest keeps it instead). Thread-safe.

#include "emulator/PrinterConnection.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

namespace ps::emu {

class VirtualPrinter;

enum class ReadStatus { Data, TimedOut, Disconnected };

struct ReadResult {
    QByteArray bytes;
    ReadStatus status = ReadStatus::TimedOut;
};

class InProcessPort {
public:
    // Waiting for a reply looks at the printer this often (real clock) or advances a fake
    // clock in steps of this size.
    static constexpr std::int64_t kPollStepMs = 5;

    explicit InProcessPort(VirtualPrinter& printer, const QString& name = QStringLiteral("in-process"));
    ~InProcessPort();

    // False when the printer has dropped the connection (nothing is delivered then).
    bool Write(QByteArrayView bytes);
    // Waits up to timeoutMs for reply bytes and returns at most maxBytes of one transfer.
    ReadResult Read(qsizetype maxBytes, std::int64_t timeoutMs);
    // Drops reply bytes nobody has read.
    void Purge();

    bool Connected() const;
    // A fresh connection, after the printer dropped the last one.
    void Reconnect();

    std::uint8_t StatusByte() const;
    QByteArray DeviceId() const;
    void SetKeepUnreadRest(bool keep);
    VirtualPrinter& Printer() const { return m_printer; }

private:
    mutable std::mutex m_mutex;
    VirtualPrinter& m_printer;
    QString m_name;
    std::unique_ptr<PrinterConnection> m_connection;
    bool m_keepUnreadRest = false;
};

}  // namespace ps::emu
