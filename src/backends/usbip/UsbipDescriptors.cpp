/*
 * Parses raw USB descriptors into the few values a printer session needs. The functions keep no
 * state and work on bytes in the order USB sends them, 16-bit values low byte first. The
 * configuration walk gathers endpoints under the interface descriptor that precedes them, so it
 * depends on the order of descriptors.
 */
#include "backends/usbip/UsbipDescriptors.h"

namespace ps {

namespace {

constexpr std::uint8_t kDeviceDescriptor = 1;
constexpr std::uint8_t kConfigurationDescriptor = 2;
constexpr std::uint8_t kStringDescriptor = 3;
constexpr std::uint8_t kInterfaceDescriptor = 4;
constexpr std::uint8_t kEndpointDescriptor = 5;
constexpr std::uint8_t kPrinterClass = 7;
constexpr std::uint8_t kPrinterSubClass = 1;
constexpr std::uint8_t kBulk = 0x02;

// Goes through an unsigned byte so that values from 0x80 up do not turn negative in comparisons
// and shifts. Callers check the index first.
std::uint8_t At(QByteArrayView b, qsizetype i) {
    return static_cast<std::uint8_t>(b[i]);
}

}  // namespace

std::optional<UsbipDeviceStringIndexes> ParseDeviceDescriptor(QByteArrayView b) {
    if (b.size() < 18 || At(b, 0) < 18 || At(b, 1) != kDeviceDescriptor) return std::nullopt;
    // Bytes 14, 15 and 16 are indexes of string descriptors, not text; index 0 means the device
    // has no such string.
    return UsbipDeviceStringIndexes{At(b, 14), At(b, 15), At(b, 16)};
}

std::optional<UsbipPrinterInterface> FindPrinterInterface(QByteArrayView b) {
    if (b.size() < 9 || At(b, 1) != kConfigurationDescriptor) return std::nullopt;
    std::optional<UsbipPrinterInterface> best;
    std::optional<UsbipPrinterInterface> current;
    // Closes the interface setting being gathered, when the next interface starts and once more at
    // the end. The first usable interface wins, and only a setting of that same interface with a
    // higher protocol replaces it: with setting 0 at protocol 1 and setting 1 at protocol 2,
    // setting 1 is taken.
    const auto settle = [&] {
        if (!current || current->bulkOut == 0) return;
        if (current->protocol != 2) current->bulkIn.reset();  // a unidirectional printer is not read
        if (!best || (current->interfaceNumber == best->interfaceNumber && current->protocol > best->protocol))
            best = current;
    };
    for (qsizetype at = 0; at + 2 <= b.size();) {
        const qsizetype length = At(b, at);
        // A length of 0 would also keep the walk in place forever.
        if (length < 2 || at + length > b.size()) break;  // a descriptor that does not fit ends the walk
        const std::uint8_t type = At(b, at + 1);
        if (type == kInterfaceDescriptor && length >= 9) {
            settle();
            // Cleared even when the new interface is no printer, so that its endpoints are not
            // credited to the previous one.
            current.reset();
            const std::uint8_t protocol = At(b, at + 7);
            if (At(b, at + 5) == kPrinterClass && At(b, at + 6) == kPrinterSubClass && (protocol == 1 || protocol == 2))
                current = UsbipPrinterInterface{At(b, at + 2), At(b, at + 3), protocol, 0, std::nullopt, 0};
        } else if (type == kEndpointDescriptor && length >= 7 && current && (At(b, at + 3) & 0x03) == kBulk) {
            const std::uint8_t address = At(b, at + 2);
            // Bit 7 of the address gives the direction: 0x02 is OUT, 0x81 is IN. The first bulk
            // endpoint each way is kept.
            if ((address & 0x80) == 0) {
                if (current->bulkOut == 0) current->bulkOut = address;
            } else if (!current->bulkIn) {
                current->bulkIn = address;
                current->bulkInPacketSize = static_cast<std::uint16_t>(At(b, at + 4) | (At(b, at + 5) << 8));
            }
        }
        // Other descriptor types, the leading configuration descriptor among them, are stepped
        // over by their length.
        at += length;
    }
    settle();
    return best;
}

std::uint16_t FirstLanguage(QByteArrayView b) {
    if (b.size() < 4 || At(b, 1) != kStringDescriptor || At(b, 0) < 4) return 0x0409;
    // The bytes 04 03 09 04 give 0x0409.
    return static_cast<std::uint16_t>(At(b, 2) | (At(b, 3) << 8));
}

QByteArray StringDescriptorText(QByteArrayView b) {
    if (b.size() < 2 || At(b, 1) != kStringDescriptor) return {};
    // Trusts neither length alone: the smaller of the stated and the received one bounds the loop,
    // and an odd last byte is ignored.
    const qsizetype end = std::min<qsizetype>(At(b, 0), b.size());
    QByteArray text;
    for (qsizetype i = 2; i + 1 < end; i += 2) {
        const std::uint16_t c = static_cast<std::uint16_t>(At(b, i) | (At(b, i + 1) << 8));
        if (c == 0) break;
        // Works on 16-bit units, so a character stored as a surrogate pair becomes two question
        // marks.
        text.append(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return text;
}

}  // namespace ps
