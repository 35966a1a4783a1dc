#include "backends/linux/LibusbPrinterSession.h"

#include "base/Diag.h"
#include "platform/UdevRule.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ps {

namespace {

// USB printer class requests: class, interface recipient, device to host.
constexpr std::uint8_t kClassInterfaceIn = 0xA1;
constexpr std::uint8_t kGetDeviceId = 0;
constexpr std::uint8_t kGetPortStatus = 1;
// USB string descriptors hold at most 126 characters.
constexpr int kStringDescriptorBytes = 256;

// libusb waits for ever on a time-out of 0: every transfer gets at least 1 ms.
unsigned BoundedTimeout(int timeoutMs) {
    return static_cast<unsigned>(std::max(timeoutMs, 1));
}

// Only a time-out is kept apart from the other errors: a stalled pipe and an unplugged device both
// come out as Failed.
UsbStatus StatusOf(int code) {
    if (code == libusb_code::kSuccess) return UsbStatus::Ok;
    if (code == libusb_code::kTimeout) return UsbStatus::TimedOut;
    return UsbStatus::Failed;
}

QString Describe(const LibusbPrinterInterface& printer) {
    const QString where =
        QStringLiteral("bus %1, device %2").arg(printer.location.busNumber).arg(printer.location.deviceAddress);
    return printer.portName.isEmpty() ? where : QStringLiteral("%1 (%2)").arg(printer.portName, where);
}

}  // namespace

QString LibusbOpenFailureMessage(const LibusbPrinterInterface& printer, int code) {
    const QString device = Describe(printer);
    switch (code) {
        case libusb_code::kAccess:
            return QStringLiteral(
                       "No permission to open the USB printer %1. The user needs read and write access to the USB "
                       "printer "
                       "device: the package's udev rule %2 gives it to the group lp; without the package, install a "
                       "rule such as\n"
                       "  SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ENV{ID_USB_INTERFACES}==\"*:0701*:*\", "
                       "MODE=\"0660\", "
                       "GROUP=\"lp\"\n"
                       "there. Then add the user to the group lp, log in again, and plug the printer in again.")
                .arg(device, PackagedUdevRule());
        case libusb_code::kBusy: return QStringLiteral("The USB printer %1 is in use by another program.").arg(device);
        case libusb_code::kNoDevice: return QStringLiteral("The USB printer %1 is no longer connected.").arg(device);
        default: return QStringLiteral("The USB printer %1 cannot be opened (libusb error %2).").arg(device).arg(code);
    }
}

std::shared_ptr<LibusbPrinterSession> LibusbPrinterSession::Open(const LibusbPrinterInterface& printer, QString* error,
                                                                 int* code) {
    auto fail = [&](int failure) -> std::shared_ptr<LibusbPrinterSession> {
        const QString message = LibusbOpenFailureMessage(printer, failure);
        DiagError(message);
        if (error) *error = message;
        if (code) *code = failure;
        return nullptr;
    };
    if (!printer.device) return fail(libusb_code::kNoDevice);
    std::unique_ptr<LibusbHandle> handle;
    const int opened = printer.device->Open(handle);
    if (opened < 0 || !handle) return fail(opened < 0 ? opened : libusb_code::kIo);

    // From here on the session's destructor undoes whatever succeeded.
    std::shared_ptr<LibusbPrinterSession> session(new LibusbPrinterSession(printer, std::move(handle)));
    const int interfaceNumber = printer.location.interfaceNumber;
    if (session->m_handle->KernelDriverActive(interfaceNumber) == 1) {
        const int detached = session->m_handle->DetachKernelDriver(interfaceNumber);
        if (detached < 0) return fail(detached);
        session->m_kernelDriverDetached = true;
    }
    const int claimed = session->m_handle->ClaimInterface(interfaceNumber);
    if (claimed < 0) return fail(claimed);
    session->m_claimed = true;
    if (printer.alternateSetting != 0) {
        const int set = session->m_handle->SetAlternateSetting(interfaceNumber, printer.alternateSetting);
        if (set < 0) return fail(set);
    }
    return session;
}

// Keeps its own copy of the interface data, so the session outlives the bus's list, which Refresh
// clears.
LibusbPrinterSession::LibusbPrinterSession(const LibusbPrinterInterface& printer, std::unique_ptr<LibusbHandle> handle)
    : m_printer(printer), m_handle(std::move(handle)) {}

