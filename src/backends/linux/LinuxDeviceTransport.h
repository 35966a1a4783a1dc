#pragma once

// The devices behind port names, reached with POSIX calls: TCP for SOCKET://host:port, a raw
// tty for SERIAL:/dev/...?baud=..., and write-only paths for PARALLEL:/dev/lp0, FILE: and plain
// paths (a file is created when missing and written at its end, like a device that keeps all
// it received; a path under /dev/ must exist).

#include "platform/DeviceTransport.h"
#include "platform/PortFile.h"

namespace ps {

class LinuxDeviceTransport : public DeviceTransport {
public:
    // connectTimeoutMs bounds the TCP connection set-up.
    explicit LinuxDeviceTransport(int connectTimeoutMs = 5000) : m_connectTimeoutMs(connectTimeoutMs) {}

    std::unique_ptr<DeviceConnection> Connect(const QString& portName, QString* error) override;

private:
    int m_connectTimeoutMs;
};

// How many device connections may stay open between exchanges: an eighth of the descriptors this
// process may open (RLIMIT_NOFILE), from 8 to 128, so that work over many printers never runs
// out of them.
int KeptConnectionsLimit();

// Writes the bytes straight to a port path: DOS names LPTn and COMn are the devices
// /dev/lp(n-1) and /dev/ttyS(n-1) and must exist; other paths are files, created or truncated.
bool WritePortFile(const QByteArray& data, const QString& portPath);

class LinuxPortFileWriter final : public PortFileWriter {
public:
    bool WritePortFile(const QByteArray& data, const QString& portPath) override {
        return ps::WritePortFile(data, portPath);
    }
};

}  // namespace ps
