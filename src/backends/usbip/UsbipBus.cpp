/*
 * Lists printers offered by USB/IP servers and opens them by their position in the last list.
 * Refresh rebuilds that list, importing a device only when its identity is not yet known; Open and
 * PortStatus then look devices up by index, so an index holds only until the next Refresh. One
 * mutex guards the list, the identities and the sessions. Sessions are remembered by weak
 * pointers, so an import lasts only as long as someone uses it.
 */
#include "backends/usbip/UsbipBus.h"

#include "base/Diag.h"

#include <algorithm>

namespace ps {

namespace {

constexpr std::uint8_t kPrinterClass = 7;
constexpr std::uint8_t kPrinterSubClass = 1;

// Judges by the server's list alone, before an import. Only protocols 1 and 2 count: a device
// whose sole printer interface has protocol 4 is left out.
bool IsPrinter(const usbip::DeviceRecord& record) {
    return std::any_of(record.interfaces.begin(), record.interfaces.end(), [](const usbip::InterfaceRecord& i) {
        return i.interfaceClass == kPrinterClass && i.interfaceSubClass == kPrinterSubClass &&
               (i.interfaceProtocol == 1 || i.interfaceProtocol == 2);
    });
}

}  // namespace

// One bad entry refuses the whole list. Empty parts between commas are skipped, so "a,,b" gives
// two servers, but a part holding only spaces is refused for its empty host.
std::optional<std::vector<UsbipServerAddress>> ParseUsbipServers(const QString& text, QString* error) {
    std::vector<UsbipServerAddress> servers;
    for (const QString& raw : text.split(u',', Qt::SkipEmptyParts)) {
        const QString entry = raw.trimmed();
        UsbipServerAddress address;
        QString portText;
        if (entry.startsWith(u'[')) {
            const qsizetype close = entry.indexOf(u']');
            if (close < 0) {
                if (error) *error = QStringLiteral("The USB/IP server \"%1\" lacks its closing ].").arg(entry);
                return std::nullopt;
            }
            // For "[::1]:3240" the bracket closes at 4, so the host is the 3 characters "::1", the
            // rest is ":3240" and the port text "3240".
            address.host = entry.mid(1, close - 1);
            const QString rest = entry.mid(close + 1);
            // Text other than a port after the bracket, as in "[::1]x", clears the host so that
            // the check below refuses the entry.
            if (!rest.isEmpty() && !rest.startsWith(u':')) address.host.clear();
            portText = rest.mid(1);
        } else if (entry.count(u':') == 1) {
            // Exactly one colon means HOST:PORT; a bare IPv6 address has at least two and falls to
            // the last branch.
            address.host = entry.section(u':', 0, 0);
            portText = entry.section(u':', 1);
        } else {
            address.host = entry;  // a name, an IPv4 address or a bare IPv6 address
        }
        bool ok = true;
        // "host:" must not pass as a host without a port: its empty port text fails the
        // conversion. With no colon, the address keeps its default port.
        if (!portText.isEmpty() || entry.endsWith(u':')) {
            const uint port = portText.toUInt(&ok);
            // The range is checked on the wide value, before the cast to 16 bits could turn 65537
            // into 1.
            ok = ok && port >= 1 && port <= 65535;
            address.port = static_cast<std::uint16_t>(port);
        }
        if (address.host.isEmpty() || !ok) {
            if (error) *error = QStringLiteral("The USB/IP server \"%1\" is not HOST or HOST:PORT.").arg(entry);
            return std::nullopt;
        }
        servers.push_back(address);
    }
    if (servers.empty()) {
        if (error) *error = QStringLiteral("No USB/IP server is given.");
        return std::nullopt;
    }
    return servers;
}

UsbipBus::UsbipBus(std::vector<UsbipServerAddress> servers, Clock& clock)
    : m_servers(std::move(servers)), m_clock(clock) {}

UsbipBus::~UsbipBus() = default;

// Returns the live import of the device or makes a new one. Callers hold m_mutex, which guards
// m_sessions.
std::shared_ptr<UsbipPrinterSession> UsbipBus::SessionFor(const Remote& remote, QString* error) {
    const auto live = m_sessions.find(remote.DeviceKey());
    if (live != m_sessions.end()) {
        std::shared_ptr<UsbipPrinterSession> session = live->second.lock();
        // A broken session may still be held by an opened device; it is passed over here and its
        // map entry replaced by the new import.
        if (session && !session->Broken()) return session;
    }
    // The server learns that our last import of the device ended when that connection's close
    // reaches it, which over a network may be after the next import asks: a busy device is
    // asked again a few times before the refusal counts.
    std::shared_ptr<UsbipPrinterSession> session;
    for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
        if (attempt > 0) m_clock.SleepMs(kBusyRetryMs);
        bool busy = false;
        session = UsbipPrinterSession::Open(remote.server, remote.record.busId, m_clock, error, &busy);
        // Only a busy refusal is worth another try. Three attempts have two pauses between them,
        // 200 ms in all.
        if (session || !busy) break;
    }
    // Stored as a weak pointer: a strong one would keep the device from other importers for as
    // long as the bus exists.
    if (session) m_sessions[remote.DeviceKey()] = session;
    return session;
}

