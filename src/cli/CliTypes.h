#pragma once

// What every command of printer-settings-cli works with: the exit codes, the services it talks
// to printers through, and where its output goes.

#include "menu/GlobalString.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

namespace ps {

class Environment;
class Clock;
class Spooler;
class PortLibrary;
class PrinterDriver;
class SharedMemory;
class UsbPortStatus;
class UsbBus;
class ExchangeLog;

namespace cli {

// The documented exit codes; a run that meets several problems returns the highest.
enum class Exit {
    Done = 0,           // done (restore/apply: nothing to change, or every change confirmed)
    NotConfirmed = 1,   // a write that the read-back did not confirm
    Usage = 2,          // bad usage or input
    NotFound = 3,       // printer not found or offline
    Identity = 4,       // the profile does not fit the printer
    Communication = 5,  // communication failure
};

inline Exit Worse(Exit a, Exit b) {
    return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

struct Services {
    Environment* env = nullptr;
    Clock* clock = nullptr;
    Spooler* spooler = nullptr;
    PortLibrary* ports = nullptr;
    PrinterDriver* driver = nullptr;
    SharedMemory* sharedMemory = nullptr;
    UsbPortStatus* usbStatus = nullptr;
    UsbBus* usb = nullptr;  // doctor: the USB devices and whether they open
    // Where the pre-restore backups are kept ($XDG_STATE_HOME/printer-settings).
    QString stateFolder;
    // What the services are (doctor says it).
    QString backendDescription;
    // The system libraries' versions (doctor --report copies them).
    QStringList libraryVersions;
    // Where the routes log their exchanges; --log opens it on a file.
    ExchangeLog* exchangeLog = nullptr;
    // USB exchanges of two printers never run at once (one port library for all of them).
    std::mutex* usbLane = nullptr;
};

// Standard output and standard error. Writing to err is safe from several threads.
class Output {
public:
    using Sink = std::function<void(const QString&)>;
    Output(Sink out, Sink err, bool errIsTerminal)
        : m_out(std::move(out)), m_err(std::move(err)), m_terminal(errIsTerminal) {}
    void Out(const QString& text) { m_out(text); }
    void Err(const QString& text) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_err(text);
    }
    bool ErrIsTerminal() const { return m_terminal; }

private:
    Sink m_out;
    Sink m_err;
    bool m_terminal;
    std::mutex m_mutex;
};

}  // namespace cli
}  // namespace ps
