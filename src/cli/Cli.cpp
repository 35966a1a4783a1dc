/*
 * Turns a command line into one call of a command function and prints the outcome. Run parses the
 * words into an Args, looks the command up in a static table and hands it a Request that refers to
 * the Args, the services and the output. The Result that comes back goes through Emit, and its
 * exit value becomes the return code. The same table feeds the help texts and CommandNames, so a
 * new entry shows up in all of them.
 */
#include "cli/Cli.h"

#include "base/ExchangeLog.h"
#include "base/Version.h"
#include "cli/Commands.h"
#include "menu/ToolTable.h"
#include "session/MenuLookup.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <map>

namespace ps::cli {
namespace {

// A row of the command table. Both strings are literals that outlive the table; usage starts with
// the command's own name, since the help texts put only the program name or an indent before it.
struct CommandInfo {
    Result (*run)(const Request&);
    const char* usage;
    const char* help;
};

// Part of the general help and of each command's help. The numbers repeat those of the Exit enum
// by hand, so a code changed there has to be changed here too.
const char kExitCodes[] =
    "Exit codes:\n"
    "  0  done (restore, apply: nothing to change, or every change confirmed)\n"
    "  1  a write that the read-back did not confirm\n"
    "  2  bad usage or input (an unknown item, a value the item does not allow, a damaged file)\n"
    "  3  printer not found or offline\n"
    "  4  the profile does not fit the printer (another model, or a clone without --clone)\n"
    "  5  communication failure: no answer, no answer in time, or not a proper one\n";

// A tool's command is named by the tool table.
QString ToolVerb(const char* dialogClass) {
    // A class the table does not know, or one without a verb, gives an empty name. Run turns an
    // empty command away before the lookup, so such an entry could be listed but not called.
    const ToolEntry* tool = ToolByDialogClass(QString::fromLatin1(dialogClass));
    return tool && tool->cliVerb ? QLatin1String(tool->cliVerb) : QString();
}

// Built on the first call and shared after that. The map sorts by name, so help lists the commands
// in that order, not as written here. The entries named through ToolVerb still spell the verb out
// in their usage strings; the tool table's name is the one looked up, so the two have to match.
const std::map<QString, CommandInfo>& Commands() {
    static const std::map<QString, CommandInfo> commands = {
        {QStringLiteral("list"),
         {CmdList, "list [--names]",
          "The printers: name, port, online, model, menu version and route; --names: the names alone,\n"
          "one a line (text output; --json is the same with or without it)."}},
        {QStringLiteral("items"),
         {CmdItems, "items PRINTER [ITEM...] [--page P] [--names] [--offline]",
          "The settings of a page (default 100, the base page; 0 the advanced page; 128, 129, 191 the\n"
          "sub-groups; 'all' every page), or the ITEMs named: name, id, title and the allowed values\n"
          "with their titles. --names: the items' names alone, one a line; with ITEMs, their allowed\n"
          "values' titles (the number where a value has none); --json is the same with or without it.\n"
          "The menu is found as printer-settings-cli --help tells; the printer is asked only for a menu\n"
          "not known yet. --offline never asks it: only the menu already known is used, the printer\n"
          "may be offline, and a menu that only the printer could give is exit 3."}},
        {QStringLiteral("get"),
         {CmdGet, "get PRINTER [ITEM...]",
          "Current values (raw value and title); every setting when no ITEM is given. An ITEM is a Name\n"
          "(any case), page:index (100:3, index from 0) or an id in hex (0x24)."}},
        {QStringLiteral("set"),
         {CmdSet, "set PRINTER ITEM=VALUE... [--check] [--item-by-item]",
          "Writes the values and confirms them by reading them back. A VALUE is a number (0x for hex)\n"
          "or one of the item's titles in any of the menu's languages (flag items: titles joined by '+').\n"
          "A value the item does not allow is refused before anything is sent. --check reads each item's\n"
          "current value and says whether it would change; nothing is written.\n"
          "The items of one page go out together, up to eight in one write (enter, set commands, save),\n"
          "and one read of the page confirms them. A printer that does not answer such a write gets the\n"
          "rest one item at a time, and the command says so; --item-by-item writes one item at a time\n"
          "from the start, each read back on its own, as the option dialog writes."}},
        {QStringLiteral("export"),
         {CmdExport, "export PRINTER [-o FILE]",
          "The current-values file of the base page, as run mode 101 writes it; by default to the\n"
          "per-printer file the printer driver reads, '-o -' for standard output."}},
        {QStringLiteral("backup"),
         {CmdBackup, "backup PRINTER [-o FILE]",
          "A profile (JSON) of every readable setting with the printer's identity; to standard output\n"
          "without -o. A regular file is written whole or not at all; a device or FIFO is written in\n"
          "place, and -o /dev/stdout is the standard output."}},
        {QStringLiteral("restore"),
         {CmdRestore, "restore PRINTER FILE [--check] [--force] [--clone] [--item-by-item]",
          "Writes the settings of the profile that differ from the printer's and confirms them by reading\n"
          "them back, the items of a page together as set writes them (--item-by-item: one at a time).\n"
          "--check shows what would change and writes nothing; --force accepts a profile of another\n"
          "model; --clone accepts one of the same model with another serial number. Before the first\n"
          "write the printer's current values are saved in the state folder (five kept per printer)."}},
        {QStringLiteral("apply"),
         {CmdApply, "apply FILE PRINTER... [--jobs N] [--check] [--force] [--clone] [--item-by-item]",
          "restore for many printers at once, at most N (default 4) in parallel; one printer's failure\n"
          "does not stop the others."}},
        {QStringLiteral("menu"),
         {CmdMenu, "menu PRINTER [--refresh]",
          "Where the printer's menu came from; --refresh fetches it afresh from a version-1 printer."}},
        {QStringLiteral("check-menu"),
         {CmdCheckMenu, "check-menu FILE",
          "Loads a menu file as the program does and lists its pages, items and value titles (what\n"
          "printer-menu-check does). Exit 1 when rule errors were reported, 2 when the menu is unusable."}},
        {QStringLiteral("doctor"),
         {CmdDoctor, "doctor [PRINTER] [--report FILE]",
          "What stands between you and each printer, one line a check with its fix: the spooler, the\n"
          "queues and their ports, USB printers and whether you may open them, each printer's menu (found\n"
          "as every command finds it, and which step served), and whether the printer answers; \"skip\":\n"
          "not tried, because an earlier check failed. Exit 0 only when every check passes.\n"
          "--report FILE also writes one file to attach to a support request (mode 0600): the checks,\n"
          "the versions of the program, Qt, libcups and libusb, the environment variables that matter\n"
          "(never passwords, tokens or keys), the menu check of each printer's menu, and the exchange\n"
          "log of this run when one is kept (--log or PRINTER_SETTINGS_LOG)."}},
        {ToolVerb("TInquiry"),
         {CmdCounters, "counters PRINTER", "The printer's total page count (the counter inquiry)."}},
        {QStringLiteral("levels"),
         {CmdLevels, "levels [PRINTER...] [--openmetrics [-o FILE]]",
          "Black ink level, total pages and online state of each printer (without names: every queue\n"
          "whose menu is known here or whose driver is ours). --openmetrics: the OpenMetrics text format "
          "(printer_settings_*,\n"
          "labels printer, model and serial; a printer that did not answer has printer_settings_up 0);\n"
          "-o FILE replaces FILE whole, as node_exporter's textfile collector wants it. Exit 5 when a\n"
          "printer did not answer (the others are still listed)."}},
        {QStringLiteral("use-driver"),
         {CmdUseDriver, "use-driver PRINTER [--force]",
          "Moves a raw CUPS queue of one of our printers onto our driver for its model (lpadmin -m),\n"
          "keeping its device URI, so that the desktop's printer settings offer Clean, Print Self-Test\n"
          "Page and the ink level. The model is the queue's, else the one the printer's menu names.\n"
          "--force also replaces another driver."}},
        {ToolVerb("TTime"),
         {CmdClock, "clock PRINTER [--set]", "The printer clock; --set sets it to the computer's local time."}},
        {ToolVerb("TInkDry"),
         {CmdDryTime, "dry-time PRINTER [POSITION]",
          "The ink drying time (position 0 to 4, half seconds); with POSITION, sets it and reads it back."}},
        {ToolVerb("TLock"),
         {CmdLock, "lock PRINTER release-screen|release-paper-box|lock-paper-box",
          "Releases the operator panel, or releases or locks the paper box."}},
    };
    return commands;
}

QString GeneralHelp() {
    QString text = QStringLiteral(
        "Usage: printer-settings-cli COMMAND [ARGUMENTS] [--json]\n"
        "Reads and writes the settings of Quillory printers from scripts; every write is confirmed by\n"
        "reading it back.\n\nCommands:\n");
    for (const auto& [name, info] : Commands()) text += QStringLiteral("  %1\n").arg(QLatin1String(info.usage));
    text += QStringLiteral(
        "\nEvery command takes --json (one JSON document on standard output, with a \"version\" field;\n"
        "messages on standard error), --log FILE (appends one JSON line per exchange with a printer to\n"
        "FILE, as PRINTER_SETTINGS_LOG does; see the manual page) and --help.\n"
        "printer-settings-cli COMMAND --help tells more; printer-settings-cli --version.\n\n");
    text += QLatin1String(kExitCodes);
    text += QStringLiteral(
        "\nThe printers are the spooler's queues; their menus are found as printer-settings finds them.\n");
    text += MenuLookupHelp();
    text += QStringLiteral(
        "Before a restore's first write, the printer's values are saved in\n"
        "$XDG_STATE_HOME/printer-settings/backups/PRINTER/ (~/.local/state/...; five kept).\n"
        "\nEnvironment:\n");
    text += SharedEnvironmentHelp();
    text += QStringLiteral(
        "  XDG_DATA_HOME, XDG_RUNTIME_DIR, TMPDIR, XDG_STATE_HOME  the folders above\n"
        "See printer-settings-cli(1).\n");
    return text;
}

// One arg call fills all three places in a single pass, so a percent sign and digit inside a help
// text would stay as they are; chained calls would take them for a place.
QString CommandHelp(const CommandInfo& info) {
    return QStringLiteral("Usage: printer-settings-cli %1 [--json] [--log FILE]\n%2\n\n%3")
        .arg(QLatin1String(info.usage), QLatin1String(info.help), QLatin1String(kExitCodes));
}

// Options with a value take it as the next argument or after '='.
bool ParseArguments(const QStringList& arguments, Args& args, QString& error) {
    // Options may stand before or after the command. The first bad word ends the parse with args
    // half filled, and Run still uses its json and command for the error document.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString a = arguments.at(i);
        QString inlineValue;
        bool hasInline = false;
        // Only words with two dashes are split, at the first equals sign: --log=a=b gives --log
        // and a=b. A setting such as Density=3 reaches the command whole, and -o=FILE is not split
        // and ends as an unknown option.
        if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
            inlineValue = a.mid(a.indexOf(QLatin1Char('=')) + 1);
            a = a.left(a.indexOf(QLatin1Char('=')));
            hasInline = true;
        }
        // Takes the text after the equals sign, else the next word, moving i on so that the loop
        // does not read that word again. The next word counts even when it starts with a dash,
        // which lets '-o -' work. An empty text, as in --log=, is accepted; Run treats an empty
        // log or report as not given.
        const auto value = [&](QString& target) {
            if (hasInline) {
                target = inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("%1 wants a value").arg(a);
                return false;
            }
            target = arguments.at(++i);
            return true;
        };
        // Repeating a switch that sets a field changes nothing. --set has no field in Args: it is
        // put among the positional words, where the command has to look for it.
        if (a == QLatin1String("--json"))
            args.json = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            args.help = true;
        else if (a == QLatin1String("--force"))
            args.force = true;
        else if (a == QLatin1String("--clone"))
            args.clone = true;
        else if (a == QLatin1String("--check"))
            args.check = true;
        else if (a == QLatin1String("--refresh"))
            args.refresh = true;
        else if (a == QLatin1String("--item-by-item"))
            args.itemByItem = true;
        else if (a == QLatin1String("--names"))
            args.names = true;
        else if (a == QLatin1String("--offline"))
            args.offline = true;
        else if (a == QLatin1String("--openmetrics"))
            args.openMetrics = true;
        else if (a == QLatin1String("--set"))
            args.positional.append(QStringLiteral("--set"));
        else if (a == QLatin1String("--page")) {
            if (!value(args.page)) return false;
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (!value(args.output)) return false;
        } else if (a == QLatin1String("--log")) {
            if (!value(args.log)) return false;
        } else if (a == QLatin1String("--report")) {
            if (!value(args.report)) return false;
        } else if (a == QLatin1String("--jobs") || a == QLatin1String("-j")) {
            QString jobs;
            if (!value(jobs)) return false;
            bool ok = false;
            args.jobs = jobs.toInt(&ok);
            // toInt reads decimal and clears ok for text such as four or 2x, so those fail here
            // together with 0 and 65. Without the option the default in Args stands.
            if (!ok || args.jobs < 1 || args.jobs > 64) {
                error = QStringLiteral("--jobs wants a number from 1 to 64");
                return false;
            }
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-") && a.size() > 1 && !a.at(1).isDigit()) {
            // A lone dash and a dash followed by a digit do not get here, so -5 can be passed as a
            // value; two dashes alone do, and are refused like a misspelt option.
            error = QStringLiteral("unknown option %1").arg(a);
            return false;
        } else if (args.command.isEmpty()) {
            args.command = a;
        } else {
            args.positional.append(arguments.at(i));
        }
    }
    return true;
}

