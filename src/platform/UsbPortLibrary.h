#pragma once

// The maker's port library over the USB printer-class devices of a UsbBus (libusb or the
// emulator). Device numbers are one-based indexes into the last USBPrintRefresh; handles come
// from a table of opened devices and are never reused, so a stale handle fails instead of
// reaching another device. Thread-safe: the worker thread transfers while the user-interface
// thread may refresh or ask for a status byte.

#include "platform/PortLibrary.h"
#include "platform/UsbBus.h"
#include "platform/UsbPortStatus.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace ps {

class UsbPortLibrary final : public PortLibrary, public UsbPortStatus {
public:
    explicit UsbPortLibrary(UsbBus& bus);

    int USBPrintRefresh() override;
    QString GetUSBPrintFileName(int index) override;
    bool GetUSBHWID(int index, QString& portName, QString& deviceId) override;
    int OpenPrinterUSBPort(int deviceNumber) override;
    int WritePort(int handle, const QByteArray& data, int timeoutMs) override;
    PortRead ReadPort(int handle, char* buffer, int wanted, int timeoutMs) override;
    bool CancelIo(int handle) override;
    void CloseUSBPort(int handle) override;

    std::optional<std::uint8_t> PortStatusOfDevice(const QString& devicePath) override;
    QString LastOpenError() const override;

private:
    std::shared_ptr<UsbDevice> DeviceOf(int handle);

    UsbBus& m_bus;
    mutable std::mutex m_mutex;
    std::vector<UsbDeviceInfo> m_devices;
    std::map<int, std::shared_ptr<UsbDevice>> m_open;
    int m_nextHandle = 1;
    QString m_lastOpenError;
};

}  // namespace ps
