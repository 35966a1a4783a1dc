#pragma once

// The command line of printer-emulator: every option, checked and turned into the printer's
// profile, the transport address, the log and state files and the fault plan.

#include "emulator/FaultPlan.h"
#include "emulator/PrinterProfile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

namespace ps::emu {

struct EmulatorConfig {
    PrinterProfile profile;
    QString tcpHost = QStringLiteral("127.0.0.1");
    std::uint16_t tcpPort = 9100;
    bool tcp = true;         // serve on TCP (off when only --usbip is given)
    int tcpConnections = 0;  // --connections: hosts served at once, others wait (0: up to 16, others closed)
    bool usbip = false;      // also export the printers as USB devices over USB/IP
    QString usbipHost = QStringLiteral("127.0.0.1");
    std::uint16_t usbipPort = 3240;
    int usbipCount = 1;  // printers exported, serial numbers counting up from the first
    bool pty = false;    // also serve on a pseudo-terminal (a serial line)
    QString ptyLink;     // symbolic link to its line
    QString logFile;
    QString stateFile;
    FaultPlan faults;
    std::map<std::uint8_t, std::int32_t> values;  // --value ID=VALUE
    QStringList notes;                            // what the menu taught, for the start-up line
};

struct ParsedOptions {
    // Help: print text (the help or the version line) and end without an error.
    enum class Outcome { Run, Help, Error };
    Outcome outcome = Outcome::Error;
    QString text;  // the help text, the version line or the error
    EmulatorConfig config;
};

// The serial numbers of count printers: the first as given, the others with its trailing
// number counted up (width kept), or "-2", "-3", ... appended when it ends in no digit.
QStringList NumberedSerials(const QString& first, int count);
// The log or state file of printer number index (from 0): the file itself for the first, with
// ".2", ".3", ... appended for the others.
QString NumberedFile(const QString& path, int index);

// arguments[0] is the program name.
ParsedOptions ParseEmulatorOptions(const QStringList& arguments);

}  // namespace ps::emu