// Writes one form of the result to standard output. The readable text is left out when empty, as
// in results made by Failure, and gets a closing newline if it has none.
void Emit(Output& out, const Args& args, const Result& result) {
    if (args.json) {
        // A copy, as the result is const. insert replaces a key that is already there, so these
        // three fields win over any the command set under the same names. After a parse error the
        // command is an empty string if the bad word came before it.
        QJsonObject document = result.json;
        document.insert(QStringLiteral("version"), kJsonVersion);
        document.insert(QStringLiteral("command"), args.command);
        document.insert(QStringLiteral("exitCode"), static_cast<int>(result.exit));
        out.Out(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
    } else if (!result.text.isEmpty()) {
        out.Out(result.text.endsWith(QLatin1Char('\n')) ? result.text : result.text + QLatin1Char('\n'));
    }
}

}  // namespace

QStringList CommandNames() {
    QStringList names;
    for (const auto& [name, info] : Commands()) names.append(name);
    return names;
}

QString VersionText() {
    return VersionLine(QStringLiteral("printer-settings-cli"));
}

int Run(const QStringList& arguments, const Services& services, Output& out) {
    // Recognised only as the first word; the parser has no case for it, so 'list --version' is
    // refused as an unknown option.
    if (!arguments.isEmpty() && arguments.front() == QLatin1String("--version")) {
        out.Out(VersionText());
        return 0;
    }
    Args args;
    // Even a command line that cannot be parsed answers in JSON when asked to.
    args.json = arguments.contains(QStringLiteral("--json"));
    QString error;
    if (!ParseArguments(arguments, args, error)) {
        out.Err(QStringLiteral("printer-settings-cli: %1\n").arg(error));
        Emit(out, args, Result{Exit::Usage, {{QStringLiteral("error"), error}}, {}});
        return static_cast<int>(Exit::Usage);
    }
    if (args.command.isEmpty()) {
        if (args.help) {
            out.Out(GeneralHelp());
            return 0;
        }
        out.Err(GeneralHelp());
        return static_cast<int>(Exit::Usage);
    }
    const auto found = Commands().find(args.command);
    if (found == Commands().end()) {
        const Result result = UsageError(out, QStringLiteral("unknown command %1 (see --help)").arg(args.command));
        Emit(out, args, result);
        return static_cast<int>(result.exit);
    }
    // Help is answered before the command runs, so it needs no printer and no arguments, but after
    // the lookup: an unknown name with --help is still a usage error.
    if (args.help) {
        out.Out(CommandHelp(found->second));
        return 0;
    }
    // The refusals come before the log is opened and the command started, so a rejected command
    // line does neither.
    if (!args.report.isEmpty() && args.command != QLatin1String("doctor")) {
        const Result result = UsageError(out, QStringLiteral("--report is an option of doctor only"));
        Emit(out, args, result);
        return static_cast<int>(result.exit);
    }
    // A log that cannot be written is said once on standard error; the command goes on without it.
    if (!args.log.isEmpty() && services.exchangeLog) services.exchangeLog->Open(args.log);
    // Request holds references only, to objects of this call and its caller, so a command must not
    // keep it, or leave a thread using it, past its return.
    const Result result = found->second.run(Request{args, services, out});
    Emit(out, args, result);
    return static_cast<int>(result.exit);
}

