#include "protocol/UsbipWire.h"

#include <algorithm>

namespace ps::usbip {

namespace {

void Put16(QByteArray& out, std::uint16_t v) {
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v & 0xFF));
}

void Put32(QByteArray& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v >> 16));
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
}

// A text in a zero-filled field of the given size; always leaves room for the closing NUL.
void PutText(QByteArray& out, QByteArrayView text, qsizetype size) {
    const qsizetype kept = std::min(text.size(), size - 1);
    out.append(text.first(kept));
    out.append(QByteArray(size - kept, '\0'));
}

std::uint8_t Byte(QByteArrayView b, qsizetype at) {
    return static_cast<std::uint8_t>(b[at]);
}
std::uint16_t Get16(QByteArrayView b, qsizetype at) {
    return static_cast<std::uint16_t>((Byte(b, at) << 8) | Byte(b, at + 1));
}
std::uint32_t Get32(QByteArrayView b, qsizetype at) {
    return (std::uint32_t{Get16(b, at)} << 16) | Get16(b, at + 2);
}

// A NUL-terminated text field; Malformed (nullopt) when the field holds no NUL.
std::optional<QByteArray> GetText(QByteArrayView b, qsizetype at, qsizetype size) {
    const QByteArrayView field = b.sliced(at, size);
    const qsizetype end = field.indexOf('\0');
    if (end < 0) return std::nullopt;
    return field.first(end).toByteArray();
}

}  // namespace

QByteArray EncodeOpHeader(const OpHeader& header) {
    QByteArray out;
    Put16(out, header.version);
    Put16(out, header.code);
    Put32(out, header.status);
    return out;
}

Parse DecodeOpHeader(QByteArrayView bytes, OpHeader& header) {
    if (bytes.size() < kOpHeaderSize) return Parse::NeedMore;
    header.version = Get16(bytes, 0);
    header.code = Get16(bytes, 2);
    header.status = Get32(bytes, 4);
    return header.version == kVersion ? Parse::Complete : Parse::Malformed;
}

QByteArray EncodeDeviceRecord(const DeviceRecord& d) {
    QByteArray out;
    out.reserve(kDeviceRecordSize);
    PutText(out, d.path, kPathSize);
    PutText(out, d.busId, kBusIdSize);
    Put32(out, d.busNumber);
    Put32(out, d.deviceNumber);
    Put32(out, d.speed);
    Put16(out, d.vendorId);
    Put16(out, d.productId);
    Put16(out, d.bcdDevice);
    for (const std::uint8_t v : {d.deviceClass, d.deviceSubClass, d.deviceProtocol, d.configurationValue,
                                 d.numConfigurations, d.numInterfaces})
        out.append(static_cast<char>(v));
    return out;
}

Parse DecodeDeviceRecord(QByteArrayView bytes, DeviceRecord& d) {
    if (bytes.size() < kDeviceRecordSize) return Parse::NeedMore;
    const auto path = GetText(bytes, 0, kPathSize);
    const auto busId = GetText(bytes, kPathSize, kBusIdSize);
    if (!path || !busId || busId->isEmpty()) return Parse::Malformed;
    d.path = *path;
    d.busId = *busId;
    d.busNumber = Get32(bytes, 0x120);
    d.deviceNumber = Get32(bytes, 0x124);
    d.speed = Get32(bytes, 0x128);
    d.vendorId = Get16(bytes, 0x12C);
    d.productId = Get16(bytes, 0x12E);
    d.bcdDevice = Get16(bytes, 0x130);
    d.deviceClass = Byte(bytes, 0x132);
    d.deviceSubClass = Byte(bytes, 0x133);
    d.deviceProtocol = Byte(bytes, 0x134);
    d.configurationValue = Byte(bytes, 0x135);
    d.numConfigurations = Byte(bytes, 0x136);
    d.numInterfaces = Byte(bytes, 0x137);
    d.interfaces.clear();
    return d.numInterfaces <= kMaxInterfaces ? Parse::Complete : Parse::Malformed;
}

QByteArray EncodeDevlistRequest() {
    return EncodeOpHeader({kVersion, kOpReqDevlist, kStatusOk});
}

