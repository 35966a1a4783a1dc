#pragma once

// The platform services the program runs on, chosen at start by environment variables and
// listed here in one place:
//
//   PRINTER_SETTINGS_BACKEND   cups (default): the CUPS spooler, real USB printers (libusb),
//                              sockets, serial and parallel ports;
//                              emulator: the built-in spooler and one in-process emulated USB
//                              printer, with no hardware, no CUPS server and no root.
//   PRINTER_SETTINGS_USB       libusb (default with cups) or emulator: where USB printers come
//                              from (the emulated printer is only used when asked for);
//                              usbip: the printers USB/IP servers export (no kernel module).
//   PRINTER_SETTINGS_USBIP     with usbip: HOST[:PORT][,HOST[:PORT]...], the servers (port 3240
//                              unless given).
//   PRINTER_SETTINGS_PRINTERS  the built-in spooler's printers file (emulator backend);
//                              default: one printer "TX-300" on the emulated USB port, declared
//                              in a file in the user's private folder.
//   PRINTER_SETTINGS_EMULATOR_MENU  the menu file the emulated printer serves (default: the
//                              sample menu of version 1, Scheme/TX-300_Settings_v1.Dat, in the
//                              data folders of platform/DataFolders.h).
//   PRINTER_SETTINGS_DRIVERS   the folder whose "3" subfolder holds the drivers' menu files
//                              (default: every data folder's "drivers", searched in their order
//                              for a model's file).
//   PRINTER_SETTINGS_LOG       a file the exchange log is appended to (base/ExchangeLog.h): the
//                              USB routes, the driver data channel and RAW jobs write to it.

#include <QString>

#include <memory>
#include <vector>

namespace ps {

class Spooler;
class UsbBus;
class PortLibrary;
class DeviceTransport;
class PrinterDriver;
class SharedMemory;
class UsbPortStatus;
class PortFileWriter;
struct AppContext;
class ExchangeLog;

struct Backends {
    Backends();
    ~Backends();
    Backends(const Backends&) = delete;
    Backends& operator=(const Backends&) = delete;

    // Every route logs to it, so it goes last (members go in reverse order); it is open when
    // PRINTER_SETTINGS_LOG names a file, and a program may open it on another.
    std::unique_ptr<ExchangeLog> exchangeLog;
    // The emulated printer outlives the bus that serves it.
    struct EmulatorParts;
    std::unique_ptr<EmulatorParts> emulator;

    std::unique_ptr<UsbBus> usb;
    std::unique_ptr<PortLibrary> ports;
    UsbPortStatus* usbStatus = nullptr;  // the port library's own status source
    std::shared_ptr<DeviceTransport> devices;
    std::unique_ptr<PortFileWriter> portFiles;
    std::unique_ptr<Spooler> spooler;
    std::unique_ptr<SharedMemory> sharedMemory;
    std::unique_ptr<PrinterDriver> driver;
    QString description;  // what was chosen, for --help and error messages
    QString warning;      // a route that could not start (the program goes on without it)
};

// programFolder: the program's own folder, from which the data folders follow; privateFolder: the user's
// own temporary folder (the built-in spooler's default printers file goes there). nullptr with
// a message in error when the choice cannot be made (an unknown name, a menu file the emulator
// cannot load).
std::unique_ptr<Backends> MakeBackends(const QString& programFolder, const QString& privateFolder, QString* error);

// MakeBackends for a program's main: why they cannot start (nullptr), or which route could not,
// is said on standard error after the program's name.
std::unique_ptr<Backends> MakeBackendsSayingWhy(const QString& programName, const QString& programFolder,
                                                const QString& privateFolder);

// Points the context's services at the backends (which outlive it).
void ConnectBackends(AppContext& context, const Backends& backends);

}  // namespace ps
