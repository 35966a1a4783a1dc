#pragma once

// The maker's USB port library: seven functions over the USB printer-class devices. Devices are
// enumerated by a zero-based index and opened by a one-based number (index + 1).

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ps {

// Outcome codes of ReadPort and of the port class's own transfers.
inline constexpr int kErrorSuccess = 0;
inline constexpr int kErrorTimeout = 1460;
inline constexpr int kErrorInvalidAccess = 12;
inline constexpr int kErrorFailed = 31;

struct PortRead {
    int count = 0;  // bytes read; 0 for a failing call
    int error = kErrorSuccess;
};

class PortLibrary {
public:
    virtual ~PortLibrary() = default;
    // Enumerates the devices again; returns their count n (indexes 0 .. n-1).
    virtual int USBPrintRefresh() = 0;
    // The device path of the device at index; empty for an index outside the list.
    virtual QString GetUSBPrintFileName(int index) = 0;
    // The device's spooler port name and its device id text; false for an index outside the list.
    virtual bool GetUSBHWID(int index, QString& portName, QString& deviceId) = 0;
    // A handle (>= 0) or -1.
    virtual int OpenPrinterUSBPort(int deviceNumber) = 0;
    // Bytes written, or -2 on failure.
    virtual int WritePort(int handle, const QByteArray& data, int timeoutMs) = 0;
    // Reads at most wanted bytes into buffer.
    virtual PortRead ReadPort(int handle, char* buffer, int wanted, int timeoutMs) = 0;
    // Gives up pending transfers on the handle; false when that failed.
    virtual bool CancelIo(int handle) = 0;
    virtual void CloseUSBPort(int handle) = 0;
};

}  // namespace ps
