// use-driver: a raw CUPS queue of one of our printers moves onto the PPD our CUPS driver program
// serves for its model, keeping its device URI, so that the desktop's printer settings offer
// Clean, Print Self-Test Page and the ink level. lpadmin does the change, as an administrator
// would (lpadmin -p QUEUE -m PPD).

#include "cli/Commands.h"
#include "cli/PrinterSession.h"
#include "comm/DriverChannel.h"
#include "platform/Spooler.h"
#include "session/PpdCatalog.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace ps::cli {
namespace {

const QString kRawQueue = QStringLiteral("Local Raw Printer");
constexpr int kLpadminTimeoutMs = 60000;

std::optional<ppd::PpdModel> InstalledModel(const QString& makeAndModel) {
    for (const ppd::PpdModel& model :
         ppd::InstalledModels(ppd::CupsProgramDataFolders(QCoreApplication::applicationDirPath())))
        if (model.MakeAndModel() == makeAndModel) return model;
    return std::nullopt;
}

}  // namespace

Result CmdUseDriver(const Request& request) {
    if (request.args.positional.size() != 1)
        return UsageError(request.out, QStringLiteral("usage: use-driver PRINTER [--force]"));
    const QString name = request.args.positional.front();
    Spooler* spooler = request.services.spooler;
    if (spooler == nullptr) return Failure(request.out, Exit::Communication, QStringLiteral("no print spooler"));
    // lpadmin changes CUPS's queues: never one that happens to share a built-in spooler
    // printer's name.
    if (request.services.backendDescription.startsWith(QLatin1String("built-in spooler")))
        return Failure(request.out, Exit::Usage,
                       QStringLiteral("use-driver changes CUPS queues; the built-in spooler has none"));
    const std::optional<SpoolerPrinter> before = spooler->GetPrinter(name);
    if (!before)
        return Failure(request.out, Exit::NotFound,
                       QStringLiteral("printer \"%1\" not found (see: printer-settings-cli list)").arg(name));
    const bool raw = before->driverName.isEmpty() || before->driverName == kRawQueue;
    // The model: the queue's own when it names one of ours, else the one the printer's menu names.
    std::optional<ppd::PpdModel> model = InstalledModel(before->driverName);
    if (!model) {
        Exit exit = Exit::Done;
        QString error;
        const std::unique_ptr<PrinterSession> session = PrinterSession::Open(request.services, name, exit, error);
        if (!session) return Failure(request.out, exit, error);
        model = InstalledModel(session->Menu().GlobalInfos().PrinterName.simplified());
        if (!model)
            return Failure(request.out, Exit::NotFound,
                           QStringLiteral("no driver of ours serves \"%1\" (see: lpinfo -m | grep printer-settings)")
                               .arg(session->Menu().GlobalInfos().PrinterName));
    }
    Result result;
    result.json.insert(QStringLiteral("printer"), name);
    result.json.insert(QStringLiteral("ppd"), model->PpdName());
    result.json.insert(QStringLiteral("deviceUri"), before->portName);
    result.json.insert(QStringLiteral("was"), before->driverName);
    if (before->driverName == model->MakeAndModel() && !raw) {
        result.json.insert(QStringLiteral("changed"), false);
        result.text =
            QStringLiteral("%1: already uses the driver for %2; nothing changed").arg(name, model->MakeAndModel());
        return result;
    }
    // Another maker's driver is not replaced unasked: the queue would lose its filters.
    if (!raw && !request.args.force)
        return Failure(request.out, Exit::Usage,
                       QStringLiteral("%1 uses the driver \"%2\", not a raw queue; --force replaces it")
                           .arg(name, before->driverName));
    const QString lpadmin = QStandardPaths::findExecutable(
        QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
    if (lpadmin.isEmpty())
        return Failure(request.out, Exit::Communication,
                       QStringLiteral("lpadmin is not installed (package cups-client)"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Arguments as a list, never through a shell; the queue name is one the spooler knows.
    process.start(lpadmin, {QStringLiteral("-p"), name, QStringLiteral("-m"), model->PpdName()});
    const bool finished = process.waitForFinished(kLpadminTimeoutMs);
    const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (!finished) process.kill();
        return Failure(request.out, Exit::Communication,
                       QStringLiteral("lpadmin could not change %1: %2")
                           .arg(name, said.isEmpty() ? QStringLiteral("no answer") : said));
    }
    // What the spooler says now is what changed.
    const std::optional<SpoolerPrinter> after = spooler->GetPrinter(name);
    if (!after || after->driverName != model->MakeAndModel())
        return Failure(request.out, Exit::NotConfirmed,
                       QStringLiteral("%1: lpadmin ended, but the queue reports the driver \"%2\"")
                           .arg(name, after ? after->driverName : QStringLiteral("(queue gone)")));
    result.json.insert(QStringLiteral("changed"), true);
    result.text = QStringLiteral("%1: driver %2 (%3), was %4; device URI %5 kept")
                      .arg(name, model->PpdName(), model->MakeAndModel(),
                           before->driverName.isEmpty() ? kRawQueue : before->driverName, after->portName);
    return result;
}

}  // namespace ps::cli
