#pragma once

// Opening the devices that port names denote. Every descriptor is non-blocking and
// close-on-exec; failures give an invalid descriptor and a message.

#include "backends/linux/LinuxDeviceTransportFd.h"
#include "backends/linux/LinuxDeviceTransportPort.h"

#include <QString>

#include <termios.h>

namespace ps {

// A TCP connection, given up after timeoutMs. (Name look-up is the resolver's own, bounded by
// its configured time-outs; printer ports are normally numeric addresses.)
UniqueFd ConnectTcp(const QString& host, quint16 port, int timeoutMs, QString* error);

// The termios speed for a baud rate; B0 for a rate the tty layer does not offer.
speed_t SpeedFor(int baud);

// Raw mode (no echo, no line editing, no character translation) with the line settings.
void ApplySerialSettings(termios* tio, const SerialSettings& settings, speed_t speed);

// The tty in raw mode at the given line settings.
UniqueFd OpenSerialTty(const QString& path, const SerialSettings& settings, QString* error);

enum class OutputOpen {
    ExistingOnly,  // a device: never created
    Append,        // a file: created when missing, written at its end
    Truncate,      // a file: created when missing, emptied when present
};

// Opens a path for writing only. A path under /dev/ is always opened as an existing device.
UniqueFd OpenOutputPath(const QString& path, OutputOpen mode, QString* error);

}  // namespace ps
