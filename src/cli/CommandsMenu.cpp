// menu, check-menu and doctor.

#include "checker/MenuReport.h"
#include "cli/Commands.h"
#include "cli/DoctorReport.h"
#include "cli/ItemValues.h"
#include "cli/PrinterSession.h"
#include "comm/DriverChannel.h"
#include "comm/SchemeDownload.h"
#include "platform/PortKind.h"
#include "platform/Spooler.h"
#include "platform/UsbBus.h"

#include <QFileInfo>
#include <QJsonArray>

#include <memory>

namespace ps::cli {

Result CmdMenu(const Request& request) {
    if (request.args.positional.size() != 1) return UsageError(request.out, QStringLiteral("usage: menu PRINTER [--refresh]"));
    Exit exit = Exit::Done;
    QString error;
    const std::unique_ptr<PrinterSession> session = PrinterSession::Open(request.services, request.args.positional.front(), exit, error);
    if (!session) return Failure(request.out, exit, error);
    AppContext& context = session->Context();
    const int version = session->Menu().GlobalInfos().MenuVersion;
    bool fetched = context.menuFetched;
    if (request.args.refresh) {
        if (version == 0)
            return UsageError(request.out, QStringLiteral("%1 has a menu of version 0: it comes with the driver's menu file, there is nothing "
                                                          "to fetch from the printer").arg(session->Name()));
        if (!fetched) {
            const std::unique_lock<std::mutex> lane = session->UsbLane();
            if (!GetPrinterMenuResources(context) || !QFileInfo::exists(context.menuFile))
                return Failure(request.out, Exit::Communication,
                               QStringLiteral("the menu could not be fetched from %1 (it must be online on a USB port)").arg(session->Name()));
            fetched = true;
        }
    }
    const QString source = version == 0 ? QStringLiteral("driver") : fetched ? QStringLiteral("printer (fetched now)")
                                                                             : QStringLiteral("printer (kept copy)");
    Result result;
    result.json.insert(QStringLiteral("printer"), session->Name());
    result.json.insert(QStringLiteral("menuVersion"), version);
    result.json.insert(QStringLiteral("driverMenuFile"), context.driverMenuFile);
    result.json.insert(QStringLiteral("menuFile"), context.menuFile);
    result.json.insert(QStringLiteral("source"), version == 0 ? QStringLiteral("driver") : QStringLiteral("printer"));
    result.json.insert(QStringLiteral("fetchedNow"), fetched);
    result.json.insert(QStringLiteral("settings"), static_cast<int>(Settings(session->Menu()).size()));
    result.text = QStringLiteral("printer:          %1\nmenu version:     %2\ndriver menu file: %3\nmenu file:        %4\n"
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
    bool usable = false;
    QString error;  // why it is not
    QStringList ruleErrors;
    int menuVersion = 0;
    int settings = 0;
    QString report;
};

MenuCheck CheckMenuFile(const Services& services, const QString& file) {
    SpoolerContext quiet(services);
    TSchemeOptions2 menu(quiet.context.messages, quiet.ui);
    MenuCheck check;
    if (const QString why = WhyNoMenu(file); !why.isEmpty()) {
        check.error = QStringLiteral("%1: %2").arg(file, why);
        return check;
    }
    try {
        menu.LoadFromFile(file);
        menu.LoadPrinterMenu(file);
    } catch (const MenuRuleError& e) {
        check.error = QStringLiteral("%1: %2").arg(file, e.Message());
        return check;
    }
    check.usable = true;
    check.ruleErrors = quiet.ui.messages;
    check.menuVersion = menu.GlobalInfos().MenuVersion;
    check.settings = static_cast<int>(Settings(menu).size());
    check.report = MenuReport(menu);
    return check;
}

}  // namespace

Result CmdCheckMenu(const Request& request) {
    if (request.args.positional.size() != 1) return UsageError(request.out, QStringLiteral("usage: check-menu FILE"));
    const QString file = request.args.positional.front();
    if (!QFileInfo(file).isFile()) return UsageError(request.out, QStringLiteral("%1: no such menu file").arg(file));
    const MenuCheck check = CheckMenuFile(request.services, file);
    if (!check.usable) return Failure(request.out, Exit::Usage, check.error);
    Result result;
    result.json.insert(QStringLiteral("file"), file);
    for (const QString& message : check.ruleErrors) request.out.Err(message + QLatin1Char('\n'));
    result.json.insert(QStringLiteral("ruleErrors"), QJsonArray::fromStringList(check.ruleErrors));
    result.json.insert(QStringLiteral("menuVersion"), check.menuVersion);
    result.json.insert(QStringLiteral("settings"), check.settings);
    result.json.insert(QStringLiteral("report"), check.report);
    result.text = check.report;
    if (!check.ruleErrors.isEmpty()) {
        request.out.Err(QStringLiteral("%1: %2 rule error(s)\n").arg(file).arg(check.ruleErrors.size()));
        result.exit = Exit::NotConfirmed;  // printer-menu-check's exit 1
    }
    return result;
}

namespace {

struct Check {
    QString name;
    bool ok = false;
    QString detail;
    QString fix;
    Exit failure = Exit::Communication;
};

}  // namespace

Result CmdDoctor(const Request& request) {
    if (request.args.positional.size() > 1) return UsageError(request.out, QStringLiteral("usage: doctor [PRINTER]"));
    const Services& services = request.services;
    QList<Check> checks;
    const std::optional<QStringList> names = services.spooler ? services.spooler->PrinterNames() : std::nullopt;
    checks.append({QStringLiteral("spooler"), names.has_value(),
                   names ? QStringLiteral("%1; %2 printer(s)").arg(services.backendDescription).arg(names->size())
                         : QStringLiteral("the print spooler cannot be asked for its printers"),
                   QStringLiteral("start CUPS (sudo systemctl start cups) or set CUPS_SERVER"), Exit::Communication});
    QStringList printers = request.args.positional;
    if (printers.isEmpty() && names) printers = *names;

    if (services.usb) {
        const std::vector<UsbDeviceInfo> devices = services.usb->Refresh();
        if (devices.empty()) checks.append({QStringLiteral("usb"), true, QStringLiteral("no USB printers seen"), {}});
        for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
            QString why;
            const bool opens = services.usb->Open(i, &why) != nullptr;
            checks.append({QStringLiteral("usb %1").arg(devices[static_cast<size_t>(i)].portName), opens,
                           opens ? QStringLiteral("this user may open it") : why,
                           QStringLiteral("install the udev rule that gives the printer to group lp, then add yourself to it "
                                          "(sudo usermod -aG lp $USER) and log in again"),
                           Exit::Communication});
        }
    }

