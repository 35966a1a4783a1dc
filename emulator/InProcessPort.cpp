#include "emulator/InProcessPort.h"

#include "emulator/VirtualPrinter.h"

#include <algorithm>

namespace ps::emu {

InProcessPort::InProcessPort(VirtualPrinter& printer, const QString& name)
    : m_printer(printer), m_name(name), m_connection(std::make_unique<PrinterConnection>(printer, name)) {}

InProcessPort::~InProcessPort() = default;

bool InProcessPort::Write(QByteArrayView bytes) {
    std::lock_guard lock(m_mutex);
    if (m_connection->Closed()) return false;
    m_connection->Write(bytes);
    return true;
}

ReadResult InProcessPort::Read(qsizetype maxBytes, std::int64_t timeoutMs) {
    Clock& clock = m_printer.GetClock();
    // A negative time-out counts as zero, which still gives one look at the output.
    const std::int64_t deadline = clock.NowMs() + std::max<std::int64_t>(timeoutMs, 0);
    for (;;) {
        std::optional<std::int64_t> next;
        {
            // The lock covers only the look at the connection, not the sleep below, so another
            // thread can write or purge while a read waits.
            std::lock_guard lock(m_mutex);
            if (m_connection->Closed()) return {{}, ReadStatus::Disconnected};
            if (m_connection->HasReadyOutput()) {
                QByteArray bytes = m_connection->ReadTransfer(maxBytes, !m_keepUnreadRest);
                if (!bytes.isEmpty()) return {bytes, ReadStatus::Data};
                if (m_connection->Closed()) return {{}, ReadStatus::Disconnected};
                // Without this exit a request for no bytes would loop forever on output that stays
                // ready.
                if (maxBytes <= 0) return {{}, ReadStatus::TimedOut};
                continue;
            }
            next = m_connection->NextReadyAt();
        }
        const std::int64_t now = clock.NowMs();
        if (now >= deadline) return {{}, ReadStatus::TimedOut};
        std::int64_t wait = std::min(deadline - now, kPollStepMs);
        // Sleeps until the next output is due if that is sooner: with 20 ms left and output due in
        // 3, it waits 3 rather than 5.
        if (next && *next > now) wait = std::min(wait, *next - now);
        clock.SleepMs(std::max<std::int64_t>(wait, 1));
    }
}

void InProcessPort::Purge() {
    std::lock_guard lock(m_mutex);
    m_connection->DropOutput();
}

bool InProcessPort::Connected() const {
    std::lock_guard lock(m_mutex);
    return !m_connection->Closed();
}

void InProcessPort::Reconnect() {
    std::lock_guard lock(m_mutex);
    m_connection = std::make_unique<PrinterConnection>(m_printer, m_name);
}

std::uint8_t InProcessPort::StatusByte() const {
    return m_printer.StatusByte();
}

QByteArray InProcessPort::DeviceId() const {
    return m_printer.DeviceId();
}

void InProcessPort::SetKeepUnreadRest(bool keep) {
    std::lock_guard lock(m_mutex);
    m_keepUnreadRest = keep;
}

}  // namespace ps::emu
