// WritePortFile: bytes straight to the device or file that a port path names.

#include "backends/linux/LinuxDeviceTransport.h"
#include "backends/linux/LinuxDeviceTransportFd.h"
#include "backends/linux/LinuxDeviceTransportOpen.h"
#include "backends/linux/LinuxDeviceTransportPort.h"
#include "base/WholeFile.h"
#include "platform/DeviceTransport.h"

#include <QFileInfo>

namespace ps {

namespace {

// A device that does not take the bytes within this time is treated as failed.
constexpr int kPortWriteTimeoutMs = 10000;

bool WriteWhole(DeviceConnection& connection, const QByteArray& data) {
    return connection.Write(data, kPortWriteTimeoutMs) == data.size();
}

}  // namespace

bool WritePortFile(const QByteArray& data, const QString& portPath) {
    const auto port = ParseDevicePort(portPath, nullptr);
    if (!port) return false;
    if (port->kind != DevicePort::Kind::WriteOnly) {
        // Network and serial ports (COMn among them, set to raw mode so bytes pass unchanged).
        LinuxDeviceTransport transport;
        const auto connection = transport.Connect(portPath, nullptr);
        return connection && WriteWhole(*connection, data);
    }
    const QFileInfo info(port->path);
    const bool device = !DosDeviceToPath(portPath).isEmpty() || port->path.startsWith(QLatin1String("/dev/")) ||
                        (info.exists() && !info.isFile());
    if (!device) return ReplaceFileWhole(port->path, data);
    UniqueFd fd = OpenOutputPath(port->path, OutputOpen::ExistingOnly, nullptr);
    return fd.Valid() && WriteWithin(fd.Get(), data, kPortWriteTimeoutMs, false) == data.size();
}

}  // namespace ps
