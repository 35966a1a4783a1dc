#pragma once

// Which menu file serves a printer. Most queues have no driver of ours that installs a menu file
// beside them (a raw CUPS queue reports "Local Raw Printer"), so the file is looked for, in
// this order, until one is found:
//   1. the driver's menu file, named after the queue's make-and-model;
//   2. the same file name in the data folders;
//   3. what an earlier start found for this printer (the program INI file remembers it while
//      the queue's make-and-model stays the same);
//   4. MODEL_Settings.Dat for the model the printer reports to the model query, in the driver
//      folders and the data folders;
//   5. the menu the printer carries (menus of version 1), fetched as the download does.
// No step below the driver's file writes anything to the printer unless the printer answered
// the model query. Steps 4 and 5 are the only ones that ask the printer; a search limited to
// the known menu (MenuAsk::KnownOnly) ends before them.

#include <QString>
#include <QStringList>

#include <optional>

namespace ps {

struct AppContext;

// Whether the printer may be asked (model query, menu fetch), or only files already here serve.
enum class MenuAsk { Printer, KnownOnly };

struct MenuSearch {
    // Offline: nothing found without asking, and the printer cannot be asked (its queue is paused).
    // NotKnown: nothing found without asking, and asking was not allowed.
    enum class Outcome { Found, UnknownPrinter, SpoolerUnreachable, Offline, NotKnown, NotFound };
    // Found: the step that served (1 to 5 above).
    enum class Source { None, DriverFile, DataFolder, Remembered, ModelQuery, PrinterMenu };
    Outcome outcome = Outcome::NotFound;
    Source source = Source::None;
    QString menuFile;              // Found: the file whose global settings and items are loaded
    bool remembered = false;       // Found: from the program INI file, without asking the printer
    std::optional<QString> model;  // the model the printer reported
    QString modelNotAsked;         // why the model query could not be sent (no model then)
    QStringList searched;          // the folders looked in, in order
};

// The folders beside the driver's where menu files are looked for (the data folders, each also
// with its "Scheme" subfolder, where the sample menus lie). Empty context.dataFolders: those of
// the running program.
QStringList MenuFolders(const AppContext& context);

// Steps 1 to 5 for the context's printer (1 to 3 for MenuAsk::KnownOnly); the menu model must
// exist (its global settings give the download's waits). What steps 4 and 5 found is remembered
// in the program INI file; mayRemember false skips step 3.
MenuSearch FindMenuOfPrinter(AppContext& context, MenuAsk ask = MenuAsk::Printer, bool mayRemember = true);

// Forgets what FindMenuOfPrinter remembered (the file failed to load).
void ForgetMenuOfPrinter(const AppContext& context);

// The user's text for a search that found nothing (or a printer that cannot be looked up).
QString MenuSearchMessage(const AppContext& context, const MenuSearch& search);

// Which step served a search that found a menu, with its file: "the driver's menu file FILE".
QString MenuSourceText(const MenuSearch& search);

// The model the printer reported, as the program INI file remembers it while the queue's make
// and model (makeAndModel) stay what they were when it was asked; nothing is sent to the printer.
std::optional<QString> RememberedModel(const QString& programIniFile, const QString& makeAndModel);

// The search above and the per-printer files that remember its results, as --help tells them
// (the same for printer-settings and printer-settings-cli).
QString MenuLookupHelp();
// The environment variables both programs read, one a line, as their --help lists them.
QString SharedEnvironmentHelp();

}  // namespace ps
