/*
 * Carries the printer layer's USB calls to libusb, which is loaded at run time.
 * CreateRealLibusbApi checks the load and starts a context; the device list made from it yields
 * device objects, and opening one yields a handle object. All of these share ownership of the
 * context, so it is closed only after the last of them is gone, in whatever order they are
 * dropped. Errors from libusb are passed on as its own negative codes, and its descriptors are
 * copied into plain structures.
 */
#include "backends/linux/LibusbApi.h"

#include "backends/linux/LazyLibrary.h"

#include <QFile>
#include <QLibrary>

#include <libusb.h>

#include <utility>

namespace ps {

// The wrappers hand back libusb's codes untranslated, so the constants that stand for them must
// have the same numbers. A difference stops the build here.
static_assert(libusb_code::kIo == LIBUSB_ERROR_IO && libusb_code::kInvalidParam == LIBUSB_ERROR_INVALID_PARAM &&
              libusb_code::kAccess == LIBUSB_ERROR_ACCESS && libusb_code::kNoDevice == LIBUSB_ERROR_NO_DEVICE &&
              libusb_code::kNotFound == LIBUSB_ERROR_NOT_FOUND && libusb_code::kBusy == LIBUSB_ERROR_BUSY &&
              libusb_code::kTimeout == LIBUSB_ERROR_TIMEOUT && libusb_code::kOverflow == LIBUSB_ERROR_OVERFLOW &&
              libusb_code::kPipe == LIBUSB_ERROR_PIPE && libusb_code::kNotSupported == LIBUSB_ERROR_NOT_SUPPORTED);

namespace {

// The libusb calls, loaded from libusb-1.0.so.0 when the program first looks for USB printers
// (LazyLibrary.h says why); each keeps libusb's own name and meaning.
struct LibusbCalls {
    decltype(&::libusb_attach_kernel_driver) libusb_attach_kernel_driver = nullptr;
    decltype(&::libusb_bulk_transfer) libusb_bulk_transfer = nullptr;
    decltype(&::libusb_claim_interface) libusb_claim_interface = nullptr;
    decltype(&::libusb_close) libusb_close = nullptr;
    decltype(&::libusb_control_transfer) libusb_control_transfer = nullptr;
    decltype(&::libusb_detach_kernel_driver) libusb_detach_kernel_driver = nullptr;
    decltype(&::libusb_exit) libusb_exit = nullptr;
    decltype(&::libusb_free_config_descriptor) libusb_free_config_descriptor = nullptr;
    decltype(&::libusb_free_device_list) libusb_free_device_list = nullptr;
    decltype(&::libusb_get_bus_number) libusb_get_bus_number = nullptr;
    decltype(&::libusb_get_config_descriptor) libusb_get_config_descriptor = nullptr;
    decltype(&::libusb_get_device_address) libusb_get_device_address = nullptr;
    decltype(&::libusb_get_device_descriptor) libusb_get_device_descriptor = nullptr;
    decltype(&::libusb_get_device_list) libusb_get_device_list = nullptr;
    decltype(&::libusb_get_port_numbers) libusb_get_port_numbers = nullptr;
    decltype(&::libusb_get_string_descriptor_ascii) libusb_get_string_descriptor_ascii = nullptr;
    decltype(&::libusb_init) libusb_init = nullptr;
    decltype(&::libusb_kernel_driver_active) libusb_kernel_driver_active = nullptr;
    decltype(&::libusb_open) libusb_open = nullptr;
    decltype(&::libusb_ref_device) libusb_ref_device = nullptr;
    decltype(&::libusb_release_interface) libusb_release_interface = nullptr;
    decltype(&::libusb_set_interface_alt_setting) libusb_set_interface_alt_setting = nullptr;
    decltype(&::libusb_unref_device) libusb_unref_device = nullptr;
};

// Whether every libusb call the printer layer makes was found.
bool ResolveLibusb(QLibrary& library, LibusbCalls& c) {
    // One missing function makes the whole load fail, even if the rest were found. A member added
    // to LibusbCalls must be added here too, or calling it goes through a null pointer.
    return ResolveFunction(library, "libusb_attach_kernel_driver", c.libusb_attach_kernel_driver) &&
           ResolveFunction(library, "libusb_bulk_transfer", c.libusb_bulk_transfer) &&
           ResolveFunction(library, "libusb_claim_interface", c.libusb_claim_interface) &&
           ResolveFunction(library, "libusb_close", c.libusb_close) &&
           ResolveFunction(library, "libusb_control_transfer", c.libusb_control_transfer) &&
           ResolveFunction(library, "libusb_detach_kernel_driver", c.libusb_detach_kernel_driver) &&
           ResolveFunction(library, "libusb_exit", c.libusb_exit) &&
           ResolveFunction(library, "libusb_free_config_descriptor", c.libusb_free_config_descriptor) &&
           ResolveFunction(library, "libusb_free_device_list", c.libusb_free_device_list) &&
           ResolveFunction(library, "libusb_get_bus_number", c.libusb_get_bus_number) &&
           ResolveFunction(library, "libusb_get_config_descriptor", c.libusb_get_config_descriptor) &&
           ResolveFunction(library, "libusb_get_device_address", c.libusb_get_device_address) &&
           ResolveFunction(library, "libusb_get_device_descriptor", c.libusb_get_device_descriptor) &&
           ResolveFunction(library, "libusb_get_device_list", c.libusb_get_device_list) &&
           ResolveFunction(library, "libusb_get_port_numbers", c.libusb_get_port_numbers) &&
           ResolveFunction(library, "libusb_get_string_descriptor_ascii", c.libusb_get_string_descriptor_ascii) &&
           ResolveFunction(library, "libusb_init", c.libusb_init) &&
           ResolveFunction(library, "libusb_kernel_driver_active", c.libusb_kernel_driver_active) &&
           ResolveFunction(library, "libusb_open", c.libusb_open) &&
           ResolveFunction(library, "libusb_ref_device", c.libusb_ref_device) &&
           ResolveFunction(library, "libusb_release_interface", c.libusb_release_interface) &&
           ResolveFunction(library, "libusb_set_interface_alt_setting", c.libusb_set_interface_alt_setting) &&
           ResolveFunction(library, "libusb_unref_device", c.libusb_unref_device);
}

// Loads on the first call and keeps the result, error included, for the life of the program; later
// calls neither load nor retry.
const LoadedCalls<LibusbCalls>& Loaded() {
    static const LoadedCalls<LibusbCalls> loaded = LoadCalls<LibusbCalls>(QStringLiteral("usb-1.0"), 0, ResolveLibusb);
    return loaded;
}

// Only called by objects that exist because the library was loaded.
const LibusbCalls& Usb() {
    // After a failed load some of these pointers may be null, so CreateRealLibusbApi looks at the
    // error before it first comes here.
    return Loaded().calls;
}

// The libusb context lives until the last device and handle made from it are gone.
class LibusbContext {
public:
    // Takes over a context that libusb_init has made. Only one object may hold it, because the
    // destructor ends it; others share that object through a shared_ptr.
    explicit LibusbContext(libusb_context* context) : m_context(context) {}
    ~LibusbContext() { Usb().libusb_exit(m_context); }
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
    // The body runs before the members are destroyed, so the handle is closed while the context
    // still exists.
    ~RealLibusbHandle() override { Usb().libusb_close(m_handle); }
    RealLibusbHandle(const RealLibusbHandle&) = delete;
    RealLibusbHandle& operator=(const RealLibusbHandle&) = delete;

