// menu, check-menu and doctor.

#include "checker/MenuReport.h"
#include "cli/Commands.h"
#include "cli/DoctorReport.h"
#include "cli/ItemValues.h"
#include "cli/PrinterSession.h"
#include "comm/DriverChannel.h"
#include "comm/SchemeDownload.h"
#include "platform/DataFolders.h"
#include "platform/PortKind.h"
#include "platform/Spooler.h"
#include "platform/UdevRule.h"
#include "platform/UsbBus.h"
#include "platform/UsbPortName.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace ps::cli {

// Shows where a printer's menu comes from. Opening the session already finds and loads the menu;
// --refresh adds a download for a menu that was taken from a kept copy.
Result CmdMenu(const Request& request) {
    if (request.args.positional.size() != 1)
        return UsageError(request.out, QStringLiteral("usage: menu PRINTER [--refresh]"));
    Exit exit = Exit::Done;
    QString error;
    const std::unique_ptr<PrinterSession> session =
        PrinterSession::Open(request.services, request.args.positional.front(), exit, error);
    if (!session) return Failure(request.out, exit, error);
    AppContext& context = session->Context();
    const int version = session->Menu().GlobalInfos().MenuVersion;
    // Opening the session may itself have fetched the menu. It then counts as fresh, and --refresh
    // does not download it a second time.
    bool fetched = context.menuFetched;
    if (request.args.refresh) {
        if (version == 0)
            return UsageError(
                request.out,
                QStringLiteral("%1 has a menu of version 0: it comes with the driver's menu file, there is nothing "
                               "to fetch from the printer")
                    .arg(session->Name()));
        if (!fetched) {
            // The lane is held for the whole download and released at the end of this block, so
            // other users of the same lane cannot mix their traffic into it.
            const std::unique_lock<std::mutex> lane = session->UsbLane();
            // On failure the message takes the delivery's own detail; where that is empty, it is
            // put together from the reason in why().
            const Delivery download = GetPrinterMenuResources(context);
            if (!download)
                return Failure(request.out, Exit::Communication,
                               QStringLiteral("the menu could not be fetched from %1: %2")
                                   .arg(session->Name(), download.detail().isEmpty() ? QStringLiteral("the printer ") +
                                                                                           NoAnswerText(download.why())
                                                                                     : download.detail()));
            fetched = true;
        }
    }
    // Version 0 is tested first, so such a menu is called the driver's whatever fetched says. The
    // text has three wordings, while the JSON splits the same facts into "source" and
    // "fetchedNow".
    const QString source = version == 0 ? QStringLiteral("driver")
                           : fetched    ? QStringLiteral("printer (fetched now)")
                                        : QStringLiteral("printer (kept copy)");
    Result result;
    result.json.insert(QStringLiteral("printer"), session->Name());
    result.json.insert(QStringLiteral("menuVersion"), version);
    result.json.insert(QStringLiteral("driverMenuFile"), context.driverMenuFile);
    result.json.insert(QStringLiteral("menuFile"), context.menuFile);
    result.json.insert(QStringLiteral("source"), version == 0 ? QStringLiteral("driver") : QStringLiteral("printer"));
    result.json.insert(QStringLiteral("fetchedNow"), fetched);
    result.json.insert(QStringLiteral("settings"), static_cast<int>(Settings(session->Menu()).size()));
    // Each arg() call fills the lowest markers still open, so the calls must keep this order: name
    // for %1, version for %2, the three strings together for %3 to %5, and the count for %6.
    result.text = QStringLiteral(
                      "printer:          %1\nmenu version:     %2\ndriver menu file: %3\nmenu file:        %4\n"
                      "source:           %5\nsettings:         %6\n")
                      .arg(session->Name())
                      .arg(version)
                      .arg(context.driverMenuFile, context.menuFile, source)
                      .arg(Settings(session->Menu()).size());
    return result;
}

