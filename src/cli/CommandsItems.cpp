// list, items, get and set.

#include "cli/Commands.h"
#include "cli/ItemValues.h"
#include "cli/PrinterSession.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "menu/GlobalString.h"
#include "platform/PortKind.h"
#include "platform/Spooler.h"
#include "platform/Ui.h"
#include "session/MenuLookup.h"
#include "session/Startup.h"

#include <QFileInfo>
#include <QJsonArray>

#include <memory>

namespace ps::cli {
namespace {

// The members that items, get, set and set --check have in common; each caller adds its own values
// to the returned object. An item without an id keeps the "id" key with an empty string, so the
// keys do not depend on the item. simplified() turns line breaks and runs of blanks in a title
// into single blanks.
QJsonObject ItemJson(const TSchemeOptions2& menu, ItemRef ref) {
    const TSettingItem item = ItemAt(menu, ref);
    QJsonObject json;
    json.insert(QStringLiteral("page"), ref.page);
    json.insert(QStringLiteral("index"), ref.index);
    json.insert(QStringLiteral("name"), item.Name);
    json.insert(QStringLiteral("id"), ItemId(item) ? IdText(*ItemId(item)) : QString());
    json.insert(QStringLiteral("title"), item.Title.simplified());
    return json;
}

// Returns null on failure and puts the finished failure into the caller's result, which the caller
// then returns as it is. On success that result is left untouched and can be filled further. No
// MenuAsk is passed here, so items, which may have to stay offline, calls PrinterSession::Open
// itself.
std::unique_ptr<PrinterSession> OpenOrFail(const Request& request, const QString& name, Result& failure) {
    Exit exit = Exit::Done;
    QString error;
    std::unique_ptr<PrinterSession> session = PrinterSession::Open(request.services, name, exit, error);
    if (!session) failure = Failure(request.out, exit, error);
    return session;
}

// kNoValue marks a value that was not obtained. The tables show it as "-", so that the marker is
// not taken for a setting.
QString ValueText(std::int32_t value) {
    return value == kNoValue ? QStringLiteral("-") : QString::number(value);
}

// One ITEM=VALUE argument after both halves were resolved against the menu.
struct Wanted {
    ItemRef ref;
    std::int32_t value;
};

// set --check: each item's current value beside the wanted one; nothing is written.
Result SetCheck(const Request& request, PrinterSession& session, const QList<Wanted>& wanted) {
    // Built in the order of wanted, because the loop below pairs the two lists by index:
    // ReadValues has to keep the length and the order.
    QList<ItemValue> current;
    for (const Wanted& w : wanted) current.append({w.ref, kNoValue});
    QString error;
    if (!ReadValues(session, current, error)) return Failure(request.out, Exit::Communication, error);
    Result result;
    QJsonArray items;
    QList<QStringList> rows;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const Wanted& w = wanted.at(i);
        const std::int32_t from = current.at(i).value;
        // An item whose value did not come back still holds kNoValue, which differs from an
        // ordinary wanted value, so it is reported as would-change with "-" under NOW.
        const QString status = from == w.value ? QStringLiteral("unchanged") : QStringLiteral("would-change");
        QJsonObject json = ItemJson(session.Menu(), w.ref);
        // An unknown value becomes null rather than a missing key or the bare marker number;
        // fromTitle follows the same rule.
        json.insert(QStringLiteral("from"), from == kNoValue ? QJsonValue() : QJsonValue(from));
        json.insert(QStringLiteral("fromTitle"),
                    from == kNoValue ? QJsonValue() : QJsonValue(ValueTitle(session.Menu(), w.ref, from)));
        json.insert(QStringLiteral("value"), w.value);
        json.insert(QStringLiteral("valueTitle"), ValueTitle(session.Menu(), w.ref, w.value));
        json.insert(QStringLiteral("status"), status);
        items.append(json);
        rows.append({ItemAt(session.Menu(), w.ref).Name, ValueText(from),
                     QStringLiteral("%1 (%2)").arg(w.value).arg(ValueTitle(session.Menu(), w.ref, w.value)), status});
    }
    result.json.insert(QStringLiteral("printer"), session.Name());
    result.json.insert(QStringLiteral("check"), true);
    result.json.insert(QStringLiteral("items"), items);
    result.text = Table(
        {QStringLiteral("NAME"), QStringLiteral("NOW"), QStringLiteral("WANTED"), QStringLiteral("STATUS")}, rows);
    return result;
}

}  // namespace