Result UsageError(Output& out, const QString& message) {
    return Failure(out, Exit::Usage, message);
}

// The message is written at once and also kept for the JSON document. text stays empty, so without
// --json nothing follows on standard output. The exit code takes effect only if the caller returns
// the Result.
Result Failure(Output& out, Exit exit, const QString& message) {
    out.Err(QStringLiteral("printer-settings-cli: %1\n").arg(message));
    Result result;
    result.exit = exit;
    result.json.insert(QStringLiteral("error"), message);
    return result;
}

// Widths are found first, then the lines are padded. Header Name, Id with a row Density, 3 gives
// widths 7 and 2, so Id and 3 both start after 9 characters. Widths count UTF-16 units, not screen
// columns, and only columns the header has are measured.
QString Table(const QStringList& header, const QList<QStringList>& rows) {
    QList<qsizetype> widths;
    for (const QString& h : header) widths.append(h.size());
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], row.at(c).size());
    const auto line = [&](const QStringList& cells) {
        QString text;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            // The last cell is not padded, so the table adds no trailing blanks. value(c) gives 0
            // for a column past the header, where at(c) would be out of range.
            const bool last = c + 1 == cells.size();
            text += last ? cells.at(c) : cells.at(c).leftJustified(widths.value(c)) + QStringLiteral("  ");
        }
        // A line of nothing but blanks is dropped: an empty header gives a table without a
        // heading, and an all-blank row vanishes. The trim serves the test only; leading spaces
        // stay.
        return text.trimmed().isEmpty() ? QString() : text + QLatin1Char('\n');
    };
    QString text = line(header);
    for (const QStringList& row : rows) text += line(row);
    return text;
}

}  // namespace ps::cli
