#include "backends/linux/CupsSpooler.h"

#include "backends/common/SpoolerFolders.h"
#include "backends/linux/CupsPortName.h"
#include "base/Diag.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace ps {

namespace {

// What the program reads of a queue. Asked of the queue by name (Get-Printer-Attributes) or of
// every queue in one request (CUPS-Get-Printers): never a listing of every queue with all of
// its attributes for one queue's facts, which costs a print server of hundreds of queues
// seconds a question.
const char* const kQueueAttributes[] = {"printer-name", "device-uri", "printer-uri-supported", "printer-make-and-model",
                                        "printer-state"};

ipp_t* QueueRequest(const CupsCalls& cups, ipp_op_t operation) {
    ipp_t* request = cups.ippNewRequest(operation);
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(std::size(kQueueAttributes)), nullptr, kQueueAttributes);
    return request;
}

// The queue whose attributes run from attribute on to the end of its group (or of the
// response), which is where *attribute is left.
NamedSpoolerPrinter ReadQueue(const CupsCalls& cups, ipp_t* response, ipp_attribute_t** attribute) {
    QString name;
    QString deviceUri;
    QString printerUri;
    QString makeAndModel;
    int state = IPP_PSTATE_IDLE;
    ipp_attribute_t* a = *attribute;
    for (; a && cups.ippGetGroupTag(a) == IPP_TAG_PRINTER; a = cups.ippNextAttribute(response)) {
        const char* key = cups.ippGetName(a);
        if (!key) continue;
        const auto text = [&cups, a] { return QString::fromUtf8(cups.ippGetString(a, 0, nullptr)); };
        if (std::strcmp(key, "printer-name") == 0)
            name = text();
        else if (std::strcmp(key, "device-uri") == 0)
            deviceUri = text();
        else if (std::strcmp(key, "printer-uri-supported") == 0)
            printerUri = text();
        else if (std::strcmp(key, "printer-make-and-model") == 0)
            makeAndModel = text();
        else if (std::strcmp(key, "printer-state") == 0)
            state = cups.ippGetInteger(a, 0);
    }
    *attribute = a;
    // A queue shared from another server may not show its device; its own URI stands in.
    return {name, SpoolerPrinter{PortNameFromDeviceUri(deviceUri.isEmpty() ? printerUri : deviceUri), makeAndModel,
                                 state != IPP_PSTATE_STOPPED}};
}

// The first queue of a response; nullopt when it holds none.
std::optional<SpoolerPrinter> FirstQueue(const CupsCalls& cups, ipp_t* response) {
    ipp_attribute_t* a = cups.ippFirstAttribute(response);
    while (a && cups.ippGetGroupTag(a) != IPP_TAG_PRINTER) a = cups.ippNextAttribute(response);
    if (!a) return std::nullopt;
    return ReadQueue(cups, response, &a).printer;
}

// One queue's facts as they are now (a printer, else a class of that name), or nullopt for a
// queue the server does not know.
std::optional<SpoolerPrinter> FindQueue(const CupsConnection& connection, const QString& printerName) {
    const CupsCalls& cups = connection.Calls();
    const QByteArray name = printerName.toUtf8();
    for (const char* folder : {"printers", "classes"}) {
        char uri[HTTP_MAX_URI];
        if (cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/%s/%s",
                                  folder, name.constData()) < HTTP_URI_STATUS_OK)
            return std::nullopt;
        ipp_t* request = QueueRequest(cups, IPP_OP_GET_PRINTER_ATTRIBUTES);
        cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ipp_t* response = cups.cupsDoRequest(connection.Get(), request, "/");  // takes the request
        std::optional<SpoolerPrinter> printer;
        const ipp_status_t status = cups.cupsLastError();
        if (response && status <= IPP_STATUS_OK_CONFLICTING) printer = FirstQueue(cups, response);
        cups.ippDelete(response);
        if (printer || status != IPP_STATUS_ERROR_NOT_FOUND) return printer;
    }
    return std::nullopt;
}

