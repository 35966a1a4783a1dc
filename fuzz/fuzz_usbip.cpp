// The USB/IP wire format as a peer may send it: device-list and import replies (what the client
// reads), import requests and URB headers (what the server reads). The first byte picks the
// message and a cut point; the rest is the message. Besides "no read past the input":
// - a decoded message encodes again to bytes that decode to the same thing, and a URB header
//   (all of whose bits are meaningful) to the very same 48 bytes;
// - the counts and sizes a decoder hands on stay inside the protocol's bounds;
// - a prefix of the input never contradicts the whole: a prefix that is complete stays so with
//   the same size, and a prefix that is malformed makes the whole malformed.

#include "FuzzCheck.h"

#include "protocol/UsbipWire.h"

using namespace ps;
using namespace ps::usbip;

namespace {

void CheckRecord(const DeviceRecord& d) {
    FUZZ_CHECK(d.path.size() < kPathSize && !d.path.contains('\0'));
    FUZZ_CHECK(!d.busId.isEmpty() && d.busId.size() < kBusIdSize && !d.busId.contains('\0'));
    FUZZ_CHECK(d.numInterfaces <= kMaxInterfaces);
}

// A message decoder over a byte view: Parse, and the size it took when Complete.
template <typename Decode>
void CheckPrefix(QByteArrayView bytes, qsizetype cut, Decode decode) {
    qsizetype whole = -1;
    const Parse all = decode(bytes, &whole);
    qsizetype part = -1;
    const Parse prefix = decode(bytes.first(std::min(cut, bytes.size())), &part);
    if (prefix == Parse::Complete) FUZZ_CHECK(all == Parse::Complete && part == whole);
    if (prefix == Parse::Malformed) FUZZ_CHECK(all == Parse::Malformed);
    if (all == Parse::Complete) FUZZ_CHECK(whole >= 0 && whole <= bytes.size());
}

void DevlistReply(QByteArrayView bytes, qsizetype cut) {
    CheckPrefix(bytes, cut, [](QByteArrayView b, qsizetype* used) {
        std::vector<DeviceRecord> devices;
        return DecodeDevlistReply(b, devices, used);
    });
    std::vector<DeviceRecord> devices;
    qsizetype used = 0;
    if (DecodeDevlistReply(bytes, devices, &used) != Parse::Complete) return;
    FUZZ_CHECK(devices.size() <= kMaxDevices);
    qsizetype expected = kOpHeaderSize + 4;
    for (const DeviceRecord& d : devices) {
        CheckRecord(d);
        FUZZ_CHECK(d.interfaces.size() == d.numInterfaces);
        expected += kDeviceRecordSize + qsizetype{d.numInterfaces} * kInterfaceRecordSize;
    }
    FUZZ_CHECK(used == expected);
    const QByteArray again = EncodeDevlistReply(devices);
    FUZZ_CHECK(again.size() == used);
    std::vector<DeviceRecord> reread;
    FUZZ_CHECK(DecodeDevlistReply(again, reread) == Parse::Complete && reread == devices);
}

void ImportReply(QByteArrayView bytes, qsizetype cut) {
    CheckPrefix(bytes, cut, [](QByteArrayView b, qsizetype* used) {
        std::uint32_t status = 0;
        DeviceRecord device;
        return DecodeImportReply(b, status, device, used);
    });
    std::uint32_t status = 0;
    DeviceRecord device;
    qsizetype used = 0;
    if (DecodeImportReply(bytes, status, device, &used) != Parse::Complete) return;
    if (status != kStatusOk) {
        FUZZ_CHECK(used == kOpHeaderSize);
        return;
    }
    CheckRecord(device);
    FUZZ_CHECK(used == kOpHeaderSize + kDeviceRecordSize && device.interfaces.empty());
    std::uint32_t restatus = 1;
    DeviceRecord reread;
    FUZZ_CHECK(DecodeImportReply(EncodeImportReply(status, &device), restatus, reread) == Parse::Complete);
    FUZZ_CHECK(restatus == status && reread == device);
}

void ImportRequest(QByteArrayView bytes, qsizetype cut) {
    CheckPrefix(bytes, cut, [](QByteArrayView b, qsizetype* used) {
        QByteArray busId;
        const Parse p = DecodeImportRequest(b, busId);
        *used = p == Parse::Complete ? kImportRequestSize : -1;
        return p;
    });
    QByteArray busId;
    if (DecodeImportRequest(bytes, busId) != Parse::Complete) return;
    FUZZ_CHECK(busId.size() < kBusIdSize && !busId.contains('\0'));
    QByteArray reread;
    FUZZ_CHECK(DecodeImportRequest(EncodeImportRequest(busId), reread) == Parse::Complete && reread == busId);
}

void Urb(QByteArrayView bytes, qsizetype cut) {
    CheckPrefix(bytes, cut, [](QByteArrayView b, qsizetype* used) {
        UrbHeader header;
        const Parse p = DecodeUrbHeader(b, header);
        *used = p == Parse::Complete ? kUrbHeaderSize : -1;
        return p;
    });
    UrbHeader header;
    if (DecodeUrbHeader(bytes, header) != Parse::Complete) return;
    FUZZ_CHECK(header.command >= kCmdSubmit && header.command <= kRetUnlink);
    FUZZ_CHECK(header.direction <= kDirIn && header.ep <= 15);
    // The length word counts bytes only in a submit and its reply; unlinks leave it unused.
    if (header.command == kCmdSubmit || header.command == kRetSubmit) FUZZ_CHECK(header.length <= kMaxTransferBytes);
    FUZZ_CHECK(EncodeUrbHeader(header) == bytes.first(kUrbHeaderSize));
    for (const std::uint32_t requestDirection : {kDirOut, kDirIn}) {
        const qsizetype payload = UrbPayloadSize(header, requestDirection);
        FUZZ_CHECK(payload >= 0 && payload <= qsizetype{kMaxTransferBytes});
    }
    const SetupPacket setup = DecodeSetup(header.setup);
    FUZZ_CHECK(EncodeSetup(setup) == QByteArrayView(reinterpret_cast<const char*>(header.setup.data()), 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    const std::uint8_t selector = in.Byte();
    // The cut point in steps that reach past a device list of a few records.
    const qsizetype cut = qsizetype{in.Byte()} * 8;
    const QByteArrayView message = in.Rest();
    switch (selector % 4) {
        case 0: DevlistReply(message, cut); break;
        case 1: ImportReply(message, cut); break;
        case 2: ImportRequest(message, cut); break;
        default: Urb(message, cut); break;
    }
    return 0;
}
