#include "backends/emulated/EmulatedUsbBus.h"

#include "platform/UsbPortName.h"

#include "emulator/InProcessPort.h"
#include "emulator/VirtualPrinter.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ps {

namespace {

// The emulated devices sit on bus 0, which no real USB bus uses.
constexpr std::uint8_t kEmulatedBus = 0;
constexpr std::uint16_t kEmulatedVendorId = 0x0000;
constexpr std::uint16_t kEmulatedProductId = 0x0000;

// An opened device shares the printer's one USB connection: what the printer has queued for the
// host stays there when the host closes and opens the device again, as in a real printer.
class EmulatedUsbDevice final : public UsbDevice {
public:
    explicit EmulatedUsbDevice(std::shared_ptr<emu::InProcessPort> port) : m_port(std::move(port)) {}

    UsbTransfer Write(QByteArrayView data, int /*timeoutMs*/) override {
        // The emulated printer takes every byte at once.
        if (!m_port->Write(data)) return {0, UsbStatus::Failed};
        return {data.size(), UsbStatus::Ok};
    }

    UsbTransfer Read(char* buffer, qint64 maxBytes, int timeoutMs) override {
        if (buffer == nullptr) return {0, UsbStatus::Failed};
        if (maxBytes <= 0) return {0, UsbStatus::Ok};
        const emu::ReadResult result = m_port->Read(maxBytes, std::max(timeoutMs, 0));
        switch (result.status) {
            case emu::ReadStatus::Data: {
                const qint64 kept = std::min<qint64>(result.bytes.size(), maxBytes);
                std::memcpy(buffer, result.bytes.constData(), static_cast<std::size_t>(kept));
                return {kept, UsbStatus::Ok};
            }
            case emu::ReadStatus::TimedOut: return {0, UsbStatus::TimedOut};
            case emu::ReadStatus::Disconnected: break;
        }
        return {0, UsbStatus::Failed};
    }

    // Reads and writes return at once or by their time-out: nothing is left pending.
    bool CancelIo() override { return true; }

private:
    std::shared_ptr<emu::InProcessPort> m_port;
};

}  // namespace

EmulatedUsbBus::EmulatedUsbBus() = default;

EmulatedUsbBus::~EmulatedUsbBus() = default;

void EmulatedUsbBus::AddPrinter(emu::VirtualPrinter& printer) {
    std::lock_guard lock(m_mutex);
    // Device addresses count from 1 like real ones; 255 devices is more than a test plugs in.
    const auto address = static_cast<std::uint8_t>(
        std::min<std::size_t>(m_plugged.size() + 1, std::numeric_limits<std::uint8_t>::max()));
    m_plugged.push_back({&printer, address, std::make_shared<emu::InProcessPort>(printer, QStringLiteral("usb"))});
}

void EmulatedUsbBus::AddPrinter(std::unique_ptr<emu::VirtualPrinter> printer) {
    if (!printer) return;
    emu::VirtualPrinter& kept = *printer;
    {
        std::lock_guard lock(m_mutex);
        m_owned.push_back(std::move(printer));
    }
    AddPrinter(kept);
}

std::vector<UsbDeviceInfo> EmulatedUsbBus::Refresh() {
    std::lock_guard lock(m_mutex);
    m_enumerated = m_plugged;
    std::vector<UsbDeviceInfo> infos;
    for (const Plugged& device : m_enumerated) {
        const QByteArray deviceId = UsbDeviceIdText(device.printer->DeviceId());
        // The emulated device's string descriptors say what its profile says.
        const emu::PrinterProfile& profile = device.printer->Profile();
        const UsbDeviceStrings strings{profile.maker.toLatin1(), profile.model.toLatin1(), profile.serial.toLatin1()};
        const UsbDeviceLocation location{kEmulatedVendorId, kEmulatedProductId, kEmulatedBus, device.deviceAddress, 0};
        infos.push_back({UsbPrinterPortName(deviceId, strings, 0), UsbDevicePath(location, strings.serialNumber),
                         deviceId, strings});
    }
    return infos;
}

emu::VirtualPrinter* EmulatedUsbBus::PrinterAt(int index) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_enumerated.size())) return nullptr;
    return m_enumerated[static_cast<std::size_t>(index)].printer;
}

std::shared_ptr<emu::InProcessPort> EmulatedUsbBus::PortAt(int index) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_enumerated.size())) return nullptr;
    return m_enumerated[static_cast<std::size_t>(index)].port;
}

std::unique_ptr<UsbDevice> EmulatedUsbBus::Open(int index, QString* error) {
    const std::shared_ptr<emu::InProcessPort> port = PortAt(index);
    if (!port) {
        if (error) *error = QStringLiteral("There is no USB printer number %1.").arg(index + 1);
        return nullptr;
    }
    // A printer that dropped the connection is plugged in again.
    if (!port->Connected()) port->Reconnect();
    return std::make_unique<EmulatedUsbDevice>(port);
}

std::optional<std::uint8_t> EmulatedUsbBus::PortStatus(int index) {
    emu::VirtualPrinter* printer = PrinterAt(index);
    if (!printer) return std::nullopt;
    return printer->StatusByte();
}

}  // namespace ps
