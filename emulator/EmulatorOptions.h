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
    bool pty = false;   // also serve on a pseudo-terminal (a serial line)
    QString ptyLink;    // symbolic link to its line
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

// arguments[0] is the program name.
ParsedOptions ParseEmulatorOptions(const QStringList& arguments);

}  // namespace ps::emu
