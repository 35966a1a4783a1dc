#include "session/MenuLookup.h"

#include "base/Diag.h"
#include "base/TextFormat.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/SchemeDownload.h"
#include "menu/IniFile.h"
#include "menu/IniWriter.h"
#include "platform/DataFolders.h"
#include "platform/Spooler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ps {
namespace {

const QString kSection = QStringLiteral("PrinterInfo");
const QString kModelKey = QStringLiteral("PrinterName");  // the key the download records the model under
const QString kMakeAndModelKey = QStringLiteral("MakeAndModel");
const QString kMenuFileKey = QStringLiteral("MenuFile");

bool IsFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The order of the folders is their priority: the first that holds the name wins, and an empty
// result means that none does.
QString FirstFileIn(const QStringList& folders, const QString& name) {
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (IsFile(path)) return QDir::cleanPath(path);
    }
    return {};
}

// The driver folders' "3" subfolders, where a driver's menu files lie.
QStringList DriverMenuFolders(AppContext& context) {
    // Uses context.spooler without a test; FindMenuOfPrinter calls this only after that spooler
    // has returned the printer.
    QStringList folders;
    for (const QString& folder : context.spooler->DriverDirectories()) folders.append(folder + QStringLiteral("/3"));
    return folders;
}

// What an earlier search left in the program INI file. makeAndModel tells whether the other two
// still belong to the queue, which can be given another driver under the same name.
struct Remembered {
    QString makeAndModel;
    QString model;
    QString menuFile;
};

// When the INI file cannot be opened all three strings are empty, so step 3 has neither a file nor
// a model to go by and the search moves on to step 4.
Remembered ReadRemembered(const AppContext& context) {
    const std::optional<IniFile> ini = IniFile::Open(context.programIniFile);
    if (!ini) return {};
    return {ini->ReadString(kSection, kMakeAndModelKey, {}), ini->ReadString(kSection, kModelKey, {}),
            ini->ReadString(kSection, kMenuFileKey, {})};
}

// The model is not written here, because the download records it under its own key; ReadRemembered
// puts the three together again.
void Remember(const AppContext& context, const QString& makeAndModel, const QString& menuFile) {
    WriteIniStrings(context.programIniFile, kSection, {{kMakeAndModelKey, makeAndModel}, {kMenuFileKey, menuFile}});
}

}  // namespace

// Each data folder is followed at once by its subfolder, so A and B give A, A/Scheme, B, B/Scheme,
// and a file in A/Scheme wins over one of the same name in B.
QStringList MenuFolders(const AppContext& context) {
    const QStringList data =
        context.dataFolders.isEmpty() ? DataFolders(QCoreApplication::applicationDirPath()) : context.dataFolders;
    QStringList folders;
    for (const QString& folder : data) folders << folder << folder + QStringLiteral("/Scheme");
    return folders;
}

