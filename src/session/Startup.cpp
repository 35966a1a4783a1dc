/*
 * Takes the program from its command line to a decision: exit with a status, or open a window. The
 * steps share their state through AppContext: ApplyCommandLine sets the printer name and
 * per-printer paths, which the menu load and ReadProgramIni then use. Loading asks
 * FindMenuOfPrinter for a file, reads its global settings and then the items from the file its
 * version calls for. RunStartup keeps the order: instance lock, command line, menu, queue check,
 * run mode. A failed load returns a MenuLoad value with a text, which RunStartup shows before it
 * ends with 1.
 */
#include "session/Startup.h"

#include "base/Diag.h"
#include "base/WholeFile.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/SchemeDownload.h"
#include "comm/SchemeExchange.h"
#include "menu/IniFile.h"
#include "platform/Environment.h"
#include "platform/InstanceLock.h"
#include "platform/Spooler.h"
#include "platform/Ui.h"
#include "session/MenuLookup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace ps {
namespace {

// File names are at most 255 bytes; room is left for ".ini", ".DAT" and a hash.
constexpr qsizetype kMaxNameBytes = 180;

// The closing slash is needed because file names are appended directly; the temporary path in
// front of it is joined the same way.
const QString kPrinterFilesFolder = QStringLiteral("Quillory Printer/");
const QString kProgramIniSuffix = QStringLiteral(".ini");

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    line.hasArguments = !arguments.isEmpty();
    if (!line.hasArguments) return line;
    line.printerName = arguments[0];
    // The mask keeps the low byte, so 357 becomes 101 and runs the export. Text that is no number
    // becomes 0, which opens the main view.
    if (arguments.size() >= 2) line.runMode = static_cast<std::uint8_t>(ParseInteger(arguments[1]).value_or(0) & 0xFF);
    if (arguments.size() >= 3) line.currentItemIndex = ParseInteger(arguments[2]).value_or(0);
    return line;
}

ProgramRequest FirstArgumentRequest(const QStringList& arguments) {
    if (arguments.isEmpty()) return ProgramRequest::Run;
    const QString& first = arguments.front();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) return ProgramRequest::Help;
    if (first == QLatin1String("--version")) return ProgramRequest::Version;
    // Any other first argument, even one beginning with a dash, is taken as a printer name.
    return ProgramRequest::Run;
}

QString PrinterFileName(const QString& printerName) {
    QString name;
    name.reserve(printerName.size());
    for (QChar c : printerName) {
        const bool unsafe = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127;
        name += unsafe ? QLatin1Char('_') : c;
    }
    // An empty name becomes "_", "." becomes "_." and ".." becomes "_..", so the result can
    // neither be empty nor lead to another folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name.prepend(QLatin1Char('_'));
    // Measured in UTF-8 because the limit counts bytes: 61 characters of three bytes each make 183
    // and are shortened.
    if (name.toUtf8().size() > kMaxNameBytes) {
        // Hashed from the full name as given, so long names that differ just at the end still get
        // different files. The 17 bytes set aside below are the hyphen and these 16 hex digits:
        // the 61-character name is cut to 54 characters (162 bytes) and ends up at 179.
        const QByteArray hash =
            QCryptographicHash::hash(printerName.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
        while (name.toUtf8().size() > kMaxNameBytes - 17) name.chop(1);
        // chop removes one UTF-16 unit, so the cut can fall inside a surrogate pair; the half left
        // over is no character by itself.
        if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
        name += QLatin1Char('-') + QString::fromLatin1(hash);
    }
    return name;
}

QString ProgramIniFileOf(const Environment& env, const QString& printerName) {
    // Without the test for an empty path the result would be a path relative to the current
    // folder.
    const QString temp = env.TempPath();
    return temp.isEmpty() ? QString() : temp + kPrinterFilesFolder + PrinterFileName(printerName) + kProgramIniSuffix;
}

bool ApplyCommandLine(AppContext& context, const QStringList& arguments, QString& error) {
    context.arguments = arguments;
    // Run mode 102 skips its own fetch when this is true, so it has to start out false.
    context.menuFetched = false;
    context.printerName.clear();
    context.currentPageId = 100;
    context.runMode = 100;
    context.readCounter = 0;

    const CommandLine line = ParseCommandLine(arguments);
    if (!line.hasArguments) {
        DiagText(QStringLiteral("以無參數的方式運行程序。"));
        // Stand-alone mode succeeds with an empty printer name; no folder is made and no
        // per-printer path is set.
        return true;
    }
    if (arguments.size() >= 2) context.currentPageId = line.runMode;
    if (arguments.size() >= 3) context.currentItemIndex = line.currentItemIndex;
    // Copied after the second argument has been applied, so both hold the same number: 102 for
    // "PRINTER 102", 100 when no mode is given.
    context.runMode = context.currentPageId;
    context.printerName = line.printerName;

    const QString temp = context.env.TempPath();
    if (temp.isEmpty()) {
        error = QStringLiteral("No private temporary folder could be made for this user.");
        return false;
    }
    const QString folder = temp + kPrinterFilesFolder;
    // mkpath also succeeds when the folder is already there, so later starts pass here.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("The folder %1 could not be created.").arg(folder);
        return false;
    }
    // The stem has no extension; the program INI file is this path with ".ini" added.
    context.printerFileStem = folder + PrinterFileName(context.printerName);
    context.programIniFile = context.printerFileStem + kProgramIniSuffix;
    // Writes that a crash or a power cut interrupted leave temporary files; the files they
    // were replacing are intact.
    RemoveStaleTemporaries({context.printerFileStem, context.programIniFile, PrinterMenuFile(context)});
    return true;
}

