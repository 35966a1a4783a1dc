/*
 * Turns integer handles into bulk transfers on a USB bus and keeps two records beside each opened
 * device: one to recognise bytes that belong to an earlier exchange, one for the exchange log. A
 * write first decides whether to empty the device, then sends; a read strips stale replies, then
 * notes what is left, and that note decides whether the next write on the same port must drain.
 * One mutex guards the tables, while transfers, bus calls and log writes run outside it, so that a
 * slow device does not hold up other threads.
 */
#include "platform/UsbPortLibrary.h"

#include "base/Diag.h"
#include "platform/Clock.h"
#include "platform/ReplyFrame.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ps {

namespace {

// A drain's reads wait this long for each piece; a device that never falls quiet is left after
// kMostStaleReads of them.
constexpr int kDrainWaitMs = 20;
// Also bounds the rounds in which a single read may drop stale replies.
constexpr int kMostStaleReads = 64;
// What is kept of an exchange's command and reply to judge its reply: more than any value read
// and its reply, bounded for a print job written through the port.
constexpr qsizetype kKeptBytes = 64 * 1024;

// Keeps the beginning and silently drops the excess: with 65,530 bytes held and 10 coming, the
// first 6 are added; once full, nothing is.
void AppendBounded(QByteArray& to, QByteArrayView bytes) {
    to += bytes.first(std::clamp<qsizetype>(kKeptBytes - to.size(), 0, bytes.size()));
}

}  // namespace

// m_waitClock may refer to the object in m_systemClock, so m_systemClock must stay declared before
// it in the class. A clock passed in is not owned and must outlive this object.
UsbPortLibrary::UsbPortLibrary(UsbBus& bus, Clock* clock)
    : m_bus(bus),
      m_systemClock(clock ? nullptr : std::make_unique<SystemClock>()),
      m_waitClock(clock ? *clock : *m_systemClock) {}

// Logging() and the log writes read m_log without the mutex, which is why this must come before
// transfers begin.
void UsbPortLibrary::SetExchangeLog(ExchangeLog* log, Clock* clock, const QString& route) {
    std::lock_guard lock(m_mutex);
    m_log = log;
    m_clock = clock;
    m_route = route;
}

// Times log lines, not waits: without a log clock they all come out as 0, while read deadlines run
// on m_waitClock.
std::int64_t UsbPortLibrary::Now() const {
    return m_clock ? m_clock->NowMs() : 0;
}

// Enumerates before taking the lock, so transfers on opened devices go on meanwhile. Those devices
// are found by handle and stay usable when the list changes.
int UsbPortLibrary::USBPrintRefresh() {
    std::vector<UsbDeviceInfo> devices = m_bus.Refresh();
    std::lock_guard lock(m_mutex);
    m_devices = std::move(devices);
    return static_cast<int>(m_devices.size());
}

// The index is zero-based here and in GetUSBHWID, unlike the device number used for opening.
QString UsbPortLibrary::GetUSBPrintFileName(int index) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_devices.size())) return {};
    return m_devices[static_cast<std::size_t>(index)].devicePath;
}

// When it returns false, both output strings are left as they were.
bool UsbPortLibrary::GetUSBHWID(int index, QString& portName, QString& deviceId) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_devices.size())) return false;
    const UsbDeviceInfo& device = m_devices[static_cast<std::size_t>(index)];
    portName = device.portName;
    deviceId = QString::fromLatin1(device.deviceId);
    return true;
}

