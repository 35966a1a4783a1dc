#include "backends/linux/LibusbBus.h"

#include "backends/linux/LibusbPrinterSession.h"
#include "platform/UsbPortName.h"

#include <utility>

namespace ps {

namespace {

constexpr std::uint8_t kEndpointIn = 0x80;
constexpr std::uint8_t kTransferTypeMask = 0x03;
constexpr std::uint8_t kTransferTypeBulk = 0x02;
constexpr std::uint8_t kUnidirectional = 1;
constexpr std::uint8_t kBidirectional = 2;

bool IsBulk(const LibusbEndpoint& endpoint) {
    return (endpoint.attributes & kTransferTypeMask) == kTransferTypeBulk;
}

}  // namespace

LibusbBus::LibusbBus(std::unique_ptr<LibusbApi> api, QString startError)
    : m_api(std::move(api)), m_startError(std::move(startError)) {
    if (!m_api && m_startError.isEmpty())
        m_startError = QStringLiteral("USB printers cannot be reached: libusb did not start.");
}

LibusbBus::~LibusbBus() = default;

std::vector<LibusbPrinterInterface> LibusbBus::PrinterInterfaces(const std::shared_ptr<LibusbDevice>& device) const {
    LibusbDeviceDescriptor descriptor;
    if (device->GetDeviceDescriptor(descriptor) < 0) return {};
    std::vector<LibusbInterfaceSetting> settings;
    if (device->GetConfigInterfaces(0, settings) < 0) return {};

    // Per interface the printer setting with the highest of the protocols 1 and 2, as CUPS picks it.
    std::map<std::uint8_t, const LibusbInterfaceSetting*> best;
    for (const LibusbInterfaceSetting& setting : settings) {
        if (setting.interfaceClass != kPrinterClass || setting.interfaceSubClass != kPrinterSubClass) continue;
        if (setting.interfaceProtocol != kUnidirectional && setting.interfaceProtocol != kBidirectional) continue;
        const LibusbInterfaceSetting*& chosen = best[setting.interfaceNumber];
        if (!chosen || setting.interfaceProtocol > chosen->interfaceProtocol) chosen = &setting;
    }

    std::vector<LibusbPrinterInterface> printers;
    for (const auto& [interfaceNumber, setting] : best) {
        LibusbPrinterInterface printer;
        printer.device = device;
        printer.location = {descriptor.vendorId, descriptor.productId, device->BusNumber(), device->DeviceAddress(),
                            interfaceNumber};
        printer.alternateSetting = setting->alternateSetting;
        printer.manufacturerIndex = descriptor.manufacturerIndex;
        printer.productIndex = descriptor.productIndex;
        printer.serialNumberIndex = descriptor.serialNumberIndex;
        bool hasBulkOut = false;
        for (const LibusbEndpoint& endpoint : setting->endpoints) {
            if (!IsBulk(endpoint)) continue;
            if ((endpoint.address & kEndpointIn) == 0) {
                if (!hasBulkOut) printer.bulkOut = endpoint.address;
                hasBulkOut = true;
            } else if (!printer.bulkIn && setting->interfaceProtocol == kBidirectional) {
                printer.bulkIn = endpoint.address;
                printer.bulkInPacketSize = endpoint.maxPacketSize;
            }
        }
        if (hasBulkOut) printers.push_back(std::move(printer));
    }
    return printers;
}

LibusbBus::Identity LibusbBus::IdentityOf(const LibusbPrinterInterface& printer) {
    const auto known = m_identities.find(printer.Key());
    if (known != m_identities.end()) return known->second;

    // A device this user may not open (or that another program holds) is named from what the
    // kernel read of it (its strings, and usblp's IEEE 1284 id), so that its queue is found and
    // opening it says why it cannot be had. That name is not kept: the next Refresh asks the
    // device again.
    int code = libusb_code::kSuccess;
    const std::shared_ptr<LibusbPrinterSession> session = SessionFor(printer, nullptr, &code);
    if (!session) {
        const LibusbKernelIdentity kernel = printer.device->KernelIdentity(printer.location.interfaceNumber);
        Identity listed{kernel.deviceId, {kernel.manufacturer, kernel.product, kernel.serialNumber}};
        listed.noAccess = code == libusb_code::kAccess;
        return listed;
    }
    Identity identity;
    identity.deviceId = UsbDeviceIdText(session->DeviceIdReply());
    identity.strings = session->DeviceStrings();
    m_identities[printer.Key()] = identity;
    return identity;
}

std::shared_ptr<LibusbPrinterSession> LibusbBus::SessionFor(const LibusbPrinterInterface& printer, QString* error,
                                                            int* code) {
    const auto live = m_sessions.find(printer.Key());
    if (live != m_sessions.end()) {
        if (std::shared_ptr<LibusbPrinterSession> session = live->second.lock()) return session;
    }
    std::shared_ptr<LibusbPrinterSession> session = LibusbPrinterSession::Open(printer, error, code);
    if (session) m_sessions[printer.Key()] = session;
    return session;
}

std::vector<UsbDeviceInfo> LibusbBus::Refresh() {
    std::lock_guard lock(m_mutex);
    m_printers.clear();
    std::vector<std::shared_ptr<LibusbDevice>> devices;
    if (!m_api || m_api->GetDeviceList(devices) < 0) devices.clear();

    std::map<Key, Identity> stillPlugged;
    std::vector<UsbDeviceInfo> infos;
    for (const std::shared_ptr<LibusbDevice>& device : devices) {
        if (!device) continue;
        for (LibusbPrinterInterface& printer : PrinterInterfaces(device)) {
            const Identity identity = IdentityOf(printer);
            if (m_identities.count(printer.Key())) stillPlugged[printer.Key()] = identity;
            printer.portName =
                UsbPrinterPortName(identity.deviceId, identity.strings, printer.location.interfaceNumber);
            infos.push_back({printer.portName, UsbDevicePath(printer.location, identity.strings.serialNumber),
                             identity.deviceId, identity.strings, identity.noAccess});
            m_printers.push_back(std::move(printer));
        }
    }
    m_identities = std::move(stillPlugged);
    std::erase_if(m_sessions, [](const auto& entry) { return entry.second.expired(); });
    return infos;
}

std::unique_ptr<UsbDevice> LibusbBus::Open(int index, QString* error) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_printers.size())) {
        if (error) *error = m_api ? QStringLiteral("There is no USB printer number %1.").arg(index + 1) : m_startError;
        return nullptr;
    }
    std::shared_ptr<LibusbPrinterSession> session = SessionFor(m_printers[static_cast<std::size_t>(index)], error);
    if (!session) return nullptr;
    return std::make_unique<LibusbPrinterDevice>(std::move(session));
}

std::optional<std::uint8_t> LibusbBus::PortStatus(int index) {
    std::shared_ptr<LibusbPrinterSession> session;
    {
        // The lock covers the lookup and the opening only. The status request may take up to 2000
        // ms and runs outside it, so a slow answer does not hold up Refresh or Open; the shared
        // pointer keeps the session alive meanwhile.
        std::lock_guard lock(m_mutex);
        if (index < 0 || index >= static_cast<int>(m_printers.size())) return std::nullopt;
        session = SessionFor(m_printers[static_cast<std::size_t>(index)], nullptr);
    }
    // A session opened only for this request ends here, which gives the interface back.
    return session ? session->PortStatus() : std::nullopt;
}

}  // namespace ps
