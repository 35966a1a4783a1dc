// The inquiry and adjustment tools that make sense without a window: counters, clock,
// dry-time and lock, each on the step its dialog takes (comm/ToolSteps.h).

#include "cli/Commands.h"
#include "cli/PrinterSession.h"
#include "comm/ToolSteps.h"
#include "protocol/InkDryCommands.h"
#include "protocol/PrinterClockCommands.h"

#include <QDateTime>

#include <memory>

namespace ps::cli {
namespace {

// Each command here opens one printer, runs its steps through InLane and fills a Result with JSON
// and text. Clock and dry-time read the value back after setting it, while lock just sends.
// OpenPrinter accepts from one positional argument up to the given maximum, the first being the
// printer. On a null return it has already filled failure, so the caller returns that Result at
// once; on success it leaves failure alone.
std::unique_ptr<PrinterSession> OpenPrinter(const Request& request, int arguments, const QString& usage,
                                            Result& failure) {
    if (request.args.positional.size() < 1 || request.args.positional.size() > arguments) {
        failure = UsageError(request.out, QStringLiteral("usage: ") + usage);
        return nullptr;
    }
    Exit exit = Exit::Done;
    QString error;
    std::unique_ptr<PrinterSession> session =
        PrinterSession::Open(request.services, request.args.positional.front(), exit, error);
    if (!session) failure = Failure(request.out, exit, error);
    return session;
}

// A tool's step on the printer, in the USB lane: the same step its dialog takes.
template <class Step>
auto InLane(PrinterSession& session, Step step) {
    // The lock lives until the step has returned and its result is built, so the whole exchange
    // runs inside the lane. It covers one step only: between two InLane calls the lane is free for
    // others.
    const std::unique_lock<std::mutex> lane = session.UsbLane();
    return step(session.Context());
}

}  // namespace

// The total page count is required, the other two counters are optional. Each read takes the lane
// separately.
Result CmdCounters(const Request& request) {
    Result result;
    const std::unique_ptr<PrinterSession> session = OpenPrinter(request, 1, QStringLiteral("counters PRINTER"), result);
    if (!session) return result;
    // The two-ink counter dialog's read: the menu's pause before each counter.
    const auto read = [&](counters::Counter counter) {
        return InLane(*session, [counter](AppContext& context) {
            return toolstep::ReadCounter(context, counter, toolstep::Pause::MenuPauseFirst);
        });
    };
    // Read first, so a printer that does not answer is given up after one attempt instead of
    // three.
    const std::optional<std::int32_t> total = read(counters::Counter::TotalPages);
    if (!total)
        return Failure(request.out, Exit::Communication,
                       QStringLiteral("%1 did not report its page count").arg(session->Name()));
    const std::optional<std::int32_t> cartridge = read(counters::Counter::BlackCartridgePages);
    const std::optional<std::int32_t> ink = read(counters::Counter::BlackInkLevel);
    // A counter that was not reported becomes JSON null, and "-" in the table, so the key is
    // always there and a missing value cannot be mistaken for a real 0.
    const auto json = [](const std::optional<std::int32_t>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
    result.json.insert(QStringLiteral("printer"), session->Name());
    result.json.insert(QStringLiteral("totalPages"), *total);
    result.json.insert(QStringLiteral("cartridgePages"), json(cartridge));
    result.json.insert(QStringLiteral("inkLevelPercent"), json(ink));
    const auto text = [](const std::optional<std::int32_t>& v) {
        return v ? QString::number(*v) : QStringLiteral("-");
    };
    result.text = Table({QStringLiteral("PRINTER"), QStringLiteral("TOTAL PAGES"), QStringLiteral("CARTRIDGE PAGES"),
                         QStringLiteral("INK %")},
                        {{session->Name(), QString::number(*total), text(cartridge), text(ink)}});
    return result;
}

Result CmdClock(const Request& request) {
    Result result;
    const bool set = request.args.positional.contains(QStringLiteral("--set"));
    // The --set word is itself among the positional arguments, so the limit rises to 2 with it;
    // without it, a second word is a usage error.
    const std::unique_ptr<PrinterSession> session =
        OpenPrinter(request, set ? 2 : 1, QStringLiteral("clock PRINTER [--set]"), result);
    if (!session) return result;
    if (set) {
        // The time is taken after the session is open, so the time spent on opening does not make
        // the value stale. An empty result means the time has no form the printer can be given,
        // and nothing is sent.
        const std::optional<std::uint32_t> now = printerclock::ClockValueFor(QDateTime::currentDateTime());
        if (!now)
            return Failure(request.out, Exit::Usage,
                           QStringLiteral("this computer's time cannot be given to the printer"));
        if (!InLane(*session, [&](AppContext& context) { return toolstep::SetClock(context, *now); }))
            return Failure(request.out, Exit::Communication,
                           QStringLiteral("%1 did not take the clock").arg(session->Name()));
    }
    // Runs with and without --set, so the time shown is the printer's own answer and not the value
    // sent.
    const std::optional<std::uint32_t> value =
        InLane(*session, [](AppContext& context) { return toolstep::ReadClock(context); });
    if (!value)
        return Failure(request.out, set ? Exit::NotConfirmed : Exit::Communication,
                       QStringLiteral("%1 did not report its clock").arg(session->Name()));
    result.json.insert(QStringLiteral("printer"), session->Name());
    result.json.insert(QStringLiteral("clock"), printerclock::ClockText(*value));
    result.json.insert(QStringLiteral("set"), set);
    result.text = QStringLiteral("%1: %2").arg(session->Name(), printerclock::ClockText(*value));
    return result;
}

Result CmdDryTime(const Request& request) {
    Result result;
    const std::unique_ptr<PrinterSession> session =
        OpenPrinter(request, 2, QStringLiteral("dry-time PRINTER [POSITION]"), result);
    if (!session) return result;
    // Taken from the printer's menu once and given to both the write and the read, so that the two
    // use the same mechanism.
    const QString mechanism = session->Menu().GlobalInfos().SettingCommand;
    std::optional<int> wanted;
    if (request.args.positional.size() == 2) {
        bool ok = false;
        const int position = request.args.positional.at(1).toInt(&ok);
        // Text that is not a whole number, such as "2.5" or "abc", fails the conversion and is
        // refused together with positions outside the range, before anything is written.
        if (!ok || position < inkdry::kFirstPosition || position > inkdry::kLastPosition)
            return UsageError(request.out, QStringLiteral("the drying time is a position from %1 to %2 (half seconds)")
                                               .arg(inkdry::kFirstPosition)
                                               .arg(inkdry::kLastPosition));
        wanted = position;
        if (!InLane(*session, [&](AppContext& context) { return toolstep::SetDryTime(context, position, mechanism); }))
            return Failure(request.out, Exit::Communication,
                           QStringLiteral("%1 did not take the drying time").arg(session->Name()));
    }
    const std::optional<std::uint32_t> position =
        InLane(*session, [&](AppContext& context) { return toolstep::ReadDryTime(context, mechanism); });
    if (!position)
        return Failure(request.out, wanted ? Exit::NotConfirmed : Exit::Communication,
                       QStringLiteral("%1 did not report its drying time").arg(session->Name()));
    // A mismatch does not end the command: the result still carries what the printer holds, with
    // NotConfirmed as its exit. If 4 was asked for and 3 comes back, the message names both and
    // the JSON says position 3.
    if (wanted && static_cast<int>(*position) != *wanted) {
        request.out.Err(QStringLiteral("printer-settings-cli: dry-time: wrote %1 but the printer reads back %2\n")
                            .arg(*wanted)
                            .arg(*position));
        result.exit = Exit::NotConfirmed;
    }
    result.json.insert(QStringLiteral("printer"), session->Name());
    result.json.insert(QStringLiteral("position"), static_cast<int>(*position));
    // A position counts half seconds, so position 5 is reported as 2.5.
    result.json.insert(QStringLiteral("seconds"), *position * 0.5);
    result.text =
        QStringLiteral("%1: drying time %2 s (position %3)").arg(session->Name()).arg(*position * 0.5).arg(*position);
    return result;
}

// Checks the word before opening the printer, so a mistyped action never reaches it. Case does not
// matter, and the JSON and text show the word in lower case.
Result CmdLock(const Request& request) {
    const QString usage = QStringLiteral("lock PRINTER release-screen|release-paper-box|lock-paper-box");
    if (request.args.positional.size() != 2) return UsageError(request.out, QStringLiteral("usage: ") + usage);
    const QString what = request.args.positional.at(1).toLower();
    // The starting value already stands for release-screen, so the last branch below just has to
    // reject words that are none of the three.
    lock::LockAction action = lock::LockAction::ReleaseScreen;
    if (what == QLatin1String("release-paper-box"))
        action = lock::LockAction::ReleasePaperBox;
    else if (what == QLatin1String("lock-paper-box"))
        action = lock::LockAction::EngagePaperBox;
    else if (what != QLatin1String("release-screen"))
        return UsageError(request.out, QStringLiteral("usage: ") + usage);
    Result result;
    const std::unique_ptr<PrinterSession> session = OpenPrinter(request, 2, usage, result);
    if (!session) return result;
    // Nothing is read back here, so success means that the step reported the command as taken; the
    // text therefore says "sent" and claims nothing about the state of the lock.
    if (!InLane(*session, [action](AppContext& context) { return toolstep::SendLock(context, action); }))
        return Failure(request.out, Exit::Communication,
                       QStringLiteral("%1 did not take the command").arg(session->Name()));
    result.json.insert(QStringLiteral("printer"), session->Name());
    result.json.insert(QStringLiteral("action"), what);
    result.text = QStringLiteral("%1: %2 sent").arg(session->Name(), what);
    return result;
}

}  // namespace ps::cli
