#pragma once

// A printer imported from a USB/IP server and ready for use: its configuration read, its
// printer interface and bulk endpoints found, its strings and device id at hand. Transfers go
// as URBs on the import's connection, with the same contract as the libusb backend's session
// (time-outs, sizes, reads of whole packets). Several UsbDevice objects and the port status
// request share one session: a server hands a device to one importer at a time.

#include "backends/usbip/UsbipDescriptors.h"
#include "backends/usbip/UsbipUrbChannel.h"
#include "platform/UsbBus.h"
#include "platform/UsbPortName.h"

#include <QString>

#include <memory>
#include <optional>

namespace ps {

class UsbipPrinterSession {
public:
    static constexpr int kControlTimeoutMs = 2000;
    static constexpr qint64 kMaxTransferBytes = 16 * 1024 * 1024;
    static constexpr std::uint16_t kDefaultPacketSize = 512;

    // Imports busId and reads what the session needs; nullptr with a message in *error (and
    // *busy set when another importer holds the device).
    static std::shared_ptr<UsbipPrinterSession> Open(const UsbipServerAddress& server, const QByteArray& busId,
                                                     Clock& clock, QString* error, bool* busy = nullptr);

    // The GET_DEVICE_ID reply as received (length prefix included); empty when it failed.
    QByteArray DeviceIdReply();
    UsbDeviceStrings DeviceStrings() const { return m_strings; }
    int InterfaceNumber() const { return m_interface.interfaceNumber; }
    std::optional<std::uint8_t> PortStatus();
    UsbTransfer Write(QByteArrayView data, int timeoutMs);
    UsbTransfer Read(char* buffer, qint64 maxBytes, int timeoutMs);
    // The connection broke: the session is of no more use.
    bool Broken() const { return m_channel->Broken(); }

private:
    UsbipPrinterSession(std::unique_ptr<UsbipUrbChannel> channel, UsbipPrinterInterface printer)
        : m_channel(std::move(channel)), m_interface(printer) {}
    QByteArray Descriptor(std::uint8_t type, std::uint8_t index, std::uint16_t language, std::uint16_t length);

    std::unique_ptr<UsbipUrbChannel> m_channel;
    UsbipPrinterInterface m_interface;
    UsbDeviceStrings m_strings;
};

// An opened device as the UsbBus hands it out.
class UsbipOpenedDevice final : public UsbDevice {
public:
    explicit UsbipOpenedDevice(std::shared_ptr<UsbipPrinterSession> session) : m_session(std::move(session)) {}
    UsbTransfer Write(QByteArrayView data, int timeoutMs) override { return m_session->Write(data, timeoutMs); }
    UsbTransfer Read(char* buffer, qint64 maxBytes, int timeoutMs) override {
        return m_session->Read(buffer, maxBytes, timeoutMs);
    }
    // A transfer that runs out of time is unlinked before it returns: nothing is left pending.
    bool CancelIo() override { return true; }

private:
    std::shared_ptr<UsbipPrinterSession> m_session;
};

}  // namespace ps
