/*
 * Turns an imported USB/IP device into a printer that can be written, read and asked for its
 * status. Opening reads the descriptors in a fixed order, since each step needs the one before:
 * the configuration gives the interface, and the language gives the strings. Every request
 * afterwards goes through the one channel the session owns, using the interface and endpoints
 * found then. Results carry both a byte count and a status, as a transfer can end early with part
 * of its data moved.
 */
#include "backends/usbip/UsbipPrinterSession.h"

#include <algorithm>
#include <cstring>

namespace ps {

namespace {

constexpr std::uint8_t kStandardDeviceIn = 0x80;
constexpr std::uint8_t kStandardInterfaceOut = 0x01;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kSetInterface = 11;
// Request types combine direction, kind and recipient: 0xA1 is 0x80 (to the host), 0x20 (class)
// and 0x01 (interface).
constexpr std::uint8_t kClassInterfaceIn = 0xA1;
constexpr std::uint8_t kGetDeviceId = 0;
constexpr std::uint8_t kGetPortStatus = 1;
constexpr std::uint8_t kDeviceDescriptor = 1;
constexpr std::uint8_t kConfigurationDescriptor = 2;
constexpr std::uint8_t kStringDescriptor = 3;
// A configuration descriptor larger than this is not a printer's.
constexpr std::uint16_t kMaxConfigurationBytes = 4096;

UsbStatus StatusOf(UrbResult::Status status) {
    switch (status) {
        case UrbResult::Status::Ok: return UsbStatus::Ok;
        case UrbResult::Status::TimedOut: return UsbStatus::TimedOut;
        // Every outcome other than success and time-out becomes a plain failure; callers learn of
        // a lost connection from Broken.
        default: return UsbStatus::Failed;
    }
}

}  // namespace

// The type goes in the high byte of the value and the index in the low one: string 2 is 0x0302. A
// failed request gives empty bytes, which the parsers treat as no descriptor.
QByteArray UsbipPrinterSession::Descriptor(std::uint8_t type, std::uint8_t index, std::uint16_t language,
                                           std::uint16_t length) {
    const UrbResult r = m_channel->Control(
        {kStandardDeviceIn, kGetDescriptor, static_cast<std::uint16_t>((type << 8) | index), language, length},
        kControlTimeoutMs);
    return r.status == UrbResult::Status::Ok ? r.data : QByteArray();
}

std::shared_ptr<UsbipPrinterSession> UsbipPrinterSession::Open(const UsbipServerAddress& server,
                                                               const QByteArray& busId, Clock& clock, QString* error,
                                                               bool* busy) {
    std::unique_ptr<UsbipUrbChannel> channel = UsbipUrbChannel::Import(server, busId, clock, error, busy);
    if (!channel) return nullptr;
    const auto fail = [&](const QString& what) -> std::shared_ptr<UsbipPrinterSession> {
        if (error)
            *error = channel->Broken() ? channel->LastError()
                                       : QStringLiteral("The USB/IP device %1 on %2 %3.")
                                             .arg(QString::fromLatin1(busId), server.Text(), what);
        return nullptr;
    };
    // Built with an empty interface because the descriptor requests below already need the
    // session's channel; the real interface is filled in once found.
    std::shared_ptr<UsbipPrinterSession> session(new UsbipPrinterSession(std::move(channel), {}));
    const auto indexes = ParseDeviceDescriptor(session->Descriptor(kDeviceDescriptor, 0, 0, 18));
    if (!indexes) return fail(QStringLiteral("sent no device descriptor"));
    // The first 9 bytes are enough to learn the full length, which the second request then asks
    // for.
    const QByteArray head = session->Descriptor(kConfigurationDescriptor, 0, 0, 9);
    if (head.size() < 9) return fail(QStringLiteral("sent no configuration descriptor"));
    // Low byte first: 0x20 0x00 is 32 bytes.
    const auto total =
        static_cast<std::uint16_t>(static_cast<std::uint8_t>(head[2]) | (static_cast<std::uint8_t>(head[3]) << 8));
    // A longer configuration is cut at the limit, and the parser stops at the first descriptor
    // that no longer fits.
    const auto printer = FindPrinterInterface(
        session->Descriptor(kConfigurationDescriptor, 0, 0, std::min(total, kMaxConfigurationBytes)));
    if (!printer) return fail(QStringLiteral("is not a printer with a bulk OUT endpoint"));
    session->m_interface = *printer;
    // Setting 0 is the default of an interface, so only another one has to be selected before its
    // endpoints can be used.
    if (printer->alternateSetting != 0) {
        const UrbResult set = session->m_channel->Control(
            {kStandardInterfaceOut, kSetInterface, printer->alternateSetting, printer->interfaceNumber, 0},
            kControlTimeoutMs);
        if (set.status != UrbResult::Status::Ok) return fail(QStringLiteral("refused the printer interface's setting"));
    }
    const std::uint16_t language = FirstLanguage(session->Descriptor(kStringDescriptor, 0, 0, 255));
    const auto text = [&](std::uint8_t index) {
        // Index 0 means the device has no such string, while requesting string 0 would return the
        // language list instead.
        return index == 0 ? QByteArray()
                          : StringDescriptorText(session->Descriptor(kStringDescriptor, index, language, 255));
    };
    session->m_strings = {text(indexes->manufacturer), text(indexes->product), text(indexes->serialNumber)};
    if (session->Broken()) return fail(QString());
    return session;
}

QByteArray UsbipPrinterSession::DeviceIdReply() {
    // This request wants the interface in the high byte and the setting in the low one: interface
    // 1, setting 0 is 0x0100. GET_PORT_STATUS takes the plain interface number.
    const auto index = static_cast<std::uint16_t>((m_interface.interfaceNumber << 8) | m_interface.alternateSetting);
    const UrbResult r =
        m_channel->Control({kClassInterfaceIn, kGetDeviceId, 0, index, kUsbDeviceIdMaxBytes}, kControlTimeoutMs);
    return r.status == UrbResult::Status::Ok ? r.data : QByteArray();
}

std::optional<std::uint8_t> UsbipPrinterSession::PortStatus() {
    const UrbResult r =
        m_channel->Control({kClassInterfaceIn, kGetPortStatus, 0, m_interface.interfaceNumber, 1}, kControlTimeoutMs);
    // A reply of another length than the one status byte counts as no status.
    if (r.status != UrbResult::Status::Ok || r.data.size() != 1) return std::nullopt;
    return static_cast<std::uint8_t>(r.data[0]);
}

UsbTransfer UsbipPrinterSession::Write(QByteArrayView data, int timeoutMs) {
    // Too large a block is refused whole, before a byte is sent; the caller has to split it.
    if (data.size() > kMaxTransferBytes) return {0, UsbStatus::Failed};
    if (data.isEmpty()) return {0, UsbStatus::Ok};
    // A time-out of zero or less is raised to 1 ms before it reaches the channel.
    const UrbResult r = m_channel->BulkOut(m_interface.bulkOut, data, std::max(timeoutMs, 1));
    // The count comes from the other end, so it is held between 0 and what was given. It is passed
    // on even when the status is not Ok, so the caller can tell how much went out.
    return {std::clamp<qint64>(r.actualLength, 0, data.size()), StatusOf(r.status)};
}

UsbTransfer UsbipPrinterSession::Read(char* buffer, qint64 maxBytes, int timeoutMs) {
    // An interface without a bulk IN endpoint, as with protocol 1, cannot be read.
    if (!m_interface.bulkIn || buffer == nullptr) return {0, UsbStatus::Failed};
    const qint64 wanted = std::min(maxBytes, kMaxTransferBytes);
    if (wanted <= 0) return {0, UsbStatus::Ok};
    // Whole packets, as the libusb backend reads: what the printer sends beyond the request is
    // dropped, as on the printer's own port.
    const qint64 packet = m_interface.bulkInPacketSize > 0 ? m_interface.bulkInPacketSize : kDefaultPacketSize;
    // Rounds up to whole packets: for 1000 bytes and packets of 512, (1000 + 511) / 512 is 2, so
    // 1024 are requested and at most 1000 kept.
    const qint64 size = std::min((wanted + packet - 1) / packet * packet, kMaxTransferBytes);
    const UrbResult r =
        m_channel->BulkIn(*m_interface.bulkIn, static_cast<std::uint32_t>(size), std::max(timeoutMs, 1));
    // Bounded by what the caller asked for, not by the rounded size, as the buffer holds no more.
    // Data that arrived before a time-out is still delivered.
    const qint64 kept = std::clamp<qint64>(r.data.size(), 0, wanted);
    if (kept > 0) std::memcpy(buffer, r.data.constData(), static_cast<std::size_t>(kept));
    return {kept, StatusOf(r.status)};
}

}  // namespace ps
