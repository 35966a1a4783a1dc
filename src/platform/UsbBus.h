#pragma once

// The USB printer-class devices of the machine, as the program needs them: a list with each
// device's spooler port name, device path and IEEE 1284 device id; opening one for bulk
// transfers with time-outs; and the class request for the port status byte. Backends: libusb
// (real devices) and the emulator (in-process printers).

#include "platform/UsbPortName.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ps {

struct UsbDeviceInfo {
    // The port name exactly as CUPS spells the device's URI, scheme in capitals:
    // "USB://Quillory/TX-300?serial=A1B2C3".
    QString portName;
    // A '#'-separated path whose third part is the serial number:
    // "usb#vid_1a2b&pid_3c4d#A1B2C3#001-004".
    QString devicePath;
    // The IEEE 1284 device id text without its length prefix: "MFG:Quillory;MDL:TX-300;...".
    QByteArray deviceId;
    // The device's manufacturer, product and serial number strings: read from the device, or,
    // where this user may not open it, as the system lists them; empty when unknown.
    UsbDeviceStrings strings = {};
    // Enumeration found that the system refuses this user the device (no permission).
    bool noAccess = false;
};

enum class UsbStatus { Ok, TimedOut, Failed };

struct UsbTransfer {
    qint64 count = 0;  // bytes moved, also when the transfer timed out part way
    UsbStatus status = UsbStatus::Failed;
};

// One opened device. Closed when destroyed.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;
    virtual UsbTransfer Write(QByteArrayView data, int timeoutMs) = 0;
    // Reads at most maxBytes into buffer; waits up to timeoutMs for the first bytes.
    virtual UsbTransfer Read(char* buffer, qint64 maxBytes, int timeoutMs) = 0;
    // Gives up every pending transfer; false when the device refused.
    virtual bool CancelIo() = 0;
};

class UsbBus {
public:
    virtual ~UsbBus() = default;
    // Enumerates the printer-class devices again; later calls refer to this list by index.
    virtual std::vector<UsbDeviceInfo> Refresh() = 0;
    // nullptr with a message in error (for example no permission to open the device).
    virtual std::unique_ptr<UsbDevice> Open(int index, QString* error) = 0;
    // The printer-class GET_PORT_STATUS byte, or nullopt when the request failed.
    virtual std::optional<std::uint8_t> PortStatus(int index) = 0;
};

}  // namespace ps
