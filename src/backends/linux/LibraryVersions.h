#pragma once

// The versions of the system libraries the program talks to printers through, for a support
// report: libcups as built against, libusb as the running system has it.

#include <QStringList>

namespace ps {

// "libcups 2.4.2 (built with)", "libusb 1.0.26.11724" (or why it is not there).
QStringList LibraryVersions();

}  // namespace ps
