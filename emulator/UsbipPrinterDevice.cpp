/*
 * Answers USB control requests from fixed descriptors and the printer's profile, and passes bulk
 * data to and from one PrinterConnection. Control() picks the case by request type, then by
 * request, and stalls what it does not match; Descriptor() signals an unknown descriptor with an
 * empty array, which Control() turns into a stall. Record() describes the same device to the
 * USB/IP side, so its ids, class codes and counts must agree with the descriptor bytes. Only
 * Replug() replaces the connection.
 */
#include "emulator/UsbipPrinterDevice.h"

#include "emulator/VirtualPrinter.h"

#include <algorithm>

namespace ps::emu {

namespace {

constexpr std::uint8_t kDescriptorDevice = 1;
constexpr std::uint8_t kDescriptorConfiguration = 2;
constexpr std::uint8_t kDescriptorString = 3;

constexpr std::uint8_t kStdDeviceIn = 0x80;
constexpr std::uint8_t kStdInterfaceIn = 0x81;
constexpr std::uint8_t kStdEndpointIn = 0x82;
constexpr std::uint8_t kStdDeviceOut = 0x00;
constexpr std::uint8_t kStdInterfaceOut = 0x01;
constexpr std::uint8_t kStdEndpointOut = 0x02;
constexpr std::uint8_t kGetStatus = 0;
constexpr std::uint8_t kClearFeature = 1;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kGetConfiguration = 8;
constexpr std::uint8_t kSetConfiguration = 9;
constexpr std::uint8_t kGetInterface = 10;
constexpr std::uint8_t kSetInterface = 11;

constexpr std::uint8_t kClassInterfaceIn = 0xA1;
constexpr std::uint8_t kClassInterfaceOut = 0x21;
constexpr std::uint8_t kClassOtherOut = 0x23;
constexpr std::uint8_t kGetDeviceId = 0;
constexpr std::uint8_t kGetPortStatus = 1;
constexpr std::uint8_t kSoftReset = 2;

constexpr std::uint8_t kPrinterClass = 7;
constexpr std::uint8_t kPrinterSubClass = 1;
constexpr std::uint8_t kBidirectional = 2;
constexpr std::uint8_t kInterfaceNumber = 0;
constexpr std::uint8_t kConfigurationValue = 1;
constexpr std::uint32_t kBusNumber = 1;
constexpr std::uint32_t kHighSpeed = 3;

// Low byte first, as USB descriptors need: 0x1A2B is appended as 2B 1A.
void Le16(QByteArray& out, std::uint16_t v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values) out.append(static_cast<char>(v));
    return out;
}

// A string descriptor: UTF-16LE, at most 126 characters.
QByteArray StringDescriptor(const QString& text) {
    // The length byte must hold 2 + 2 * characters: 126 give 254, while 127 would give 256 and
    // wrap to 0.
    const QString kept = text.left(126);
    QByteArray out;
    out.append(static_cast<char>(2 + 2 * kept.size()));
    out.append(static_cast<char>(kDescriptorString));
    for (const QChar c : kept) Le16(out, c.unicode());
    return out;
}

}  // namespace

UsbipPrinterDevice::UsbipPrinterDevice(VirtualPrinter& printer, std::uint32_t portNumber)
    : m_printer(printer),
      m_portNumber(portNumber),
      m_connection(std::make_unique<PrinterConnection>(printer, QStringLiteral("usbip"))) {}

UsbipPrinterDevice::~UsbipPrinterDevice() = default;

// Port 3 gives "1-3". The server finds a device by comparing this text with the import request, so
// it must match what Record() lists.
QByteArray UsbipPrinterDevice::BusId() const {
    return "1-" + QByteArray::number(m_portNumber);
}

usbip::DeviceRecord UsbipPrinterDevice::Record() const {
    usbip::DeviceRecord d;
    d.path = "/sys/devices/platform/printer-emulator/usb1/" + BusId();
    d.busId = BusId();
    d.busNumber = kBusNumber;
    d.deviceNumber = m_portNumber + 1;
    d.speed = kHighSpeed;
    d.vendorId = kVendorId;
    d.productId = kProductId;
    d.bcdDevice = 0x0100;
    d.configurationValue = kConfigurationValue;
    d.numConfigurations = 1;
    d.numInterfaces = 1;
    d.interfaces = {{kPrinterClass, kPrinterSubClass, kBidirectional}};
    return d;
}

