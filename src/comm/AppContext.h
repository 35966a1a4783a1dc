#pragma once

// The process-wide state: who the program serves (printer, run mode), where it is (page and
// item), the per-printer files, the menu model and the message table, and the services it
// talks to the user and the system through. The program makes exactly one; tests make as many
// as they like.

#include "menu/GlobalString.h"
#include "menu/Scheme.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace ps {

class Ui;
class Environment;
class Clock;
class Spooler;
class PortLibrary;
class PrinterDriver;
class SharedMemory;
class UsbPortStatus;
class PortFileWriter;
class ExchangeLog;

struct AppContext {
    AppContext(TGlobalString messageTable, Ui& userInterface, Environment& environment, Clock& clockService)
        : messages(std::move(messageTable)), ui(userInterface), env(environment), clock(clockService) {}

    QStringList arguments;  // the command-line arguments, without the program name
    QString printerName;
    std::uint8_t runMode = 100;
    std::uint8_t currentPageId = 100;
    std::int32_t currentItemIndex = 0;

    QString printerFileStem;  // per-user folder + "Quillory Printer/" + printer name
    QString programIniFile;   // stem + ".ini"
    QString driverMenuFile;
    // Where menu files are looked for beside the driver's; empty: the running program's data folders.
    QStringList dataFolders;
    QString menuFile;
    bool menuFetched = false;

    std::int32_t readCounter = 0;
    bool lastReadResult = false;

    QString currentPortName;
    // Nesting depth of the running exchange (ExchangeScope); 0 when none runs.
    int exchangeDepth = 0;
    QString headSerialNumber;

    TGlobalString messages;
    std::unique_ptr<TSchemeOptions2> menu;

    Ui& ui;
    Environment& env;
    Clock& clock;
    // The routes to printers; a missing one makes every exchange over it fail cleanly.
    Spooler* spooler = nullptr;
    PortLibrary* ports = nullptr;
    PrinterDriver* driver = nullptr;
    SharedMemory* sharedMemory = nullptr;  // the driver data channel's blocks
    // The USB printers' status bytes (the dialogs ask whether a printer is busy or cleaning).
    UsbPortStatus* usbStatus = nullptr;
    // Stand-alone mode's direct writes to the chosen port.
    PortFileWriter* portFiles = nullptr;
    // Where a reply that the routes took but that answers another request is noted.
    ExchangeLog* exchangeLog = nullptr;

    // Makes a new, empty menu model (it replaces the one there was).
    TSchemeOptions2& NewMenu() {
        menu = std::make_unique<TSchemeOptions2>(messages);
        return *menu;
    }
};

}  // namespace ps