// Answers from the spooler, the program's ini file and the menu files on disk. No PrinterSession
// is opened, so a printer that is switched off is listed like the others.
Result CmdList(const Request& request) {
    if (!request.args.positional.isEmpty()) return UsageError(request.out, QStringLiteral("list takes no arguments"));
    if (request.services.spooler == nullptr)
        return Failure(request.out, Exit::Communication, QStringLiteral("no print spooler"));
    // One question for every printer and its facts: a print server holds hundreds.
    const std::optional<std::vector<NamedSpoolerPrinter>> queues = request.services.spooler->Printers();
    // An empty optional means that the spooler could not answer, which is an error. An answer with
    // no printers in it goes on and gives a table without rows.
    if (!queues)
        return Failure(request.out, Exit::Communication,
                       QStringLiteral("the print spooler cannot be asked for its printers"));
    Result result;
    // --names shapes the text only; the JSON document stays the same.
    if (request.args.names && !request.args.json) {
        // This path returns before any menu file is loaded and leaves result.json unfilled, which
        // is why the condition excludes --json.
        QStringList names;
        for (const NamedSpoolerPrinter& queue : *queues) names.append(queue.name);
        result.text = names.join(QLatin1Char('\n'));
        return result;
    }
    // One context serves all queues. The menus loaded in the loop use its messages object, so it
    // has to outlive them.
    SpoolerContext quiet(request.services);
    QJsonArray printers;
    QList<QStringList> rows;
    for (const NamedSpoolerPrinter& queue : *queues) {
        const QString& name = queue.name;
        const SpoolerPrinter* printer = &queue.printer;
        // The model the printer reported to the menu lookup, while its queue stays the same (a raw
        // queue says only "Raw Printer"); else the queue's make and model after its first blank.
        const qsizetype blank = printer->driverName.indexOf(QLatin1Char(' '));
        const std::optional<QString> reported =
            RememberedModel(ProgramIniFileOf(*request.services.env, name), printer->driverName);
        // Without a reported model, "Quillory TX-300" gives "TX-300": the blank is at index 8 and
        // the text is taken from index 9. A name with no blank, such as "TX-300", is used whole.
        const QString model = reported    ? *reported
                              : blank < 0 ? printer->driverName
                                          : printer->driverName.mid(blank + 1);
        // The menu version is in the driver's menu file; the printer is not asked.
        const QString menuFile = DriverMenuFileName(*request.services.spooler, printer->driverName);
        // Stays empty when the driver has no menu file here. The JSON then says null and the table
        // "-", which keeps this case apart from a real menu version 0.
        std::optional<int> menuVersion;
        if (QFileInfo::exists(menuFile)) {
            TSchemeOptions2 menu(quiet.context.messages);
            menu.LoadFromFile(menuFile);
            menuVersion = menu.GlobalInfos().MenuVersion;
        }
        // Judged from the port name alone, since there is no open session to ask for its route as
        // get does.
        const QString route =
            IsUsbPortName(printer->portName) ? QStringLiteral("usb") : QStringLiteral("driver-channel");
        QJsonObject json;
        json.insert(QStringLiteral("name"), name);
        json.insert(QStringLiteral("port"), printer->portName);
        json.insert(QStringLiteral("online"), printer->online);
        json.insert(QStringLiteral("model"), model);
        json.insert(QStringLiteral("modelSource"), reported ? QStringLiteral("printer") : QStringLiteral("queue"));
        json.insert(QStringLiteral("menuVersion"), menuVersion ? QJsonValue(*menuVersion) : QJsonValue());
        json.insert(QStringLiteral("route"), route);
        printers.append(json);
        rows.append({name, printer->portName, printer->online ? QStringLiteral("yes") : QStringLiteral("no"), model,
                     menuVersion ? QString::number(*menuVersion) : QStringLiteral("-"), route});
    }
    result.json.insert(QStringLiteral("printers"), printers);
    result.text = Table({QStringLiteral("NAME"), QStringLiteral("PORT"), QStringLiteral("ONLINE"),
                         QStringLiteral("MODEL"), QStringLiteral("MENU"), QStringLiteral("ROUTE")},
                        rows);
    return result;
}

