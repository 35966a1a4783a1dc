// levels: the black ink level, total pages and online state of printers, as a table, JSON or
// the OpenMetrics text that node_exporter's textfile collector serves to Prometheus.

#include "base/WholeFile.h"
#include "cli/Commands.h"
#include "cli/OpenMetrics.h"
#include "cli/PrinterSession.h"
#include "comm/DriverChannel.h"
#include "comm/ToolSteps.h"
#include "platform/Spooler.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <memory>
#include <optional>

namespace ps::cli {
namespace {

struct LevelsRow {
    QString printer;
    QString model;
    QString serial;
    bool online = false;
    bool answered = false;
    std::optional<int> inkPercent;
    std::optional<std::int32_t> totalPages;
    QString why;  // why the printer was not asked or did not answer
};

// The one place where the steps' results become the row's values and the command's exit: the
// printer counts as up only when it answered both queries.
Exit TakeAnswers(LevelsRow& row, const PrinterAnswer<std::int32_t>& ink, const PrinterAnswer<std::int32_t>& pages) {
    row.inkPercent = ink;
    row.totalPages = pages;
    row.answered = ink.has_value() && pages.has_value();
    if (!ink)
        row.why = QueryFailureText(ink.why(), QStringLiteral("ink level"));
    else if (!pages)
        row.why = QueryFailureText(pages.why(), QStringLiteral("page count"));
    return row.answered ? Exit::Done : Exit::Communication;
}

// The serial number in a USB port name ("USB://Quillory/TX-300?serial=A1"); empty elsewhere.
QString SerialOfPort(const QString& portName) {
    const QString query = portName.section(QLatin1Char('?'), 1);
    for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts))
        if (pair.startsWith(QLatin1String("serial="))) return pair.mid(7);
    return {};
}

QString ModelOfMenu(const QString& printerName) {
    const qsizetype blank = printerName.indexOf(QLatin1Char(' '));
    return blank < 0 ? printerName : printerName.mid(blank + 1);
}

// Whether the queue's make and model names a driver menu file installed here.
bool HasDriverMenu(const Services& services, const QString& name) {
    SpoolerContext quiet(services);
    QString menuFile;
    return GetDriverMenuFileName(quiet.context, name, menuFile) && QFileInfo::exists(menuFile);
}

openmetrics::Labels LabelsOf(const LevelsRow& row) {
    return {{QStringLiteral("printer"), row.printer},
            {QStringLiteral("model"), row.model},
            {QStringLiteral("serial"), row.serial}};
}

QString Metrics(const QList<LevelsRow>& rows) {
    openmetrics::Family up{
        QStringLiteral("printer_settings_up"),
        QStringLiteral("gauge"),
        {},
        QStringLiteral("Whether the printer answered its ink level and page count queries (1) or not (0)."),
        {}};
    openmetrics::Family online{QStringLiteral("printer_settings_online"),
                               QStringLiteral("gauge"),
                               {},
                               QStringLiteral("Whether the printer's queue is online (1) or paused (0)."),
                               {}};
    openmetrics::Family ink{QStringLiteral("printer_settings_black_ink_ratio"),
                            QStringLiteral("gauge"),
                            QStringLiteral("ratio"),
                            QStringLiteral("Black ink left, from 0 (used up or no ink box) to 1 (full)."),
                            {}};
    openmetrics::Family pages{QStringLiteral("printer_settings_pages"),
                              QStringLiteral("counter"),
                              {},
                              QStringLiteral("Pages the printer has printed in all, by its own counter."),
                              {}};
    for (const LevelsRow& row : rows) {
        up.samples.append({LabelsOf(row), row.answered ? 1.0 : 0.0});
        online.samples.append({LabelsOf(row), row.online ? 1.0 : 0.0});
        if (row.inkPercent) ink.samples.append({LabelsOf(row), *row.inkPercent / 100.0});
        if (row.totalPages)
            pages.samples.append({LabelsOf(row), static_cast<double>(static_cast<std::uint32_t>(*row.totalPages))});
    }
    return openmetrics::Exposition({up, online, ink, pages});
}

}  // namespace

