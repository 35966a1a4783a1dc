#pragma once

// The few libusb calls the USB printer layer makes, behind an interface of our own so that the
// layer can be tested against a fake (these machines have no USB bus). The calls keep libusb's
// meaning and its return codes; nothing here decides anything. RealLibusbApi (LibusbApi.cpp) is
// the only code that includes libusb.h; it loads libusb on first use.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace ps {

// libusb's return codes that the printer layer tells apart (the same values as libusb's).
namespace libusb_code {
inline constexpr int kSuccess = 0;
inline constexpr int kIo = -1;
inline constexpr int kInvalidParam = -2;
inline constexpr int kAccess = -3;
inline constexpr int kNoDevice = -4;
inline constexpr int kNotFound = -5;
inline constexpr int kBusy = -6;
inline constexpr int kTimeout = -7;
inline constexpr int kOverflow = -8;
inline constexpr int kPipe = -9;
inline constexpr int kNotSupported = -12;
}  // namespace libusb_code

struct LibusbEndpoint {
    std::uint8_t address = 0;     // bit 7 set: IN
    std::uint8_t attributes = 0;  // bits 0-1: transfer type (2 bulk)
    std::uint16_t maxPacketSize = 0;
};

// One alternate setting of one interface of a configuration.
struct LibusbInterfaceSetting {
    std::uint8_t interfaceNumber = 0;
    std::uint8_t alternateSetting = 0;
    std::uint8_t interfaceClass = 0;
    std::uint8_t interfaceSubClass = 0;
    std::uint8_t interfaceProtocol = 0;
    std::vector<LibusbEndpoint> endpoints;
};

struct LibusbDeviceDescriptor {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // String descriptor indexes; 0: the device has no such string.
    std::uint8_t manufacturerIndex = 0;
    std::uint8_t productIndex = 0;
    std::uint8_t serialNumberIndex = 0;
};

// What the kernel read from a device when it enumerated it (sysfs), for naming a device that
// this user may not open: its manufacturer, product and serial number strings, and the IEEE 1284
// id that usblp read for an interface (empty while usblp is not bound to it). Empty where the
// kernel has none.
struct LibusbKernelIdentity {
    QByteArray manufacturer;
    QByteArray product;
    QByteArray serialNumber;
    QByteArray deviceId;  // the id text, without the length prefix
};

// An opened device (libusb_device_handle); closed when destroyed.
class LibusbHandle {
public:
    virtual ~LibusbHandle() = default;
    // 1 when a kernel driver is bound to the interface, 0 when none, or an error code.
    virtual int KernelDriverActive(int interfaceNumber) = 0;
    virtual int DetachKernelDriver(int interfaceNumber) = 0;
    virtual int AttachKernelDriver(int interfaceNumber) = 0;
    virtual int ClaimInterface(int interfaceNumber) = 0;
    virtual int ReleaseInterface(int interfaceNumber) = 0;
    virtual int SetAlternateSetting(int interfaceNumber, int alternateSetting) = 0;
    // Bytes moved (>= 0) or an error code. timeoutMs 0 would wait for ever: callers never pass it.
    virtual int ControlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                std::uint16_t index, unsigned char* data, std::uint16_t length, unsigned timeoutMs) = 0;
    // An error code; transferred gets the bytes moved, also when the transfer timed out.
    virtual int BulkTransfer(std::uint8_t endpoint, unsigned char* data, int length, int& transferred,
                             unsigned timeoutMs) = 0;
    // The string descriptor in ASCII: its length (>= 0) or an error code.
    virtual int StringDescriptorAscii(std::uint8_t index, unsigned char* data, int length) = 0;
};

// A device on the bus (libusb_device), referenced while this object lives.
class LibusbDevice {
public:
    virtual ~LibusbDevice() = default;
    virtual std::uint8_t BusNumber() const = 0;
    virtual std::uint8_t DeviceAddress() const = 0;
    virtual int GetDeviceDescriptor(LibusbDeviceDescriptor& descriptor) = 0;
    // The interface settings of the configuration with that index (0 for the first).
    virtual int GetConfigInterfaces(int configIndex, std::vector<LibusbInterfaceSetting>& settings) = 0;
    virtual int Open(std::unique_ptr<LibusbHandle>& handle) = 0;
    // Needs no access to the device.
    virtual LibusbKernelIdentity KernelIdentity(int interfaceNumber) = 0;
};

class LibusbApi {
public:
    virtual ~LibusbApi() = default;
    // The devices on the bus now: their count, or an error code.
    virtual int GetDeviceList(std::vector<std::shared_ptr<LibusbDevice>>& devices) = 0;
};

// libusb on this machine; nullptr with the reason in *error when libusb cannot be loaded or
// cannot start.
std::unique_ptr<LibusbApi> CreateRealLibusbApi(QString* error = nullptr);

}  // namespace ps