// Lists what can be set and to which values; current values are not read. The arguments are
// checked before the session is opened, so a usage error costs no contact with the printer.
Result CmdItems(const Request& request) {
    const QStringList& positional = request.args.positional;
    if (positional.isEmpty())
        return UsageError(request.out, QStringLiteral("usage: items PRINTER [ITEM...] [--page P]"));
    if (positional.size() > 1 && !request.args.page.isEmpty())
        return UsageError(request.out, QStringLiteral("items takes either ITEMs or --page, not both"));
    // Page 100 is the choice when --page is not given. The empty optional, set by "all", asks
    // Settings for the items of all pages.
    std::optional<std::uint8_t> page = 100;
    if (request.args.page == QLatin1String("all")) {
        page.reset();
    } else if (!request.args.page.isEmpty()) {
        bool ok = false;
        // Text that is not a number converts to 0, and 0 is a page of its own, so ok has to be
        // tested as well.
        const int p = request.args.page.toInt(&ok);
        // The cast alone would let wrong numbers through: 356 becomes 100 (356 - 256), which is a
        // page, and is refused only by p > 255; -156 also becomes 100 and is refused by p < 0. The
        // numbers 1 and 101 are accepted as other ways to write 100.
        if (!ok || !kSettingPages.contains(static_cast<std::uint8_t>(p == 1 || p == 101 ? 100 : p)) || p < 0 || p > 255)
            return UsageError(request.out, QStringLiteral("--page wants 100, 0, 128, 129, 191 or all"));
        page = static_cast<std::uint8_t>(p == 1 || p == 101 ? 100 : p);
    }
    Result result;
    Exit exit = Exit::Done;
    QString error;
    // With --offline only a menu that is already known will do; the session then fails to open
    // where the printer would have to be asked.
    const std::unique_ptr<PrinterSession> session =
        PrinterSession::Open(request.services, positional.front(), exit, error,
                             request.args.offline ? MenuAsk::KnownOnly : MenuAsk::Printer);
    if (!session) return Failure(request.out, exit, error);
    QList<ItemRef> refs;
    // The first argument is the printer, the rest are ITEMs. One that is not found ends the
    // command with nothing listed; one given twice is listed twice.
    for (const QString& text : positional.mid(1)) {
        const std::optional<ItemRef> ref = FindItem(session->Menu(), text, error);
        if (!ref) return UsageError(request.out, error);
        refs.append(*ref);
    }
    // refs is empty here only when no ITEM was given, since an unknown one has already returned.
    // With ITEMs the page has no effect.
    if (refs.isEmpty()) refs = Settings(session->Menu(), page);
    QJsonArray items;
    QList<QStringList> rows;
    QStringList names;  // --names: the items' names, or with ITEMs the names of their values
    for (const ItemRef ref : refs) {
        const TSettingItem item = ItemAt(session->Menu(), ref);
        QJsonObject json = ItemJson(session->Menu(), ref);
        json.insert(QStringLiteral("flags"), IsFlagItem(item));
        QJsonArray values;
        for (qsizetype i = 0; i < item.RuleValues.RuleValue.size(); ++i) {
            // For a flag item the value follows from the entry's position, through FlagOfEntry,
            // and not from the number in RuleValue.
            const std::int32_t v = IsFlagItem(item) ? FlagOfEntry(i) : item.RuleValues.RuleValue.at(i);
            // value(i) gives an empty string where the menu has fewer titles than values; at(i)
            // would run past the end there.
            const QString title = item.RuleValues.RuleTitle.value(i).simplified();
            values.append(QJsonObject{{QStringLiteral("value"), v}, {QStringLiteral("title"), title}});
            // With ITEMs, --names gives one line per value: its title, or the number where the
            // title is empty, so that no line is blank.
            if (positional.size() > 1) names.append(title.isEmpty() ? QString::number(v) : title);
        }
        if (positional.size() == 1) names.append(item.Name);
        json.insert(QStringLiteral("values"), values);
        items.append(json);
        rows.append({QStringLiteral("%1:%2").arg(ref.page).arg(ref.index), item.Name,
                     json.value(QStringLiteral("id")).toString(), item.Title.simplified(), AllowedValuesText(item)});
    }
    result.json.insert(QStringLiteral("printer"), session->Name());
    result.json.insert(QStringLiteral("items"), items);
    result.text = request.args.names ? names.join(QLatin1Char('\n'))
                                     : Table({QStringLiteral("ITEM"), QStringLiteral("NAME"), QStringLiteral("ID"),
                                              QStringLiteral("TITLE"), QStringLiteral("VALUES")},
                                             rows);
    return result;
}