Result CmdLevels(const Request& request) {
    Spooler* spooler = request.services.spooler;
    if (spooler == nullptr) return Failure(request.out, Exit::Communication, QStringLiteral("no print spooler"));
    // Without names: every queue whose menu is known here or whose driver is ours, so that
    // printers of other makers are never sent our queries.
    const bool named = !request.args.positional.isEmpty();
    QStringList names = request.args.positional;
    if (!named) {
        const std::optional<QStringList> all = spooler->PrinterNames();
        if (!all)
            return Failure(request.out, Exit::Communication,
                           QStringLiteral("the print spooler cannot be asked for its printers"));
        names = *all;
    }
    Result result;
    QList<LevelsRow> rows;
    for (const QString& name : names) {
        const std::optional<SpoolerPrinter> printer = spooler->GetPrinter(name);
        if (!printer) {
            if (named)
                return Failure(request.out, Exit::NotFound,
                               QStringLiteral("printer \"%1\" not found (see: printer-settings-cli list)").arg(name));
            continue;
        }
        LevelsRow row;
        row.printer = name;
        row.online = printer->online;
        row.serial = SerialOfPort(printer->portName);
        row.model = DriverModel(printer->driverName);
        Exit exit = Exit::Done;
        QString error;
        std::unique_ptr<PrinterSession> session =
            PrinterSession::Open(request.services, name, exit, error, MenuAsk::KnownOnly);
        // A printer whose menu only the printer can give is asked for it when it was named or its
        // queue's driver is one of ours.
        if (!session && printer->online && (named || HasDriverMenu(request.services, name)))
            session = PrinterSession::Open(request.services, name, exit, error);
        if (!session) {
            if (!named) continue;
            row.why = error;
            result.exit = Worse(result.exit, Exit::Communication);
            rows.append(row);
            continue;
        }
        row.model = ModelOfMenu(session->Menu().GlobalInfos().PrinterName);
        // The two-ink counter dialog's queries, each after the menu's pause.
        const auto read = [&](counters::Counter counter) {
            const std::unique_lock<std::mutex> lane = session->UsbLane();
            return toolstep::ReadCounter(session->Context(), counter, toolstep::Pause::MenuPauseFirst);
        };
        const PrinterAnswer<std::int32_t> ink = read(counters::Counter::BlackInkLevel);
        const PrinterAnswer<std::int32_t> pages = ink ? read(counters::Counter::TotalPages) : ink;
        result.exit = Worse(result.exit, TakeAnswers(row, ink, pages));
        rows.append(row);
    }
    for (const LevelsRow& row : rows)
        if (!row.answered)
            request.out.Err(QStringLiteral("printer-settings-cli: levels: %1 %2\n").arg(row.printer, row.why));

    QJsonArray printers;
    QList<QStringList> table;
    const auto text = [](const auto& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    const auto json = [](const auto& v) { return v ? QJsonValue(static_cast<double>(*v)) : QJsonValue(); };
    for (const LevelsRow& row : rows) {
        QJsonObject entry;
        entry.insert(QStringLiteral("printer"), row.printer);
        entry.insert(QStringLiteral("model"), row.model);
        entry.insert(QStringLiteral("serial"), row.serial);
        entry.insert(QStringLiteral("online"), row.online);
        entry.insert(QStringLiteral("answered"), row.answered);
        entry.insert(QStringLiteral("inkLevelPercent"), json(row.inkPercent));
        entry.insert(QStringLiteral("totalPages"), json(row.totalPages));
        printers.append(entry);
        table.append({row.printer, row.model, row.online ? QStringLiteral("yes") : QStringLiteral("no"),
                      row.answered ? QStringLiteral("yes") : QStringLiteral("no"), text(row.inkPercent),
                      text(row.totalPages)});
    }
    result.json.insert(QStringLiteral("printers"), printers);
    if (!request.args.openMetrics) {
        result.text = Table({QStringLiteral("PRINTER"), QStringLiteral("MODEL"), QStringLiteral("ONLINE"),
                             QStringLiteral("ANSWERED"), QStringLiteral("INK %"), QStringLiteral("TOTAL PAGES")},
                            table);
        return result;
    }
    const QString metrics = Metrics(rows);
    if (request.args.output.isEmpty()) {
        result.text = metrics;
        return result;
    }
    // The collector may read the file at any moment: it is replaced whole, readable by all.
    QString error;
    if (!ReplaceFileWhole(request.args.output, metrics.toUtf8(), &error))
        return Failure(request.out, Exit::Communication, QStringLiteral("%1: %2").arg(request.args.output, error));
    QFile::setPermissions(request.args.output, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return result;
}

}  // namespace ps::cli
