#include "backends/linux/CupsSpooler.h"

#include "base/Diag.h"
#include "backends/linux/CupsPortName.h"
#include "backends/common/SpoolerFolders.h"

#include <utility>

namespace ps {

namespace {

constexpr const char* kStoppedState = "5";

// The queue's attributes as cupsGetDests2 reports them, or nullopt for an unknown queue.
std::optional<SpoolerPrinter> FindQueue(const CupsConnection& connection, const QString& printerName) {
    const CupsCalls& cups = connection.Calls();
    http_t* http = connection.Get();
    cups_dest_t* dests = nullptr;
    const int count = cups.cupsGetDests2(http, &dests);
    const QByteArray name = printerName.toUtf8();
    const cups_dest_t* dest = cups.cupsGetDest(name.constData(), nullptr, count, dests);
    std::optional<SpoolerPrinter> printer;
    if (dest) {
        const auto option = [&cups, dest](const char* key) {
            return QString::fromUtf8(cups.cupsGetOption(key, dest->num_options, dest->options));
        };
        // A queue shared from another server may not show its device; its own URI stands in.
        QString uri = option("device-uri");
        if (uri.isEmpty())
            uri = option("printer-uri-supported");
        printer = SpoolerPrinter{PortNameFromDeviceUri(uri), option("printer-make-and-model"),
                                 option("printer-state") != QLatin1String(kStoppedState)};
    }
    cups.cupsFreeDests(count, dests);
    return printer;
}

// A Create-Job request on our own connection. (libcups' cupsCreateJob looks the queue up again
// and, on a connection to any server but its per-thread default, sends the request to the
// queue's device URI, which the server does not know.) Returns the job id, or 0.
int CreateJob(const CupsConnection& connection, const QByteArray& printerName, const QByteArray& title) {
    const CupsCalls& cups = connection.Calls();
    http_t* http = connection.Get();
    char uri[HTTP_MAX_URI];
    if (cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/printers/%s", printerName.constData()) < HTTP_URI_STATUS_OK)
        return 0;
    ipp_t* request = cups.ippNewRequest(IPP_OP_CREATE_JOB);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cups.cupsUser());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    const QByteArray resource = "/printers/" + printerName;
    ipp_t* response = cups.cupsDoRequest(http, request, resource.constData());  // takes the request
    int job = 0;
    if (response && cups.cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t* id = cups.ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
            job = cups.ippGetInteger(id, 0);
    }
    cups.ippDelete(response);
    return job;
}

void Warn(const CupsConnection& connection, const char* what) {
    const CupsCalls& cups = connection.Calls();
    DiagWarning(QStringLiteral("CUPS: %1 failed: %2")
                    .arg(QLatin1String(what), QString::fromUtf8(cups.cupsLastErrorString())));
}

}  // namespace

CupsSpooler::CupsSpooler(CupsSpoolerOptions options)
    : m_server(ParseCupsServer(options.server)),
      m_driverDirectory(options.driverDirectory.isEmpty() ? DefaultDriverDirectory()
                                                          : std::move(options.driverDirectory)),
      m_laterDriverDirectories(std::move(options.laterDriverDirectories)),
      m_timeData(options.stateDirectory.isEmpty() ? DefaultSpoolerStateDirectory()
                                                  : std::move(options.stateDirectory)),
      m_timeoutMs(options.timeoutMs) {}

bool CupsSpooler::OpenPrinter(const QString& printerName) {
    if (printerName.isEmpty())
        return true;  // the local server itself
    return GetPrinter(printerName).has_value();
}

std::optional<SpoolerPrinter> CupsSpooler::GetPrinter(const QString& printerName) {
    if (printerName.isEmpty())
        return std::nullopt;  // the server has no printer facts
    CupsConnection connection(m_server, m_timeoutMs);
    if (!connection.Get())
        return std::nullopt;
    return FindQueue(connection, printerName);
}

std::optional<QStringList> CupsSpooler::PrinterNames() {
    CupsConnection connection(m_server, m_timeoutMs);
    if (!connection.Get())
        return std::nullopt;
    const CupsCalls& cups = connection.Calls();
    cups_dest_t* dests = nullptr;
    const int count = cups.cupsGetDests2(connection.Get(), &dests);
    // A server without queues answers "not found": that is an empty list, not a failure.
    const ipp_status_t status = cups.cupsLastError();
    if (count < 0 || (count == 0 && status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND)) {
        cups.cupsFreeDests(count, dests);
        return std::nullopt;
    }
    QStringList names;
    for (int i = 0; i < count; ++i)
        if (dests[i].instance == nullptr) names.append(QString::fromUtf8(dests[i].name));
    cups.cupsFreeDests(count, dests);
    return names;
}

int CupsSpooler::ActiveJobCount(const QString& printerName) {
    if (printerName.isEmpty())
        return 0;
    CupsConnection connection(m_server, m_timeoutMs);
    if (!connection.Get())
        return 0;
    const CupsCalls& cups = connection.Calls();
    cups_job_t* jobs = nullptr;
    const QByteArray name = printerName.toUtf8();
    const int count =
        cups.cupsGetJobs2(connection.Get(), &jobs, name.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cups.cupsFreeJobs(count, jobs);
    if (count < 0)
        Warn(connection, "listing jobs");
    // Like the queue listing that cannot be read: no jobs known.
    return count > 0 ? count : 0;
}

bool CupsSpooler::SendRawJob(const QString& printerName, const QByteArray& data,
                             const QString& documentName) {
    if (printerName.isEmpty())
        return false;
    CupsConnection connection(m_server, m_timeoutMs);
    http_t* http = connection.Get();
    if (!http)
        return false;
    const CupsCalls& cups = connection.Calls();
    const QByteArray name = printerName.toUtf8();
    // The server wants a job name; an unnamed document still gets one.
    const QByteArray title =
        documentName.isEmpty() ? QByteArrayLiteral("Printer Settings") : documentName.toUtf8();
    const int job = CreateJob(connection, name, title);
    if (job <= 0) {
        Warn(connection, "creating a job");
        return false;
    }
    bool sent = cups.cupsStartDocument(http, name.constData(), job, title.constData(), CUPS_FORMAT_RAW,
                                  1) == HTTP_STATUS_CONTINUE;
    if (sent) {
        sent = cups.cupsWriteRequestData(http, data.constData(), static_cast<size_t>(data.size())) ==
               HTTP_STATUS_CONTINUE;
        // The answer to the document request is read also after a failed write, so that the
        // connection is clean for the cancel below.
        if (cups.cupsFinishDocument(http, name.constData()) != IPP_STATUS_OK)
            sent = false;
    }
    if (!sent) {
        Warn(connection, "sending a document");
        cups.cupsCancelJob2(http, name.constData(), job, 0);
    }
    return sent;
}

QString CupsSpooler::DriverDirectory() {
    return m_driverDirectory;
}

QStringList CupsSpooler::DriverDirectories() {
    return QStringList{m_driverDirectory} + m_laterDriverDirectories;
}

std::optional<QByteArray> CupsSpooler::GetTimeData(const QString& printerName) {
    if (!OpenPrinter(printerName))
        return std::nullopt;
    return m_timeData.Get(printerName);
}

bool CupsSpooler::SetTimeData(const QString& printerName, const QByteArray& data) {
    if (!OpenPrinter(printerName))
        return false;
    return m_timeData.Set(printerName, data);
}

}  // namespace ps
