/*
 * Stands in for libusb at the LibusbApi interface, answering from plain structs and touching no
 * hardware. A test fills a FakeUsbState and hands it to FakeLibusbApi, which lists one device
 * object per entry; opening one yields a handle for transfers. API, device and handle objects
 * share that state by shared_ptr and find their entry by its index, so later edits by the test
 * show at once, and entries must not be removed or reordered while such objects live. Listing, bus
 * and address lookups, and descriptor and interface queries leave no entry in the call log;
 * opening, kernel identity lookups and handle operations do.
 */
#pragma once

// A USB bus described as data under the libusb backend: devices with their descriptors, the
// device id they answer, their port status and bulk IN replies. Every call is logged as text
// ("1-4 detach 0"), so tests can check what the backend asked of libusb and in which order.

#include "backends/linux/LibusbApi.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ps::test {

// One scripted answer to one bulk IN transfer. Bytes and code are independent: a reply can carry
// data together with an error code, as when a transfer times out after part of the data has
// arrived.
struct FakeBulkReply {
    QByteArray bytes;
    int code = libusb_code::kSuccess;
};

// The string descriptor indexes a fake device gives its strings.
inline constexpr std::uint8_t kManufacturerIndex = 1;
inline constexpr std::uint8_t kProductIndex = 2;
inline constexpr std::uint8_t kSerialNumberIndex = 3;

// Defaults describe a device that opens, detaches and claims without error and takes all bulk OUT
// data. It has no interfaces, strings or device id until a test sets them; FakePrinter fills in
// the usual ones.
struct FakeUsbDevice {
    std::uint8_t bus = 1;
    std::uint8_t address = 4;
    std::uint16_t vendorId = 0x1a2b;
    std::uint16_t productId = 0x3c4d;
    QByteArray serialString;        // iSerialNumber; empty: the device has none
    QByteArray manufacturerString;  // iManufacturer; empty: none
    QByteArray productString;       // iProduct; empty: none
    std::vector<LibusbInterfaceSetting> settings;
    QByteArray deviceIdReply;  // the GET_DEVICE_ID answer, length prefix included; empty: the request stalls
    // nullopt makes the port status request stall with kPipe.
    std::optional<std::uint8_t> portStatus = 0x18;
    // Live state, not just a starting value: a successful detach clears it and an attach sets it.
    // It outlasts the handle, so a test can check after closing whether the driver was given back.
    bool kernelDriverBound = true;
    int openCode = libusb_code::kSuccess;
    int detachCode = libusb_code::kSuccess;
    int claimCode = libusb_code::kSuccess;
    // Bulk OUT: the code returned and how many bytes the device takes (-1: all).
    int bulkOutCode = libusb_code::kSuccess;
    // Independent of bulkOutCode, so a short write can be paired with success or with an error.
    // With 10 here, a 64-byte write reports 10 transferred and adds 10 bytes to written; 0 takes
    // nothing.
    int bulkOutAccepted = -1;
    std::deque<FakeBulkReply> bulkInReplies;  // none left: the read times out
    // What the kernel read at enumeration (sysfs): the strings above and, while usblp is bound,
    // its id; false: the kernel has none of it.
    bool kernelKnowsIdentity = true;
};

// Holds both the script (devices, listCode) and the record of what was done. The record is shared
// by all devices: calls carry the device's name, while written, timeouts and the length lists do
// not say which device they came from.
struct FakeUsbState {
    std::vector<FakeUsbDevice> devices;
    int listCode = libusb_code::kSuccess;
    std::vector<std::string> calls;
    QByteArray written;
    std::vector<unsigned> timeouts;  // of every transfer
    std::vector<int> bulkInLengths;  // the buffer size of every bulk IN transfer
    std::vector<std::uint16_t> controlLengths;