    // The result is 1 when a kernel driver holds the interface, 0 when none does and negative on
    // error, so it is not a plain success code.
    int KernelDriverActive(int interfaceNumber) override {
        return Usb().libusb_kernel_driver_active(m_handle, interfaceNumber);
    }
    int DetachKernelDriver(int interfaceNumber) override {
        return Usb().libusb_detach_kernel_driver(m_handle, interfaceNumber);
    }
    int AttachKernelDriver(int interfaceNumber) override {
        return Usb().libusb_attach_kernel_driver(m_handle, interfaceNumber);
    }
    int ClaimInterface(int interfaceNumber) override { return Usb().libusb_claim_interface(m_handle, interfaceNumber); }
    int ReleaseInterface(int interfaceNumber) override {
        return Usb().libusb_release_interface(m_handle, interfaceNumber);
    }
    int SetAlternateSetting(int interfaceNumber, int alternateSetting) override {
        return Usb().libusb_set_interface_alt_setting(m_handle, interfaceNumber, alternateSetting);
    }
    int ControlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        unsigned char* data, std::uint16_t length, unsigned timeoutMs) override {
        // On success the result is the number of bytes moved in the data stage, which may be less
        // than length, rather than a fixed success code.
        return Usb().libusb_control_transfer(m_handle, requestType, request, value, index, data, length, timeoutMs);
    }
    int BulkTransfer(std::uint8_t endpoint, unsigned char* data, int length, int& transferred,
                     unsigned timeoutMs) override {
        // Cleared first so that a call that fails early reads as nothing moved. After a time-out
        // the count still matters: if 512 of 2048 bytes went out, sending all 2048 again would
        // repeat the first 512.
        transferred = 0;
        return Usb().libusb_bulk_transfer(m_handle, endpoint, data, length, &transferred, timeoutMs);
    }
    int StringDescriptorAscii(std::uint8_t index, unsigned char* data, int length) override {
        return Usb().libusb_get_string_descriptor_ascii(m_handle, index, data, length);
    }

private:
    // Not used by the calls above; it only keeps the context from ending before the handle.
    std::shared_ptr<LibusbContext> m_context;
    libusb_device_handle* m_handle;
};

class RealLibusbDevice final : public LibusbDevice {
public:
    // Takes a reference of its own, since the list the pointer comes from drops its references
    // when GetDeviceList frees it.
    RealLibusbDevice(std::shared_ptr<LibusbContext> context, libusb_device* device)
        : m_context(std::move(context)), m_device(Usb().libusb_ref_device(device)) {}
    ~RealLibusbDevice() override { Usb().libusb_unref_device(m_device); }
    RealLibusbDevice(const RealLibusbDevice&) = delete;
    RealLibusbDevice& operator=(const RealLibusbDevice&) = delete;

