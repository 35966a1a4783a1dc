/*
 * Turns the command line into an EmulatorConfig. ParseEmulatorOptions registers the kOptions table
 * with QCommandLineParser, then reads the options back by name through a Reader or directly and
 * writes them into the config, the printer profile and the fault plan inside it. A result starts
 * out as an Error, so a check that fails only has to leave its message in the text and return; Run
 * is set at the very end. The order of the steps matters: the menu file is loaded before the
 * options that may override what it taught. NumberedSerials and NumberedFile stand apart from the
 * parsing and derive the names for further printers from those of the first.
 */
#include "emulator/EmulatorOptions.h"

#include "emulator/ByteCodec.h"
#include "emulator/MenuProfile.h"

#include "base/Version.h"
#include "platform/DataFolders.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <limits>

namespace ps::emu {

namespace {

// One row of the option table. The strings are Latin-1 literals with static lifetime, so the table
// can be constexpr and the names can be passed on as QLatin1String.
struct Option {
    const char* name;
    const char* valueName;  // nullptr: a switch
    const char* help;
};

// The table only declares names and help; the ranges and the targets are in ParseEmulatorOptions.
// A new option needs both a row here and a read there, with the same spelling, since the lookups
// go by text. The defaults quoted in the help are plain words too: they have to be kept in step
// with the initial values in the config structs by hand.
constexpr Option kOptions[] = {
    {"menu", "FILE",
     "Menu file the printer carries: its items become the printer's items and it is served on the file request. A FILE "
     "that is not there as given is looked for in the data folders ($XDG_DATA_HOME/printer-settings, the installed "
     "../share/printer-settings, the program's folder), e.g. Scheme/TX-300_Settings_v1.Dat."},
    {"tcp", "HOST:PORT",
     "Listen there (default 127.0.0.1:9100). Port 0 picks a free port; the first line of standard output is then "
     "'listening HOST:PORT'."},
    {"connections", "N",
     "TCP: serve at most N hosts at once (1 to 1024); one that connects beyond them waits until one leaves, as on a "
     "printer that takes one connection at a time (1). Default: up to 16, others are closed at once."},
    {"usbip", "HOST:PORT",
     "Export the printer as a USB printer over USB/IP there (the usbipd port is 3240; port 0 picks a free one and "
     "prints 'usbip listening HOST:PORT'). Without --tcp, TCP is not served."},
    {"usbip-count", "N",
     "With --usbip, export N printers of the same model (default 1); their serial numbers count up from --serial, and "
     "printer 2 onwards log to FILE.2, FILE.3, ... and keep state in FILE.2, ..."},
    {"pty", nullptr,
     "Also serve on a pseudo-terminal, like a printer on a serial line; its path follows the listening line as 'pty "
     "PATH'."},
    {"pty-link", "PATH", "With --pty, make PATH a symbolic link to the pseudo-terminal's line."},
    {"mechanism", "CODE",
     "Mechanism code: A100, A110, A120, A200, A300, A400, A500, A600, ... (default: the menu's SettingCommand, else "
     "A100)."},
    {"model", "NAME", "Model name in the model query and the device id (default TX-300)."},
    {"maker", "NAME", "Manufacturer in the device id (default Quillory)."},
    {"serial", "TEXT", "Printer serial number in the device id (default QY20240001)."},
    {"firmware", "TEXT", "Firmware version text answered to 12 00 (default V1.20)."},
    {"menu-version", "0|1", "1: the printer carries its menu file (default); 0: the file request announces length 0."},
    {"file-transfer", "whole|separate",
     "File request: header and image in one reply (whole, default) or the image as a separate transfer."},
    {"file-gap-ms", "MS", "With a separate transfer, time between the header and the image (default 250)."},
    {"log", "FILE", "Write one JSON object per line for every frame received and every reply sent (bytes as hex)."},
    {"state", "FILE", "Keep the printer's values in this JSON file across runs."},
    {"value", "ID=VALUE", "Initial value of an item, id as two hex digits (repeatable), e.g. 24=1."},
    {"ink-level", "PERCENT", "Black ink left (default 100); 0 makes the status byte 1A."},
    {"total-pages", "N", "Total page counter at start (default 0)."},
    {"no-ink-box", nullptr, "Start without an ink box (status byte 39)."},
    {"page-length", "N", "Page length a passbook measurement finds, in 1/60 inch (default 213)."},
    {"clean-ms", "MS", "Duration of a cleaning (status 2A, default 20000)."},
    {"deep-clean-ms", "MS", "Duration of a deep cleaning (status 2A, default 45000)."},
    {"bearing-clean-ms", "MS", "Duration of a bearing cleaning (status 2A, default 15000)."},
    {"head-change-ms", "MS", "Duration of a head change finish (status 2C, default 30000)."},
    {"ink-box-change-ms", "MS", "Duration of an ink-box change (status 2E, default 20000)."},
    {"print-ms", "MS", "Time a printed page keeps the printer busy (status 1F, default 0)."},
    {"restart-ms", "MS", "Duration of the restart 11 01 (status 1F, default 3000)."},
    {"measure-ms", "MS", "Duration of a page-length measurement (status 1F, default 3000)."},
    {"fault-delay", "MS", "Fault: every reply comes this much later."},
    {"fault-silent", nullptr, "Fault: no replies at all."},
    {"fault-garbage", "N", "Fault: N garbage bytes before each reply."},
    {"fault-wrong-prefix", nullptr, "Fault: replies with a wrong prefix (second class byte changed)."},
    {"fault-truncate", "N", "Fault: only the first N bytes of each reply."},
    {"fault-bad-entry-length", nullptr, "Fault: page replies whose first entry has the invalid length byte 07."},
    {"fault-disconnect-after", "N", "Fault: the connection drops after N bytes of a reply."},
    {"fault-pace", "MS", "Fault: replies come one byte at a time, MS apart (a slow serial line)."},
    {"fault-busy", nullptr, "Fault: the status byte always says busy (1F)."},
    {"fault-oversized-file-length", nullptr, "Fault: the file request announces a length of 1 GiB."},
    {"fault-corrupt-zlib", nullptr, "Fault: the menu image's zlib stream is damaged."},
    {"fault-ignore-sets", nullptr, "Fault: item set commands are taken but change no value (reads give the old one)."},
    {"fault-omit-ids", "HEX",
     "Fault: value replies leave out these item ids, e.g. \"24 08\" (as items the printer does not know)."},
    {"fault-only-for", "HEX", "Faults hit only commands whose frame body starts with these bytes, e.g. \"05 03\"."},
    {"fault-count", "N", "Faults hit only the first N matching replies (default: all)."},
    {"fault-skip", "N", "Faults spare the first N matching replies (default 0)."},
};

// Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, while a leading zero means
// octal, so "010" gives 8. Both bounds are inclusive, and out keeps its old value on failure.
bool ParseNumber(const QString& text, qint64 lo, qint64 hi, qint64& out) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 0);
    if (!ok || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Looks options up by name and puts the message of a failed check into the caller's error string.
// It holds references only, so the parser and the string must outlive it.
class Reader {
public:
    Reader(const QCommandLineParser& parser, QString& error) : m_parser(parser), m_error(error) {}

    bool Set(const char* name) const { return m_parser.isSet(QLatin1String(name)); }
    QString Text(const char* name) const { return m_parser.value(QLatin1String(name)); }

    // An absent option counts as success and leaves target alone, which is how the defaults in the
    // config structs survive. False means that the option was given with an unusable value and
    // that the error text is set.
    template <typename T>
    bool Number(const char* name, qint64 lo, qint64 hi, T& target) {
        if (!Set(name)) return true;
        qint64 v = 0;
        if (!ParseNumber(Text(name), lo, hi, v)) {
            // The user's text goes in last because each arg() call searches the whole string for
            // placeholders again: a "%2" typed by the user would otherwise be filled by a later
            // call.
            m_error = QStringLiteral("--%1 wants a number from %2 to %3, not '%4'")
                          .arg(QLatin1String(name))
                          .arg(lo)
                          .arg(hi)
                          .arg(Text(name));
            return false;
        }
        // The cast loses nothing as long as the caller's lo and hi both fit T, so choose the range
        // to suit the target's type.
        target = static_cast<T>(v);
        return true;
    }

private:
    const QCommandLineParser& m_parser;
    QString& m_error;
};

// Writes host and port only when both parts are valid, so a failure leaves the defaults as they
// were. Port 0 is accepted, as the options use it to ask for a free port.
bool ParseHostPort(const QString& text, QString& host, std::uint16_t& port) {
    // The last colon separates the port because an IPv6 address has colons of its own:
    // "[::1]:9100" splits into "[::1]" and 9100, and the brackets are then removed to leave "::1".
    // A colon in first place means that there is no host, which is refused.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0) return false;
    QString h = text.left(colon);
    if (h.startsWith(u'[') && h.endsWith(u']')) h = h.mid(1, h.size() - 2);
    qint64 p = 0;
    if (h.isEmpty() || !ParseNumber(text.mid(colon + 1), 0, 65535, p)) return false;
    host = h;
    port = static_cast<std::uint16_t>(p);
    return true;
}

// "24=1" stores 1 under the id 0x24. The id is read as hex and must come to exactly one byte,
// while the value follows ParseNumber's rules and may be negative within 32 bits.
bool ParseValue(const QString& text, std::map<std::uint8_t, std::int32_t>& values) {
    const qsizetype eq = text.indexOf(u'=');
    if (eq <= 0) return false;
    const auto id = ParseHexText(text.left(eq).trimmed());
    qint64 v = 0;
    if (!id || id->size() != 1 ||
        !ParseNumber(text.mid(eq + 1), std::numeric_limits<std::int32_t>::min(),
                     std::numeric_limits<std::int32_t>::max(), v))
        return false;
    // Assignment rather than insertion, so when an id is given twice the later value wins.
    values[static_cast<std::uint8_t>(id->at(0))] = static_cast<std::int32_t>(v);
    return true;
}

// A menu that is not there as given may be one of the data folders' (the installed samples).
QString MenuFile(const QString& given) {
    // applicationDirPath() needs a QCoreApplication, so without one the search is skipped. When
    // the search finds nothing the path comes back as given, and a load error then concerns the
    // name the user typed.
    if (QFileInfo(given).isFile() || QCoreApplication::instance() == nullptr) return given;
    const QString found = FindDataFile(DataFolders(QCoreApplication::applicationDirPath()), given);
    return found.isEmpty() ? given : found;
}

QString HelpText(const QCommandLineParser& parser) {
    return QStringLiteral(
               "printer-emulator: a virtual printer of the family the Printer Settings program talks to.\n"
               "It answers the printer command protocol on a TCP port (a network printer, like the\n"
               "target of a CUPS socket:// queue) and runs in the foreground until SIGINT or SIGTERM.\n\n") +
           parser.helpText();
}

}  // namespace

// Counts the digits at the end of the serial, then adds i to that number. "QY20240001" has eight
// of them, so the stem is "QY" and the second printer gets "QY20240002". The width is a minimum
// that pads with zeros: "A009" is followed by "A010", but "A99" by "A100", one character longer.
QStringList NumberedSerials(const QString& first, int count) {
    qsizetype digits = 0;
    while (digits < first.size() && first[first.size() - 1 - digits].isDigit()) ++digits;
    const QString stem = first.left(first.size() - digits);
    const qulonglong start = digits > 0 ? first.right(digits).toULongLong() : 0;
    QStringList serials;
    for (int i = 0; i < count; ++i) {
        if (i == 0)
            serials << first;
        else if (digits > 0)
            serials << stem + QStringLiteral("%1").arg(start + static_cast<qulonglong>(i), static_cast<int>(digits), 10,
                                                       QLatin1Char('0'));
        else
            serials << first + QStringLiteral("-%1").arg(i + 1);
    }
    return serials;
}

// Index 1 gives "FILE.2", matching the way people count printers. An empty path stays empty
// instead of becoming ".2", so an option that was not given does not turn into a file name for the
// later printers.
QString NumberedFile(const QString& path, int index) {
    return index == 0 || path.isEmpty() ? path : path + QStringLiteral(".%1").arg(index + 1);
}

// Stops at the first problem, so the text holds one message at a time. The config may be partly
// filled on any outcome other than Run and should not be used then.
ParsedOptions ParseEmulatorOptions(const QStringList& arguments) {
    ParsedOptions result;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Printer emulator"));
    // Makes "-tcp" mean the same as "--tcp"; by default Qt would read it as the three short
    // options t, c and p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(help);
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    parser.addOption(version);
    for (const Option& o : kOptions) {
        if (o.valueName)
            parser.addOption(
                QCommandLineOption(QLatin1String(o.name), QLatin1String(o.help), QLatin1String(o.valueName)));
        else
            parser.addOption(QCommandLineOption(QLatin1String(o.name), QLatin1String(o.help)));
    }
    // parse() reports a problem to the caller, where process() would print it and end the program.
    // An unknown option or a missing value is caught here, ahead of --help.
    if (!parser.parse(arguments)) {
        result.text = parser.errorText();
        return result;
    }
    // Help and version come before the checks on values, so "--help --tcp nonsense" still shows
    // the help.
    if (parser.isSet(help)) {
        result.outcome = ParsedOptions::Outcome::Help;
        result.text = HelpText(parser);
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = ParsedOptions::Outcome::Help;
        result.text = VersionLine(QStringLiteral("printer-emulator"));
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.text = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
        return result;
    }

    EmulatorConfig& c = result.config;
    PrinterProfile& p = c.profile;
    // Set before --file-gap-ms is read further down, so that the option can replace it.
    p.fileTransferGapMs = 250;
    // An alias of result.text: whatever Reader, MenuProfile::Load or the checks below write here
    // is what the caller gets to show.
    QString& error = result.text;
    Reader r(parser, error);

    // The menu has to come before the other profile options. Its setting command becomes the
    // mechanism here, and a --mechanism option read later overrides it; the other way round, the
    // menu would win over the user.
    if (r.Set("menu")) {
        MenuFacts facts;
        const QString menu = MenuFile(r.Text("menu"));
        if (!MenuProfile::Load(menu, p, &facts, &error)) return result;
        if (!facts.settingCommand.isEmpty()) p.mechanism = facts.settingCommand;
        c.notes << QStringLiteral("menu %1: %2 items, mechanism %3")
                       .arg(menu)
                       .arg(facts.itemCount)
                       .arg(facts.settingCommand);
    }
    p.AddBuiltInItems();
    if (r.Set("tcp") && !ParseHostPort(r.Text("tcp"), c.tcpHost, c.tcpPort)) {
        error = QStringLiteral("--tcp wants HOST:PORT, not '%1'").arg(r.Text("tcp"));
        return result;
    }
    if (r.Set("usbip") && !ParseHostPort(r.Text("usbip"), c.usbipHost, c.usbipPort)) {
        error = QStringLiteral("--usbip wants HOST:PORT, not '%1'").arg(r.Text("usbip"));
        return result;
    }
    c.usbip = r.Set("usbip");
    // With neither option the printer serves TCP, with --usbip alone it does not, and with both it
    // serves both.
    c.tcp = !c.usbip || r.Set("tcp");
    if (!r.Number("usbip-count", 1, 16, c.usbipCount)) return result;
    if (!r.Number("connections", 1, 1024, c.tcpConnections)) return result;
    if (r.Set("usbip-count") && !c.usbip) {
        error = QStringLiteral("--usbip-count needs --usbip");
        return result;
    }
    // Like Reader::Number, returns true without touching target when the option is absent. An
    // explicit empty text is refused, so these fields cannot be blanked from the command line.
    const auto text = [&](const char* name, QString& target, int maxLength) {
        if (!r.Set(name)) return true;
        const QString v = r.Text(name);
        if (v.isEmpty() || v.size() > maxLength) {
            error = QStringLiteral("--%1 wants a text of 1 to %2 characters").arg(QLatin1String(name)).arg(maxLength);
            return false;
        }
        target = v;
        return true;
    };
    // The limit of 64 for the model also keeps the name well inside the single length byte of the
    // model query's reply.
    if (!text("mechanism", p.mechanism, 16) || !text("model", p.model, 64) || !text("maker", p.maker, 64) ||
        !text("serial", p.serial, 64) || !text("firmware", p.firmware, 64))
        return result;
    if (r.Set("file-transfer")) {
        const QString mode = r.Text("file-transfer");
        if (mode != QLatin1String("whole") && mode != QLatin1String("separate")) {
            error = QStringLiteral("--file-transfer wants whole or separate");
            return result;
        }
        p.fileInSeparateTransfer = mode == QLatin1String("separate");
    }
    // One day, 86,400,000 ms, which still fits a 32-bit int.
    constexpr qint64 kMaxMs = 24LL * 3600 * 1000;
    Timings& t = p.timings;
    // The chain stops at the first option that fails, so a later one cannot overwrite its message.
    if (!r.Number("menu-version", 0, 1, p.menuVersion) || !r.Number("file-gap-ms", 0, 60000, p.fileTransferGapMs) ||
        !r.Number("ink-level", 0, 100, p.inkLevelPercent) || !r.Number("total-pages", 0, 0xFFFFFFFFLL, p.totalPages) ||
        !r.Number("page-length", 0, 65535, p.passbookPageLength) || !r.Number("clean-ms", 0, kMaxMs, t.cleanMs) ||
        !r.Number("deep-clean-ms", 0, kMaxMs, t.deepCleanMs) ||
        !r.Number("bearing-clean-ms", 0, kMaxMs, t.bearingCleanMs) ||
        !r.Number("head-change-ms", 0, kMaxMs, t.headChangeMs) ||
        !r.Number("ink-box-change-ms", 0, kMaxMs, t.inkBoxChangeMs) || !r.Number("print-ms", 0, kMaxMs, t.printMs) ||
        !r.Number("restart-ms", 0, kMaxMs, t.restartMs) || !r.Number("measure-ms", 0, kMaxMs, t.measureMs))
        return result;
    if (r.Set("no-ink-box")) p.inkBoxPresent = false;
    for (const QString& v : parser.values(QStringLiteral("value"))) {
        if (!ParseValue(v, c.values)) {
            error = QStringLiteral("--value wants ID=VALUE with a two-digit hex id, not '%1'").arg(v);
            return result;
        }
    }
    // --pty-link alone is enough to turn the pseudo-terminal on, as the link would have nothing to
    // point to without it.
    c.pty = r.Set("pty") || r.Set("pty-link");
    c.ptyLink = r.Text("pty-link");
    c.logFile = r.Text("log");
    c.stateFile = r.Text("state");

    FaultPlan& f = c.faults;
    // The option gives a count while the plan stores the bytes themselves, so the number is held
    // here until the filler is built below.
    int garbage = 0;
    // Truncation and disconnection are off at -1, the plan's default, which the ranges here do not
    // admit. A given 0 is therefore a real fault that lets no byte of the reply through, and
    // --fault-count 0 spares every reply.
    if (!r.Number("fault-delay", 0, kMaxMs, f.replyDelayMs) || !r.Number("fault-garbage", 0, 4096, garbage) ||
        !r.Number("fault-truncate", 0, 1 << 20, f.truncateTo) ||
        !r.Number("fault-disconnect-after", 0, 1 << 20, f.disconnectAfter) ||
        !r.Number("fault-pace", 0, 1000, f.bytePaceMs) ||
        !r.Number("fault-count", 0, std::numeric_limits<int>::max(), f.count) ||
        !r.Number("fault-skip", 0, std::numeric_limits<int>::max(), f.skip))
        return result;
    // Garbage that holds no ESC, so it never looks like the start of a frame.
    static constexpr char kGarbage[] = {'\x00', '\xFF', '\x55', '\xAA', '\x0D', '\x0A', '\x30'};
    // The seven bytes repeat as often as needed: 9 bytes of garbage are 00 FF 55 AA 0D 0A 30 00
    // FF.
    for (int i = 0; i < garbage; ++i) f.garbageBefore.append(kGarbage[i % static_cast<int>(sizeof kGarbage)]);
    f.silent = r.Set("fault-silent");
    f.wrongPrefix = r.Set("fault-wrong-prefix");
    f.invalidEntryLength = r.Set("fault-bad-entry-length");
    f.busy = r.Set("fault-busy");
    f.oversizedFileLength = r.Set("fault-oversized-file-length");
    f.corruptZlib = r.Set("fault-corrupt-zlib");
    f.ignoreSets = r.Set("fault-ignore-sets");
    if (r.Set("fault-omit-ids")) {
        const auto bytes = ParseHexText(r.Text("fault-omit-ids"));
        if (!bytes || bytes->isEmpty()) {
            error = QStringLiteral("--fault-omit-ids wants hex ids such as \"24 08\"");
            return result;
        }
        f.omitIds = *bytes;
    }
    // An empty filter in the plan means every command, so an empty value is refused here instead
    // of quietly widening the faults to all replies.
    if (r.Set("fault-only-for")) {
        const auto bytes = ParseHexText(r.Text("fault-only-for"));
        if (!bytes || bytes->isEmpty()) {
            error = QStringLiteral("--fault-only-for wants hex bytes such as \"05 03\"");
            return result;
        }
        f.onlyFor = *bytes;
    }
    // The one place that reports Run; every check has to stand above it.
    result.outcome = ParsedOptions::Outcome::Run;
    error.clear();
    return result;
}

}  // namespace ps::emu