QByteArray UsbipPrinterDevice::Descriptor(std::uint8_t type, std::uint8_t index) const {
    const PrinterProfile& profile = m_printer.Profile();
    switch (type) {
        case kDescriptorDevice: {
            if (index != 0) return {};
            // The length byte 18 covers these 8 bytes, the three 16-bit values and the last 4
            // bytes; 64 is the packet size of endpoint 0.
            QByteArray d = Bytes({18, kDescriptorDevice, 0x00, 0x02, 0, 0, 0, 64});
            Le16(d, kVendorId);
            Le16(d, kProductId);
            Le16(d, 0x0100);
            d.append(Bytes({1, 2, 3, 1}));  // iManufacturer, iProduct, iSerialNumber, one configuration
            return d;
        }
        case kDescriptorConfiguration: {
            if (index != 0) return {};
            // 32 is the total length of the set, 9 + 9 + 7 + 7, and must change with any
            // descriptor added here. 0xC0 marks the device self-powered, in line with the
            // GET_STATUS answer in Control().
            QByteArray c = Bytes({9, kDescriptorConfiguration, 32, 0, 1, kConfigurationValue, 0, 0xC0, 1});
            c.append(Bytes({9, 4, kInterfaceNumber, 0, 2, kPrinterClass, kPrinterSubClass, kBidirectional, 0}));
            c.append(Bytes({7, 5, kBulkOutEndpoint, 0x02}));
            Le16(c, kMaxPacketSize);
            c.append('\0');
            c.append(Bytes({7, 5, 0x80 | kBulkInEndpoint, 0x02}));
            Le16(c, kMaxPacketSize);
            c.append('\0');
            return c;
        }
        case kDescriptorString:
            switch (index) {
                case 0: return Bytes({4, kDescriptorString, 0x09, 0x04});  // English (United States)
                case 1: return StringDescriptor(profile.maker);
                case 2: return StringDescriptor(profile.model);
                case 3: return StringDescriptor(profile.serial);
                default: return {};
            }
        default: return {};
    }
}

UsbipPrinterDevice::ControlResult UsbipPrinterDevice::Control(const usbip::SetupPacket& s, QByteArrayView /*outData*/) {
    // Replies are cut to the length asked for. A host may read just 9 bytes of the 32-byte
    // configuration first, find the total in them and ask again for the whole.
    const auto answer = [&](QByteArray data) { return ControlResult{usbip::kUrbOk, data.left(s.length)}; };
    const ControlResult stall{usbip::kUrbStall, {}};
    const auto forOurInterface = [&](std::uint16_t interfaceNumber) { return interfaceNumber == kInterfaceNumber; };

    switch (s.requestType) {
        case kStdDeviceIn:
            if (s.request == kGetDescriptor) {
                // The high byte of value is the type and the low byte the index: 0x0302 asks for
                // string 2, the model.
                const QByteArray d =
                    Descriptor(static_cast<std::uint8_t>(s.value >> 8), static_cast<std::uint8_t>(s.value & 0xFF));
                return d.isEmpty() ? stall : answer(d);
            }
            if (s.request == kGetConfiguration) return answer(Bytes({kConfigurationValue}));
            if (s.request == kGetStatus) return answer(Bytes({1, 0}));  // self-powered
            return stall;
        case kStdInterfaceIn:
            if (s.request == kGetStatus) return answer(Bytes({0, 0}));
            if (s.request == kGetInterface && forOurInterface(s.index)) return answer(Bytes({0}));
            return stall;
        case kStdEndpointIn:
            if (s.request == kGetStatus) return answer(Bytes({0, 0}));
            return stall;
        case kStdDeviceOut:
            // An empty result is a success, as the status in ControlResult defaults to kUrbOk.
            // Value 0 is the request to leave the configured state.
            if (s.request == kSetConfiguration && (s.value == kConfigurationValue || s.value == 0)) return {};
            return stall;
        case kStdInterfaceOut:
            if (s.request == kSetInterface && forOurInterface(s.index) && s.value == 0) return {};
            return stall;
        case kStdEndpointOut:
            if (s.request == kClearFeature) return {};  // ENDPOINT_HALT: our endpoints never halt
            return stall;
        case kClassInterfaceIn:
            // GET_DEVICE_ID has the interface in the high byte of index, while the other class
            // requests compare the whole field: 0x0100 names interface 1 here and stalls.
            if (s.request == kGetDeviceId && forOurInterface(static_cast<std::uint16_t>(s.index >> 8)))
                return answer(m_printer.DeviceId());
            if (s.request == kGetPortStatus && forOurInterface(s.index)) return answer(Bytes({m_printer.StatusByte()}));
            return stall;
        case kClassInterfaceOut:
        case kClassOtherOut:
            if (s.request == kSoftReset && forOurInterface(s.index)) {
                // A soft reset empties the pipes: replies not yet read are gone.
                m_connection->DropOutput();
                return {};
            }
            return stall;
        default: return stall;
    }
}

void UsbipPrinterDevice::BulkOut(QByteArrayView data) {
    m_connection->Write(data);
}

std::optional<QByteArray> UsbipPrinterDevice::BulkIn(qsizetype maxBytes) {
    // nullopt tells the caller to keep its read waiting. An empty transfer is treated the same
    // way, so a read never completes with zero bytes.
    if (!m_connection->HasReadyOutput()) return std::nullopt;
    QByteArray bytes = m_connection->ReadTransfer(maxBytes, true);
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

std::optional<std::int64_t> UsbipPrinterDevice::NextReadyAt() const {
    return m_connection->NextReadyAt();
}

bool UsbipPrinterDevice::Gone() const {
    return m_connection->Closed();
}

// The old connection is destroyed along with the replies still queued in it, so this is for a
// device that is gone.
void UsbipPrinterDevice::Replug() {
    m_connection = std::make_unique<PrinterConnection>(m_printer, QStringLiteral("usbip"));
}

}  // namespace ps::emu