    std::uint8_t BusNumber() const override { return Usb().libusb_get_bus_number(m_device); }
    std::uint8_t DeviceAddress() const override { return Usb().libusb_get_device_address(m_device); }

    int GetDeviceDescriptor(LibusbDeviceDescriptor& descriptor) override {
        libusb_device_descriptor raw{};
        const int rc = Usb().libusb_get_device_descriptor(m_device, &raw);
        if (rc < 0) return rc;
        descriptor.vendorId = raw.idVendor;
        descriptor.productId = raw.idProduct;
        // These are indexes of string descriptors, not text: StringDescriptorAscii on an open
        // handle reads the text, and index 0 means the device has none.
        descriptor.manufacturerIndex = raw.iManufacturer;
        descriptor.productIndex = raw.iProduct;
        descriptor.serialNumberIndex = raw.iSerialNumber;
        return libusb_code::kSuccess;
    }

    // Flattens the configuration into one entry for each alternate setting: an interface with two
    // settings and one with a single setting give three entries. On failure settings is empty,
    // whatever it held before.
    int GetConfigInterfaces(int configIndex, std::vector<LibusbInterfaceSetting>& settings) override {
        settings.clear();
        // libusb takes the index as one byte; without this check 256 would be cut to 0 and read
        // the first configuration. The index counts from 0 and is not the configuration's own
        // bConfigurationValue.
        if (configIndex < 0 || configIndex > 255) return libusb_code::kInvalidParam;
        libusb_config_descriptor* config = nullptr;
        const int rc = Usb().libusb_get_config_descriptor(m_device, static_cast<std::uint8_t>(configIndex), &config);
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
                    setting.endpoints.push_back(
                        {endpoint.bEndpointAddress, endpoint.bmAttributes, endpoint.wMaxPacketSize});
                }
                settings.push_back(std::move(setting));
            }
        }
        // Everything needed has been copied by value, so nothing in settings points into the freed
        // descriptor.
        Usb().libusb_free_config_descriptor(config);
        return libusb_code::kSuccess;
    }

    // handle is set only on success and stays as it was otherwise. The new object gets its own
    // share of the context, so it may outlive this device object.
    int Open(std::unique_ptr<LibusbHandle>& handle) override {
        libusb_device_handle* raw = nullptr;
        const int rc = Usb().libusb_open(m_device, &raw);
        if (rc < 0) return rc;
        handle = std::make_unique<RealLibusbHandle>(m_context, raw);
        return libusb_code::kSuccess;
    }

    // Reads what the kernel already holds about the device, so the device need not be opened. For
    // bus 1, ports 2 and 4, configuration 1 and interface 0, the strings come from
    // /sys/bus/usb/devices/1-2.4 and the device ID from
    // /sys/bus/usb/devices/1-2.4:1.0/ieee1284_id. A field whose file cannot be read stays empty.
    LibusbKernelIdentity KernelIdentity(int interfaceNumber) override {
        // The kernel names a device by its bus and the hub ports up to it: "3-1", "1-2.4".
        std::uint8_t ports[8] = {};
        const int depth = Usb().libusb_get_port_numbers(m_device, ports, static_cast<int>(sizeof ports));
        // An error, or no port path, as for a root hub: there is no name to look under.
        if (depth <= 0) return {};
        QByteArray name = QByteArray::number(Usb().libusb_get_bus_number(m_device)) + '-';
        for (int i = 0; i < depth; ++i) name += (i > 0 ? "." : "") + QByteArray::number(ports[i]);
        const QByteArray device = "/sys/bus/usb/devices/" + name;
        LibusbKernelIdentity identity;
        identity.manufacturer = SysfsText(device + "/manufacturer");
        identity.product = SysfsText(device + "/product");
        identity.serialNumber = SysfsText(device + "/serial");
        // The interface folder's name holds the active configuration. When the value cannot be
        // read or is empty, deviceId is left empty.
        const QByteArray configuration = SysfsText(device + "/bConfigurationValue");
        if (!configuration.isEmpty())
            identity.deviceId =
                SysfsText(device + ':' + configuration + '.' + QByteArray::number(interfaceNumber) + "/ieee1284_id");
        return identity;
    }

