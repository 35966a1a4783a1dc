#pragma once

// The USB/IP wire format (protocol version 1.1.1), both sides: the management messages
// (device list, import) with their device and interface records, and the URB messages (submit,
// unlink and their replies). Pure byte work, no sockets: every header field big-endian, the
// SETUP packet little-endian inside. Decoders check every length and count before they use it
// and tell a message that is still incomplete from one that can never be right.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ps::usbip {

inline constexpr std::uint16_t kVersion = 0x0111;
inline constexpr std::uint16_t kDefaultPort = 3240;

inline constexpr qsizetype kOpHeaderSize = 8;
inline constexpr qsizetype kDeviceRecordSize = 312;
inline constexpr qsizetype kInterfaceRecordSize = 4;
inline constexpr qsizetype kBusIdSize = 32;
inline constexpr qsizetype kPathSize = 256;
inline constexpr qsizetype kImportRequestSize = kOpHeaderSize + kBusIdSize;
inline constexpr qsizetype kUrbHeaderSize = 48;

// Bounds on what a peer may announce: more devices or interfaces than this, or a transfer
// larger than this, is refused as malformed.
inline constexpr std::uint32_t kMaxDevices = 128;
inline constexpr std::uint8_t kMaxInterfaces = 32;
inline constexpr std::uint32_t kMaxTransferBytes = 16 * 1024 * 1024;

enum OpCode : std::uint16_t {
    kOpReqDevlist = 0x8005,
    kOpRepDevlist = 0x0005,
    kOpReqImport = 0x8003,
    kOpRepImport = 0x0003,
};

enum OpStatus : std::uint32_t {
    kStatusOk = 0,
    kStatusNotAvailable = 1,
    kStatusBusy = 2,
    kStatusDeviceError = 3,
    kStatusNoSuchBusId = 4,
    kStatusError = 5,
};

enum UrbCommand : std::uint32_t {
    kCmdSubmit = 1,
    kCmdUnlink = 2,
    kRetSubmit = 3,
    kRetUnlink = 4,
};

enum Direction : std::uint32_t { kDirOut = 0, kDirIn = 1 };

inline constexpr std::uint32_t kTransferFlagShortNotOk = 0x0001;
inline constexpr std::uint32_t kTransferFlagDirIn = 0x0200;

// URB status values: negative Linux errno values.
inline constexpr std::int32_t kUrbOk = 0;
inline constexpr std::int32_t kUrbUnlinked = -104;  // ECONNRESET
inline constexpr std::int32_t kUrbStall = -32;      // EPIPE
inline constexpr std::int32_t kUrbShutdown = -108;  // ESHUTDOWN

// What a decoder made of the bytes it was given.
enum class Parse { Complete, NeedMore, Malformed };

struct OpHeader {
    std::uint16_t version = kVersion;
    std::uint16_t code = 0;
    std::uint32_t status = kStatusOk;
};

struct InterfaceRecord {
    std::uint8_t interfaceClass = 0;
    std::uint8_t interfaceSubClass = 0;
    std::uint8_t interfaceProtocol = 0;
    bool operator==(const InterfaceRecord&) const = default;
};

struct DeviceRecord {
    QByteArray path;   // up to 255 bytes
    QByteArray busId;  // up to 31 bytes, e.g. "1-1"
    std::uint32_t busNumber = 0;
    std::uint32_t deviceNumber = 0;
    std::uint32_t speed = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t bcdDevice = 0;
    std::uint8_t deviceClass = 0;
    std::uint8_t deviceSubClass = 0;
    std::uint8_t deviceProtocol = 0;
    std::uint8_t configurationValue = 0;
    std::uint8_t numConfigurations = 0;
    std::uint8_t numInterfaces = 0;
    std::vector<InterfaceRecord> interfaces;  // only in a device list

    // How URB messages address the imported device.
    std::uint32_t DevId() const { return (busNumber << 16) | (deviceNumber & 0xFFFF); }
    bool operator==(const DeviceRecord&) const = default;
};

