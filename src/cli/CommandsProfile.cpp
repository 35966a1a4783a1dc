// export, backup, restore and apply.

#include "cli/Commands.h"
#include "cli/ItemValues.h"
#include "cli/PrinterSession.h"
#include "cli/Profile.h"
#include "cli/Restore.h"
#include "comm/SchemeExchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace ps::cli {
namespace {

// Four commands that carry settings between a printer and a file. Two of them open a session, read
// the printer and write to standard output or a file. The other two load a profile first, hand
// each printer to RestoreToPrinter and turn the RestoreReport into an exit code, JSON, a table and
// messages on standard error. Restore does this on the calling thread, while apply spreads its
// printers over a pool whose threads share an atomic index, one Progress and a vector with one
// report slot per printer.
constexpr std::uint8_t kExportPage = 101;  // the page the export run mode writes (the base items)

// Progress on stderr, only when it is a terminal.
class Progress {
public:
    Progress(Output& out, int printers) : m_out(out), m_printers(printers) {}
    void ItemWritten() { Show(0, 1); }
    void PrinterDone() { Show(1, 0); }
    void Finish() {
        // The progress line ends without a newline, so this one keeps the next message from
        // landing on it. When nothing was shown, no empty line is printed. Callers do this once
        // the work is over and before SayProblems.
        if (m_out.ErrIsTerminal() && m_shown) m_out.Err(QStringLiteral("\n"));
    }

private:
    void Show(int printers, int items) {
        // The counters are atomic because the threads of CmdApply report through one Progress. The
        // += gives back the new total in one step, and adding 0 just reads the other counter: at 2
        // done and 7 written, ItemWritten shows 2 and 8.
        const int done = m_done += printers;
        const int written = m_written += items;
        if (!m_out.ErrIsTerminal()) return;
        m_shown = true;
        // The carriage return moves back to the start of the line, so each update overwrites the
        // one before it.
        m_out.Err(QStringLiteral("\r%1 of %2 printers done, %3 items written").arg(done).arg(m_printers).arg(written));
    }
    Output& m_out;
    const int m_printers;
    std::atomic<int> m_done{0};
    std::atomic<int> m_written{0};
    std::atomic<bool> m_shown{false};
};

RestoreOptions OptionsOf(const Args& args) {
    // The flags are passed by position, so this order has to follow the order RestoreOptions takes
    // them in.
    return {args.check, args.force, args.clone, args.itemByItem};
}

// On standard error, for each printer: why the writes went item by item, why it stopped, which
// profile items were skipped and which writes the read-back did not confirm.
void SayProblems(Output& out, const RestoreReport& report) {
    const QString lead = QStringLiteral("printer-settings-cli: ");
    if (!report.fallback.isEmpty())
        out.Err(lead +
                QStringLiteral("%1: %2; the rest was written item by item\n").arg(report.printer, report.fallback));
    // Summary already begins with the printer's name, which CmdApply relies on too, so no name is
    // put in front here as the other messages do.
    if (!report.error.isEmpty()) out.Err(lead + report.Summary() + QLatin1Char('\n'));
    for (const QString& skipped : report.skipped)
        out.Err(lead + QStringLiteral("%1: skipped %2\n").arg(report.printer, skipped));
    for (const QString& problem : report.unconfirmed)
        out.Err(lead + QStringLiteral("%1: %2\n").arg(report.printer, problem));
}

}  // namespace