// Every queue with its facts in one request; nullopt when the server cannot be asked.
std::optional<std::vector<NamedSpoolerPrinter>> ListQueues(const CupsConnection& connection) {
    const CupsCalls& cups = connection.Calls();
    ipp_t* response = cups.cupsDoRequest(connection.Get(), QueueRequest(cups, CUPS_GET_PRINTERS), "/");
    const ipp_status_t status = cups.cupsLastError();
    std::optional<std::vector<NamedSpoolerPrinter>> queues;
    // A server without queues answers "not found": that is an empty list, not a failure.
    if (status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_NOT_FOUND) queues.emplace();
    if (response && queues) {
        for (ipp_attribute_t* a = cups.ippFirstAttribute(response); a;) {
            if (cups.ippGetGroupTag(a) != IPP_TAG_PRINTER) {
                a = cups.ippNextAttribute(response);
                continue;
            }
            NamedSpoolerPrinter queue = ReadQueue(cups, response, &a);
            if (!queue.name.isEmpty()) queues->push_back(std::move(queue));
        }
    }
    cups.ippDelete(response);
    // In name order, without regard to case, as libcups' destination list gives them.
    if (queues)
        std::sort(queues->begin(), queues->end(),
                  [](const auto& a, const auto& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    return queues;
}

// A Create-Job request on our own connection. (libcups' cupsCreateJob looks the queue up again
// and, on a connection to any server but its per-thread default, sends the request to the
// queue's device URI, which the server does not know.) Returns the job id, or 0.
int CreateJob(const CupsConnection& connection, const QByteArray& printerName, const QByteArray& title) {
    const CupsCalls& cups = connection.Calls();
    http_t* http = connection.Get();
    char uri[HTTP_MAX_URI];
    if (cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                              printerName.constData()) < HTTP_URI_STATUS_OK)
        return 0;
    ipp_t* request = cups.ippNewRequest(IPP_OP_CREATE_JOB);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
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
    DiagWarning(
        QStringLiteral("CUPS: %1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(cups.cupsLastErrorString())));
}

}  // namespace

CupsSpooler::CupsSpooler(CupsSpoolerOptions options)
    : m_server(ParseCupsServer(options.server)),
      m_driverDirectory(options.driverDirectory.isEmpty() ? DefaultDriverDirectory()
                                                          : std::move(options.driverDirectory)),
      m_laterDriverDirectories(std::move(options.laterDriverDirectories)),
      m_timeData(options.stateDirectory.isEmpty() ? DefaultSpoolerStateDirectory() : std::move(options.stateDirectory)),
      m_timeoutMs(options.timeoutMs) {}

bool CupsSpooler::OpenPrinter(const QString& printerName) {
    if (printerName.isEmpty()) return true;  // the local server itself
    return GetPrinter(printerName).has_value();
}

std::optional<SpoolerPrinter> CupsSpooler::GetPrinter(const QString& printerName) {
    if (printerName.isEmpty()) return std::nullopt;  // the server has no printer facts
    CupsConnection connection(m_server, m_timeoutMs);
    if (!connection.Get()) return std::nullopt;
    return FindQueue(connection, printerName);
}

std::optional<QStringList> CupsSpooler::PrinterNames() {
    const std::optional<std::vector<NamedSpoolerPrinter>> queues = Printers();
    if (!queues) return std::nullopt;
    QStringList names;
    for (const NamedSpoolerPrinter& queue : *queues) names.append(queue.name);
    return names;
}

std::optional<std::vector<NamedSpoolerPrinter>> CupsSpooler::Printers() {
    CupsConnection connection(m_server, m_timeoutMs);
    if (!connection.Get()) return std::nullopt;
    return ListQueues(connection);
}

int CupsSpooler::ActiveJobCount(const QString& printerName) {
    if (printerName.isEmpty()) return 0;
    CupsConnection connection(m_server, m_timeoutMs);
    if (!connection.Get()) return 0;
    const CupsCalls& cups = connection.Calls();
    cups_job_t* jobs = nullptr;
    const QByteArray name = printerName.toUtf8();
    const int count = cups.cupsGetJobs2(connection.Get(), &jobs, name.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cups.cupsFreeJobs(count, jobs);
    if (count < 0) Warn(connection, "listing jobs");
    // Like the queue listing that cannot be read: no jobs known.
    return count > 0 ? count : 0;
}

bool CupsSpooler::SendRawJob(const QString& printerName, const QByteArray& data, const QString& documentName) {
    if (printerName.isEmpty()) return false;
    CupsConnection connection(m_server, m_timeoutMs);
    http_t* http = connection.Get();
    if (!http) return false;
    const CupsCalls& cups = connection.Calls();
    const QByteArray name = printerName.toUtf8();
    // The server wants a job name; an unnamed document still gets one.
    const QByteArray title = documentName.isEmpty() ? QByteArrayLiteral("Printer Settings") : documentName.toUtf8();
    const int job = CreateJob(connection, name, title);
    if (job <= 0) {
        Warn(connection, "creating a job");
        return false;
    }
    bool sent = cups.cupsStartDocument(http, name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1) ==
                HTTP_STATUS_CONTINUE;
    if (sent) {
        sent =
            cups.cupsWriteRequestData(http, data.constData(), static_cast<size_t>(data.size())) == HTTP_STATUS_CONTINUE;
        // The answer to the document request is read also after a failed write, so that the
        // connection is clean for the cancel below.
        if (cups.cupsFinishDocument(http, name.constData()) != IPP_STATUS_OK) sent = false;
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
    if (!OpenPrinter(printerName)) return std::nullopt;
    return m_timeData.Get(printerName);
}

bool CupsSpooler::SetTimeData(const QString& printerName, const QByteArray& data) {
    if (!OpenPrinter(printerName)) return false;
    return m_timeData.Set(printerName, data);
}

}  // namespace ps