MenuSearch FindMenuOfPrinter(AppContext& context, MenuAsk ask, bool mayRemember) {
    MenuSearch search;
    const std::optional<SpoolerPrinter> printer =
        context.spooler ? context.spooler->GetPrinter(context.printerName) : std::nullopt;
    if (!printer) {
        // A spooler that cannot list its printers is not there to ask.
        const bool reachable = context.spooler && context.spooler->PrinterNames().has_value();
        search.outcome = reachable ? MenuSearch::Outcome::UnknownPrinter : MenuSearch::Outcome::SpoolerUnreachable;
        return search;
    }
    const auto found = [&search](const QString& file, MenuSearch::Source source) {
        search.outcome = MenuSearch::Outcome::Found;
        search.source = source;
        search.menuFile = file;
        return search;
    };

    // 1 and 2: the driver's file, then its name in the data folders.
    GetDriverMenuFileName(context, context.printerName, context.driverMenuFile);
    const QStringList driverFolders = DriverMenuFolders(context);
    const QStringList dataFolders = MenuFolders(context);
    search.searched = driverFolders + dataFolders;
    if (IsFile(context.driverMenuFile)) return found(context.driverMenuFile, MenuSearch::Source::DriverFile);
    const QString byDriverName = FirstFileIn(dataFolders, MenuFileNameOfModel(DriverModel(printer->driverName)));
    if (!byDriverName.isEmpty()) return found(byDriverName, MenuSearch::Source::DataFolder);

    // 3: what an earlier start found, while the queue is the same.
    const Remembered remembered = ReadRemembered(context);
    if (mayRemember && remembered.makeAndModel == printer->driverName) {
        QString file = IsFile(remembered.menuFile) ? remembered.menuFile : QString();
        if (file.isEmpty() && !remembered.model.isEmpty())
            file = FirstFileIn(driverFolders + dataFolders, MenuFileNameOfModel(remembered.model));
        if (!file.isEmpty()) {
            search.remembered = true;
            search.model = remembered.model;
            return found(file, MenuSearch::Source::Remembered);
        }
    }

    // 4: ask the printer for its model.
    if (ask == MenuAsk::KnownOnly) {
        search.outcome = MenuSearch::Outcome::NotKnown;
        return search;
    }
    if (!printer->online) {
        search.outcome = MenuSearch::Outcome::Offline;
        return search;
    }
    const PrinterAnswer<QString> model = AskPrinterModel(context, MakeModelChallenge());
    search.model = model;
    if (!model && model.why() == NoAnswer::NotDelivered) search.modelNotAsked = model.detail();
    if (!search.model) {
        DiagFormat(QStringLiteral("打印機 %s 沒有回答型號查詢"), {context.printerName});
        return search;
    }
    QString file;
    MenuSearch::Source source = MenuSearch::Source::ModelQuery;
    if (!search.model->isEmpty()) file = FirstFileIn(driverFolders + dataFolders, MenuFileNameOfModel(*search.model));

    // 5: the menu the printer carries.
    if (file.isEmpty() && FetchPrinterMenuFile(context)) {
        context.menuFetched = true;
        file = PrinterMenuFile(context);
        source = MenuSearch::Source::PrinterMenu;
    }
    if (file.isEmpty()) {
        Remember(context, printer->driverName, QString());
        return search;
    }
    Remember(context, printer->driverName, file);
    return found(file, source);
}

// Blanks the two keys that Remember writes and leaves the model. An empty make and model matches
// no queue that reports one, so step 3 is passed over until a new search has filled them again.
void ForgetMenuOfPrinter(const AppContext& context) {
    WriteIniStrings(context.programIniFile, kSection, {{kMakeAndModelKey, QString()}, {kMenuFileKey, QString()}});
}

QString MenuSearchMessage(const AppContext& context, const MenuSearch& search) {
    const TGlobalString& m = context.messages;
    switch (search.outcome) {
        case MenuSearch::Outcome::UnknownPrinter: return FormatText(m.PrinterUnknown, {context.printerName});
        case MenuSearch::Outcome::SpoolerUnreachable: return FormatText(m.SpoolerUnreachable, {context.printerName});
        case MenuSearch::Outcome::Offline: return m.PrinterNotFound;
        case MenuSearch::Outcome::NotKnown: return QStringLiteral("its menu is not known without asking the printer");
        case MenuSearch::Outcome::Found:
        case MenuSearch::Outcome::NotFound: break;
    }
    const QString model = search.model                      ? FormatText(m.MenuModelReported, {*search.model})
                          : !search.modelNotAsked.isEmpty() ? FormatText(m.MenuModelNotAsked, {search.modelNotAsked})
                                                            : m.MenuModelNoAnswer;
    const QString file = search.model && !search.model->isEmpty() ? MenuFileNameOfModel(*search.model)
                                                                  : QStringLiteral("MODEL_Settings.Dat");
    return FormatText(m.MenuNotFound,
                      {context.printerName, model, search.searched.join(QStringLiteral(", ")), file, UserDataFolder()});
}