void ReadProgramIni(AppContext& context) {
    const std::optional<IniFile> ini = IniFile::Open(context.programIniFile);
    const QString section = QStringLiteral("ReadPrinter");
    context.readCounter = ini ? ini->ReadInteger(section, QStringLiteral("Count"), 0) : 0;
    // Any number other than 0 counts as true.
    context.lastReadResult = ini ? ini->ReadInteger(section, QStringLiteral("Last"), 0) != 0 : false;
}

namespace {

StartupOutcome End(int exitCode) {
    return {StartupOutcome::Next::Exit, exitCode};
}

bool MenuFileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void ReportNoMenu(AppContext& context) {
    context.ui.MessageBox(context.messages.ReadPrinterFailRetry, context.messages.ErrorTitle, MsgIcon::Error);
}

// The menu file found, its global settings, the file its MenuVersion names (fetched from a
// version-1 printer when missing) and its items.
MenuLoad LoadFoundMenu(AppContext& context, const QString& found, MenuAsk ask, QString& error) {
    TSchemeOptions2& menu = *context.menu;
    context.driverMenuFile = found;
    // The global settings must be read first, because MenuVersion decides where the items come
    // from: 0 means this same file, 1 the printer's own menu file.
    menu.LoadFromFile(found);
    const std::int32_t version = menu.GlobalInfos().MenuVersion;
    if (version == 0) {
        context.menuFile = found;
    } else if (version == 1) {
        context.menuFile = PrinterMenuFile(context);
    } else {
        error = FormatText(u"当前版本【%d】的菜单没有实现！", {version});
        return MenuLoad::UnknownVersion;
    }
    // Has to come before the next check, which contacts the printer; KnownOnly must end here.
    if (!MenuFileExists(context.menuFile) && ask == MenuAsk::KnownOnly) {
        error = QStringLiteral("its menu has not been fetched from the printer yet");
        return MenuLoad::NotKnown;
    }
    if (!MenuFileExists(context.menuFile)) {
        // A printer that cannot be reached now is said to be so, not to have failed an exchange.
        QString port;
        bool online = false;
        if (!GetPrinterPort(context, context.printerName, port, online) || !online) {
            error = context.messages.PrinterNotFound;
            return MenuLoad::NoMenuFile;
        }
        // Success is judged by whether the file exists afterwards. The flag tells run mode 102
        // that this start has already fetched the menu.
        GetPrinterMenuResources(context);
        context.menuFetched = true;
        if (!MenuFileExists(context.menuFile)) {
            error = context.messages.ReadPrinterFailRetry;
            return MenuLoad::NoMenuFile;
        }
    }
    // A broken menu rule becomes a result with its text; other exceptions pass on to the caller.
    try {
        menu.LoadPrinterMenu(context.menuFile);
    } catch (const MenuRuleError& e) {
        error = e.Message();
        return MenuLoad::RuleError;
    }
    return MenuLoad::Loaded;
}

// The lookup and the load; search: the search that decided.
MenuLoad LoadMenu(AppContext& context, QString& error, MenuAsk ask, MenuSearch& search) {
    // The search reads its download waits from the menu model, so a model must exist before it
    // runs.
    context.NewMenu();
    search = FindMenuOfPrinter(context, ask);
    MenuLoad load = MenuLoad::NoMenuFile;
    if (search.outcome == MenuSearch::Outcome::Found) {
        load = LoadFoundMenu(context, search.menuFile, ask, error);
        // Applies just to a remembered file, and only when the printer may be asked, since the new
        // search may have to ask it.
        if (load != MenuLoad::Loaded && search.remembered && ask == MenuAsk::Printer) {
            // What an earlier start found no longer serves: the printer is asked again.
            ForgetMenuOfPrinter(context);
            // Taken before NewMenu replaces the model that holds them; otherwise the user would
            // not hear what was wrong with the first file.
            const QList<MenuNotice> earlier = context.menu->TakeNotices();
            context.NewMenu().KeepEarlierNotices(earlier);
            // false leaves out the remembered file, so the second search cannot come back with it.
            // There is no third try.
            search = FindMenuOfPrinter(context, ask, false);
            if (search.outcome == MenuSearch::Outcome::Found)
                load = LoadFoundMenu(context, search.menuFile, ask, error);
        }
    }
    // Judges the latest search: when the second one finds nothing, its message replaces the error
    // of the first load. Offline and NotFound share a result and differ in their text.
    switch (search.outcome) {
        case MenuSearch::Outcome::Found: break;
        case MenuSearch::Outcome::UnknownPrinter:
            error = MenuSearchMessage(context, search);
            return MenuLoad::UnknownPrinter;
        case MenuSearch::Outcome::SpoolerUnreachable:
            error = MenuSearchMessage(context, search);
            return MenuLoad::SpoolerUnreachable;
        case MenuSearch::Outcome::NotKnown: error = MenuSearchMessage(context, search); return MenuLoad::NotKnown;
        case MenuSearch::Outcome::Offline:
        case MenuSearch::Outcome::NotFound: error = MenuSearchMessage(context, search); return MenuLoad::NoMenuFile;
    }
    // The search found a file here, so LoadFoundMenu has already set the error text.
    if (load != MenuLoad::Loaded) return load;
    ReadProgramIni(context);
    return MenuLoad::Loaded;
}

}  // namespace

