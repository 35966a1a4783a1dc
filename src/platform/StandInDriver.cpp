#include "platform/StandInDriver.h"

#include "platform/DeviceTransport.h"
#include "platform/PortKind.h"
#include "platform/ReplyFrame.h"
#include "platform/SharedBlock.h"
#include "platform/Spooler.h"
#include "platform/UsbBus.h"

#include <QRegularExpression>
#include <QtEndian>

#include <cstring>

namespace ps {

StandInDriver::StandInDriver(Spooler& spooler, DeviceTransport* devices, UsbBus* usb, SharedMemory& memory,
                             Timing timing, Clock* clock)
    : m_spooler(spooler),
      m_devices(devices),
      m_usb(usb),
      m_memory(memory),
      m_timing(timing),
      m_clock(clock ? *clock : m_systemClock),
      m_lingering(m_clock, timing.lingerMs, timing.mostKept) {}

void StandInDriver::SetExchangeLog(ExchangeLog* log, const QString& usbRoute) {
    m_log = log;
    m_usbRoute = usbRoute;
}

QString StandInDriver::RouteOf(const QString& portName) const {
    if (IsUsbPortName(portName)) return QStringLiteral("driver/") + m_usbRoute;
    const QString upper = portName.toUpper();
    for (const char* kind : {"SOCKET", "SERIAL", "PARALLEL"})
        if (upper.startsWith(QLatin1String(kind)))
            return QStringLiteral("driver/") + QLatin1String(kind).toString().toLower();
    return QStringLiteral("driver/file");
}

std::optional<std::uint32_t> StandInDriver::QueryValue(const QString& printerName, const QString& valueName) {
    namespace b = driver_block;
    // Only the channel's own value name is answered; it names our session's block.
    static const QRegularExpression channelName(QStringLiteral("^Session\\\\(\\d+)\\\\QYPRW_APP1$"));
    const QRegularExpressionMatch match = channelName.match(valueName);
    if (!match.hasMatch() || match.captured(1).toInt() != m_memory.SessionId()) return std::nullopt;
    const std::optional<SpoolerPrinter> printer = m_spooler.GetPrinter(printerName);
    if (!printer) return std::nullopt;
    const std::unique_ptr<SharedBlock> block = m_memory.Open(valueName, b::kSize, nullptr);
    if (!block) return std::nullopt;

    char* data = block->Data();
    const auto writeLength =
        std::min<qsizetype>(qFromLittleEndian<std::uint32_t>(data + b::kWriteLength), b::kDataSize);
    const auto wanted = std::min<qsizetype>(qFromLittleEndian<std::uint32_t>(data + b::kReplyLength), b::kDataSize);
    const QByteArray command(data + b::kData, writeLength);

    const bool logging = m_log && m_log->IsOpen();
    const std::int64_t startMs = logging ? m_clock.NowMs() : 0;
    Trouble trouble;
    const QString route = RouteOf(printer->portName);
    const bool usb = IsUsbPortName(printer->portName);
    const std::optional<QByteArray> reply = usb ? ExchangeUsb(printer->portName, command, wanted, trouble)
                                                : ExchangeDevice(printer->portName, command, wanted, trouble);
    const QByteArray bytes = reply.value_or(QByteArray()).left(wanted);
    if (!bytes.isEmpty()) std::memcpy(data + b::kData, bytes.constData(), static_cast<size_t>(bytes.size()));
    qToLittleEndian(static_cast<std::uint32_t>(bytes.size()), data + b::kReplyLength);
    if (logging && !trouble.stale.isEmpty()) {
        ExchangeRecord record;
        record.printer = printerName;
        record.port = printer->portName;
        record.route = route;
        record.received.Append(trouble.stale);
        record.outcome = ExchangeOutcome::Stale;
        record.note = QStringLiteral("left from an earlier exchange that gave up waiting; discarded");
        m_log->Write(record);
    }
    if (logging) {
        ExchangeRecord record;
        record.printer = printerName;
        record.port = printer->portName;
        record.route = route;
        record.sent.Append(command);
        record.received.Append(bytes);
        record.ms = m_clock.NowMs() - startMs;
        record.outcome = !bytes.isEmpty()   ? ExchangeOutcome::Reply
                         : !reply           ? ExchangeOutcome::Refused
                         : trouble.timedOut ? ExchangeOutcome::TimeOut
                                            : ExchangeOutcome::NoReply;
        if (!reply) record.note = trouble.why;
        m_log->Write(record);
    }
    // A command that wanted a reply and got none has failed; the answer says which way.
    namespace a = driver_answer;
    if (!reply) return trouble.failed ? a::kNoReply : a::kNotDelivered;
    if (wanted > 0 && bytes.isEmpty()) return a::kNoReply;
    return a::kSuccess;
}

void StandInDriver::EndWork(const QString& printerName) {
    if (const std::optional<SpoolerPrinter> printer = m_spooler.GetPrinter(printerName))
        m_lingering.Close(printer->portName);
}

int StandInDriver::MoreWithin(const QByteArray& command, const QByteArray& reply) const {
    switch (ReplyFrameEnd(command, reply)) {
        case ReplyEnd::Complete: return 0;
        case ReplyEnd::Partial: return m_timing.partialMs;
        case ReplyEnd::Likely: return m_timing.settleMs;
        case ReplyEnd::Open: break;
    }
    return m_timing.quietMs;
}

std::optional<QByteArray> StandInDriver::ExchangeUsb(const QString& portName, const QByteArray& command,
                                                     qsizetype wanted, Trouble& trouble) {
    trouble.why = QStringLiteral("the USB printer cannot be reached");
    if (m_usb == nullptr) return std::nullopt;
    const std::vector<UsbDeviceInfo> devices = m_usb->Refresh();
    int index = -1;
    for (int i = 0; i < static_cast<int>(devices.size()); ++i)
        if (devices[static_cast<size_t>(i)].portName == portName) index = i;
    if (index < 0) return std::nullopt;
    const std::unique_ptr<UsbDevice> device = m_usb->Open(index, &trouble.why);
    if (!device) return std::nullopt;
    const auto read = [&device](qsizetype most, int timeoutMs, bool* ok, bool* timedOut) {
        QByteArray chunk(most, '\0');
        const UsbTransfer r = device->Read(chunk.data(), chunk.size(), timeoutMs);
        *ok = r.status != UsbStatus::Failed;
        *timedOut = r.status == UsbStatus::TimedOut;
        chunk.truncate(std::clamp<qint64>(r.count, 0, most));
        return chunk;
    };
    if (!command.isEmpty()) {
        // A USB printer keeps what it could not send: the late reply of an exchange that gave up
        // waiting is taken out before the next command, never read as its reply.
        if (m_usbGaveUp.Take(portName)) trouble.stale = DrainStale(read, m_timing.settleMs);
        const UsbTransfer written = device->Write(command, m_timing.writeTimeoutMs);
        trouble.why = QStringLiteral("the command did not go out whole");
        if (written.status != UsbStatus::Ok || written.count != command.size()) return std::nullopt;
    }
    trouble.why = QStringLiteral("the device failed while reading");
    std::optional<QByteArray> reply = ReadReply(read, command, wanted, trouble);
    if (!command.isEmpty() && GaveUp(command, reply, trouble)) m_usbGaveUp.Add(portName);
    return reply;
}

std::optional<QByteArray> StandInDriver::ExchangeDevice(const QString& portName, const QByteArray& command,
                                                        qsizetype wanted, Trouble& trouble) {
    trouble.why = QStringLiteral("the port cannot be reached");
    if (m_devices == nullptr) return std::nullopt;
    // The connection the last exchange left holds what the printer sent since.
    std::unique_ptr<DeviceConnection> connection = m_lingering.Take(portName);
    const bool kept = connection != nullptr;
    if (!kept) connection = m_devices->Connect(portName, &trouble.why);
    if (!connection) return std::nullopt;
    const auto read = [&connection](qsizetype most, int timeoutMs, bool* ok, bool* timedOut) {
        QByteArray chunk = connection->Read(most, timeoutMs, ok);
        // An empty read has waited its time for bytes that did not come.
        *timedOut = *ok && chunk.isEmpty();
        return chunk;
    };
    if (!command.isEmpty()) {
        // Bytes waiting before the command goes out cannot answer it: they are what an earlier
        // exchange left (a reply that came after it had given up). Only a read without a command
        // takes them (the menu image that follows its header).
        if (connection->CanRead()) trouble.stale = DrainStale(read, 0);
        qint64 written = connection->Write(command, m_timing.writeTimeoutMs);
        if (written < 0 && kept) {
            // Nothing went out on the kept connection: once more on a new one.
            connection = m_devices->Connect(portName, &trouble.why);
            if (!connection) return std::nullopt;
            written = connection->Write(command, m_timing.writeTimeoutMs);
        }
        trouble.why = QStringLiteral("the command did not go out whole");
        if (written != command.size()) return std::nullopt;
    }
    if (!connection->CanRead()) return QByteArray();
    trouble.why = QStringLiteral("the connection failed while reading");
    std::optional<QByteArray> reply = ReadReply(read, command, wanted, trouble);
    if (!trouble.failed) m_lingering.Keep(portName, std::move(connection));
    return reply;
}

QByteArray StandInDriver::DrainStale(const ReadFn& read, int waitMs) {
    QByteArray stale;
    for (;;) {
        bool ok = true;
        bool timedOut = false;
        const QByteArray chunk = read(driver_block::kDataSize, waitMs, &ok, &timedOut);
        if (!ok || chunk.isEmpty() || stale.size() > kMostStaleBytes) return stale;
        stale += chunk;
    }
}

std::optional<QByteArray> StandInDriver::ReadReply(const ReadFn& read, const QByteArray& command, qsizetype wanted,
                                                   Trouble& trouble) {
    QByteArray reply;
    // The first bytes of the reply are awaited this long after the command, however many stale
    // bytes come before them.
    const std::int64_t firstBy = m_clock.NowMs() + m_timing.replyTimeoutMs;
    int timeout = m_timing.replyTimeoutMs;
    while (reply.size() < wanted) {
        bool ok = true;
        bool timedOut = false;
        const QByteArray chunk = read(wanted - reply.size(), timeout, &ok, &timedOut);
        if (!ok) {
            trouble.failed = true;
            return reply.isEmpty() ? std::nullopt : std::optional(reply);
        }
        trouble.timedOut = timedOut;
        if (chunk.isEmpty()) break;
        reply += chunk;
        if (const qsizetype stale = StaleReplyBytes(command, reply); stale > 0) {
            trouble.stale += reply.first(stale);
            reply.remove(0, stale);
        }
        if (reply.isEmpty()) {
            timeout = static_cast<int>(std::max<std::int64_t>(firstBy - m_clock.NowMs(), 0));
            trouble.timedOut = timeout == 0;
            if (timeout == 0) break;
            continue;
        }
        timeout = MoreWithin(command, reply);
        if (timeout == 0) break;
    }
    return reply;
}

bool StandInDriver::GaveUp(const QByteArray& command, const std::optional<QByteArray>& reply, const Trouble& trouble) {
    if (!reply || !trouble.timedOut) return false;
    return reply->isEmpty() || ReplyFrameEnd(command, *reply) == ReplyEnd::Partial;
}

void StandInDriver::PortSet::Add(const QString& portName) {
    const std::lock_guard lock(mutex);
    ports.insert(portName);
}

bool StandInDriver::PortSet::Take(const QString& portName) {
    const std::lock_guard lock(mutex);
    return ports.erase(portName) > 0;
}

}  // namespace ps
