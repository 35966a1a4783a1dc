#pragma once

#include <QString>

namespace ps {

// The port name of a queue: its device URI with the scheme in capitals, the rest unchanged.
// "usb://Quillory/TX-300?serial=1" -> "USB://Quillory/TX-300?serial=1",
// "serial:/dev/ttyS0?baud=9600" -> "SERIAL:/dev/ttyS0?baud=9600". A text without a scheme is
// returned as it is.
QString PortNameFromDeviceUri(const QString& deviceUri);

}  // namespace ps