// Device number 1 is index 0 of the list. Returns a handle of 1 or more, or -1 with the reason
// kept for LastOpenError.
int UsbPortLibrary::OpenPrinterUSBPort(int deviceNumber) {
    QString portName;
    {
        std::lock_guard lock(m_mutex);
        if (deviceNumber < 1 || deviceNumber > static_cast<int>(m_devices.size())) {
            m_lastOpenError = QStringLiteral("There is no USB printer number %1.").arg(deviceNumber);
            return -1;
        }
        portName = m_devices[static_cast<std::size_t>(deviceNumber - 1)].portName;
    }
    const std::int64_t startMs = Logging() ? Now() : 0;
    QString error;
    std::unique_ptr<UsbDevice> device = m_bus.Open(deviceNumber - 1, &error);
    std::unique_lock lock(m_mutex);
    if (!device) {
        m_lastOpenError =
            error.isEmpty() ? QStringLiteral("The USB printer number %1 cannot be opened.").arg(deviceNumber) : error;
        DiagError(m_lastOpenError);
        if (Logging()) {
            ExchangeRecord refused{portName,       portName, m_route, {}, {}, Now() - startMs, ExchangeOutcome::Refused,
                                   m_lastOpenError};
            // The record is complete by now, so the log can write it without holding up other
            // threads.
            lock.unlock();
            m_log->Write(refused);
        }
        return -1;
    }
    m_lastOpenError.clear();
    // Handles are not reused while the table could hold them: a stale handle fails.
    while (m_open.count(m_nextHandle)) ++m_nextHandle;
    const int handle = m_nextHandle;
    // Starts again at 1 after the largest int instead of overflowing; the loop above then skips
    // handles still open.
    m_nextHandle = m_nextHandle == std::numeric_limits<int>::max() ? 1 : m_nextHandle + 1;
    m_open[handle] = std::move(device);
    // Kept with or without a log, since stale bytes must be recognised either way. The log's own
    // entry exists just for devices opened while logging, and Note ignores other handles.
    m_talks[handle] = Talk{portName, {}, {}, false};
    if (Logging()) {
        Exchange& exchange = m_exchanges[handle];
        exchange = Exchange{};
        exchange.record.printer = portName;
        exchange.record.port = portName;
        exchange.record.route = m_route;
    }
    return handle;
}

// Adds one transfer to the handle's logged exchange. In the sequence write, write, read, read,
// write, the last write finishes the first four as one line and begins the next.
void UsbPortLibrary::Note(int handle, Transfer kind, std::int64_t startMs, QByteArrayView bytes, UsbStatus status) {
    ExchangeRecord finished;
    bool write = false;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_exchanges.find(handle);
        if (it == m_exchanges.end()) return;
        Exchange& exchange = it->second;
        if (kind == Transfer::Write && exchange.replied) {
            // Names are copied before Finish, which moves the old record out.
            Exchange next;
            next.record.printer = exchange.record.printer;
            next.record.port = exchange.record.port;
            next.record.route = exchange.record.route;
            write = Finish(exchange, finished);
            exchange = std::move(next);
        }
        if (!exchange.started) {
            exchange.started = true;
            exchange.startMs = startMs;
        }
        (kind == Transfer::Write ? exchange.record.sent : exchange.record.received).Append(bytes);
        // An empty read counts too, so a write after a timed-out read starts a new exchange.
        exchange.replied = exchange.replied || kind == Transfer::Read;
        exchange.failed = exchange.failed || status == UsbStatus::Failed;
        exchange.timedOut = exchange.timedOut || status == UsbStatus::TimedOut;
        exchange.record.ms = Now() - exchange.startMs;
    }
    if (write) m_log->Write(finished);
}

bool UsbPortLibrary::Finish(Exchange& exchange, ExchangeRecord& record) const {
    if (!exchange.started) return false;
    ExchangeRecord& r = exchange.record;
    // Reads that brought nothing before anything was sent (emptying the reply queue) are no exchange.
    if (!exchange.failed && r.sent.length == 0 && r.received.length == 0) return false;
    // Received bytes outweigh trouble: 10 bytes followed by a failed transfer is logged as a
    // reply, with the failure in the note.
    r.outcome = r.received.length > 0 ? ExchangeOutcome::Reply
                : exchange.failed     ? ExchangeOutcome::Refused
                : exchange.timedOut   ? ExchangeOutcome::TimeOut
                                      : ExchangeOutcome::NoReply;
    if (exchange.failed) r.note = QStringLiteral("the device failed a transfer");
    record = std::move(r);
    return true;
}

// The caller shares ownership, so a device closed by another thread during a transfer lives until
// that transfer returns.
std::shared_ptr<UsbDevice> UsbPortLibrary::DeviceOf(int handle) {
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : it->second;
}

