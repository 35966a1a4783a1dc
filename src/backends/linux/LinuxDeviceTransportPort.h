#pragma once

// What a port name says about the device behind it: a TCP address, a serial tty with its line
// settings, or a path that is only written to. Port names are the spooler's device URIs with the
// scheme in capitals; the DOS names LPTn and COMn stand for /dev/lp(n-1) and /dev/ttyS(n-1).

#include <QString>

#include <optional>

namespace ps {

struct SerialSettings {
    int baud = 9600;
    int dataBits = 8;
    enum class Parity { None, Even, Odd } parity = Parity::None;
    int stopBits = 1;
    enum class Flow { None, Soft, Hard } flow = Flow::None;
};

struct DevicePort {
    enum class Kind { Socket, Serial, WriteOnly };
    Kind kind = Kind::WriteOnly;
    QString host;            // Socket
    quint16 tcpPort = 9100;  // Socket
    QString path;            // Serial, WriteOnly
    SerialSettings serial;   // Serial
};

// nullopt with a message in error for a port that cannot be reached as a device (USB://,
// IPP://, a malformed address or serial option).
std::optional<DevicePort> ParseDevicePort(const QString& portName, QString* error);

// "/dev/lp0" for "LPT1" or "lpt1:", "/dev/ttyS0" for "COM1"; empty for any other name.
QString DosDeviceToPath(const QString& portName);

}  // namespace ps