// Collects the items with kNoValue in place of a value, has ReadValues fill the list in place,
// then renders it. All ITEMs are looked up before the first read, so a misspelt one stops the
// command early.
Result CmdGet(const Request& request) {
    if (request.args.positional.isEmpty())
        return UsageError(request.out, QStringLiteral("usage: get PRINTER [ITEM...]"));
    Result result;
    const std::unique_ptr<PrinterSession> session = OpenOrFail(request, request.args.positional.front(), result);
    if (!session) return result;
    QList<ItemValue> values;
    for (const QString& text : request.args.positional.mid(1)) {
        QString error;
        const std::optional<ItemRef> ref = FindItem(session->Menu(), text, error);
        if (!ref) return UsageError(request.out, error);
        values.append({*ref, kNoValue});
    }
    // Without ITEMs the items come from Settings, called with no page of its own choosing, unlike
    // the items command, which passes one.
    if (values.isEmpty())
        for (const ItemRef ref : Settings(session->Menu())) values.append({ref, kNoValue});
    QString error;
    // A failed read discards the whole answer. A single item that still holds kNoValue after a
    // successful read does not fail the command: it appears as null in the JSON and "-" in the
    // table.
    if (!ReadValues(*session, values, error)) return Failure(request.out, Exit::Communication, error);
    QJsonArray items;
    QList<QStringList> rows;
    for (const ItemValue& v : values) {
        QJsonObject json = ItemJson(session->Menu(), v.ref);
        const QString title = ValueTitle(session->Menu(), v.ref, v.value);
        json.insert(QStringLiteral("value"), v.value == kNoValue ? QJsonValue() : QJsonValue(v.value));
        json.insert(QStringLiteral("valueTitle"), v.value == kNoValue ? QJsonValue() : QJsonValue(title));
        items.append(json);
        const TSettingItem item = ItemAt(session->Menu(), v.ref);
        rows.append({item.Name, item.Title.simplified(), ValueText(v.value), title});
    }
    result.json.insert(QStringLiteral("printer"), session->Name());
    result.json.insert(QStringLiteral("route"), session->Route());
    result.json.insert(QStringLiteral("items"), items);
    result.text =
        Table({QStringLiteral("NAME"), QStringLiteral("TITLE"), QStringLiteral("VALUE"), QStringLiteral("VALUE TITLE")},
              rows);
    return result;
}

