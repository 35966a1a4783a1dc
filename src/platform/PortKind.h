#pragma once

#include <QLatin1String>
#include <QString>

namespace ps {

// A spooler port name that routes to a USB printer: it contains "USB" (capitals), as
// "USB://Quillory/TX-300?serial=A1" does.
inline bool IsUsbPortName(const QString& portName) {
    return portName.contains(QLatin1String("USB"), Qt::CaseSensitive);
}

}  // namespace ps
