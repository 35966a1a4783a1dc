#pragma once

// The first steps of start-up that need no printer: reading the command line into the
// process-wide state and deriving the per-printer files.

#include "session/MenuLookup.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace ps {

struct AppContext;

struct CommandLine {
    bool hasArguments = false;
    QString printerName;
    std::uint8_t runMode = 100;         // low 8 bits of the 2nd argument; 100 when absent
    std::int32_t currentItemIndex = 0;  // the 3rd argument; 0 when absent
};

// Arguments without the program name: printer name, run mode, item index (further ignored).
// A run mode or item index that is not a number counts as 0.
CommandLine ParseCommandLine(const QStringList& arguments);

// --help (or -h) and --version count only as the first argument: after a printer name they
// are the run mode and item index like any other text.
enum class ProgramRequest { Run, Help, Version };
ProgramRequest FirstArgumentRequest(const QStringList& arguments);

// The file name a printer name stands for inside the per-printer folder: path separators and
// control characters replaced, "." and ".." made harmless, and long names shortened (with a
// hash of the full name, so that different names stay different files).
QString PrinterFileName(const QString& printerName);

class Environment;

// The program INI file of a printer (TEMP/Quillory Printer/PRINTER.ini); empty without a private
// temporary folder. No per-printer file or folder is made.
QString ProgramIniFileOf(const Environment& env, const QString& printerName);

// Defaults, command line and per-printer files: sets printer name, run mode, current page id,
// current item index and, when there are arguments, creates the per-printer folder and sets
// printerFileStem and programIniFile. Returns false with a message in error when the folder
// cannot be made.
bool ApplyCommandLine(AppContext& context, const QStringList& arguments, QString& error);

// Read counter and last read result from the program INI file (missing file: 0 and false).
void ReadProgramIni(AppContext& context);

// What loading the printer's menu came to (start-up steps 7 to 10). NotKnown: MenuAsk::KnownOnly,
// and the menu cannot be had without asking the printer.
enum class MenuLoad { Loaded, UnknownVersion, NoMenuFile, RuleError, UnknownPrinter, SpoolerUnreachable, NotKnown };

// A new menu model for the context's printer: the menu file found for it (session/MenuLookup.h),
// its global settings, the menu file its MenuVersion names (fetched from a version-1 printer
// when missing), its items and the program INI's counters. A file that an earlier start found
// and that no longer loads is forgotten and looked for afresh. error: the text for the user when
// it is not Loaded. MenuAsk::KnownOnly sends nothing to the printer (no model query, no fetch)
// and forgets nothing: only the menu already here is loaded, and the printer may be offline.
// lookup, when given, receives the search that decided (which step served, the model reported).
MenuLoad LoadMenuOfPrinter(AppContext& context, QString& error, MenuAsk ask = MenuAsk::Printer,
                           MenuSearch* lookup = nullptr);

// The rule errors loading the context's menu met (menu/Scheme.h MenuNotice), each said to the
// user with the error icon in the order they came, and then forgotten.
void SayMenuNotices(AppContext& context);

class MainViewLock;

// What start-up decided: end the program (with an exit status), or open a window.
struct StartupOutcome {
    enum class Next { Exit, OptionDialog, MainView };
    Next next = Next::Exit;
    int exitCode = 0;
};

// The whole start-up after the message table is loaded: single instance, command line,
// per-printer files, menu (from the driver's file or fetched from the printer), the queue
// check, and the windowless run modes 101 (export of the current values) and 102 (a fresh
// fetch of the menu).
StartupOutcome RunStartup(AppContext& context, const QStringList& arguments, const MainViewLock& lock);

}  // namespace ps
