#include "platform/UsbPortLibrary.h"

#include "base/Diag.h"

#include <limits>

namespace ps {

UsbPortLibrary::UsbPortLibrary(UsbBus& bus) : m_bus(bus) {}

int UsbPortLibrary::USBPrintRefresh() {
    std::vector<UsbDeviceInfo> devices = m_bus.Refresh();
    std::lock_guard lock(m_mutex);
    m_devices = std::move(devices);
    return static_cast<int>(m_devices.size());
}

QString UsbPortLibrary::GetUSBPrintFileName(int index) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_devices.size())) return {};
    return m_devices[static_cast<std::size_t>(index)].devicePath;
}

bool UsbPortLibrary::GetUSBHWID(int index, QString& portName, QString& deviceId) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_devices.size())) return false;
    const UsbDeviceInfo& device = m_devices[static_cast<std::size_t>(index)];
    portName = device.portName;
    deviceId = QString::fromLatin1(device.deviceId);
    return true;
}

int UsbPortLibrary::OpenPrinterUSBPort(int deviceNumber) {
    {
        std::lock_guard lock(m_mutex);
        if (deviceNumber < 1 || deviceNumber > static_cast<int>(m_devices.size())) {
            m_lastOpenError = QStringLiteral("There is no USB printer number %1.").arg(deviceNumber);
            return -1;
        }
    }
    QString error;
    std::unique_ptr<UsbDevice> device = m_bus.Open(deviceNumber - 1, &error);
    std::lock_guard lock(m_mutex);
    if (!device) {
        m_lastOpenError = error.isEmpty() ? QStringLiteral("The USB printer number %1 cannot be opened.").arg(deviceNumber) : error;
        DiagError(m_lastOpenError);
        return -1;
    }
    m_lastOpenError.clear();
    // Handles are not reused while the table could hold them: a stale handle fails.
    while (m_open.count(m_nextHandle)) ++m_nextHandle;
    const int handle = m_nextHandle;
    m_nextHandle = m_nextHandle == std::numeric_limits<int>::max() ? 1 : m_nextHandle + 1;
    m_open[handle] = std::move(device);
    return handle;
}

std::shared_ptr<UsbDevice> UsbPortLibrary::DeviceOf(int handle) {
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : it->second;
}

int UsbPortLibrary::WritePort(int handle, const QByteArray& data, int timeoutMs) {
    const std::shared_ptr<UsbDevice> device = DeviceOf(handle);
    if (!device) return -2;
    const UsbTransfer written = device->Write(data, timeoutMs);
    // A time-out reports the bytes that went out; the caller sees fewer than it gave.
    if (written.status == UsbStatus::Failed) return -2;
    return static_cast<int>(std::clamp<qint64>(written.count, 0, data.size()));
}

PortRead UsbPortLibrary::ReadPort(int handle, char* buffer, int wanted, int timeoutMs) {
    const std::shared_ptr<UsbDevice> device = DeviceOf(handle);
    if (!device || buffer == nullptr || wanted < 0) return {0, kErrorInvalidAccess};
    if (wanted == 0) return {0, kErrorSuccess};
    const UsbTransfer read = device->Read(buffer, wanted, timeoutMs);
    const int count = static_cast<int>(std::clamp<qint64>(read.count, 0, wanted));
    // Bytes that arrived before a time-out are a success; a failing call reports no bytes.
    if (count > 0 && read.status != UsbStatus::Failed) return {count, kErrorSuccess};
    switch (read.status) {
    case UsbStatus::Ok:
        return {0, kErrorSuccess};
    case UsbStatus::TimedOut:
        return {0, kErrorTimeout};
    case UsbStatus::Failed:
        break;
    }
    return {0, kErrorFailed};
}

bool UsbPortLibrary::CancelIo(int handle) {
    const std::shared_ptr<UsbDevice> device = DeviceOf(handle);
    return device && device->CancelIo();
}

void UsbPortLibrary::CloseUSBPort(int handle) {
    std::shared_ptr<UsbDevice> closing;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_open.find(handle);
        if (it == m_open.end()) return;
        closing = std::move(it->second);
        m_open.erase(it);
    }
    // The device closes here, outside the lock, once no transfer holds it any more.
}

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

QString UsbPortLibrary::LastOpenError() const {
    std::lock_guard lock(m_mutex);
    return m_lastOpenError;
}

}  // namespace ps