    // Bus and address, "1-4" for the defaults. Two devices with the same pair cannot be told apart
    // in the log.
    std::string Name(std::size_t device) const {
        return std::to_string(devices[device].bus) + "-" + std::to_string(devices[device].address);
    }
    void Log(std::size_t device, const std::string& what) { calls.push_back(Name(device) + " " + what); }
    // Matches the whole entry, device name included: "1-4 detach 0" is counted, "detach 0" alone
    // finds nothing.
    long Count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }
};

class FakeLibusbHandle final : public LibusbHandle {
public:
    FakeLibusbHandle(std::shared_ptr<FakeUsbState> state, std::size_t device)
        : m_state(std::move(state)), m_device(device) {}
    // Closing is logged through the device's entry, so that entry must still exist when the handle
    // is destroyed. The handle's own shared_ptr keeps the state alive even if the API and device
    // objects are already gone.
    ~FakeLibusbHandle() override { m_state->Log(m_device, "close"); }
    FakeLibusbHandle(const FakeLibusbHandle&) = delete;
    FakeLibusbHandle& operator=(const FakeLibusbHandle&) = delete;

    int KernelDriverActive(int interfaceNumber) override {
        m_state->Log(m_device, "driver? " + std::to_string(interfaceNumber));
        return Described().kernelDriverBound ? 1 : 0;
    }
    // A failing detachCode leaves the driver bound, so a later KernelDriverActive still answers 1.
    int DetachKernelDriver(int interfaceNumber) override {
        m_state->Log(m_device, "detach " + std::to_string(interfaceNumber));
        if (Described().detachCode == libusb_code::kSuccess) Described().kernelDriverBound = false;
        return Described().detachCode;
    }
    int AttachKernelDriver(int interfaceNumber) override {
        m_state->Log(m_device, "attach " + std::to_string(interfaceNumber));
        Described().kernelDriverBound = true;
        return libusb_code::kSuccess;
    }
    int ClaimInterface(int interfaceNumber) override {
        m_state->Log(m_device, "claim " + std::to_string(interfaceNumber));
        return Described().claimCode;
    }
    // Succeeds whether or not the interface was claimed. The fake does not enforce the order of
    // claim, release and attach; a test has to check it in calls.
    int ReleaseInterface(int interfaceNumber) override {
        m_state->Log(m_device, "release " + std::to_string(interfaceNumber));
        return libusb_code::kSuccess;
    }
    int SetAlternateSetting(int interfaceNumber, int alternateSetting) override {
        m_state->Log(m_device,
                     "altsetting " + std::to_string(interfaceNumber) + " " + std::to_string(alternateSetting));
        return libusb_code::kSuccess;
    }
    // Logged before the request is judged, so a stalled request also appears, for example as
    // "control a1 00 0000 0000". Type 0xA1 is a class request to an interface that reads from the
    // device: request 0 fetches the device id and request 1 the port status. Everything else
    // stalls with kPipe.
    int ControlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        unsigned char* data, std::uint16_t length, unsigned timeoutMs) override {
        char text[64];
        std::snprintf(text, sizeof text, "control %02x %02x %04x %04x", requestType, request, value, index);
        m_state->Log(m_device, text);
        m_state->timeouts.push_back(timeoutMs);
        m_state->controlLengths.push_back(length);
        if (requestType == 0xA1 && request == 0) {
            const QByteArray& reply = Described().deviceIdReply;
            if (reply.isEmpty()) return libusb_code::kPipe;
            // A device returns at most what was asked for.
            const int sent = std::min<int>(static_cast<int>(reply.size()), length);
            std::memcpy(data, reply.constData(), static_cast<std::size_t>(sent));
            return sent;
        }
        if (requestType == 0xA1 && request == 1) {
            if (!Described().portStatus || length < 1) return libusb_code::kPipe;
            data[0] = *Described().portStatus;
            return 1;
        }
        return libusb_code::kPipe;
    }
    // Bit 0x80 of the endpoint address marks the IN direction. The endpoint is not checked against
    // the device's interface settings, nor is it logged.
    int BulkTransfer(std::uint8_t endpoint, unsigned char* data, int length, int& transferred,
                     unsigned timeoutMs) override {
        m_state->timeouts.push_back(timeoutMs);
        transferred = 0;
        if (endpoint & 0x80) {
            m_state->Log(m_device, "bulk-in");
            m_state->bulkInLengths.push_back(length);
            if (Described().bulkInReplies.empty()) return libusb_code::kTimeout;
            // Copied, not referenced, because the pop destroys the queue's element.
            const FakeBulkReply reply = Described().bulkInReplies.front();
            Described().bulkInReplies.pop_front();
            // One reply serves one read. What does not fit is dropped rather than kept for the
            // next read: a 100-byte reply to a 64-byte read delivers 64 and loses 36.
            transferred = std::min<int>(static_cast<int>(reply.bytes.size()), length);
            std::memcpy(data, reply.bytes.constData(), static_cast<std::size_t>(transferred));
            return reply.code;
        }
        m_state->Log(m_device, "bulk-out " + std::to_string(length));
        transferred = Described().bulkOutAccepted < 0 ? length : std::min(length, Described().bulkOutAccepted);
        m_state->written.append(reinterpret_cast<const char*>(data), transferred);
        return Described().bulkOutCode;
    }
    // Returns the number of bytes copied, without a terminating zero. An index other than the
    // manufacturer's or product's gets the serial string.
    int StringDescriptorAscii(std::uint8_t index, unsigned char* data, int length) override {
        m_state->Log(m_device, "string " + std::to_string(index));
        const QByteArray& text = index == kManufacturerIndex ? Described().manufacturerString
                                 : index == kProductIndex    ? Described().productString
                                                             : Described().serialString;
        const int size = std::min<int>(static_cast<int>(text.size()), length);
        std::memcpy(data, text.constData(), static_cast<std::size_t>(size));
        return size;
    }