// Chunks written without a read between them build up one command, and just the first can ask for
// a drain. Erasing the mark makes the drain happen once per giving up.
bool UsbPortLibrary::StartsAfterGivingUp(int handle, const QByteArray& data) {
    std::lock_guard lock(m_mutex);
    const auto it = m_talks.find(handle);
    if (it == m_talks.end()) return false;
    Talk& talk = it->second;
    if (talk.replied) talk = Talk{talk.portName, {}, {}, false};  // a new exchange
    const bool first = talk.command.isEmpty();
    AppendBounded(talk.command, data);
    return first && m_gaveUp.erase(talk.portName) > 0;
}

void UsbPortLibrary::LogStale(int handle, const QByteArray& stale) {
    if (stale.isEmpty() || !Logging()) return;
    ExchangeRecord record;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_talks.find(handle);
        if (it == m_talks.end()) return;
        record.printer = it->second.portName;
        record.port = it->second.portName;
        record.route = m_route;
    }
    record.received.Append(stale);
    record.outcome = ExchangeOutcome::Stale;
    record.note = QStringLiteral("left from an earlier exchange that gave up waiting; discarded");
    m_log->Write(record);
}

// Returns the bytes sent, or -2 for an unknown handle or a failed transfer. Draining must come
// before the write: afterwards old bytes could no longer be told from the answer by their arrival.
int UsbPortLibrary::WritePort(int handle, const QByteArray& data, int timeoutMs) {
    const std::shared_ptr<UsbDevice> device = DeviceOf(handle);
    if (!device) return -2;
    if (StartsAfterGivingUp(handle, data)) {
        QByteArray stale;
        QByteArray piece(64 * 1024, '\0');
        for (int i = 0; i < kMostStaleReads; ++i) {
            const UsbTransfer read = device->Read(piece.data(), piece.size(), kDrainWaitMs);
            // A piece that brings no bytes means the device has fallen quiet.
            if (read.status == UsbStatus::Failed || read.count <= 0) break;
            stale += piece.first(std::clamp<qint64>(read.count, 0, piece.size()));
        }
        LogStale(handle, stale);
    }
    // Taken after the drain, so the logged time covers the exchange alone.
    const bool logging = Logging();
    const std::int64_t startMs = logging ? Now() : 0;
    const UsbTransfer written = device->Write(data, timeoutMs);
    if (logging)
        Note(handle, Transfer::Write, startMs,
             QByteArrayView(data).first(std::clamp<qint64>(written.count, 0, data.size())), written.status);
    // A time-out reports the bytes that went out; the caller sees fewer than it gave.
    if (written.status == UsbStatus::Failed) return -2;
    return static_cast<int>(std::clamp<qint64>(written.count, 0, data.size()));
}

int UsbPortLibrary::DropStale(int handle, char* buffer, int count) {
    QByteArray stale;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_talks.find(handle);
        // Once part of the answer has been noted, later bytes continue it and are not examined.
        if (it == m_talks.end() || !it->second.reply.isEmpty()) return count;
        const qsizetype cut = StaleReplyBytes(it->second.command, QByteArrayView(buffer, count));
        if (cut <= 0) return count;
        stale = QByteArray(buffer, cut);
        // The ranges may overlap. With 30 bytes of which 12 are stale, the last 18 move to the
        // front and 18 is returned.
        std::memmove(buffer, buffer + cut, static_cast<size_t>(count - cut));
        count -= static_cast<int>(cut);
    }
    // Called after the lock is released, because LogStale takes the same non-recursive mutex.
    LogStale(handle, stale);
    return count;
}

void UsbPortLibrary::NoteRead(int handle, QByteArrayView bytes, UsbStatus status) {
    std::lock_guard lock(m_mutex);
    const auto it = m_talks.find(handle);
    if (it == m_talks.end()) return;
    Talk& talk = it->second;
    talk.replied = true;
    AppendBounded(talk.reply, bytes);
    // An exchange that ends here has given up on a reply that has not come whole: what the
    // device sends later is not the next exchange's.
    const bool waiting = talk.reply.isEmpty() || ReplyFrameEnd(talk.command, talk.reply) == ReplyEnd::Partial;
    // The mark goes by port name, so it outlasts the handle and also applies after the device is
    // closed and opened again. Without a command there is no reply to miss, so such a time-out
    // leaves no mark.
    if (status == UsbStatus::TimedOut && bytes.isEmpty() && !talk.command.isEmpty() && waiting)
        m_gaveUp.insert(talk.portName);
}

