#pragma once

// The USB printer-class devices of this machine through libusb (reached through LibusbApi, so
// tests can put a fake bus underneath). Refresh lists every printer-class interface (class 7,
// subclass 1, protocol 1 or 2, with a bulk OUT endpoint) of each device's first configuration,
// reads its IEEE 1284 device id once per plug-in, and names it as CUPS names it. Open and
// PortStatus share one claim of an interface while any device object for it is alive.

#include "backends/linux/LibusbApi.h"
#include "backends/linux/LibusbPrinterInterface.h"
#include "platform/UsbBus.h"
#include "platform/UsbPortName.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace ps {

class LibusbPrinterSession;

class LibusbBus final : public UsbBus {
public:
    static constexpr std::uint8_t kPrinterClass = 7;
    static constexpr std::uint8_t kPrinterSubClass = 1;

    // A null api (libusb did not start) gives an empty bus whose opens fail with startError.
    explicit LibusbBus(std::unique_ptr<LibusbApi> api, QString startError = {});
    ~LibusbBus() override;

    std::vector<UsbDeviceInfo> Refresh() override;
    std::unique_ptr<UsbDevice> Open(int index, QString* error) override;
    std::optional<std::uint8_t> PortStatus(int index) override;

private:
    using Key = decltype(std::declval<LibusbPrinterInterface>().Key());
    struct Identity {
        QByteArray deviceId;       // the id text, without the length prefix
        UsbDeviceStrings strings;  // make, model and serial number as the device's strings say
        bool noAccess = false;     // the system refused this user the device
    };

    std::vector<LibusbPrinterInterface> PrinterInterfaces(const std::shared_ptr<LibusbDevice>& device) const;
    Identity IdentityOf(const LibusbPrinterInterface& printer);
    // The live session of the interface, or a new one (registered for sharing).
    std::shared_ptr<LibusbPrinterSession> SessionFor(const LibusbPrinterInterface& printer, QString* error,
                                                     int* code = nullptr);

    std::unique_ptr<LibusbApi> m_api;
    QString m_startError;
    std::mutex m_mutex;
    std::vector<LibusbPrinterInterface> m_printers;  // the last Refresh, by index
    std::map<Key, Identity> m_identities;            // read once per plug-in
    std::map<Key, std::weak_ptr<LibusbPrinterSession>> m_sessions;
};

}  // namespace ps
