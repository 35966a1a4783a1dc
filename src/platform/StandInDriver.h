#pragma once

// Our stand-in for the maker's printer driver on the driver data channel: it reads the command
// from the channel's block, sends it to the device that the printer's port names (a USB
// printer, a TCP socket, a serial tty, or a write-only device or file), waits a bounded time for
// the reply, and puts the reply back into the block. With an exchange log, each query is one
// line (route driver/socket, driver/serial, driver/parallel, driver/usb or driver/file).

#include "base/ExchangeLog.h"
#include "platform/Clock.h"
#include "platform/LingeringConnections.h"
#include "platform/PrinterDriver.h"

#include <functional>
#include <mutex>
#include <set>

namespace ps {

class Spooler;
class DeviceTransport;
class UsbBus;
class SharedMemory;

class StandInDriver final : public PrinterDriver {
public:
    struct Timing {
        int writeTimeoutMs = 2000;
        int replyTimeoutMs = 3000;  // for the first reply bytes
        // A reply whose end cannot be told from its frame (ReplyFrame) is complete when nothing
        // more comes for this long; one that ends with a likely frame tail, after settleMs. A
        // reply of a known layout that is not whole yet waits up to partialMs for each next
        // piece, so a slow line or a busy machine cannot cut it.
        int quietMs = 100;
        int settleMs = 20;
        int partialMs = 1000;
        // A readable socket or serial connection stays open this long after an exchange, for
        // bytes the printer sends late; 0 closes it at once.
        int lingerMs = 2000;
        // At most so many connections are kept open (the longest idle is closed first).
        int mostKept = LingeringConnections::kMostKept;
    };

    // clock: what the linger time is measured on (nullptr: the system's).
    StandInDriver(Spooler& spooler, DeviceTransport* devices, UsbBus* usb, SharedMemory& memory, Timing timing,
                  Clock* clock = nullptr);
    StandInDriver(Spooler& spooler, DeviceTransport* devices, UsbBus* usb, SharedMemory& memory)
        : StandInDriver(spooler, devices, usb, memory, Timing{}) {}

    std::optional<std::uint32_t> QueryValue(const QString& printerName, const QString& valueName) override;
    void EndWork(const QString& printerName) override;

    // Logs every exchange to log while it is open; usbRoute names the USB printers' route
    // after "driver/" ("usb", "usbip"). Set before the first query.
    void SetExchangeLog(ExchangeLog* log, const QString& usbRoute = QStringLiteral("usb"));

private:
    // Why an exchange brought no reply, and what it discarded, for the log.
    struct Trouble {
        bool timedOut = false;
        bool failed = false;  // the device failed while reading
        QString why;
        QByteArray stale;  // bytes an earlier exchange left, not taken as the reply
    };
    // Reads at most `most` bytes within timeoutMs (empty on time-out).
    using ReadFn = std::function<QByteArray(qsizetype most, int timeoutMs, bool* ok, bool* timedOut)>;
    // USB ports whose last exchange gave up before its reply came; thread-safe.
    struct PortSet {
        void Add(const QString& portName);
        bool Take(const QString& portName);
        std::mutex mutex;
        std::set<QString> ports;
    };
    // More stale bytes than this are not looked at: a line that never falls quiet.
    static constexpr qsizetype kMostStaleBytes = 1 << 20;

    // How long to wait for more of this reply; 0 when it is complete.
    int MoreWithin(const QByteArray& command, const QByteArray& reply) const;
    // Sends the command and collects at most wanted reply bytes; nullopt when the device failed.
    std::optional<QByteArray> ExchangeUsb(const QString& portName, const QByteArray& command, qsizetype wanted,
                                          Trouble& trouble);
    std::optional<QByteArray> ExchangeDevice(const QString& portName, const QByteArray& command, qsizetype wanted,
                                             Trouble& trouble);
    QString RouteOf(const QString& portName) const;
    // Takes what the line holds now (waiting waitMs for each piece): bytes no command asked for.
    static QByteArray DrainStale(const ReadFn& read, int waitMs);
    // Collects the reply to command, at most wanted bytes; stale value replies before it go to
    // trouble.stale. nullopt when the device failed before any byte came.
    std::optional<QByteArray> ReadReply(const ReadFn& read, const QByteArray& command, qsizetype wanted,
                                        Trouble& trouble);
    // Whether the exchange ended waiting for a reply that had not come whole: what the printer
    // sends later is stale.
    static bool GaveUp(const QByteArray& command, const std::optional<QByteArray>& reply, const Trouble& trouble);

    Spooler& m_spooler;
    DeviceTransport* m_devices;
    UsbBus* m_usb;
    SharedMemory& m_memory;
    Timing m_timing;
    SystemClock m_systemClock;
    Clock& m_clock;
    LingeringConnections m_lingering;
    PortSet m_usbGaveUp;
    ExchangeLog* m_log = nullptr;
    QString m_usbRoute = QStringLiteral("usb");
};

}  // namespace ps