    SpoolerContext quiet(services);
    DoctorReport report;
    const bool reporting = !request.args.report.isEmpty();
    // The menu check of a printer's menu: the one its session loaded, else the driver's file.
    const auto reportMenu = [&](const QString& name, const QString& file) {
        if (!reporting || file.isEmpty()) return;
        const MenuCheck check = CheckMenuFile(services, file);
        QString text = check.error;
        if (check.usable) {
            text = check.ruleErrors.isEmpty() ? QStringLiteral("no rule errors\n")
                                              : QStringLiteral("%1 rule error(s):\n%2\n").arg(check.ruleErrors.size()).arg(check.ruleErrors.join(QLatin1Char('\n')));
            text += check.report;
        }
        report.menus.append({name, file, text});
    };
    for (const QString& name : printers) {
        const std::optional<SpoolerPrinter> printer = services.spooler ? services.spooler->GetPrinter(name) : std::nullopt;
        if (!printer) {
            checks.append({QStringLiteral("queue %1").arg(name), false, QStringLiteral("the spooler does not know it"),
                           QStringLiteral("add the queue (lpadmin -p %1 -E -v URI) or check the name").arg(name), Exit::NotFound});
            continue;
        }
        checks.append({QStringLiteral("queue %1").arg(name), printer->online,
                       QStringLiteral("port %1, %2").arg(printer->portName, printer->online ? QStringLiteral("online") : QStringLiteral("offline")),
                       QStringLiteral("resume the queue: cupsenable %1").arg(name), Exit::NotFound});
        QString menuFile;
        GetDriverMenuFileName(quiet.context, name, menuFile);
        const bool found = QFileInfo(menuFile).isFile();
        checks.append({QStringLiteral("menu %1").arg(name), found, found ? menuFile : QStringLiteral("%1 is missing").arg(menuFile),
                       QStringLiteral("install the printer driver, whose menu file goes to %1").arg(menuFile), Exit::Usage});
        if (!printer->online || !found) {
            reportMenu(name, found ? menuFile : QString());
            continue;
        }
        Exit exit = Exit::Done;
        QString error;
        std::unique_ptr<PrinterSession> session = PrinterSession::Open(services, name, exit, error);
        bool answers = false;
        if (session) {
            QList<ItemValue> one;
            const QList<ItemRef> settings = Settings(session->Menu());
            if (!settings.isEmpty()) one.append({settings.front(), kNoValue});
            answers = !one.isEmpty() && ReadValues(*session, one, error) && one.front().value != kNoValue;
            if (!answers && error.isEmpty()) error = QStringLiteral("no value came back");
        }
        reportMenu(name, session ? session->Context().menuFile : menuFile);
        checks.append({QStringLiteral("answer %1").arg(name), answers,
                       answers ? QStringLiteral("reads by %1").arg(session->Route()) : error,
                       IsUsbPortName(printer->portName) ? QStringLiteral("check the USB cable and that the printer is switched on")
                                                        : QStringLiteral("check the network address in the queue's URI and that the printer is switched on"),
                       Exit::Communication});
    }

    Result result;
    QJsonArray json;
    QString text;
    for (const Check& check : checks) {
        if (!check.ok) result.exit = Worse(result.exit, check.failure);
        QJsonObject o{{QStringLiteral("check"), check.name}, {QStringLiteral("ok"), check.ok}, {QStringLiteral("detail"), check.detail}};
        if (!check.ok) o.insert(QStringLiteral("fix"), check.fix);
        json.append(o);
        text += QStringLiteral("%1 %2: %3%4\n")
                    .arg(check.ok ? QStringLiteral("ok  ") : QStringLiteral("FAIL"), check.name, check.detail,
                         check.ok ? QString() : QStringLiteral(" -- fix: ") + check.fix);
    }
    result.json.insert(QStringLiteral("checks"), json);
    result.text = text;
    if (reporting) {
        report.checks = text;
        QString error;
        if (!WriteDoctorReport(request.args.report, DoctorReportText(services, report), error))
            return Failure(request.out, Exit::Usage, QStringLiteral("the report cannot be written to %1: %2").arg(request.args.report, error));
        result.json.insert(QStringLiteral("report"), request.args.report);
        request.out.Err(QStringLiteral("printer-settings-cli: the report is in %1\n").arg(request.args.report));
    }
    return result;
}

}  // namespace ps::cli
