/*
 * Carries out the commands of a job one after another and reports through the Say callback.
 * RunCommands picks the function by name; Clean and PrintSelfTestPage first look in the loaded
 * menu for the item that offers the action, while ReportLevels goes straight to the printer's
 * counters. The result of each exchange passes through FailureOf and Judge, and a verdict that is
 * not done ends that command early with its message. The menu must be loaded into the context
 * beforehand, or cleaning and nozzle check are refused.
 */
#include "cupsfilter/CommandFilter.h"

#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/DriverCommand.h"
#include "comm/ExchangeScope.h"
#include "comm/ToolSteps.h"
#include "dialogs/HoleCheckFiles.h"
#include "menu/IniFile.h"
#include "platform/Clock.h"
#include "protocol/MaintenanceCommands.h"
#include "protocol/NozzleCheckPlan.h"

#include <optional>

namespace ps::cupsfilter {

namespace {

// A command that failed has said why; the job still ends normally.
constexpr int kFailedEnds = 0;
constexpr int kUnknownCommand = 1;

const QString kCupsCommandError = QStringLiteral("ERROR: Invalid printer command \"%1\"");

// What a step's result comes to for the job: done, or the message that says what failed. The
// one place where the steps' results turn into the job's messages; a failure ends the job
// with status 0 (RunCommands says why).
enum class StepKind { Query, Command, PrintFile };
// Callers must test done and not exitStatus: a failed step carries status 0 as well, so the status
// alone does not tell failure from success.
struct Verdict {
    bool done = false;
    QString error;       // "ERROR: ..." when not done
    int exitStatus = 0;  // the job's, when this step ends it
};
// No failure means done. Otherwise the kind picks the wording: a query names the failure and what
// was asked, a command tells an undelivered or timed-out exchange from the other failures, and a
// print file has one message for every failure. The texts built here already start with "ERROR:",
// so callers pass them to say unchanged.
Verdict Judge(StepKind kind, const QString& what, std::optional<NoAnswer> failure) {
    if (!failure) return {true, {}, 0};
    switch (kind) {
        case StepKind::Query:
            return {false, QStringLiteral("ERROR: The printer ") + QueryFailureText(*failure, what), kFailedEnds};
        case StepKind::Command:
            if (*failure == NoAnswer::NotDelivered || *failure == NoAnswer::TimedOut)
                return {false, QStringLiteral("ERROR: The %1 command did not reach the printer").arg(what),
                        kFailedEnds};
            return {false, QStringLiteral("ERROR: The printer %1 (the %2 command)").arg(NoAnswerText(*failure), what),
                    kFailedEnds};
        case StepKind::PrintFile: break;
    }
    return {false, QStringLiteral("ERROR: The %1 print file did not reach the printer").arg(what), kFailedEnds};
}

// Drops the value of an answer and keeps only why there is none, so that answers of any type fit
// Judge. An answer that holds a value gives nullopt, which Judge reads as success.
template <typename T>
std::optional<NoAnswer> FailureOf(const PrinterAnswer<T>& answer) {
    return answer ? std::nullopt : std::optional<NoAnswer>(answer.why());
}

// The maintenance item with that icon on any page of the menu.
std::optional<TSettingItem> MaintenanceItem(const AppContext& context, const QString& icon) {
    if (!context.menu) return std::nullopt;
    // The counter is an int because the last page number is 0xFF: a std::uint8_t would wrap from
    // 255 to 0 and the loop would never end. Page numbers the menu does not have give null and are
    // skipped.
    for (int page = 0; page <= 0xFF; ++page) {
        const ArrSettingItems* items = context.menu->ItemsOfPage(static_cast<std::uint8_t>(page));
        if (items == nullptr) continue;
        for (const TSettingItem& item : *items)
            if (item.Icon == icon) return item;
    }
    return std::nullopt;
}

// All arguments are checked before anything is sent, so "Clean all cyan" cleans nothing and names
// cyan in its error. Case does not matter here, unlike in the command names: "BLACK" is accepted.
int Clean(AppContext& context, const QStringList& arguments, const Say& say) {
    // One cleaning serves the one black ink: "all" and "black" (or nothing) mean it.
    for (const QString& colour : arguments) {
        if (colour.compare(QLatin1String("all"), Qt::CaseInsensitive) != 0 &&
            colour.compare(QLatin1String("black"), Qt::CaseInsensitive) != 0) {
            say(QStringLiteral("ERROR: This printer has no %1 ink to clean").arg(colour));
            return kFailedEnds;
        }
    }
    if (!MaintenanceItem(context, QStringLiteral("Ink_Clean"))) {
        say(QStringLiteral("ERROR: This printer's menu offers no print head cleaning"));
        return kFailedEnds;
    }
    say(QStringLiteral("INFO: Cleaning the print head"));
    const Verdict verdict = Judge(StepKind::Command, QStringLiteral("cleaning"),
                                  FailureOf(SendDriverCommand(context, maintenance::Cleaning())));
    if (!verdict.done) {
        say(verdict.error);
        return verdict.exitStatus;
    }
    say(QStringLiteral("INFO: The printer is cleaning its print head"));
    return 0;
}

// Follows the plan for this menu's nozzle check, which may hold a print file, a command or both.
// The file goes first, then its settling time, then the command, then a form feed if the plan asks
// for one. Each step runs only when the one before it succeeded.
int PrintSelfTestPage(AppContext& context, const Say& say) {
    const std::optional<TSettingItem> item = MaintenanceItem(context, QStringLiteral("Ink_Holecheck"));
    // The plan comes from the item's Name, so finding the icon is not enough: an item whose name
    // leads to no known plan is refused like a missing one.
    const maintenance::NozzleCheckPlan plan =
        item ? maintenance::NozzleCheckPlanFor(item->Name) : maintenance::NozzleCheckPlan{};
    if (!plan.known) {
        say(QStringLiteral("ERROR: This printer's menu offers no nozzle check"));
        return kFailedEnds;
    }
    say(QStringLiteral("INFO: Printing the nozzle check"));
    if (!plan.printFile.isEmpty()) {
        const QByteArray data = HoleCheckFileData(plan.printFile);
        bool sent = false;
        {
            // The scope covers only the sending; the braces end it before the result is judged and
            // before the settling pause.
            const ExchangeScope scope(context);
            // A print file without data is not sent at all and counts as not delivered.
            sent = !data.isEmpty() && SendPrintTestJob(context, context.printerName, data);
        }
        const Verdict verdict = Judge(StepKind::PrintFile, QStringLiteral("nozzle check"),
                                      sent ? std::nullopt : std::optional<NoAnswer>(NoAnswer::NotDelivered));
        if (!verdict.done) {
            say(verdict.error);
            return verdict.exitStatus;
        }
        context.clock.SleepMs(plan.settleMs);
    }
    if (plan.command) {
        const Verdict verdict = Judge(StepKind::Command, QStringLiteral("nozzle check"),
                                      FailureOf(SendDriverCommand(context, *plan.command)));
        if (!verdict.done) {
            say(verdict.error);
            return verdict.exitStatus;
        }
        // The form feed belongs to the command: a plan with only a print file never gets here.
        // feedMs is the wait before the feed, and 0 means no feed.
        if (plan.feedMs > 0) {
            context.clock.SleepMs(plan.feedMs);
            const Verdict fed = Judge(StepKind::Command, QStringLiteral("form feed"),
                                      FailureOf(SendDriverCommand(context, maintenance::FormFeed())));
            if (!fed.done) {
                say(fed.error);
                return fed.exitStatus;
            }
        }
    }
    say(QStringLiteral("INFO: The nozzle check is printed"));
    return 0;
}

// The black ink as the queue's one marker, and the state reasons it calls for. Ink level 0 is
// what the printer reports both when its ink is used up and when it has no ink box.
void ReportInk(const AppContext& context, int percent, const Say& say) {
    // Read once, so that the marker-low-levels attribute and the low-ink state below rest on the
    // same threshold.
    const int low = LowInkPercent(context);
    say(QStringLiteral("ATTR: marker-colors=#000000 marker-levels=%1 marker-low-levels=%2 "
                       "marker-high-levels=100 "
                       "marker-names=Black marker-types=inkCartridge")
            .arg(percent)
            .arg(low));
    const auto sign = [](bool on) { return on ? QStringLiteral("+") : QStringLiteral("-"); };
    // At most one of the two reasons is set. With a threshold of 15, a level of 10 gives +low and
    // -empty, 0 gives -low and +empty, and 15 gives minus for both. Both lines are said every
    // time, because the minus form is what withdraws a reason set by an earlier job.
    say(QStringLiteral("STATE: %1marker-supply-low-warning").arg(sign(percent < low && percent > 0)));
    say(QStringLiteral("STATE: %1marker-supply-empty-warning").arg(sign(percent <= 0)));
}

// Serves both ReportLevels and ReportStatus; withPages is false for the latter, which then needs
// only the ink query.
int ReportLevels(AppContext& context, bool withPages, const Say& say) {
    // The two-ink counter dialog's queries, each after the menu's pause.
    const PrinterAnswer<std::int32_t> ink =
        toolstep::ReadCounter(context, counters::Counter::BlackInkLevel, toolstep::Pause::MenuPauseFirst);
    const Verdict inkVerdict = Judge(StepKind::Query, QStringLiteral("ink level"), FailureOf(ink));
    if (!inkVerdict.done) {
        say(inkVerdict.error);
        return inkVerdict.exitStatus;
    }
    // Said before the pages are queried, so the queue gets its ink level even when the page count
    // fails.
    ReportInk(context, *ink, say);
    if (!withPages) {
        say(QStringLiteral("INFO: The printer is ready, black ink %1 %").arg(*ink));
        return 0;
    }
    const PrinterAnswer<std::int32_t> pages =
        toolstep::ReadCounter(context, counters::Counter::TotalPages, toolstep::Pause::MenuPauseFirst);
    const Verdict pageVerdict = Judge(StepKind::Query, QStringLiteral("page count"), FailureOf(pages));
    if (!pageVerdict.done) {
        say(pageVerdict.error);
        return pageVerdict.exitStatus;
    }
    say(QStringLiteral("INFO: Black ink %1 %, %2 pages printed").arg(*ink).arg(*pages));
    return 0;
}

}  // namespace

// Opens the menu file on each call. A file that cannot be opened, a missing entry and a value
// outside 0 to 100 all give the default: 101 becomes 15. A value of 0 is kept and turns the
// low-ink warning off, since no level is both below 0 and above 0.
int LowInkPercent(const AppContext& context) {
    const std::optional<IniFile> menu = IniFile::Open(context.menuFile);
    if (!menu) return kDefaultLowInkPercent;
    const std::int32_t percent =
        menu->ReadInteger(QStringLiteral("GlobalSettings"), QStringLiteral("LowInkPercent"), kDefaultLowInkPercent);
    return percent >= 0 && percent <= 100 ? percent : kDefaultLowInkPercent;
}

int RunCommands(AppContext& context, const QList<FilterCommand>& commands, const Say& say) {
    int exitStatus = 0;
    for (const FilterCommand& command : commands) {
        int status = 0;
        if (command.name == QLatin1String("Clean"))
            status = Clean(context, command.arguments, say);
        else if (command.name == QLatin1String("PrintSelfTestPage"))
            status = PrintSelfTestPage(context, say);
        else if (command.name == QLatin1String("ReportLevels"))
            status = ReportLevels(context, true, say);
        else if (command.name == QLatin1String("ReportStatus"))
            status = ReportLevels(context, false, say);
        else {
            say(kCupsCommandError.arg(command.name));
            status = kUnknownCommand;
        }
        // The highest status is kept, so a later success does not hide an unknown command:
        // statuses 1 and then 0 give 1.
        exitStatus = std::max(exitStatus, status);
    }
    return exitStatus;
}

}  // namespace ps::cupsfilter