// Works in three stages: resolve the arguments, write them through WriteValues or hand them to
// SetCheck, then report on each item. At least two arguments are needed, the printer and one
// ITEM=VALUE.
Result CmdSet(const Request& request) {
    if (request.args.positional.size() < 2)
        return UsageError(request.out, QStringLiteral("usage: set PRINTER ITEM=VALUE..."));
    Result result;
    const std::unique_ptr<PrinterSession> session = OpenOrFail(request, request.args.positional.front(), result);
    if (!session) return result;
    // Every item and value is checked before the first byte is sent.
    QList<Wanted> wanted;
    for (const QString& pair : request.args.positional.mid(1)) {
        // Only the first "=" splits, so "a=b=c" is the item "a" with the value "b=c". No "=" gives
        // -1 and an empty item name gives 0; both are refused. An empty value passes here and is
        // left to ParseValue.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0) return UsageError(request.out, QStringLiteral("%1: want ITEM=VALUE").arg(pair));
        QString error;
        const std::optional<ItemRef> ref = FindItem(session->Menu(), pair.left(eq), error);
        if (!ref) return UsageError(request.out, error);
        // The item is looked up in the session's menu, but its value is judged against the menus
        // in all languages.
        const std::optional<std::int32_t> value =
            ParseValue(session->MenusInAllLanguages(), *ref, pair.mid(eq + 1), error);
        if (!value) return UsageError(request.out, error);
        wanted.append({*ref, *value});
    }
    // The branch comes after the arguments are resolved, so --check refuses the same bad items and
    // values as a real write.
    if (request.args.check) return SetCheck(request, *session, wanted);
    QList<ItemValue> values;
    for (const Wanted& w : wanted) values.append({w.ref, w.value});
    const WrittenValues writes = WriteValues(*session, values, request.args.itemByItem);
    // The fallback is told on the error output and in the JSON but does not touch the exit; that
    // depends on the items' own results below.
    if (!writes.fallback.isEmpty()) {
        request.out.Err(QStringLiteral("printer-settings-cli: %1: %2; the rest was written item by item\n")
                            .arg(session->Name(), writes.fallback));
        result.json.insert(QStringLiteral("fallback"), writes.fallback);
    }
    QJsonArray items;
    QList<QStringList> rows;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const Wanted& w = wanted.at(i);
        const TSettingItem item = ItemAt(session->Menu(), w.ref);
        // Results are matched to the arguments by index, so WriteValues has to return one result
        // per value in the order given.
        const WriteCheck& written = writes.results.at(i);
        const QString status = WriteStatus(written);
        if (const QString problem = WriteProblem(item, w.value, written); !problem.isEmpty())
            request.out.Err(QStringLiteral("printer-settings-cli: %1\n").arg(problem));
        // One bad item does not end the loop: the rest are still reported, and the exit keeps the
        // worst outcome seen so far.
        result.exit = Worse(result.exit, WriteExit(written));
        QJsonObject json = ItemJson(session->Menu(), w.ref);
        json.insert(QStringLiteral("value"), w.value);
        json.insert(QStringLiteral("valueTitle"), ValueTitle(session->Menu(), w.ref, w.value));
        const std::int32_t readBack = HeldValue(written);
        json.insert(QStringLiteral("readBack"), readBack == kNoValue ? QJsonValue() : QJsonValue(readBack));
        json.insert(QStringLiteral("status"), status);
        items.append(json);
        rows.append({item.Name, QStringLiteral("%1 (%2)").arg(w.value).arg(ValueTitle(session->Menu(), w.ref, w.value)),
                     ValueText(readBack), status});
    }
    result.json.insert(QStringLiteral("printer"), session->Name());
    result.json.insert(QStringLiteral("items"), items);
    result.text = Table(
        {QStringLiteral("NAME"), QStringLiteral("WRITTEN"), QStringLiteral("READ BACK"), QStringLiteral("STATUS")},
        rows);
    return result;
}

}  // namespace ps::cli