LibusbPrinterSession::~LibusbPrinterSession() {
    const int interfaceNumber = m_printer.location.interfaceNumber;
    // The release comes first because the kernel driver cannot bind to an interface that is still
    // claimed. Error codes are dropped, as a destructor has nobody to report them to.
    if (m_claimed) m_handle->ReleaseInterface(interfaceNumber);
    if (m_kernelDriverDetached) m_handle->AttachKernelDriver(interfaceNumber);
    m_handle.reset();  // closes the device
}

QByteArray LibusbPrinterSession::DeviceIdReply() {
    std::vector<unsigned char> buffer(kUsbDeviceIdMaxBytes, 0);
    const auto index =
        static_cast<std::uint16_t>((m_printer.location.interfaceNumber << 8) | m_printer.alternateSetting);
    const int received = m_handle->ControlTransfer(kClassInterfaceIn, kGetDeviceId, 0, index, buffer.data(),
                                                   static_cast<std::uint16_t>(buffer.size()), kControlTimeoutMs);
    if (received <= 0) return {};
    const int kept = std::min(received, static_cast<int>(buffer.size()));
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), kept);
}

QByteArray LibusbPrinterSession::StringDescriptor(std::uint8_t index) {
    if (index == 0) return {};
    unsigned char buffer[kStringDescriptorBytes] = {};
    // One byte less than the buffer is offered, so the last one stays zero.
    const int length = m_handle->StringDescriptorAscii(index, buffer, kStringDescriptorBytes - 1);
    if (length <= 0) return {};
    // Taken as read: CUPS neither trims it nor asks for a least length.
    const QByteArray text(reinterpret_cast<const char*>(buffer), std::min(length, kStringDescriptorBytes - 1));
    return text.left(text.indexOf('\0') >= 0 ? text.indexOf('\0') : text.size());
}

UsbDeviceStrings LibusbPrinterSession::DeviceStrings() {
    return {StringDescriptor(m_printer.manufacturerIndex), StringDescriptor(m_printer.productIndex),
            StringDescriptor(m_printer.serialNumberIndex)};
}

std::optional<std::uint8_t> LibusbPrinterSession::PortStatus() {
    unsigned char status = 0;
    const int received = m_handle->ControlTransfer(kClassInterfaceIn, kGetPortStatus, 0,
                                                   m_printer.location.interfaceNumber, &status, 1, kControlTimeoutMs);
    if (received != 1) return std::nullopt;
    return status;
}

UsbTransfer LibusbPrinterSession::Write(QByteArrayView data, int timeoutMs) {
    if (data.size() > kMaxTransferBytes) return {0, UsbStatus::Failed};
    if (data.isEmpty()) return {0, UsbStatus::Ok};
    // libusb does not write through the pointer of an OUT transfer; it only lacks the const.
    std::vector<unsigned char> bytes(data.begin(), data.end());
    int transferred = 0;
    const int rc = m_handle->BulkTransfer(m_printer.bulkOut, bytes.data(), static_cast<int>(bytes.size()), transferred,
                                          BoundedTimeout(timeoutMs));
    return {std::clamp<qint64>(transferred, 0, data.size()), StatusOf(rc)};
}

UsbTransfer LibusbPrinterSession::Read(char* buffer, qint64 maxBytes, int timeoutMs) {
    if (!m_printer.bulkIn || buffer == nullptr) return {0, UsbStatus::Failed};
    const qint64 wanted = std::min(maxBytes, kMaxTransferBytes);
    if (wanted <= 0) return {0, UsbStatus::Ok};
    // A read shorter than the device's packet would overflow when the printer sends a full
    // packet: read whole packets and keep what was asked for (the rest of the transfer is lost,
    // as on the printer's own port).
    const qint64 packet = m_printer.bulkInPacketSize > 0 ? m_printer.bulkInPacketSize : kDefaultPacketSize;
    const qint64 size = std::min((wanted + packet - 1) / packet * packet, kMaxTransferBytes);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size), 0);
    int transferred = 0;
    const int rc = m_handle->BulkTransfer(*m_printer.bulkIn, bytes.data(), static_cast<int>(size), transferred,
                                          BoundedTimeout(timeoutMs));
    const qint64 kept = std::clamp<qint64>(transferred, 0, wanted);
    if (kept > 0) std::memcpy(buffer, bytes.data(), static_cast<std::size_t>(kept));
    return {kept, StatusOf(rc)};
}

}  // namespace ps