private:
    // Looked up anew at each call instead of being stored, since a reference into the vector would
    // dangle once the vector grows.
    FakeUsbDevice& Described() { return m_state->devices[m_device]; }

    std::shared_ptr<FakeUsbState> m_state;
    std::size_t m_device;
};

class FakeLibusbDevice final : public LibusbDevice {
public:
    FakeLibusbDevice(std::shared_ptr<FakeUsbState> state, std::size_t device)
        : m_state(std::move(state)), m_device(device) {}

    std::uint8_t BusNumber() const override { return m_state->devices[m_device].bus; }
    std::uint8_t DeviceAddress() const override { return m_state->devices[m_device].address; }
    int GetDeviceDescriptor(LibusbDeviceDescriptor& descriptor) override {
        const FakeUsbDevice& described = m_state->devices[m_device];
        descriptor.vendorId = described.vendorId;
        descriptor.productId = described.productId;
        // Index 0 is how USB says that a device has no such string.
        descriptor.manufacturerIndex = described.manufacturerString.isEmpty() ? 0 : kManufacturerIndex;
        descriptor.productIndex = described.productString.isEmpty() ? 0 : kProductIndex;
        descriptor.serialNumberIndex = described.serialString.isEmpty() ? 0 : kSerialNumberIndex;
        return libusb_code::kSuccess;
    }
    int GetConfigInterfaces(int configIndex, std::vector<LibusbInterfaceSetting>& settings) override {
        if (configIndex != 0) return libusb_code::kNotFound;
        settings = m_state->devices[m_device].settings;
        return libusb_code::kSuccess;
    }
    // On failure the handle is left untouched, and the attempt is still logged.
    int Open(std::unique_ptr<LibusbHandle>& handle) override {
        m_state->Log(m_device, "open");
        const int code = m_state->devices[m_device].openCode;
        if (code < 0) return code;
        handle = std::make_unique<FakeLibusbHandle>(m_state, m_device);
        return libusb_code::kSuccess;
    }

