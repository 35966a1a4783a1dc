#include "backends/linux/LibraryVersions.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <libusb.h>

namespace ps {

namespace {

// libusb is asked at run time, through the loader: the library the program would use, whether
// or not it is loaded yet.
QString LibusbVersion() {
    void* library = dlopen("libusb-1.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return QStringLiteral("libusb not found (%1)").arg(QString::fromLocal8Bit(dlerror()));
    using GetVersion = const libusb_version* (*)();
    const auto get = reinterpret_cast<GetVersion>(dlsym(library, "libusb_get_version"));
    const libusb_version* version = get ? get() : nullptr;
    const QString text = version ? QStringLiteral("libusb %1.%2.%3.%4").arg(version->major).arg(version->minor).arg(version->micro).arg(version->nano)
                                 : QStringLiteral("libusb (its version is not known)");
    dlclose(library);
    return text;
}

}  // namespace

QStringList LibraryVersions() {
    return {QStringLiteral("libcups %1.%2.%3 (built with)").arg(CUPS_VERSION_MAJOR).arg(CUPS_VERSION_MINOR).arg(CUPS_VERSION_PATCH),
            LibusbVersion()};
}

}  // namespace ps