void SayMenuNotices(AppContext& context) {
    if (!context.menu) return;
    for (const MenuNotice& notice : context.menu->TakeNotices())
        context.ui.MessageBox(notice.text, notice.caption, MsgIcon::Error);
}

MenuLoad LoadMenuOfPrinter(AppContext& context, QString& error, MenuAsk ask, MenuSearch* lookup) {
    MenuSearch search;
    const MenuLoad load = LoadMenu(context, error, ask, search);
    // Filled in after a failed load too, so the caller can tell which search led to it.
    if (lookup) *lookup = search;
    return load;
}

StartupOutcome RunStartup(AppContext& context, const QStringList& arguments, const MainViewLock& lock) {
    // Checked before anything else, so a second instance ends without touching the per-printer
    // files or the printer.
    if (lock.HeldByAnotherInstance()) {
        DiagErrorFormat(QStringLiteral("（%d）程序已运行，byby！"), {arguments.size() + 1});
        return End(1);
    }
    DiagFormat(QStringLiteral("程序啓動，命令行：%s"), {arguments.join(QLatin1Char(' '))});

    QString error;
    if (!ApplyCommandLine(context, arguments, error)) {
        context.ui.MessageBox(error, context.messages.ErrorTitle, MsgIcon::Error);
        return End(1);
    }
    if (!arguments.isEmpty()) {
        const MenuLoad load = LoadMenuOfPrinter(context, error);
        // Said after a successful load as well, because a remembered file may have failed before
        // another one served. On failure the notices come before the final error.
        SayMenuNotices(context);
        if (load != MenuLoad::Loaded) {
            context.ui.MessageBox(error, context.messages.ErrorTitle, MsgIcon::Error);
            return End(1);
        }
    }

    // A missing spooler is treated like a printer that cannot be opened: a diagnostic line is
    // written and no message box is shown.
    if (context.spooler == nullptr || !context.spooler->OpenPrinter(context.printerName)) {
        DiagFormat(QStringLiteral("打开打印机失败 %s"), {context.printerName});
        return End(1);
    }
    // Stands before the switch, so waiting jobs also stop the windowless modes 101 and 102 with
    // status 1.
    if (context.spooler->ActiveJobCount(context.printerName) > 0) {
        context.ui.MessageBox(context.messages.mPrintQueue, context.messages.HintTitle, MsgIcon::Error);
        return End(1);
    }

    switch (context.currentPageId) {
        case 1: return {StartupOutcome::Next::OptionDialog, 0};
        case 101: return End(CreatePrinterValuesIni_ForPage(context, 101) ? 0 : 1);
        case 102: {
            // No menu model counts as version 0, for which there is nothing to fetch; that ends
            // with status 0.
            const std::int32_t version = context.menu ? context.menu->GlobalInfos().MenuVersion : 0;
            if (version == 0) {
                DiagErrorFormat(QStringLiteral("出現嚴重錯誤，2版菜單不需要從打印機讀取！"), {});
                return End(0);
            }
            // When the menu file was already here, the load used it and nothing has been fetched
            // yet, so the fresh copy is fetched now. When the load had to fetch it, a second fetch
            // is spared.
            if (!context.menuFetched) GetPrinterMenuResources(context);
            if (!MenuFileExists(context.menuFile)) {
                ReportNoMenu(context);
                return End(1);
            }
            return End(0);
        }
        // Takes the default 100 and every number without a case of its own; the view reads the
        // page from currentPageId.
        default: return {StartupOutcome::Next::MainView, 0};
    }
}

}  // namespace ps
