#pragma once

// One printer-class interface held for our use: opened, the kernel printer driver (usblp)
// detached, the interface claimed. Destroying the session gives everything back in reverse
// order, so the kernel driver serves the printer again. Several UsbDevice objects may share one
// session (libusb lets a process claim an interface only once).

#include "backends/linux/LibusbApi.h"
#include "backends/linux/LibusbPrinterInterface.h"
#include "platform/UsbBus.h"
#include "platform/UsbPortName.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace ps {

class LibusbPrinterSession {
public:
    // Control requests (device id, port status) give up after this long.
    static constexpr unsigned kControlTimeoutMs = 2000;
    // Larger single transfers are refused (writes) or cut (reads): nothing the printer layer
    // sends comes near this.
    static constexpr qint64 kMaxTransferBytes = 16 * 1024 * 1024;
    static constexpr std::uint16_t kDefaultPacketSize = 512;

    // nullptr with a message for the user in *error when the interface cannot be had.
    // code: the libusb error code of a failure (libusb_code::kAccess: no permission).
    static std::shared_ptr<LibusbPrinterSession> Open(const LibusbPrinterInterface& printer, QString* error,
                                                      int* code = nullptr);
    ~LibusbPrinterSession();
    LibusbPrinterSession(const LibusbPrinterSession&) = delete;
    LibusbPrinterSession& operator=(const LibusbPrinterSession&) = delete;

    // The GET_DEVICE_ID reply as received (length prefix included); empty when it failed.
    QByteArray DeviceIdReply();
    // The device's serial number string; empty when it has none or the request failed.
    // The iManufacturer, iProduct and iSerialNumber strings, as read (cut at a NUL byte).
    UsbDeviceStrings DeviceStrings();
    // The GET_PORT_STATUS byte.
    std::optional<std::uint8_t> PortStatus();

    UsbTransfer Write(QByteArrayView data, int timeoutMs);
    UsbTransfer Read(char* buffer, qint64 maxBytes, int timeoutMs);

private:
    LibusbPrinterSession(const LibusbPrinterInterface& printer, std::unique_ptr<LibusbHandle> handle);
    QByteArray StringDescriptor(std::uint8_t index);

    LibusbPrinterInterface m_printer;
    std::unique_ptr<LibusbHandle> m_handle;
    bool m_kernelDriverDetached = false;
    bool m_claimed = false;
};

// An opened device as the UsbBus hands it out: transfers on a shared session.
class LibusbPrinterDevice final : public UsbDevice {
public:
    explicit LibusbPrinterDevice(std::shared_ptr<LibusbPrinterSession> session) : m_session(std::move(session)) {}
    UsbTransfer Write(QByteArrayView data, int timeoutMs) override { return m_session->Write(data, timeoutMs); }
    UsbTransfer Read(char* buffer, qint64 maxBytes, int timeoutMs) override {
        return m_session->Read(buffer, maxBytes, timeoutMs);
    }
    // Transfers are synchronous and end by their own time-out: nothing is left pending.
    bool CancelIo() override { return true; }

private:
    std::shared_ptr<LibusbPrinterSession> m_session;
};

// Why opening failed, in words for the user; names the udev rule when it was the permission.
QString LibusbOpenFailureMessage(const LibusbPrinterInterface& printer, int code);

}  // namespace ps
