#pragma once

// How a USB printer is named: its IEEE 1284 device id as the GET_DEVICE_ID reply carries it,
// the spooler port name spelled exactly like the device URI that CUPS gives the printer (scheme
// in capitals, so "contains USB" holds and FindUSBPrinterIndex matches a CUPS queue's port),
// and the '#'-separated device path whose third part is the serial number. Both USB backends
// (libusb and the emulator) name their devices with these functions, so they always agree.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <initializer_list>

namespace ps {

// GET_DEVICE_ID asks for at most this many bytes, length prefix included.
inline constexpr int kUsbDeviceIdMaxBytes = 1024;

// The id text of a GET_DEVICE_ID reply (two-byte length that counts itself, then the text). As
// CUPS does: a big-endian length that looks wrong is read little-endian, a length beyond the
// bytes received is cut to them, and an id shorter than 14 bytes is refused (empty result). The
// text ends at a NUL byte.
QByteArray UsbDeviceIdText(QByteArrayView reply);

// The value of the first of the keys that the id text has (keys without regard to case), split
// the way CUPS splits it: fields "key:value;" with blanks trimmed, a later field of the same key
// replaces an earlier one, and a last field without its ';' is not taken. Empty when absent.
QByteArray UsbDeviceIdValue(QByteArrayView idText, std::initializer_list<const char*> keys);

// The device's own strings (its iManufacturer, iProduct and iSerialNumber string descriptors)
// as read, cut at a NUL byte and nothing else; empty when the device has none.
struct UsbDeviceStrings {
    QByteArray manufacturer;
    QByteArray product;
    QByteArray serialNumber;
};

// "USB://" + make + "/" + model + "?serial=" + serial (+ "&interface=N" for an interface above
// 0; "?interface=N" alone without a serial), percent-encoded as CUPS encodes the device URI.
// The make is the id's MANUFACTURER or MFG, else the iManufacturer string; the model the id's
// MODEL or MDL, else the iProduct string. The serial is the iSerialNumber string, as CUPS 2.4
// takes it: unchanged whatever its length, and never the id's serial fields.
QString UsbPrinterPortName(QByteArrayView idText, const UsbDeviceStrings& strings, int interfaceNumber);

// Where a device sits: the values that make its device path unique.
struct UsbDeviceLocation {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint8_t busNumber = 0;
    std::uint8_t deviceAddress = 0;
    std::uint8_t interfaceNumber = 0;
};

// "usb#vid_04b8&pid_0005#SERIAL#bus001-dev004-if0". The serial part keeps letters, digits, '-',
// '_' and '.' (other characters become '_'); a device without a usable serial (fewer than two
// characters) gets "bus001-dev004" there, so the part is never empty.
QString UsbDevicePath(const UsbDeviceLocation& location, QByteArrayView serial);

}  // namespace ps