// Reads the settings into a list, copies them into the context's export page and has
// CurrentValuesText render that page. A failed read ends as Communication before any output is
// written; a file that cannot be saved ends as Usage.
Result CmdExport(const Request& request) {
    if (request.args.positional.size() != 1)
        return UsageError(request.out, QStringLiteral("usage: export PRINTER [-o FILE]"));
    Exit exit = Exit::Done;
    QString error;
    const std::unique_ptr<PrinterSession> session =
        PrinterSession::Open(request.services, request.args.positional.front(), exit, error);
    if (!session) return Failure(request.out, exit, error);
    // Every item of the page gets its value or the no-value marker, as after the page read.
    QList<ItemValue> values;
    for (const ItemRef ref : Settings(session->Menu(), 100)) values.append({ref, kNoValue});
    if (!ReadPageValues(*session, values, error)) return Failure(request.out, Exit::Communication, error);
    AppContext& context = session->Context();
    // The loop runs over the export page's own length, not over the values read, so an item
    // without a matching index is overwritten with kNoValue and cannot show an older value left in
    // the context.
    for (std::int32_t i = 0; i < context.menu->GetItemLength(kExportPage); ++i) {
        std::int32_t value = kNoValue;
        for (const ItemValue& v : values)
            if (v.ref.index == i) value = v.value;
        context.menu->SetItem_ValueCurrent(kExportPage, i, value);
    }
    const QString text = CurrentValuesText(context, kExportPage);
    Result result;
    const QString& output = request.args.output;
    if (IsStandardOutput(output)) {
        if (request.args.json)
            result.json.insert(QStringLiteral("text"), text);
        else
            result.text = text;
        return result;
    }
    // Without -o the export goes to a file named after the context's printerFileStem, whereas
    // CmdBackup without -o writes to standard output.
    const QString path = output.isEmpty() ? context.printerFileStem : output;
    if (!SaveWhole(path, text.toUtf8(), error)) return Failure(request.out, Exit::Usage, error);
    result.json.insert(QStringLiteral("printer"), session->Name());
    result.json.insert(QStringLiteral("file"), path);
    result.text = QStringLiteral("%1: current values written to %2").arg(session->Name(), path);
    return result;
}

Result CmdBackup(const Request& request) {
    if (request.args.positional.size() != 1)
        return UsageError(request.out, QStringLiteral("usage: backup PRINTER [-o FILE]"));
    Exit exit = Exit::Done;
    QString error;
    const std::unique_ptr<PrinterSession> session =
        PrinterSession::Open(request.services, request.args.positional.front(), exit, error);
    if (!session) return Failure(request.out, exit, error);
    const std::optional<Profile> profile = TakeProfile(*session, error);
    // Returning here, before SaveWhole is reached, means a failed read leaves a file from an
    // earlier backup as it was.
    if (!profile) return Failure(request.out, Exit::Communication, error);
    const QJsonObject json = ProfileJson(*profile);
    Result result;
    if (request.args.output.isEmpty() || IsStandardOutput(request.args.output)) {
        // The profile itself is the document.
        result.json = json;
        // The version key goes into the text form and the saved file, while result.json holds the
        // profile without it.
        QJsonObject withVersion = json;
        withVersion.insert(QStringLiteral("version"), 1);
        result.text = QString::fromUtf8(QJsonDocument(withVersion).toJson());
        return result;
    }
    QJsonObject withVersion = json;
    withVersion.insert(QStringLiteral("version"), 1);
    if (!SaveWhole(request.args.output, QJsonDocument(withVersion).toJson(), error))
        return Failure(request.out, Exit::Usage, error);
    result.json.insert(QStringLiteral("printer"), session->Name());
    result.json.insert(QStringLiteral("file"), request.args.output);
    result.json.insert(QStringLiteral("items"), static_cast<int>(profile->items.size()));
    result.text = QStringLiteral("%1: %2 settings saved to %3")
                      .arg(session->Name())
                      .arg(profile->items.size())
                      .arg(request.args.output);
    return result;
}

Result CmdRestore(const Request& request) {
    if (request.args.positional.size() != 2)
        return UsageError(request.out, QStringLiteral("usage: restore PRINTER FILE [--check] [--force] [--clone]"));
    QString error;
    const std::optional<Profile> profile = LoadProfile(request.args.positional.at(1), error);
    // The profile is loaded before the printer is contacted, so an unreadable file costs no
    // exchange and counts as a usage error.
    if (!profile) return UsageError(request.out, error);
    Progress progress(request.out, 1);
    // Failures on the printer do not return early: they arrive inside the report, so the items
    // handled up to then still reach the table and the JSON.
    const RestoreReport report = RestoreToPrinter(request.services, request.args.positional.front(), *profile,
                                                  OptionsOf(request.args), [&progress] { progress.ItemWritten(); });
    progress.Finish();
    SayProblems(request.out, report);
    Result result;
    result.exit = report.exit;
    result.json = report.Json();
    result.json.insert(QStringLiteral("check"), request.args.check);
    QList<QStringList> rows;
    for (const QJsonValue& v : report.items) {
        const QJsonObject o = v.toObject();
        // Going through QVariant lets "from" be a number or a string: 3 becomes "3", and a missing
        // value gives an empty cell. The "to" cell joins number and title, as in "3 (High)".
        rows.append({o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("from")).toVariant().toString(),
                     QStringLiteral("%1 (%2)")
                         .arg(o.value(QStringLiteral("to")).toInt())
                         .arg(o.value(QStringLiteral("toTitle")).toString()),
                     o.value(QStringLiteral("status")).toString()});
    }
    // With no item rows the table and its headings are left out and the summary stands alone.
    result.text =
        (rows.isEmpty()
             ? QString()
             : Table({QStringLiteral("NAME"), QStringLiteral("FROM"), QStringLiteral("TO"), QStringLiteral("STATUS")},
                     rows)) +
        report.Summary() + QLatin1Char('\n');
    if (!report.backupFile.isEmpty())
        result.text += QStringLiteral("backup of the values before: %1\n").arg(report.backupFile);
    return result;
}