namespace {

// A menu file loaded as the program loads it, with the rule errors it reports.
struct MenuCheck {
    // While this is false, error is the one field that was filled in. Rule errors do not make a
    // menu unusable: they are listed beside a full report.
    bool usable = false;
    QString error;  // why it is not
    QStringList ruleErrors;
    QStringList warnings;
    int menuVersion = 0;
    int settings = 0;
    QString report;
};

// Serves both check-menu and doctor's report. It loads the file into a menu of its own, so no
// printer session is needed and one that is open is not disturbed.
MenuCheck CheckMenuFile(const Services& services, const QString& file) {
    SpoolerContext quiet(services);
    TSchemeOptions2 menu(quiet.context.messages);
    MenuCheck check;
    // A file that cannot serve as a menu is turned away here with its reason, before the loaders
    // see it.
    if (const QString why = WhyNoMenu(file); !why.isEmpty()) {
        check.error = QStringLiteral("%1: %2").arg(file, why);
        return check;
    }
    // A MenuRuleError from either loader ends the check with its message. Milder findings do not
    // throw; they are collected as notices and read below.
    try {
        menu.LoadFromFile(file);
        menu.LoadPrinterMenu(file);
    } catch (const MenuRuleError& e) {
        check.error = QStringLiteral("%1: %2").arg(file, e.Message());
        return check;
    }
    // Set only after both loads went through, because the version, the settings and the report are
    // taken from the loaded menu.
    check.usable = true;
    // As the windows would show them: caption, then text.
    for (const MenuNotice& notice : menu.Notices())
        check.ruleErrors.append(notice.caption.isEmpty() ? notice.text
                                                         : notice.caption + QStringLiteral(": ") + notice.text);
    check.warnings = MenuWarnings(menu);
    check.menuVersion = menu.GlobalInfos().MenuVersion;
    check.settings = static_cast<int>(Settings(menu).size());
    check.report = MenuReport(menu);
    return check;
}

}  // namespace

// Needs a file but no printer. Messages go to the error output and the report to the result's
// text, so the report can be redirected on its own.
Result CmdCheckMenu(const Request& request) {
    if (request.args.positional.size() != 1) return UsageError(request.out, QStringLiteral("usage: check-menu FILE"));
    const QString file = request.args.positional.front();
    // isFile() is also false for a directory, which is therefore refused with the same message.
    if (!QFileInfo(file).isFile()) return UsageError(request.out, QStringLiteral("%1: no such menu file").arg(file));
    const MenuCheck check = CheckMenuFile(request.services, file);
    // A menu that cannot be loaded is a usage error with no report, unlike one with rule errors,
    // which is still reported in full below.
    if (!check.usable) return Failure(request.out, Exit::Usage, check.error);
    Result result;
    result.json.insert(QStringLiteral("file"), file);
    for (const QString& message : check.ruleErrors) request.out.Err(message + QLatin1Char('\n'));
    result.json.insert(QStringLiteral("ruleErrors"), QJsonArray::fromStringList(check.ruleErrors));
    for (const QString& warning : check.warnings)
        request.out.Err(QStringLiteral("warning: %1: %2\n").arg(file, warning));
    result.json.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(check.warnings));
    result.json.insert(QStringLiteral("menuVersion"), check.menuVersion);
    result.json.insert(QStringLiteral("settings"), check.settings);
    result.json.insert(QStringLiteral("report"), check.report);
    result.text = check.report;
    // Warnings alone leave the exit unchanged; a single rule error is enough to change it.
    if (!check.ruleErrors.isEmpty()) {
        request.out.Err(QStringLiteral("%1: %2 rule error(s)\n").arg(file).arg(check.ruleErrors.size()));
        result.exit = Exit::NotConfirmed;  // printer-menu-check's exit 1
    }
    return result;
}