// The session is local, so the import ends on return unless an opened device shares it. Only a
// successful import is cached.
std::optional<UsbipBus::Identity> UsbipBus::IdentityOf(const Remote& remote) {
    const auto known = m_identities.find(remote.DeviceKey());
    if (known != m_identities.end()) return known->second;
    // A device another computer holds stays nameless; the next Refresh tries again.
    QString why;
    const std::shared_ptr<UsbipPrinterSession> session = SessionFor(remote, &why);
    if (!session) {
        DiagError(why);
        return std::nullopt;
    }
    Identity identity{UsbDeviceIdText(session->DeviceIdReply()), session->DeviceStrings(), session->InterfaceNumber()};
    m_identities[remote.DeviceKey()] = identity;
    return identity;
}

std::vector<UsbDeviceInfo> UsbipBus::Refresh() {
    std::lock_guard lock(m_mutex);
    m_devices.clear();
    m_refreshError.clear();
    std::map<Key, Identity> stillThere;
    std::vector<UsbDeviceInfo> infos;
    for (const UsbipServerAddress& server : m_servers) {
        QString why;
        const auto records = UsbipListDevices(server, m_clock, &why);
        if (!records) {
            DiagError(why);
            // A server that fails does not stop the others; if several fail, the last message
            // stays.
            m_refreshError = why;
            continue;
        }
        for (const usbip::DeviceRecord& record : *records) {
            if (!IsPrinter(record)) continue;
            Remote remote{server, record};
            // A device that could not be imported is still listed, with empty strings and
            // interface 0.
            const Identity identity = IdentityOf(remote).value_or(Identity{});
            // The identity is carried over only if it was really read. Storing the empty
            // substitute would stop the next Refresh from trying again.
            if (m_identities.count(remote.DeviceKey())) stillThere[remote.DeviceKey()] = identity;
            const UsbDeviceLocation location{
                record.vendorId, record.productId, static_cast<std::uint8_t>(record.busNumber),
                static_cast<std::uint8_t>(record.deviceNumber), static_cast<std::uint8_t>(identity.interfaceNumber)};
            infos.push_back({UsbPrinterPortName(identity.deviceId, identity.strings, identity.interfaceNumber),
                             UsbDevicePath(location, identity.strings.serialNumber), identity.deviceId,
                             identity.strings});
            // Pushed in step with infos, so that a position in the returned list is the index Open
            // and PortStatus expect.
            m_devices.push_back(std::move(remote));
        }
    }
    // Forgets devices not seen this time, including those of a server that did not answer; they
    // are imported and read again when they return.
    m_identities = std::move(stillThere);
    std::erase_if(m_sessions, [](const auto& entry) { return entry.second.expired(); });
    return infos;
}

std::unique_ptr<UsbDevice> UsbipBus::Open(int index, QString* error) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_devices.size())) {
        // A missing printer may sit on a server that failed, so that reason comes first. Otherwise
        // index 0 is shown as number 1.
        if (error)
            *error = m_refreshError.isEmpty() ? QStringLiteral("There is no USB printer number %1.").arg(index + 1)
                                              : m_refreshError;
        return nullptr;
    }
    std::shared_ptr<UsbipPrinterSession> session = SessionFor(m_devices[static_cast<std::size_t>(index)], error);
    if (!session) return nullptr;
    return std::make_unique<UsbipOpenedDevice>(std::move(session));
}

std::optional<std::uint8_t> UsbipBus::PortStatus(int index) {
    std::shared_ptr<UsbipPrinterSession> session;
    {
        // The lock covers the lookup and import only; the status request runs outside it, so a
        // slow printer does not hold up other calls there.
        std::lock_guard lock(m_mutex);
        if (index < 0 || index >= static_cast<int>(m_devices.size())) return std::nullopt;
        session = SessionFor(m_devices[static_cast<std::size_t>(index)], nullptr);
    }
    // An import made only for this request ends here, which hands the device back.
    return session ? session->PortStatus() : std::nullopt;
}

QString UsbipBus::LastRefreshError() const {
    std::lock_guard lock(m_mutex);
    return m_refreshError;
}

}  // namespace ps
