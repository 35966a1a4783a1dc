#pragma once

// What the kernel tells every user about a USB device, without opening it: the manufacturer,
// product and serial number strings it read at plug-in, in /sys/bus/usb/devices/*/ beside the
// busnum and devnum files that say where the device sits. A user without access to the device
// still learns which printer it is.

#include "platform/UsbPortName.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace ps {

inline const QString kSysfsUsbDevices = QStringLiteral("/sys/bus/usb/devices");

// The strings of the device at this bus number and address under devicesFolder (a folder laid
// out as kSysfsUsbDevices); nullopt when no device there sits at that place.
std::optional<UsbDeviceStrings> UsbSysfsStrings(const QString& devicesFolder,
                                                std::uint8_t busNumber, std::uint8_t deviceAddress);

}  // namespace ps
