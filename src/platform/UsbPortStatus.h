#pragma once

// What the USB port access needs beyond the port library's seven functions: the printer-class
// status byte of a device named by its device path (the way the port class asks for it), and
// the reason the last open failed, so the user learns about a missing permission.

#include <QString>

#include <cstdint>
#include <optional>

namespace ps {

class UsbPortStatus {
public:
    virtual ~UsbPortStatus() = default;
    // The GET_PORT_STATUS byte of the enumerated device with that device path; nullopt when
    // no such device is listed or the request failed.
    virtual std::optional<std::uint8_t> PortStatusOfDevice(const QString& devicePath) = 0;
    // Why the last OpenPrinterUSBPort failed (in words for the user); empty after a success.
    virtual QString LastOpenError() const = 0;
};

}  // namespace ps
