#pragma once

// The udev rule the package installs (packaging/70-printer-settings.rules): members of group lp
// may read and write USB printer-class devices. Messages about a USB printer this user may not
// open name it where the package puts it.

#include <QString>

namespace ps {

// "/usr/lib/udev/rules.d/70-printer-settings.rules"
QString PackagedUdevRule();

}  // namespace ps
