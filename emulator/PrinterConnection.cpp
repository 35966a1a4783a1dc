/*
 * Queues the printer's replies for one host and hands them out when the clock allows. Write turns
 * bytes into events, has the printer process them and appends the replies; ReadTransfer and
 * ReadStream take from the front through TakeFromFront, and a front chunk that is not ready holds
 * back those behind it. m_pending tracks the queued bytes and must change with the queue. A chunk
 * with closeAfter stops input once queued and closes the connection once read.
 */
#include "emulator/PrinterConnection.h"

#include "emulator/VirtualPrinter.h"

namespace ps::emu {

PrinterConnection::PrinterConnection(VirtualPrinter& printer, const QString& transport)
    : m_printer(printer), m_id(printer.OpenConnection(transport)) {}

PrinterConnection::~PrinterConnection() {
    m_printer.CloseConnection(m_id, m_closed ? QStringLiteral("dropped by printer") : m_closeReason);
}

void PrinterConnection::Write(QByteArrayView bytes) {
    // m_closing is set when the closing chunk is queued, m_closed only when it has been read.
    if (m_closing || bytes.isEmpty()) return;
    const std::vector<StreamEvent> events = m_parser.Feed(bytes);
    if (events.empty()) return;
    for (ReplyChunk& chunk : m_printer.Process(m_id, events)) {
        if (m_closing) break;
        // An oversized chunk is skipped whole, but a later one may fit: with 15 MiB pending, 2 MiB
        // is dropped and 1 MiB still accepted.
        if (m_pending + chunk.bytes.size() > kMaxPendingOutput) continue;
        m_pending += chunk.bytes.size();
        m_closing = chunk.closeAfter;
        m_output.push_back(std::move(chunk));
    }
}

void PrinterConnection::Consumed(ReplyChunk& chunk) {
    if (chunk.closeAfter) {
        m_closed = true;
        m_output.clear();
        m_pending = 0;
    }
}

QByteArray PrinterConnection::ReadTransfer(qsizetype max, bool dropRest) {
    if (m_output.empty() || max <= 0) return {};
    ReplyChunk& front = m_output.front();
    if (front.readyAtMs > m_printer.GetClock().NowMs()) return {};
    return TakeFromFront(std::min(max, front.bytes.size()), dropRest);
}

// The queue must not be empty and n must not exceed the front chunk. Taking 4 of 10 bytes lowers
// m_pending by 4, or by 10 with dropRest.
QByteArray PrinterConnection::TakeFromFront(qsizetype n, bool dropRest) {
    ReplyChunk& front = m_output.front();
    QByteArray out = front.bytes.first(n);
    if (dropRest || n == front.bytes.size()) {
        m_pending -= front.bytes.size();
        // Moved out before the pop, because front then refers to a removed element and Consumed
        // may clear the queue.
        ReplyChunk done = std::move(front);
        m_output.pop_front();
        Consumed(done);
    } else {
        front.bytes.remove(0, n);
        m_pending -= n;
    }
    return out;
}

QByteArray PrinterConnection::ReadStream(qsizetype max) {
    QByteArray out;
    const std::int64_t now = m_printer.GetClock().NowMs();
    while (!m_output.empty() && out.size() < max && m_output.front().readyAtMs <= now) {
        out.append(TakeFromFront(std::min(max - out.size(), m_output.front().bytes.size()), false));
    }
    return out;
}

bool PrinterConnection::HasReadyOutput() const {
    return !m_output.empty() && m_output.front().readyAtMs <= m_printer.GetClock().NowMs();
}

std::optional<std::int64_t> PrinterConnection::NextReadyAt() const {
    if (m_output.empty()) return std::nullopt;
    return m_output.front().readyAtMs;
}

void PrinterConnection::DropOutput() {
    m_output.clear();
    m_pending = 0;
}

}  // namespace ps::emu
