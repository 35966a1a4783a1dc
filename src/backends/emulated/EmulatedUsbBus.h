#pragma once

// USB printer-class devices served by emulated printers in this process. Each device is named
// from its printer's device id exactly as the libusb backend names a real one (port name as
// CUPS spells the URI, '#'-separated device path), so both backends give the same names. Every
// opened device uses the printer's one in-process connection, so replies the printer has queued
// survive closing and opening the device; read time-outs run on the printer's clock.

#include "platform/UsbBus.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace ps::emu {
class VirtualPrinter;
class InProcessPort;
}  // namespace ps::emu

namespace ps {

class EmulatedUsbBus final : public UsbBus {
public:
    EmulatedUsbBus();
    ~EmulatedUsbBus() override;

    // Plugs a printer in; it shows up from the next Refresh on. The caller keeps it alive for
    // as long as the bus and its opened devices live.
    void AddPrinter(emu::VirtualPrinter& printer);
    // Plugs in a printer that the bus keeps.
    void AddPrinter(std::unique_ptr<emu::VirtualPrinter> printer);

    std::vector<UsbDeviceInfo> Refresh() override;
    std::unique_ptr<UsbDevice> Open(int index, QString* error) override;
    std::optional<std::uint8_t> PortStatus(int index) override;

private:
    struct Plugged {
        emu::VirtualPrinter* printer = nullptr;
        std::uint8_t deviceAddress = 0;
        std::shared_ptr<emu::InProcessPort> port;  // the printer's one USB connection
    };

    emu::VirtualPrinter* PrinterAt(int index);
    std::shared_ptr<emu::InProcessPort> PortAt(int index);

    std::mutex m_mutex;
    std::vector<std::unique_ptr<emu::VirtualPrinter>> m_owned;
    std::vector<Plugged> m_plugged;     // in plug-in order
    std::vector<Plugged> m_enumerated;  // the last Refresh, by index
};

}  // namespace ps