PortRead UsbPortLibrary::ReadPort(int handle, char* buffer, int wanted, int timeoutMs) {
    const std::shared_ptr<UsbDevice> device = DeviceOf(handle);
    if (!device || buffer == nullptr || wanted < 0) return {0, kErrorInvalidAccess};
    if (wanted == 0) return {0, kErrorSuccess};
    const bool logging = Logging();
    const std::int64_t startMs = logging ? Now() : 0;
    // One deadline covers all rounds: with 3000 ms allowed and a stale reply dropped after 1200,
    // the next read waits at most 1800.
    const std::int64_t until = m_waitClock.NowMs() + std::max(timeoutMs, 0);
    UsbTransfer read = device->Read(buffer, wanted, timeoutMs);
    int count = static_cast<int>(std::clamp<qint64>(read.count, 0, wanted));
    // Stale replies before the answer: the answer is still awaited for the rest of the time.
    for (int dropped = 0; count > 0 && read.status != UsbStatus::Failed && dropped < kMostStaleReads; ++dropped) {
        const int left = DropStale(handle, buffer, count);
        if (left == count) break;
        count = left;
        // What remains behind the stale part is the start of the answer, so it is returned without
        // another wait.
        if (count > 0) break;
        const int remaining = static_cast<int>(std::max<std::int64_t>(until - m_waitClock.NowMs(), 0));
        read = remaining > 0 ? device->Read(buffer, wanted, remaining) : UsbTransfer{0, UsbStatus::TimedOut};
        count = static_cast<int>(std::clamp<qint64>(read.count, 0, wanted));
    }
    // Must follow DropStale, which works just while no reply bytes are noted; this way stale bytes
    // enter neither the reply nor its log line.
    NoteRead(handle, QByteArrayView(buffer, count), read.status);
    if (logging) Note(handle, Transfer::Read, startMs, QByteArrayView(buffer, count), read.status);
    // Bytes that arrived before a time-out are a success; a failing call reports no bytes.
    if (count > 0 && read.status != UsbStatus::Failed) return {count, kErrorSuccess};
    switch (read.status) {
        case UsbStatus::Ok: return {0, kErrorSuccess};
        case UsbStatus::TimedOut: return {0, kErrorTimeout};
        case UsbStatus::Failed: break;
    }
    return {0, kErrorFailed};
}

// Takes no lock during the call, so it can reach a device on which another thread is waiting in a
// transfer.
bool UsbPortLibrary::CancelIo(int handle) {
    const std::shared_ptr<UsbDevice> device = DeviceOf(handle);
    return device && device->CancelIo();
}

// An unknown or already closed handle is ignored. The port's giving-up mark is left in place for
// the next opening.
void UsbPortLibrary::CloseUSBPort(int handle) {
    std::shared_ptr<UsbDevice> closing;
    ExchangeRecord finished;
    bool write = false;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_open.find(handle);
        if (it == m_open.end()) return;
        // Moved into a variable that outlives the lock's scope, so erasing the entry does not
        // destroy the device under the mutex.
        closing = std::move(it->second);
        m_open.erase(it);
        m_talks.erase(handle);
        if (const auto logged = m_exchanges.find(handle); logged != m_exchanges.end()) {
            write = m_log && Finish(logged->second, finished);
            m_exchanges.erase(logged);
        }
    }
    if (write) m_log->Write(finished);
    // The device closes here, outside the lock, once no transfer holds it any more.
}

// Finds the device by path in the last refreshed list and needs no open handle. Empty when the
// path is not listed or the request failed.
std::optional<std::uint8_t> UsbPortLibrary::PortStatusOfDevice(const QString& devicePath) {
    int index = -1;
    {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < m_devices.size(); ++i) {
            if (m_devices[i].devicePath == devicePath) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    if (index < 0) return std::nullopt;
    return m_bus.PortStatus(index);
}

// Empty after a successful open; otherwise the reason the latest attempt failed.
QString UsbPortLibrary::LastOpenError() const {
    std::lock_guard lock(m_mutex);
    return m_lastOpenError;
}

}  // namespace ps