QString MenuSourceText(const MenuSearch& search) {
    const QString model = search.model && !search.model->isEmpty() ? *search.model : QString();
    switch (search.source) {
        case MenuSearch::Source::DriverFile: return QStringLiteral("the driver's menu file %1").arg(search.menuFile);
        case MenuSearch::Source::DataFolder:
            return QStringLiteral("%1 in the data folders, named after the queue's model").arg(search.menuFile);
        case MenuSearch::Source::Remembered:
            return model.isEmpty() ? QStringLiteral("%1, found on an earlier run").arg(search.menuFile)
                                   : QStringLiteral("%1, found on an earlier run for the model %2 the printer reported")
                                         .arg(search.menuFile, model);
        case MenuSearch::Source::ModelQuery:
            return QStringLiteral("%1, for the model %2 the printer reported").arg(search.menuFile, model);
        case MenuSearch::Source::PrinterMenu:
            return model.isEmpty() ? QStringLiteral("the printer's own menu, fetched into %1").arg(search.menuFile)
                                   : QStringLiteral("the printer's own menu (model %2), fetched into %1")
                                         .arg(search.menuFile, model);
        case MenuSearch::Source::None: break;
    }
    return QStringLiteral("no menu file");
}

std::optional<QString> RememberedModel(const QString& programIniFile, const QString& makeAndModel) {
    const std::optional<IniFile> ini = IniFile::Open(programIniFile);
    if (!ini || ini->ReadString(kSection, kMakeAndModelKey, {}) != makeAndModel) return std::nullopt;
    const QString model = ini->ReadString(kSection, kModelKey, {});
    return model.isEmpty() ? std::nullopt : std::optional<QString>(model);
}

// The steps and key names told here are those of FindMenuOfPrinter and the constants above, so a
// change there has to be made in this text as well.
QString MenuLookupHelp() {
    return QStringLiteral(
        "A printer's menu file is the first of these that serves:\n"
        "  1. the driver's, DRIVERS/3/MODEL_Settings.Dat (MODEL: the queue's make and model after its\n"
        "     first blank; DRIVERS: PRINTER_SETTINGS_DRIVERS, else drivers/ in the data folders);\n"
        "  2. MODEL_Settings.Dat in the data folders, each also with its Scheme/;\n"
        "  3. the file an earlier run found for the printer, while the queue's make and model stay;\n"
        "  4. MODEL_Settings.Dat for the model the printer reports when asked;\n"
        "  5. the menu a version-1 printer carries, fetched from it.\n"
        "A menu file of version 1 stands for the printer's own menu: fetched once, then kept.\n"
        "Data folders: $XDG_DATA_HOME/printer-settings (~/.local/share/printer-settings), then\n"
        "../share/printer-settings beside the program's folder, then the program's folder.\n"
        "Kept per printer in $XDG_RUNTIME_DIR/Quillory Printer/ (without a private XDG_RUNTIME_DIR:\n"
        "$TMPDIR/printer-settings-UID/Quillory Printer/, TMPDIR by default /tmp):\n"
        "  PRINTER.ini  [PrinterInfo] MakeAndModel and MenuFile (step 3), PrinterName (the model the\n"
        "               printer reported); [ReadPrinter] Count and Last (the page reads so far)\n"
        "  PRINTER.DAT  the menu fetched from a version-1 printer\n"
        "  PRINTER      the current values of the base page (run mode 101, printer-settings-cli export)\n");
}

// ProgramHelp prints this under its own heading and continues the table with further lines, so the
// indent, the name column and the final line end have to stay as they are.
QString SharedEnvironmentHelp() {
    return QStringLiteral(
        "  PRINTER_SETTINGS_BACKEND=cups|emulator  CUPS (default), or a built-in spooler with the\n"
        "                                 emulated USB printer TX-300\n"
        "  PRINTER_SETTINGS_USB=libusb|emulator|usbip, PRINTER_SETTINGS_USBIP=HOST[:PORT],...\n"
        "  PRINTER_SETTINGS_PRINTERS      the built-in spooler's printers file\n"
        "  PRINTER_SETTINGS_EMULATOR_MENU the menu the emulated printer carries\n"
        "  PRINTER_SETTINGS_DRIVERS       the drivers folder (its 3/ holds the drivers' menu files)\n"
        "  PRINTER_SETTINGS_LANG=CN|CHT|EN|JP  titles and messages (default: the locale)\n"
        "  PRINTER_SETTINGS_CODEPAGE      the code page of menu files neither UTF-16 nor UTF-8\n"
        "  PRINTER_SETTINGS_LOG=FILE      append one JSON line per exchange with a printer to FILE\n"
        "                                 (mode 0600; see the manual page for its fields)\n"
        "  CUPS_SERVER                    the CUPS server\n");
}

}  // namespace ps
