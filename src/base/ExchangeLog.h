#pragma once

// The exchange log a user asks for (PRINTER_SETTINGS_LOG=FILE, printer-settings-cli --log FILE):
// one JSON object per line for every exchange with a printer, appended to a file of the user's
// own (mode 0600). Fields, shared with the emulator's --log where they mean the same:
//   t            wall-clock time the exchange ended, milliseconds since 1970-01-01 UTC
//   printer      the spooler queue; on the USB routes, which open a device and not a queue, the
//                device's port name
//   port         the port the bytes went to ("USB://...", "SOCKET://host:port", "SERIAL:...")
//   route        usb, usbip, driver/socket, driver/serial, driver/parallel, driver/usb,
//                driver/file, raw
//   hex, length  the bytes sent (hex of at most kMaxHexBytes of them) and their count
//   replyHex, replyLength  the same for the bytes received
//   ms           how long the exchange took
//   outcome      reply, no reply, refused, time-out, wrong reply, short reply, or stale (bytes
//                discarded, in replyHex)
//   note         why, for some outcomes
// Logging never changes the work: a file that cannot be opened or written is reported once (on
// standard error unless the owner says otherwise) and the exchanges go on without it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace ps {

class OutputDescriptor;

// WrongReply and ShortReply: bytes came, but not the answer the request asked for (the
// exchange's reader says so in a line of its own after the exchange's line).
// Stale: bytes an earlier exchange left (a reply that came after it had given up), discarded
// before or during the next exchange instead of being taken as its reply.
enum class ExchangeOutcome { Reply, NoReply, Refused, TimeOut, WrongReply, ShortReply, Stale };

QString ExchangeOutcomeName(ExchangeOutcome outcome);

// The bytes of one direction: the first kMaxHexBytes kept for the hex text, all of them counted.
struct LoggedBytes {
    static constexpr qsizetype kMaxHexBytes = 256;
    QByteArray head;
    std::int64_t length = 0;
    void Append(QByteArrayView bytes);
};

struct ExchangeRecord {
    QString printer;
    QString port;
    QString route;
    LoggedBytes sent;
    LoggedBytes received;
    std::int64_t ms = 0;
    ExchangeOutcome outcome = ExchangeOutcome::NoReply;
    QString note;
};

// "1B 1D 1E": two upper-case digits per byte, blank-separated (the emulator's log spells them so).
QString LoggedHex(QByteArrayView bytes);
// The JSON line (with its newline) for a record that ended at epochMs.
QByteArray ExchangeLogLine(const ExchangeRecord& record, std::int64_t epochMs);

// Thread-safe: the worker thread and the user-interface thread may log at once.
class ExchangeLog {
public:
    using Reporter = std::function<void(const QString&)>;
    // reporter: where the one report of a file that cannot be written goes (default: standard
    // error, after the program's name).
    explicit ExchangeLog(Reporter reporter = {});
    ~ExchangeLog();
    ExchangeLog(const ExchangeLog&) = delete;
    ExchangeLog& operator=(const ExchangeLog&) = delete;

    // Appends to path from now on (made with mode 0600; an existing file is kept and narrowed to
    // 0600; a device or FIFO is written as it is). False, reported, when the file cannot be
    // opened, a FIFO without a reader among them: nothing is logged then. Never waits.
    bool Open(const QString& path);
    void Close();
    // Cheap: callers skip collecting what they would log while no file is open.
    bool IsOpen() const { return m_open.load(std::memory_order_relaxed); }
    // The file asked for last (also when it could not be opened).
    QString Path() const;

    void Write(const ExchangeRecord& record);

private:
    void Report(const QString& text);

    Reporter m_reporter;
    mutable std::mutex m_mutex;
    std::unique_ptr<OutputDescriptor> m_file;
    QString m_path;
    bool m_reported = false;
    std::atomic<bool> m_open{false};
};

}  // namespace ps
