#pragma once

// Bytes to and from the device that a printer's port names, bypassing the spooler:
// "SOCKET://host:port" (TCP), "SERIAL:/dev/ttyS0?baud=9600" (a tty at that speed),
// "PARALLEL:/dev/lp0" and plain paths (write-only). Every transfer is bounded in time.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace ps {

class DeviceConnection {
public:
    virtual ~DeviceConnection() = default;
    // Bytes written, or -1.
    virtual qint64 Write(QByteArrayView data, int timeoutMs) = 0;
    // Waits up to timeoutMs for the first bytes, then takes what has arrived, at most maxBytes.
    // Empty on time-out; nullopt-like failure is reported through ok.
    virtual QByteArray Read(qint64 maxBytes, int timeoutMs, bool* ok) = 0;
    virtual bool CanRead() const = 0;
    // False once the peer has closed the connection or the device has failed; bytes that
    // arrived and are not read yet keep it open.
    virtual bool StillOpen() const { return true; }
};

class DeviceTransport {
public:
    virtual ~DeviceTransport() = default;
    // nullptr with a message in error when the port cannot be reached.
    virtual std::unique_ptr<DeviceConnection> Connect(const QString& portName, QString* error) = 0;
};

}  // namespace ps
