#pragma once

// A printer-class interface that enumeration found on a device: where it is, which alternate
// setting and bulk endpoints the printer layer uses, and what the spooler calls it.

#include "backends/linux/LibusbApi.h"
#include "platform/UsbPortName.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>

namespace ps {

struct LibusbPrinterInterface {
    std::shared_ptr<LibusbDevice> device;
    UsbDeviceLocation location;
    std::uint8_t alternateSetting = 0;
    std::uint8_t bulkOut = 0;
    std::optional<std::uint8_t> bulkIn;  // none on a unidirectional printer
    std::uint16_t bulkInPacketSize = 0;
    std::uint8_t manufacturerIndex = 0;
    std::uint8_t productIndex = 0;
    std::uint8_t serialNumberIndex = 0;
    QString portName;  // for messages; set once the device id is known

    // Identifies the interface while the device stays plugged in (a new plug-in gets a new address).
    auto Key() const {
        return std::make_tuple(location.busNumber, location.deviceAddress, location.vendorId, location.productId,
                               location.interfaceNumber);
    }
};

}  // namespace ps
