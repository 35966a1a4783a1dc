#pragma once

// Stand-alone mode's route to a printer: bytes written straight to the port path that the user
// chose (a device, a network or serial port, or a file), bypassing the spooler.

#include <QByteArray>
#include <QString>

namespace ps {

class PortFileWriter {
public:
    virtual ~PortFileWriter() = default;
    // True when every byte reached the port.
    virtual bool WritePortFile(const QByteArray& data, const QString& portPath) = 0;
};

}  // namespace ps
