#include "backends/linux/LibraryVersions.h"

#include "backends/linux/LazyLibrary.h"

#include <QLibrary>

#include <cups/cups.h>
#include <libusb.h>

namespace ps {

namespace {

// libusb is asked at run time: the library the program would use, whether or not it is loaded
// yet.
QString LibusbVersion() {
    QLibrary library(QStringLiteral("usb-1.0"), 0);
    if (!library.load()) return QStringLiteral("libusb not found (%1)").arg(library.errorString());
    decltype(&::libusb_get_version) get = nullptr;
    const libusb_version* version = ResolveFunction(library, "libusb_get_version", get) ? get() : nullptr;
    return version ? QStringLiteral("libusb %1.%2.%3.%4")
                         .arg(version->major)
                         .arg(version->minor)
                         .arg(version->micro)
                         .arg(version->nano)
                   : QStringLiteral("libusb (its version is not known)");
}

}  // namespace

QStringList LibraryVersions() {
    return {QStringLiteral("libcups %1.%2.%3 (built with)")
                .arg(CUPS_VERSION_MAJOR)
                .arg(CUPS_VERSION_MINOR)
                .arg(CUPS_VERSION_PATCH),
            LibusbVersion()};
}

}  // namespace ps
