#pragma once

// An imported USB/IP device: the management phase (device list, import) and then the URB
// messages on the import's own connection. One transfer at a time (a mutex serialises
// callers); each waits for its RET_SUBMIT by its time-out and, when that passes, unlinks the
// URB and waits (bounded) for RET_UNLINK, so a time-out leaves nothing pending on the server.
// A reply that breaks the protocol (garbage, a wrong sequence number, more data than asked, a
// dropped connection) breaks the channel for good: every later transfer fails at once.

#include "backends/usbip/UsbipSocket.h"
#include "protocol/UsbipWire.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ps {

// The devices a server exports; nullopt with a message in *error.
std::optional<std::vector<usbip::DeviceRecord>> UsbipListDevices(const UsbipServerAddress& server, Clock& clock,
                                                                 QString* error);

struct UrbResult {
    enum class Status { Ok, TimedOut, Stalled, Failed };
    Status status = Status::Failed;
    QByteArray data;  // IN data
    std::uint32_t actualLength = 0;
};

class UsbipUrbChannel {
public:
    // Management replies and connecting wait at most this long.
    static constexpr int kManagementTimeoutMs = 5000;
    // After a time-out, the server's answer to the unlink is awaited this long.
    static constexpr int kUnlinkTimeoutMs = 2000;

    // Imports busId from the server; nullptr with a message in *error (and *busy set when the
    // server said another importer holds the device).
    static std::unique_ptr<UsbipUrbChannel> Import(const UsbipServerAddress& server, const QByteArray& busId,
                                                   Clock& clock, QString* error, bool* busy = nullptr);

    UrbResult Control(const usbip::SetupPacket& setup, int timeoutMs);
    UrbResult BulkOut(std::uint8_t endpoint, QByteArrayView data, int timeoutMs);
    UrbResult BulkIn(std::uint8_t endpoint, std::uint32_t length, int timeoutMs);

    bool Broken() const;
    QString LastError() const;
    const usbip::DeviceRecord& Device() const { return m_device; }

private:
    UsbipUrbChannel(std::unique_ptr<UsbipSocket> socket, usbip::DeviceRecord device);
    UrbResult Submit(const usbip::UrbHeader& header, QByteArrayView outData, int timeoutMs);
    UrbResult Unlink(std::uint32_t seqnum);
    enum class ReplyRead { Complete, NothingInTime, Incomplete, Malformed };
    // The next reply header and its payload for a request in that direction. NothingInTime:
    // not a byte came by the deadline; Incomplete: the connection failed (wait says how).
    ReplyRead ReadReply(usbip::UrbHeader& header, QByteArray& payload, std::uint32_t requestDirection,
                        std::int64_t deadlineMs, UsbipSocket::Wait& wait);
    UrbResult Break(const QString& why);
    std::uint32_t NextSeqnum() { return m_seqnum++; }

    mutable std::mutex m_mutex;
    std::unique_ptr<UsbipSocket> m_socket;
    usbip::DeviceRecord m_device;
    std::uint32_t m_seqnum = 1;
    bool m_broken = false;
    QString m_lastError;
};

}  // namespace ps
