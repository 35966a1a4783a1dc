#pragma once

// The virtual printer as a USB printer-class device, the way the USB/IP server exports it: a
// high-speed device with one configuration, one interface (class 7, subclass 1, protocol 2:
// bidirectional), bulk OUT endpoint 1 and bulk IN endpoint 2, and string descriptors for the
// maker, the model and the serial number. Answers the standard control requests a host makes,
// the printer-class requests (GET_DEVICE_ID, GET_PORT_STATUS, SOFT_RESET), and moves bulk data
// into and out of one PrinterConnection that lives as long as the device, so replies the
// printer has queued survive a re-import (as on a real printer). No sockets here.

#include "emulator/PrinterConnection.h"
#include "protocol/UsbipWire.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <optional>

namespace ps::emu {

class VirtualPrinter;

class UsbipPrinterDevice {
public:
    // A vendor and product id that name no real device.
    static constexpr std::uint16_t kVendorId = 0x1A2B;
    static constexpr std::uint16_t kProductId = 0x3C4D;
    static constexpr std::uint8_t kBulkOutEndpoint = 1;
    static constexpr std::uint8_t kBulkInEndpoint = 2;
    static constexpr std::uint16_t kMaxPacketSize = 512;

    // The device on port portNumber (from 1) of bus 1: bus id "1-<port>", device number port + 1
    // (number 1 is the root hub's).
    UsbipPrinterDevice(VirtualPrinter& printer, std::uint32_t portNumber);
    ~UsbipPrinterDevice();

    // The record of the device list (interfaces included) and of an import reply.
    usbip::DeviceRecord Record() const;
    QByteArray BusId() const;

    struct ControlResult {
        std::int32_t status = usbip::kUrbOk;  // kUrbStall for a request the device does not know
        QByteArray data;                      // IN data, at most the setup's wLength
    };
    ControlResult Control(const usbip::SetupPacket& setup, QByteArrayView outData);

    // Bulk OUT: the printer takes every byte.
    void BulkOut(QByteArrayView data);
    // Bulk IN: at most maxBytes of the first reply transfer that is ready (the rest of that
    // transfer is lost, as on a USB bulk pipe); nullopt while nothing is ready.
    std::optional<QByteArray> BulkIn(qsizetype maxBytes);
    // When the next queued reply becomes readable (nullopt: nothing queued).
    std::optional<std::int64_t> NextReadyAt() const;
    // The printer dropped the connection (a fault plan's disconnect): the device is gone until
    // Replug().
    bool Gone() const;
    void Replug();

    VirtualPrinter& Printer() const { return m_printer; }

private:
    QByteArray Descriptor(std::uint8_t type, std::uint8_t index) const;

    VirtualPrinter& m_printer;
    std::uint32_t m_portNumber;
    std::unique_ptr<PrinterConnection> m_connection;
};

}  // namespace ps::emu
