#pragma once

// USB printers on other machines, through USB/IP servers (Linux `usbipd`, print servers, the
// emulator's --usbip): no kernel module, no root. Refresh asks every server for its device list
// and keeps the devices with a printer-class interface; a device is imported to read its
// identity once (device id and strings, as the port name needs them), and imported again when
// the port library opens it, on a TCP connection of its own. Open and PortStatus share one
// import while any device object for it is alive. Names follow the USB rule, so the port
// library and the spooler match them as they match libusb's.

#include "backends/usbip/UsbipPrinterSession.h"
#include "platform/Clock.h"
#include "platform/UsbBus.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace ps {

// "HOST[:PORT][,HOST[:PORT]...]" (default port 3240, IPv6 hosts in brackets); nullopt with a
// message in *error when an entry is not an address.
std::optional<std::vector<UsbipServerAddress>> ParseUsbipServers(const QString& text, QString* error);

class UsbipBus final : public UsbBus {
public:
    static constexpr int kBusyAttempts = 3;
    static constexpr std::int64_t kBusyRetryMs = 100;

    UsbipBus(std::vector<UsbipServerAddress> servers, Clock& clock);
    ~UsbipBus() override;

    std::vector<UsbDeviceInfo> Refresh() override;
    std::unique_ptr<UsbDevice> Open(int index, QString* error) override;
    std::optional<std::uint8_t> PortStatus(int index) override;

    // Why the last Refresh missed a server (empty when every server answered).
    QString LastRefreshError() const;

private:
    // A device is the same device while its server, place and ids stay the same.
    using Key =
        std::tuple<QString, std::uint16_t, QByteArray, std::uint32_t, std::uint32_t, std::uint16_t, std::uint16_t>;
    struct Remote {
        UsbipServerAddress server;
        usbip::DeviceRecord record;
        Key DeviceKey() const {
            return {server.host,         server.port,     record.busId,    record.busNumber,
                    record.deviceNumber, record.vendorId, record.productId};
        }
    };
    struct Identity {
        QByteArray deviceId;
        UsbDeviceStrings strings;
        int interfaceNumber = 0;
    };

    std::optional<Identity> IdentityOf(const Remote& remote);
    std::shared_ptr<UsbipPrinterSession> SessionFor(const Remote& remote, QString* error);

    std::vector<UsbipServerAddress> m_servers;
    Clock& m_clock;
    mutable std::mutex m_mutex;
    std::vector<Remote> m_devices;  // the last Refresh, by index
    std::map<Key, Identity> m_identities;
    std::map<Key, std::weak_ptr<UsbipPrinterSession>> m_sessions;
    QString m_refreshError;
};

}  // namespace ps