QByteArray EncodeDevlistReply(const std::vector<DeviceRecord>& devices) {
    QByteArray out = EncodeOpHeader({kVersion, kOpRepDevlist, kStatusOk});
    Put32(out, static_cast<std::uint32_t>(devices.size()));
    for (const DeviceRecord& d : devices) {
        DeviceRecord counted = d;
        counted.numInterfaces = static_cast<std::uint8_t>(d.interfaces.size());
        out.append(EncodeDeviceRecord(counted));
        for (const InterfaceRecord& i : d.interfaces) {
            out.append(static_cast<char>(i.interfaceClass));
            out.append(static_cast<char>(i.interfaceSubClass));
            out.append(static_cast<char>(i.interfaceProtocol));
            out.append('\0');
        }
    }
    return out;
}

Parse DecodeDevlistReply(QByteArrayView bytes, std::vector<DeviceRecord>& devices, qsizetype* consumed) {
    OpHeader header;
    if (const Parse p = DecodeOpHeader(bytes, header); p != Parse::Complete) return p;
    if (header.code != kOpRepDevlist || header.status != kStatusOk) return Parse::Malformed;
    if (bytes.size() < kOpHeaderSize + 4) return Parse::NeedMore;
    const std::uint32_t count = Get32(bytes, kOpHeaderSize);
    if (count > kMaxDevices) return Parse::Malformed;
    std::vector<DeviceRecord> found;
    qsizetype at = kOpHeaderSize + 4;
    for (std::uint32_t n = 0; n < count; ++n) {
        DeviceRecord d;
        if (const Parse p = DecodeDeviceRecord(bytes.sliced(at), d); p != Parse::Complete) return p;
        at += kDeviceRecordSize;
        const qsizetype interfaceBytes = qsizetype{d.numInterfaces} * kInterfaceRecordSize;
        if (bytes.size() - at < interfaceBytes) return Parse::NeedMore;
        for (int i = 0; i < d.numInterfaces; ++i, at += kInterfaceRecordSize)
            d.interfaces.push_back({Byte(bytes, at), Byte(bytes, at + 1), Byte(bytes, at + 2)});
        found.push_back(std::move(d));
    }
    devices = std::move(found);
    if (consumed) *consumed = at;
    return Parse::Complete;
}

QByteArray EncodeImportRequest(QByteArrayView busId) {
    QByteArray out = EncodeOpHeader({kVersion, kOpReqImport, kStatusOk});
    PutText(out, busId, kBusIdSize);
    return out;
}

Parse DecodeImportRequest(QByteArrayView bytes, QByteArray& busId) {
    OpHeader header;
    if (const Parse p = DecodeOpHeader(bytes, header); p != Parse::Complete) return p;
    if (header.code != kOpReqImport) return Parse::Malformed;
    if (bytes.size() < kImportRequestSize) return Parse::NeedMore;
    const auto text = GetText(bytes, kOpHeaderSize, kBusIdSize);
    if (!text) return Parse::Malformed;
    busId = *text;
    return Parse::Complete;
}

QByteArray EncodeImportReply(std::uint32_t status, const DeviceRecord* device) {
    QByteArray out = EncodeOpHeader({kVersion, kOpRepImport, status});
    if (status == kStatusOk && device) out.append(EncodeDeviceRecord(*device));
    return out;
}

Parse DecodeImportReply(QByteArrayView bytes, std::uint32_t& status, DeviceRecord& device, qsizetype* consumed) {
    OpHeader header;
    if (const Parse p = DecodeOpHeader(bytes, header); p != Parse::Complete) return p;
    if (header.code != kOpRepImport) return Parse::Malformed;
    status = header.status;
    if (status != kStatusOk) {
        if (consumed) *consumed = kOpHeaderSize;
        return Parse::Complete;
    }
    if (const Parse p = DecodeDeviceRecord(bytes.sliced(kOpHeaderSize), device); p != Parse::Complete) return p;
    if (consumed) *consumed = kOpHeaderSize + kDeviceRecordSize;
    return Parse::Complete;
}

QByteArray EncodeSetup(const SetupPacket& s) {
    QByteArray out;
    out.append(static_cast<char>(s.requestType));
    out.append(static_cast<char>(s.request));
    for (const std::uint16_t v : {s.value, s.index, s.length}) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>(v >> 8));
    }
    return out;
}

SetupPacket DecodeSetup(const std::array<std::uint8_t, 8>& r) {
    const auto le = [&](int at) {
        return static_cast<std::uint16_t>(r[static_cast<std::size_t>(at)] | (r[static_cast<std::size_t>(at + 1)] << 8));
    };
    return {r[0], r[1], le(2), le(4), le(6)};
}

