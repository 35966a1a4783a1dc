#pragma once

// What the client reads from a remote device's standard descriptors: the string indexes of the
// device descriptor, the printer-class interface of the configuration (with its bulk
// endpoints), and string descriptors as ASCII text. Every length is checked against the bytes
// received; a descriptor that does not fit is skipped or refused, never read past its end.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace ps {

struct UsbipDeviceStringIndexes {
    std::uint8_t manufacturer = 0;
    std::uint8_t product = 0;
    std::uint8_t serialNumber = 0;
};

struct UsbipPrinterInterface {
    std::uint8_t interfaceNumber = 0;
    std::uint8_t alternateSetting = 0;
    std::uint8_t protocol = 0;
    std::uint8_t bulkOut = 0;            // endpoint address
    std::optional<std::uint8_t> bulkIn;  // endpoint address, bidirectional printers only
    std::uint16_t bulkInPacketSize = 0;
};

std::optional<UsbipDeviceStringIndexes> ParseDeviceDescriptor(QByteArrayView bytes);
// The first printer-class interface (class 7, subclass 1) of the configuration, the setting
// with the highest of the protocols 1 and 2, as CUPS picks it; it needs a bulk OUT endpoint.
std::optional<UsbipPrinterInterface> FindPrinterInterface(QByteArrayView configuration);
// The language id the device lists first (string descriptor 0); English (US) when it has none.
std::uint16_t FirstLanguage(QByteArrayView stringZero);
// A string descriptor's text as libusb gives it in ASCII: characters beyond 7 bits become '?'.
QByteArray StringDescriptorText(QByteArrayView bytes);

}  // namespace ps