    LibusbKernelIdentity KernelIdentity(int interfaceNumber) override {
        m_state->Log(m_device, "kernel identity " + std::to_string(interfaceNumber));
        const FakeUsbDevice& described = m_state->devices[m_device];
        if (!described.kernelKnowsIdentity) return {};
        // The first two bytes are the length prefix of the GET_DEVICE_ID answer; the identity
        // carries the text alone. An empty reply gives an empty id.
        const QByteArray id = described.kernelDriverBound ? described.deviceIdReply.mid(2) : QByteArray();
        return {described.manufacturerString, described.productString, described.serialString, id};
    }

private:
    std::shared_ptr<FakeUsbState> m_state;
    std::size_t m_device;
};

class FakeLibusbApi final : public LibusbApi {
public:
    explicit FakeLibusbApi(std::shared_ptr<FakeUsbState> state) : m_state(std::move(state)) {}
    int GetDeviceList(std::vector<std::shared_ptr<LibusbDevice>>& devices) override {
        devices.clear();
        // A negative listCode is returned as the error, with the list already emptied; otherwise
        // the result is the device count.
        if (m_state->listCode < 0) return m_state->listCode;
        for (std::size_t i = 0; i < m_state->devices.size(); ++i)
            devices.push_back(std::make_shared<FakeLibusbDevice>(m_state, i));
        return static_cast<int>(devices.size());
    }

private:
    std::shared_ptr<FakeUsbState> m_state;
};

// A printer-class interface: protocol 2 has bulk OUT 0x01 and bulk IN 0x82, protocol 1 only OUT.
inline LibusbInterfaceSetting FakePrinterInterface(std::uint8_t interfaceNumber = 0, std::uint8_t protocol = 2,
                                                   std::uint8_t alternateSetting = 0) {
    LibusbInterfaceSetting setting;
    setting.interfaceNumber = interfaceNumber;
    setting.alternateSetting = alternateSetting;
    setting.interfaceClass = 7;
    setting.interfaceSubClass = 1;
    setting.interfaceProtocol = protocol;
    // Addresses move up by 2 per interface so that interfaces of one device do not collide:
    // interface 1 gets 0x03 and 0x84. Alternate settings of the same interface share theirs.
    setting.endpoints.push_back({static_cast<std::uint8_t>(0x01 + interfaceNumber * 2), 0x02, 64});
    if (protocol != 1) setting.endpoints.push_back({static_cast<std::uint8_t>(0x82 + interfaceNumber * 2), 0x02, 64});
    return setting;
}

// Has bulk endpoints in both directions like a printer, so it is the interface class that tells
// the two apart.
inline LibusbInterfaceSetting FakeMassStorageInterface() {
    LibusbInterfaceSetting setting;
    setting.interfaceClass = 8;
    setting.interfaceSubClass = 6;
    setting.interfaceProtocol = 0x50;
    setting.endpoints = {{0x01, 0x02, 512}, {0x81, 0x02, 512}};
    return setting;
}

// A GET_DEVICE_ID reply: the big-endian length (counting itself) and the text.
inline QByteArray FakeDeviceIdReply(const QByteArray& text) {
    // A 300-byte text gives 302, sent as 01 2E. The 16-bit length limits the text to 65533 bytes.
    const auto length = static_cast<std::uint16_t>(text.size() + 2);
    QByteArray reply;
    reply.append(static_cast<char>(length >> 8));
    reply.append(static_cast<char>(length & 0xFF));
    return reply + text;
}

// Bus, vendor and product ids keep their defaults, so several printers in one state need different
// addresses. An empty idText still yields a two-byte reply holding length 2, not a stall.
inline FakeUsbDevice FakePrinter(std::uint8_t address, const QByteArray& idText, const QByteArray& serialString = {}) {
    FakeUsbDevice device;
    device.address = address;
    device.settings = {FakePrinterInterface()};
    device.deviceIdReply = FakeDeviceIdReply(idText);
    device.serialString = serialString;
    return device;
}

}  // namespace ps::test