// Takes the file first and the printers after it, the reverse of CmdRestore. Arguments and profile
// are checked before a thread starts, so a usage error leaves the printers untouched.
Result CmdApply(const Request& request) {
    if (request.args.positional.size() < 2)
        return UsageError(request.out,
                          QStringLiteral("usage: apply FILE PRINTER... [--jobs N] [--check] [--force] [--clone]"));
    QString error;
    const std::optional<Profile> profile = LoadProfile(request.args.positional.front(), error);
    if (!profile) return UsageError(request.out, error);
    const QStringList printers = request.args.positional.mid(1);
    // One printer never gets two exchanges at once: each printer is one job.
    for (qsizetype i = 0; i < printers.size(); ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (printers.at(i).compare(printers.at(j), Qt::CaseInsensitive) == 0)
                return UsageError(request.out, QStringLiteral("printer %1 is named twice").arg(printers.at(i)));
    // Sized in full before the threads start and not resized while they run. Each job writes just
    // its own slot, so no lock is needed, and the results keep the order of the command line
    // whichever printer finishes first.
    std::vector<RestoreReport> reports(static_cast<size_t>(printers.size()));
    Progress progress(request.out, static_cast<int>(printers.size()));
    const RestoreOptions options = OptionsOf(request.args);
    // A bounded number of printers in flight; each printer is one job on one thread with its own
    // session, so a printer never has two exchanges at once and no two share a context.
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        // next++ hands out each index once. With 3 printers and 2 threads, indexes 0 and 1 go out
        // first, whichever thread is free next takes 2, and later draws of 3 or more end the
        // loops.
        for (qsizetype i = next++; i < printers.size(); i = next++) {
            reports[static_cast<size_t>(i)] = RestoreToPrinter(request.services, printers.at(i), *profile, options,
                                                               [&progress] { progress.ItemWritten(); });
            progress.PrinterDone();
        }
    };
    // No more threads than printers: 8 jobs for 3 printers start 3 threads.
    const qsizetype threads = std::min<qsizetype>(request.args.jobs, printers.size());
    std::vector<std::unique_ptr<QThread>> pool;
    for (qsizetype t = 0; t < threads; ++t) {
        pool.emplace_back(QThread::create(work));
        pool.back()->start();
    }
    // The lambda holds references to locals of this function, and a QThread must not be destroyed
    // while it runs, so every thread has to end before the function goes on. After this the
    // reports can be read without locking.
    for (const auto& thread : pool) thread->wait();
    progress.Finish();

    Result result;
    QJsonArray json;
    QList<QStringList> rows;
    for (const RestoreReport& report : reports) {
        // The exit codes are folded with Worse, so one printer's failure is not hidden by a later
        // success.
        result.exit = Worse(result.exit, report.exit);
        json.append(report.Json());
        SayProblems(request.out, report);
        // The printer has its own column, so the name and the two characters after it are cut from
        // the summary: for "Office: done", mid(8) leaves "done".
        rows.append({report.printer, QString::number(static_cast<int>(report.exit)), QString::number(report.differing),
                     QString::number(report.verified), report.Summary().mid(report.printer.size() + 2)});
    }
    result.json.insert(QStringLiteral("check"), request.args.check);
    result.json.insert(QStringLiteral("printers"), json);
    result.text = Table({QStringLiteral("PRINTER"), QStringLiteral("EXIT"), QStringLiteral("CHANGED"),
                         QStringLiteral("CONFIRMED"), QStringLiteral("RESULT")},
                        rows);
    return result;
}

}  // namespace ps::cli