namespace {

// One line of doctor's output. The checks are built by position as {name, ok, detail, fix,
// failure, skipped, warning}, so a new field belongs at the end, and changing the order would
// silently swap the two flags.
struct Check {
    QString name;
    bool ok = false;
    QString detail;
    QString fix;
    // The exit this check contributes when it fails; it is not looked at when the check is ok or
    // skipped.
    Exit failure = Exit::Communication;
    bool skipped = false;  // not tried: what it needs failed in an earlier check
    bool warning = false;  // ok, but worth a look: shown with its fix, the exit unchanged
};

// ok stays false, and the skipped flag is what keeps the check from counting as failed when the
// result is put together. Thus one broken cause is not counted again for each check that depends
// on it.
Check Skipped(const QString& name, const QString& why) {
    return {name, false, QStringLiteral("not tried: ") + why, {}, Exit::Done, true};
}

// A USB printer as doctor finds it, and whether this user may open it.
struct UsbPrinterSeen {
    UsbDeviceInfo info;
    // Stays false until CmdDoctor's trial open succeeds; the menu lookup later relies on it to
    // decide whether the printer may be asked.
    bool opens = false;
    QString why;  // why it does not
};

// "Quillory TX-300, serial QY20240001": the make and model from the device id, else from the
// device's strings (which the system lists even to a user who may not open it).
QString UsbPrinterName(const UsbDeviceInfo& info) {
    // Make and model fall back separately, so a device id that holds only a model is completed
    // with the manufacturer from the strings.
    QByteArray make = UsbDeviceIdValue(info.deviceId, {"MANUFACTURER", "MFG"});
    if (make.isEmpty()) make = info.strings.manufacturer;
    QByteArray model = UsbDeviceIdValue(info.deviceId, {"MODEL", "MDL"});
    if (model.isEmpty()) model = info.strings.product;
    // trimmed() removes the joining blank when one half is missing: no make and the model "TX-300"
    // give "TX-300". With both missing just the blank is left, the name becomes empty, and the
    // general wording below takes over.
    QString name = QString::fromUtf8((make + ' ' + model).trimmed());
    if (name.isEmpty()) name = QStringLiteral("a USB printer that does not name itself");
    if (!info.strings.serialNumber.isEmpty())
        name += QStringLiteral(", serial ") + QString::fromUtf8(info.strings.serialNumber);
    return name;
}

// The advice about the group is needed in both cases. What differs is whether the udev rule is
// already in place or has to be installed first.
QString UsbAccessFix() {
    const QString rule = PackagedUdevRule();
    const QString group = QStringLiteral(
        "add yourself to the group lp (sudo usermod -aG lp $USER), log in again and plug the printer in again");
    return QFileInfo::exists(rule)
               ? QStringLiteral("the udev rule %1 gives the group lp access: %2").arg(rule, group)
               : QStringLiteral(
                     "install the udev rule %1, which gives the group lp access (the package "
                     "installs it; the source has it as packaging/70-printer-settings.rules), then %2")
                     .arg(rule, group);
}

// The serial number in a USB port name ("USB://Make/Model?serial=A1&interface=1"), decoded.
QString SerialOfPortName(const QString& port) {
    // FullyDecoded undoes the percent signs, so "serial=A%201" gives "A 1", which can be compared
    // with the plain text that the device reports. Without a serial the result is empty.
    const QUrlQuery query(QUrl(port).query());
    return query.queryItemValue(QStringLiteral("serial"), QUrl::FullyDecoded);
}

// The USB printer a queue's port names: the same port name, else the same serial number (a
// device this user may not open is named from its strings, which may spell make and model
// otherwise than its id does).
const UsbPrinterSeen* UsbPrinterOfPort(const std::vector<UsbPrinterSeen>& seen, const QString& port) {
    // All port names are tried before any serial number, so an exact match late in the list wins
    // over a serial match early in it. The result points into seen, so the vector must not change
    // while it is in use.
    for (const UsbPrinterSeen& printer : seen) {
        if (printer.info.portName.compare(port, Qt::CaseInsensitive) == 0) return &printer;
    }
    const QString serial = SerialOfPortName(port);
    // Without this, a port that names no serial would match the first device that reports none,
    // since both are empty strings.
    if (serial.isEmpty()) return nullptr;
    for (const UsbPrinterSeen& printer : seen) {
        // Unlike the port name, the serial number is compared with case.
        if (QString::fromUtf8(printer.info.strings.serialNumber) == serial) return &printer;
    }
    return nullptr;
}

// Silence has a different likely cause on each kind of port: the cable for USB, the address in the
// queue's URI for the others.
QString AnswerFix(const QString& port) {
    return IsUsbPortName(port)
               ? QStringLiteral("check the USB cable and that the printer is switched on")
               : QStringLiteral("check the network address in the queue's URI and that the printer is switched on");
}

// The menu check from what the program's own lookup came to; notAsked: why the printer was not
// asked (empty: it was).
Check MenuCheckOf(const QString& name, const QString& port, PrinterSession* session, const MenuLookupResult& lookup,
                  const QString& error, Exit exit, const QString& notAsked) {
    // The tests run from success to the least specific failure: a session means that the menu
    // loaded, then comes the case where the printer was not asked, then a lookup without a load
    // result, and last the separate load failures, each with its own advice.
    const QString check = QStringLiteral("menu %1").arg(name);
    if (session) {
        QString detail = MenuSourceText(lookup.search);
        const AppContext& context = session->Context();
        // For a version 1 menu that was found elsewhere than in the printer, the items still come
        // from the printer's own menu, so a second file is named, with whether it was fetched in
        // this run or kept from before.
        if (session->Menu().GlobalInfos().MenuVersion == 1 && lookup.search.source != MenuSearch::Source::PrinterMenu)
            detail += (context.menuFetched ? QStringLiteral("; its items: the printer's own menu, fetched now into %1")
                                           : QStringLiteral("; its items: the printer's own menu, kept in %1"))
                          .arg(context.menuFile);
        return {check, true, detail, {}};
    }
    const QString why = error.simplified();
    // Not knowing the menu is no failure when the printer was not allowed to be asked: the check
    // is skipped, and the earlier check carries the blame.
    if (lookup.load == MenuLoad::NotKnown)
        return Skipped(check, QStringLiteral("%1, and the printer was not asked: %2").arg(why, notAsked));
    // The lookup did not get as far as a load result, so the advice points back to the queue, and
    // the exit is the one PrinterSession::Open gave.
    if (!lookup.load) return {check, false, why, QStringLiteral("see the queue check above"), exit};
    switch (*lookup.load) {
        case MenuLoad::RuleError:
        case MenuLoad::UnknownVersion:
            return {check, false, why,
                    QStringLiteral("correct the menu file (printer-settings-cli check-menu %1 lists its errors)")
                        .arg(lookup.search.menuFile),
                    exit};
        case MenuLoad::NoMenuFile: {
            // The printer answered the model query: the menu file for its model is missing.
            if (lookup.search.model) {
                // The printer may answer with an empty model name. No file name can be formed from
                // that, so the advice shows the pattern with MODEL in it.
                const QString file = lookup.search.model->isEmpty() ? QStringLiteral("MODEL_Settings.Dat")
                                                                    : MenuFileNameOfModel(*lookup.search.model);
                return {
                    check, false, why,
                    QStringLiteral(
                        "put %1 in %2, or install the printer's driver, whose menu file goes to the driver folder's 3/")
                        .arg(file, UserDataFolder()),
                    exit};
            }
            // No model came back at all, so a missing file is not the first suspect; the advice is
            // about reaching the printer.
            return {check, false, why, AnswerFix(port), exit};
        }
        default: return {check, false, why, QStringLiteral("see the queue check above"), exit};
    }
}

}  // namespace

