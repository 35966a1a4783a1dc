#include "backends/linux/LibusbApi.h"

#include <libusb.h>

#include <utility>

namespace ps {

static_assert(libusb_code::kIo == LIBUSB_ERROR_IO && libusb_code::kInvalidParam == LIBUSB_ERROR_INVALID_PARAM &&
              libusb_code::kAccess == LIBUSB_ERROR_ACCESS && libusb_code::kNoDevice == LIBUSB_ERROR_NO_DEVICE &&
              libusb_code::kNotFound == LIBUSB_ERROR_NOT_FOUND && libusb_code::kBusy == LIBUSB_ERROR_BUSY &&
              libusb_code::kTimeout == LIBUSB_ERROR_TIMEOUT && libusb_code::kOverflow == LIBUSB_ERROR_OVERFLOW &&
              libusb_code::kPipe == LIBUSB_ERROR_PIPE && libusb_code::kNotSupported == LIBUSB_ERROR_NOT_SUPPORTED);

namespace {

// The libusb context lives until the last device and handle made from it are gone.
class LibusbContext {
public:
    explicit LibusbContext(libusb_context* context) : m_context(context) {}
    ~LibusbContext() { libusb_exit(m_context); }
    LibusbContext(const LibusbContext&) = delete;
    LibusbContext& operator=(const LibusbContext&) = delete;
    libusb_context* Get() const { return m_context; }

private:
    libusb_context* m_context;
};

class RealLibusbHandle final : public LibusbHandle {
public:
    RealLibusbHandle(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle)
        : m_context(std::move(context)), m_handle(handle) {}
    ~RealLibusbHandle() override { libusb_close(m_handle); }
    RealLibusbHandle(const RealLibusbHandle&) = delete;
    RealLibusbHandle& operator=(const RealLibusbHandle&) = delete;

    int KernelDriverActive(int interfaceNumber) override { return libusb_kernel_driver_active(m_handle, interfaceNumber); }
    int DetachKernelDriver(int interfaceNumber) override { return libusb_detach_kernel_driver(m_handle, interfaceNumber); }
    int AttachKernelDriver(int interfaceNumber) override { return libusb_attach_kernel_driver(m_handle, interfaceNumber); }
    int ClaimInterface(int interfaceNumber) override { return libusb_claim_interface(m_handle, interfaceNumber); }
    int ReleaseInterface(int interfaceNumber) override { return libusb_release_interface(m_handle, interfaceNumber); }
    int SetAlternateSetting(int interfaceNumber, int alternateSetting) override {
        return libusb_set_interface_alt_setting(m_handle, interfaceNumber, alternateSetting);
    }
    int ControlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index, unsigned char* data,
                        std::uint16_t length, unsigned timeoutMs) override {
        return libusb_control_transfer(m_handle, requestType, request, value, index, data, length, timeoutMs);
    }
    int BulkTransfer(std::uint8_t endpoint, unsigned char* data, int length, int& transferred, unsigned timeoutMs) override {
        transferred = 0;
        return libusb_bulk_transfer(m_handle, endpoint, data, length, &transferred, timeoutMs);
    }
    int StringDescriptorAscii(std::uint8_t index, unsigned char* data, int length) override {
        return libusb_get_string_descriptor_ascii(m_handle, index, data, length);
    }

private:
    std::shared_ptr<LibusbContext> m_context;
    libusb_device_handle* m_handle;
};

class RealLibusbDevice final : public LibusbDevice {
public:
    RealLibusbDevice(std::shared_ptr<LibusbContext> context, libusb_device* device)
        : m_context(std::move(context)), m_device(libusb_ref_device(device)) {}
    ~RealLibusbDevice() override { libusb_unref_device(m_device); }
    RealLibusbDevice(const RealLibusbDevice&) = delete;
    RealLibusbDevice& operator=(const RealLibusbDevice&) = delete;

    std::uint8_t BusNumber() const override { return libusb_get_bus_number(m_device); }
    std::uint8_t DeviceAddress() const override { return libusb_get_device_address(m_device); }

    int GetDeviceDescriptor(LibusbDeviceDescriptor& descriptor) override {
        libusb_device_descriptor raw{};
        const int rc = libusb_get_device_descriptor(m_device, &raw);
        if (rc < 0) return rc;
        descriptor.vendorId = raw.idVendor;
        descriptor.productId = raw.idProduct;
        descriptor.manufacturerIndex = raw.iManufacturer;
        descriptor.productIndex = raw.iProduct;
        descriptor.serialNumberIndex = raw.iSerialNumber;
        return libusb_code::kSuccess;
    }

    int GetConfigInterfaces(int configIndex, std::vector<LibusbInterfaceSetting>& settings) override {
        settings.clear();
        if (configIndex < 0 || configIndex > 255) return libusb_code::kInvalidParam;
        libusb_config_descriptor* config = nullptr;
        const int rc = libusb_get_config_descriptor(m_device, static_cast<std::uint8_t>(configIndex), &config);
        if (rc < 0) return rc;
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            const libusb_interface& interface = config->interface[i];
            for (int a = 0; a < interface.num_altsetting; ++a) {
                const libusb_interface_descriptor& alt = interface.altsetting[a];
                LibusbInterfaceSetting setting;
                setting.interfaceNumber = alt.bInterfaceNumber;
                setting.alternateSetting = alt.bAlternateSetting;
                setting.interfaceClass = alt.bInterfaceClass;
                setting.interfaceSubClass = alt.bInterfaceSubClass;
                setting.interfaceProtocol = alt.bInterfaceProtocol;
                for (int e = 0; e < alt.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& endpoint = alt.endpoint[e];
                    setting.endpoints.push_back({endpoint.bEndpointAddress, endpoint.bmAttributes, endpoint.wMaxPacketSize});
                }
                settings.push_back(std::move(setting));
            }
        }
        libusb_free_config_descriptor(config);
        return libusb_code::kSuccess;
    }

    int Open(std::unique_ptr<LibusbHandle>& handle) override {
        libusb_device_handle* raw = nullptr;
        const int rc = libusb_open(m_device, &raw);
        if (rc < 0) return rc;
        handle = std::make_unique<RealLibusbHandle>(m_context, raw);
        return libusb_code::kSuccess;
    }

private:
    std::shared_ptr<LibusbContext> m_context;
    libusb_device* m_device;
};

class RealLibusbApi final : public LibusbApi {
public:
    explicit RealLibusbApi(std::shared_ptr<LibusbContext> context) : m_context(std::move(context)) {}

    int GetDeviceList(std::vector<std::shared_ptr<LibusbDevice>>& devices) override {
        devices.clear();
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(m_context->Get(), &list);
        if (count < 0) return static_cast<int>(count);
        for (ssize_t i = 0; i < count; ++i) devices.push_back(std::make_shared<RealLibusbDevice>(m_context, list[i]));
        libusb_free_device_list(list, 1);  // each RealLibusbDevice holds its own reference
        return static_cast<int>(devices.size());
    }

private:
    std::shared_ptr<LibusbContext> m_context;
};

}  // namespace

std::unique_ptr<LibusbApi> CreateRealLibusbApi(int* error) {
    libusb_context* context = nullptr;
    const int rc = libusb_init(&context);
    if (error) *error = rc;
    if (rc < 0) return nullptr;
    return std::make_unique<RealLibusbApi>(std::make_shared<LibusbContext>(context));
}

}  // namespace ps