QByteArray EncodeUrbHeader(const UrbHeader& h) {
    QByteArray out;
    out.reserve(kUrbHeaderSize);
    for (const std::uint32_t v : {h.command, h.seqnum, h.devid, h.direction, h.ep, h.flagsOrStatus, h.length,
                                  h.startFrame, h.numberOfPackets, h.intervalOrErrors})
        Put32(out, v);
    for (const std::uint8_t b : h.setup) out.append(static_cast<char>(b));
    return out;
}

Parse DecodeUrbHeader(QByteArrayView bytes, UrbHeader& h) {
    if (bytes.size() < kUrbHeaderSize) return Parse::NeedMore;
    h.command = Get32(bytes, 0x00);
    h.seqnum = Get32(bytes, 0x04);
    h.devid = Get32(bytes, 0x08);
    h.direction = Get32(bytes, 0x0C);
    h.ep = Get32(bytes, 0x10);
    h.flagsOrStatus = Get32(bytes, 0x14);
    h.length = Get32(bytes, 0x18);
    h.startFrame = Get32(bytes, 0x1C);
    h.numberOfPackets = Get32(bytes, 0x20);
    h.intervalOrErrors = Get32(bytes, 0x24);
    for (std::size_t i = 0; i < h.setup.size(); ++i) h.setup[i] = Byte(bytes, 0x28 + static_cast<qsizetype>(i));
    if (h.command < kCmdSubmit || h.command > kRetUnlink) return Parse::Malformed;
    if (h.direction > kDirIn || h.ep > 15) return Parse::Malformed;
    if ((h.command == kCmdSubmit || h.command == kRetSubmit) && h.length > kMaxTransferBytes) return Parse::Malformed;
    return Parse::Complete;
}

qsizetype UrbPayloadSize(const UrbHeader& h, std::uint32_t requestDirection) {
    if (h.command == kCmdSubmit && h.direction == kDirOut) return h.length;
    if (h.command == kRetSubmit && requestDirection == kDirIn) return h.length;
    return 0;
}

UrbHeader SubmitHeader(std::uint32_t seqnum, std::uint32_t devid, std::uint32_t direction, std::uint32_t ep,
                       std::uint32_t bufferLength, const std::optional<SetupPacket>& setup) {
    UrbHeader h;
    h.command = kCmdSubmit;
    h.seqnum = seqnum;
    h.devid = devid;
    h.direction = direction;
    h.ep = ep;
    h.flagsOrStatus = direction == kDirIn ? kTransferFlagDirIn : 0;
    h.length = bufferLength;
    if (setup) {
        const QByteArray raw = EncodeSetup(*setup);
        for (std::size_t i = 0; i < h.setup.size(); ++i)
            h.setup[i] = static_cast<std::uint8_t>(raw[static_cast<qsizetype>(i)]);
    }
    return h;
}

UrbHeader RetSubmitHeader(std::uint32_t seqnum, std::int32_t status, std::uint32_t actualLength) {
    UrbHeader h;
    h.command = kRetSubmit;
    h.seqnum = seqnum;
    h.flagsOrStatus = static_cast<std::uint32_t>(status);
    h.length = actualLength;
    return h;
}

UrbHeader UnlinkHeader(std::uint32_t seqnum, std::uint32_t devid, std::uint32_t unlinkSeqnum) {
    UrbHeader h;
    h.command = kCmdUnlink;
    h.seqnum = seqnum;
    h.devid = devid;
    h.flagsOrStatus = unlinkSeqnum;
    return h;
}

UrbHeader RetUnlinkHeader(std::uint32_t seqnum, std::int32_t status) {
    UrbHeader h;
    h.command = kRetUnlink;
    h.seqnum = seqnum;
    h.flagsOrStatus = static_cast<std::uint32_t>(status);
    return h;
}

QString OpStatusText(std::uint32_t status) {
    switch (status) {
        case kStatusOk: return QStringLiteral("ok");
        case kStatusNotAvailable: return QStringLiteral("the device is not available");
        case kStatusBusy: return QStringLiteral("the device is in use by another computer");
        case kStatusDeviceError: return QStringLiteral("the device has an error");
        case kStatusNoSuchBusId: return QStringLiteral("the server exports no such device");
        default: return QStringLiteral("the server refused (status %1)").arg(status);
    }
}

}  // namespace ps::usbip
