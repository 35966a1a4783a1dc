/*
 * Turns a port name into an open connection: the name is parsed, its kind picks the opener, and
 * the resulting descriptor moves into an FdConnection, which owns it and closes it when destroyed.
 * A failed parse or open gives nullptr, with the message left by the step that failed. A separate
 * function derives the number of connections worth keeping from the process's descriptor limit.
 */
#include "backends/linux/LinuxDeviceTransport.h"

#include "backends/linux/LinuxDeviceTransportFd.h"
#include "backends/linux/LinuxDeviceTransportOpen.h"
#include "backends/linux/LinuxDeviceTransportPort.h"

#include <sys/resource.h>

#include <algorithm>
#include <utility>

namespace ps {

namespace {

class FdConnection : public DeviceConnection {
public:
    FdConnection(UniqueFd fd, bool canRead, bool isSocket)
        : m_fd(std::move(fd)), m_canRead(canRead), m_isSocket(isSocket) {}

    qint64 Write(QByteArrayView data, int timeoutMs) override {
        return WriteWithin(m_fd.Get(), data, timeoutMs, m_isSocket);
    }

    QByteArray Read(qint64 maxBytes, int timeoutMs, bool* ok) override {
        // A write-only port fails at once, so that the empty result is not taken for a time-out,
        // which comes with ok true.
        if (!m_canRead) {
            if (ok) *ok = false;
            return {};
        }
        return ReadWithin(m_fd.Get(), maxBytes, timeoutMs, ok);
    }

    bool CanRead() const override { return m_canRead; }

    // A socket hung up by its peer still counts as open while unread bytes remain.
    bool StillOpen() const override { return !PeerClosed(m_fd.Get()); }

private:
    UniqueFd m_fd;
    bool m_canRead;
    bool m_isSocket;
};

}  // namespace

std::unique_ptr<DeviceConnection> LinuxDeviceTransport::Connect(const QString& portName, QString* error) {
    const auto port = ParseDevicePort(portName, error);
    if (!port) return nullptr;
    switch (port->kind) {
        case DevicePort::Kind::Socket: {
            UniqueFd fd = ConnectTcp(port->host, port->tcpPort, m_connectTimeoutMs, error);
            if (!fd.Valid()) return nullptr;
            return std::make_unique<FdConnection>(std::move(fd), true, true);
        }
        case DevicePort::Kind::Serial: {
            UniqueFd fd = OpenSerialTty(port->path, port->serial, error);
            if (!fd.Valid()) return nullptr;
            return std::make_unique<FdConnection>(std::move(fd), true, false);
        }
        case DevicePort::Kind::WriteOnly: {
            UniqueFd fd = OpenOutputPath(port->path, OutputOpen::Append, error);
            if (!fd.Valid()) return nullptr;
            return std::make_unique<FdConnection>(std::move(fd), false, false);
        }
    }
    return nullptr;
}

int KeptConnectionsLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 128;
    // A soft limit of 1024 gives 128, 256 gives 32, and 40 gives 5, which is raised to 8.
    return static_cast<int>(std::clamp<rlim_t>(limit.rlim_cur / 8, 8, 128));
}

}  // namespace ps