private:
    // A sysfs attribute without its line end; empty when it cannot be read.
    static QByteArray SysfsText(const QByteArray& path) {
        QFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QByteArray text = file.read(4096);
        while (text.endsWith('\n')) text.chop(1);
        return text;
    }

    std::shared_ptr<LibusbContext> m_context;
    libusb_device* m_device;
};

class RealLibusbApi final : public LibusbApi {
public:
    explicit RealLibusbApi(std::shared_ptr<LibusbContext> context) : m_context(std::move(context)) {}

    // Replaces devices with those connected now and returns their number, or a negative code with
    // devices left empty.
    int GetDeviceList(std::vector<std::shared_ptr<LibusbDevice>>& devices) override {
        devices.clear();
        libusb_device** list = nullptr;
        const ssize_t count = Usb().libusb_get_device_list(m_context->Get(), &list);
        if (count < 0) return static_cast<int>(count);
        for (ssize_t i = 0; i < count; ++i) devices.push_back(std::make_shared<RealLibusbDevice>(m_context, list[i]));
        // The 1 makes libusb drop the list's reference to each device as well, so the free must
        // come after the loop, when the objects have taken theirs.
        Usb().libusb_free_device_list(list, 1);  // each RealLibusbDevice holds its own reference
        return static_cast<int>(devices.size());
    }

private:
    std::shared_ptr<LibusbContext> m_context;
};

}  // namespace

// Returns nullptr when libusb is absent, lacks a function or cannot start; error, which may be
// null, then gets the reason.
std::unique_ptr<LibusbApi> CreateRealLibusbApi(QString* error) {
    if (!Loaded().error.isEmpty()) {
        if (error) *error = Loaded().error;
        return nullptr;
    }
    libusb_context* context = nullptr;
    const int rc = Usb().libusb_init(&context);
    if (rc < 0) {
        if (error) *error = QStringLiteral("libusb did not start (error %1)").arg(rc);
        return nullptr;
    }
    // From here the context belongs to the shared LibusbContext, which the API object passes on to
    // devices and they to handles.
    return std::make_unique<RealLibusbApi>(std::make_shared<LibusbContext>(context));
}

}  // namespace ps
