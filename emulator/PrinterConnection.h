#pragma once

// One host's connection to the virtual printer: its own stream parser (a partial command of
// one connection never mixes with another's) and its own queue of reply transfers. Every
// transport (in-process port, TCP, later USB/IP) drives one of these per client; this is the
// seam between the printer and the ways to reach it. Not thread-safe: a transport serialises
// its calls.

#include "emulator/ReplyChunk.h"
#include "emulator/StreamParser.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <deque>
#include <optional>

namespace ps::emu {

class VirtualPrinter;

class PrinterConnection {
public:
    // Unread replies beyond this are dropped (a host that writes and never reads).
    static constexpr qsizetype kMaxPendingOutput = 16 * 1024 * 1024;

    PrinterConnection(VirtualPrinter& printer, const QString& transport);
    ~PrinterConnection();
    PrinterConnection(const PrinterConnection&) = delete;
    PrinterConnection& operator=(const PrinterConnection&) = delete;

    // Bytes from the host. Ignored once the printer has dropped the connection.
    void Write(QByteArrayView bytes);

    // Up to max bytes of the first transfer that is ready now. With dropRest, what the read
    // does not take of that transfer is lost, as on a USB bulk pipe; otherwise it stays.
    QByteArray ReadTransfer(qsizetype max, bool dropRest);
    // Every ready byte in order, across transfers, up to max (stream transports).
    QByteArray ReadStream(qsizetype max);

    bool HasReadyOutput() const;
    // When the next queued transfer becomes readable (nullopt: nothing queued).
    std::optional<std::int64_t> NextReadyAt() const;
    qsizetype PendingBytes() const { return m_pending; }
    void DropOutput();

    // The printer dropped the connection (a fault) and everything sent before that was read.
    bool Closed() const { return m_closed; }
    int Id() const { return m_id; }
    VirtualPrinter& Printer() const { return m_printer; }
    // Records why the transport ends the connection (logged when the object goes).
    void SetCloseReason(const QString& reason) { m_closeReason = reason; }

private:
    void Consumed(ReplyChunk& chunk);
    // Takes n bytes of the first reply transfer; the transfer goes when it is used up or dropRest.
    QByteArray TakeFromFront(qsizetype n, bool dropRest);

    VirtualPrinter& m_printer;
    StreamParser m_parser;
    std::deque<ReplyChunk> m_output;
    qsizetype m_pending = 0;
    int m_id = 0;
    bool m_closing = false;
    bool m_closed = false;
    QString m_closeReason = QStringLiteral("closed by host");
};

}  // namespace ps::emu