// The 8-byte SETUP packet of a control transfer (its fields little-endian on the wire).
struct SetupPacket {
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;
    bool IsIn() const { return (requestType & 0x80) != 0; }
    bool operator==(const SetupPacket&) const = default;
};

// The 48-byte header of every URB message. The words at 0x14..0x24 mean different things per
// command (see the field comments); unused ones are 0.
struct UrbHeader {
    std::uint32_t command = 0;
    std::uint32_t seqnum = 0;
    std::uint32_t devid = 0;
    std::uint32_t direction = 0;
    std::uint32_t ep = 0;
    std::uint32_t flagsOrStatus = 0;  // submit: transfer_flags; replies: status (s32); unlink: unlink_seqnum
    std::uint32_t length = 0;         // submit: transfer_buffer_length; RET_SUBMIT: actual_length
    std::uint32_t startFrame = 0;
    std::uint32_t numberOfPackets = 0;
    std::uint32_t intervalOrErrors = 0;  // submit: interval; RET_SUBMIT: error_count
    std::array<std::uint8_t, 8> setup{};

    std::int32_t Status() const { return static_cast<std::int32_t>(flagsOrStatus); }
    bool operator==(const UrbHeader&) const = default;
};

// Management messages.
QByteArray EncodeOpHeader(const OpHeader& header);
// The header of a management message; Malformed on another protocol version.
Parse DecodeOpHeader(QByteArrayView bytes, OpHeader& header);

QByteArray EncodeDevlistRequest();
QByteArray EncodeDevlistReply(const std::vector<DeviceRecord>& devices);
// A whole device-list reply, header included. Complete sets consumed to its size.
Parse DecodeDevlistReply(QByteArrayView bytes, std::vector<DeviceRecord>& devices, qsizetype* consumed = nullptr);

QByteArray EncodeImportRequest(QByteArrayView busId);
// The bus id of an import request (header included); Malformed when the header is wrong.
Parse DecodeImportRequest(QByteArrayView bytes, QByteArray& busId);
// A refusal is the header alone; an acceptance carries the device record without interfaces.
QByteArray EncodeImportReply(std::uint32_t status, const DeviceRecord* device);
Parse DecodeImportReply(QByteArrayView bytes, std::uint32_t& status, DeviceRecord& device,
                        qsizetype* consumed = nullptr);

// One device record (312 bytes, interfaces not included).
QByteArray EncodeDeviceRecord(const DeviceRecord& device);
Parse DecodeDeviceRecord(QByteArrayView bytes, DeviceRecord& device);

// URB messages.
QByteArray EncodeSetup(const SetupPacket& setup);
SetupPacket DecodeSetup(const std::array<std::uint8_t, 8>& raw);

QByteArray EncodeUrbHeader(const UrbHeader& header);
// Malformed: an unknown command, a direction above 1, an endpoint above 15, or a length
// above kMaxTransferBytes.
Parse DecodeUrbHeader(QByteArrayView bytes, UrbHeader& header);

// The bytes that follow the header: OUT data of a submit, IN data of a RET_SUBMIT (the
// direction of a reply is the one of the request it answers).
qsizetype UrbPayloadSize(const UrbHeader& header, std::uint32_t requestDirection);

UrbHeader SubmitHeader(std::uint32_t seqnum, std::uint32_t devid, std::uint32_t direction, std::uint32_t ep,
                       std::uint32_t bufferLength, const std::optional<SetupPacket>& setup = std::nullopt);
UrbHeader RetSubmitHeader(std::uint32_t seqnum, std::int32_t status, std::uint32_t actualLength);
UrbHeader UnlinkHeader(std::uint32_t seqnum, std::uint32_t devid, std::uint32_t unlinkSeqnum);
UrbHeader RetUnlinkHeader(std::uint32_t seqnum, std::int32_t status);

// Words for an op status or URB status, for error messages.
QString OpStatusText(std::uint32_t status);

}  // namespace ps::usbip