// Runs its checks from the outside in: the spooler, the USB devices, then for each printer its
// queue, its menu and one real read. A failed check does not end the run. All results gather in
// checks and are turned into text, JSON and exit at the end.
Result CmdDoctor(const Request& request) {
    if (request.args.positional.size() > 1) return UsageError(request.out, QStringLiteral("usage: doctor [PRINTER]"));
    const Services& services = request.services;
    QList<Check> checks;
    // A missing spooler and one that gives no answer both leave names empty and fail the first
    // check. The USB checks still run after that.
    const std::optional<QStringList> names = services.spooler ? services.spooler->PrinterNames() : std::nullopt;
    checks.append({QStringLiteral("spooler"), names.has_value(),
                   names ? QStringLiteral("%1; %2 printer(s)").arg(services.backendDescription).arg(names->size())
                         : QStringLiteral("the print spooler cannot be asked for its printers"),
                   QStringLiteral("start CUPS (sudo systemctl start cups) or set CUPS_SERVER"), Exit::Communication});
    QStringList printers = request.args.positional;
    // Without an argument all queues are examined. If the spooler gave no names either, the list
    // stays empty and the printer loop does nothing.
    if (printers.isEmpty() && names) printers = *names;

    std::vector<UsbPrinterSeen> usbSeen;
    if (services.usb) {
        const std::vector<UsbDeviceInfo> devices = services.usb->Refresh();
        // Having no USB printer is a normal state, for instance with network printers only, so it
        // is reported as ok.
        if (devices.empty()) checks.append({QStringLiteral("usb"), true, QStringLiteral("no USB printers seen"), {}});
        for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
            UsbPrinterSeen seen{devices[static_cast<size_t>(i)], false, {}};
            // The index i refers to the list that Refresh just returned, so the devices must not
            // be refreshed again inside this loop.
            seen.opens = services.usb->Open(i, &seen.why) != nullptr;
            const QString printer = UsbPrinterName(seen.info);
            const QString name = QStringLiteral("usb %1").arg(seen.info.portName);
            if (seen.opens) {
                checks.append({name, true, QStringLiteral("%1: this user may open it").arg(printer), {}});
            } else if (seen.info.noAccess) {
                checks.append({name, false, QStringLiteral("%1: this user has no access to it").arg(printer),
                               UsbAccessFix(), Exit::Communication});
            } else {
                // The reason may run over several lines; just the first is shown, because each
                // check takes one line of the output.
                checks.append({name, false,
                               QStringLiteral("%1: %2").arg(printer, seen.why.section(QLatin1Char('\n'), 0, 0)),
                               QStringLiteral("close the program that uses the printer, or plug it in again"),
                               Exit::Communication});
            }
            // Kept whether or not it opened: the printer loop needs the failed ones to know which
            // queues not to ask. seen is moved from here, so it must not be used after this.
            usbSeen.push_back(std::move(seen));
        }
    }

    DoctorReport report;
    const bool reporting = !request.args.report.isEmpty();
    // The menu check of a printer's menu: the one its session loaded, else the one the lookup found.
    const auto reportMenu = [&](const QString& name, const QString& file) {
        // Without --report the menu file is not loaded again for nothing; an empty file name means
        // that no menu was found for this printer.
        if (!reporting || file.isEmpty()) return;
        const MenuCheck check = CheckMenuFile(services, file);
        // The text is either the reason why the menu cannot be used, or the count of rule errors
        // followed by the full report.
        QString text = check.error;
        if (check.usable) {
            text = check.ruleErrors.isEmpty() ? QStringLiteral("no rule errors\n")
                                              : QStringLiteral("%1 rule error(s):\n%2\n")
                                                    .arg(check.ruleErrors.size())
                                                    .arg(check.ruleErrors.join(QLatin1Char('\n')));
            text += check.report;
        }
        report.menus.append({name, file, text});
    };
    for (const QString& name : printers) {
        const std::optional<SpoolerPrinter> printer =
            services.spooler ? services.spooler->GetPrinter(name) : std::nullopt;
        // The checks below need the queue's port and state, so an unknown printer gets this one
        // entry and the loop goes on with the next.
        if (!printer) {
            checks.append({QStringLiteral("queue %1").arg(name), false, QStringLiteral("the spooler does not know it"),
                           QStringLiteral("add the queue (lpadmin -p %1 -E -v URI) or check the name").arg(name),
                           Exit::NotFound});
            continue;
        }
        // A queue that is offline fails this check but does not end the work on this printer: its
        // menu may still be known without asking.
        checks.append(
            {QStringLiteral("queue %1").arg(name), printer->online,
             QStringLiteral("port %1, %2")
                 .arg(printer->portName, printer->online ? QStringLiteral("online") : QStringLiteral("offline")),
             QStringLiteral("resume the queue: cupsenable %1").arg(name), Exit::NotFound});

        // The printer is asked only where the program itself could ask it; otherwise only what
        // is known without asking serves.
        QString notAsked;
        if (!printer->online) notAsked = QStringLiteral("the queue is offline");
        // This reason replaces the offline one when both apply. A USB port that matches none of
        // the devices seen leaves notAsked as it was, so the printer is still asked and can fail
        // with its own message.
        if (services.usb && IsUsbPortName(printer->portName)) {
            const UsbPrinterSeen* device = UsbPrinterOfPort(usbSeen, printer->portName);
            if (device && !device->opens)
                notAsked = QStringLiteral("this user may not open the USB printer %1 (see the usb check)")
                               .arg(UsbPrinterName(device->info));
        }
        const MenuAsk ask = notAsked.isEmpty() ? MenuAsk::Printer : MenuAsk::KnownOnly;
        Exit exit = Exit::Done;
        QString error;
        // Handed to Open so that the details of the search are at hand even when no session comes
        // back; MenuCheckOf draws its advice from them.
        MenuLookupResult lookup;
        std::unique_ptr<PrinterSession> session = PrinterSession::Open(services, name, exit, error, ask, &lookup);
        checks.append(MenuCheckOf(name, printer->portName, session.get(), lookup, error, exit, notAsked));
        // Each warning is a check of its own that is ok, so it appears with its fix but cannot
        // change the exit.
        if (session)
            for (const QString& warning : MenuWarnings(session->Menu()))
                checks.append({QStringLiteral("mechanism %1").arg(name), true, warning,
                               QStringLiteral("check SettingCommand in %1").arg(session->Context().driverMenuFile),
                               Exit::Done, false, true});
        // Where no menu was found the empty name makes reportMenu return at once.
        reportMenu(name, session                                               ? session->Context().menuFile
                         : lookup.search.outcome == MenuSearch::Outcome::Found ? lookup.search.menuFile
                                                                               : QString());
        const QString answer = QStringLiteral("answer %1").arg(name);
        // Comes before the test for a session: a menu may have loaded from what is known, yet the
        // printer still must not be asked for a value.
        if (!notAsked.isEmpty()) {
            checks.append(Skipped(answer, notAsked));
            continue;
        }
        if (!session) {
            checks.append(
                Skipped(answer, QStringLiteral("the program cannot go on without a menu (see the menu check)")));
            continue;
        }
        // One item is enough to show that the printer answers, so the first setting stands for all
        // and the check stays short.
        QList<ItemValue> one;
        const QList<ItemRef> settings = Settings(session->Menu());
        if (!settings.isEmpty()) one.append({settings.front(), kNoValue});
        // Needs three things in this order: an item to ask for, a read that went through, and a
        // value that really came back. With an empty list the && stops before front() is reached.
        const bool answers = !one.isEmpty() && ReadValues(*session, one, error) && one.front().value != kNoValue;
        // A read can go through and still leave kNoValue in place, with no error text; the failed
        // check then gets this reason instead of a blank one.
        if (!answers && error.isEmpty()) error = QStringLiteral("no value came back");
        checks.append({answer, answers, answers ? QStringLiteral("reads by %1").arg(session->Route()) : error,
                       AnswerFix(printer->portName), Exit::Communication});
    }

    Result result;
    QJsonArray json;
    QString text;
    for (const Check& check : checks) {
        // A skipped check also has ok false, so both flags are needed to tell it from a failed
        // one.
        const bool failed = !check.ok && !check.skipped;
        if (failed) result.exit = Worse(result.exit, check.failure);
        QJsonObject o{{QStringLiteral("check"), check.name},
                      {QStringLiteral("ok"), check.ok},
                      {QStringLiteral("detail"), check.detail}};
        if (check.skipped) o.insert(QStringLiteral("skipped"), true);
        if (check.warning) o.insert(QStringLiteral("warning"), true);
        // The fix is filled in for checks that passed too, so it has to be held back here;
        // otherwise a healthy queue would come with advice to resume it.
        if (failed || check.warning) o.insert(QStringLiteral("fix"), check.fix);
        json.append(o);
        // warning is tested first because such a check is also ok. The four words are padded to
        // four characters, so the names line up below each other.
        const QString status = check.warning   ? QStringLiteral("warn")
                               : check.ok      ? QStringLiteral("ok  ")
                               : check.skipped ? QStringLiteral("skip")
                                               : QStringLiteral("FAIL");
        // A queue tx that is offline gives "FAIL queue tx: port P, offline -- fix: resume the
        // queue: cupsenable tx", with P as its port name.
        text += QStringLiteral("%1 %2: %3%4\n")
                    .arg(status, check.name, check.detail,
                         failed || check.warning ? QStringLiteral(" -- fix: ") + check.fix : QString());
    }
    result.json.insert(QStringLiteral("checks"), json);
    result.text = text;
    // Written after all checks, since the report holds their finished text. If it cannot be
    // written, the failure returned here takes the place of the checks' own result.
    if (reporting) {
        report.checks = text;
        QString error;
        if (!WriteDoctorReport(request.args.report, DoctorReportText(services, report), error))
            return Failure(request.out, Exit::Usage,
                           QStringLiteral("the report cannot be written to %1: %2").arg(request.args.report, error));
        result.json.insert(QStringLiteral("report"), request.args.report);
        // Goes to the error output, so that the checks' text or JSON stays free of it.
        request.out.Err(QStringLiteral("printer-settings-cli: the report is in %1\n").arg(request.args.report));
    }
    return result;
}

}  // namespace ps::cli
