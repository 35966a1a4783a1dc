#include "CupsServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ps::test {

namespace {

const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");
const QStringList kToolFolders = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"),
                                  QStringLiteral("/bin")};
constexpr int kStartAttempts = 3;
constexpr int kReadyTimeoutMs = 20000;
constexpr int kToolTimeoutMs = 30000;
constexpr int kStopTimeoutMs = 20000;

// Searches the fixed folders and not PATH, so the result doesn't depend on the environment of the
// test run. The path is empty when the tool isn't found, which UnavailableReason relies on.
QString Tool(const QString& name) {
    return QStandardPaths::findExecutable(name, kToolFolders);
}

// A port that is free now; cupsd binds it a moment later (a start is retried on a clash).
quint16 FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

QString FilesConf(const QString& r, const QString& serverBin) {
    return QStringLiteral(
               "User lp\nGroup lp\nSystemGroup root\nPeerCred on\n"
               "ServerRoot %1/etc\nCacheDir %1/cache\nStateDir %1/state\nRequestRoot "
               "%1/spool\nTempDir %1/spool/tmp\n"
               "ServerBin %2\nDataDir /usr/share/cups\nDocumentRoot "
               "/usr/share/cups/doc-root\n"
               "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
               "FileDevice No\nPrintcap %1/run/printcap\nSandboxing Relaxed\n")
        .arg(r, serverBin);
}

// Loopback and the domain socket only; no browsing, sharing or web interface.
QString CupsdConf(const QString& r, quint16 port, bool logEveryRequest) {
    return QStringLiteral(
               "LogLevel info\n%3Listen 127.0.0.1:%2\nListen %1/run/cups.sock\n"
               "Browsing No\nBrowseLocalProtocols none\nDefaultShared No\nWebInterface No\n"
               "MaxLogSize 0\nPreserveJobHistory Yes\nPreserveJobFiles No\nDefaultAuthType None\n"
               "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n  Allow @LOCAL\n</Location>\n"
               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
        .arg(r)
        .arg(port)
        .arg(logEveryRequest ? QStringLiteral("AccessLogLevel all\n") : QString());
}

// The least a PPD needs for cupsd to take it; only the names matter to the tests.
QString MinimalPpd(const QString& makeAndModel) {
    // The first word serves as the manufacturer: "Quillory TX-300" gives "Quillory".
    const QString manufacturer = makeAndModel.section(QLatin1Char(' '), 0, 0);
    // The two-argument arg at the end fills %1 and %2 in one pass, so a percent sign in the model
    // name isn't taken for a place marker. Chained calls would lose that.
    return QStringLiteral(
               "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: "
               "\"1.0\"\n*LanguageVersion: English\n"
               "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n*Manufacturer: "
               "\"%2\"\n*Product: \"(%1)\"\n"
               "*ModelName: \"%1\"\n*ShortNickName: \"%1\"\n*NickName: \"%1\"\n*PSVersion: "
               "\"(3010.000) 0\"\n"
               "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: "
               "False\n"
               "*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
               "*cupsFilter: \"application/vnd.cups-raw 0 -\"\n"
               "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup "
               "*PageSize\n*DefaultPageSize: A4\n"
               "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox "
               "null>>setpagedevice\"\n*CloseUI: *PageSize\n"
               "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup "
               "*PageRegion\n*DefaultPageRegion: A4\n"
               "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox "
               "null>>setpagedevice\"\n*CloseUI: *PageRegion\n"
               "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
               "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n")
        .arg(makeAndModel, manufacturer);
}

}  // namespace

QString CupsServer::UnavailableReason() {
    if (!QFile::exists(kCupsd)) return QStringLiteral("no CUPS scheduler at %1 (install the cups package)").arg(kCupsd);
    for (const char* tool : {"lpadmin", "lpstat", "cupsdisable", "cupsenable", "cupsreject"})
        if (Tool(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("the CUPS tool %1 is missing (install cups-client and cups-bsd)")
                .arg(QLatin1String(tool));
    if (::geteuid() != 0) return QStringLiteral("a private cupsd needs root to run its jobs as user lp");
    return {};
}

std::unique_ptr<CupsServer> CupsServer::Start(QString* error) {
    return Start(Options{}, error);
}

std::unique_ptr<CupsServer> CupsServer::Start(QString* error, const ServerPrograms& programs) {
    Options options;
    options.programs = programs;
    return Start(options, error);
}

std::unique_ptr<CupsServer> CupsServer::Start(const Options& options, QString* error) {
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        std::unique_ptr<CupsServer> server(new CupsServer);
        if (!options.programs.isEmpty() && !server->MakeServerBin(options.programs, error)) return nullptr;
        if (server->Launch(FreeLoopbackPort(), options, error)) return server;
    }
    return nullptr;
}

QString CupsServer::Root(const QString& relative) const {
    return m_root.filePath(relative);
}

// printers.conf as cupsd itself writes it, with each queue's driver description in etc/ppd.
bool CupsServer::WriteQueues(const std::vector<Queue>& queues) {
    QString conf;
    int id = 0;
    for (const Queue& queue : queues) {
        if (!WriteText(Root(QStringLiteral("etc/ppd/%1.ppd").arg(queue.name)), MinimalPpd(queue.makeAndModel)))
            return false;
        conf += QStringLiteral(
                    "<Printer %1>\nPrinterId %2\nInfo %1\nMakeModel %3\nDeviceURI %4\nState Idle\n"
                    "StateTime 0\nType 4\nAccepting Yes\nShared No\nJobSheets none none\nQuotaPeriod 0\n"
                    "PageLimit 0\nKLimit 0\nOpPolicy default\nErrorPolicy stop-printer\n</Printer>\n")
                    .arg(queue.name)
                    .arg(++id)
                    .arg(queue.makeAndModel, queue.deviceUri);
    }
    return WriteText(Root(QStringLiteral("etc/printers.conf")), conf);
}

bool CupsServer::Launch(quint16 port, const Options& options, QString* error) {
    if (!m_root.isValid() || port == 0) {
        *error = QStringLiteral("no temporary folder or free port for cupsd");
        return false;
    }
    m_port = port;
    // The backends run as lp and must reach the spool files below the root.
    QFile::setPermissions(m_root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther);
    for (const char* folder : {"etc/ppd", "etc/ssl", "cache", "spool/tmp", "log", "state", "run"})
        QDir().mkpath(Root(QString::fromLatin1(folder)));
    if (!WriteText(Root(QStringLiteral("etc/cups-files.conf")), FilesConf(m_root.path(), m_serverBin)) ||
        !WriteText(Root(QStringLiteral("etc/cupsd.conf")), CupsdConf(m_root.path(), port, options.logEveryRequest)) ||
        (!options.queues.empty() && !WriteQueues(options.queues))) {
        *error = QStringLiteral("cannot write the cupsd configuration");
        return false;
    }
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // cupsd goes with the test process, even when the test crashes.
    m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_cupsd.start(kCupsd, {QStringLiteral("-f"), QStringLiteral("-c"), Root(QStringLiteral("etc/cupsd.conf")),
                           QStringLiteral("-s"), Root(QStringLiteral("etc/cups-files.conf"))});
    if (!m_cupsd.waitForStarted(kToolTimeoutMs) || !WaitUntilRunning()) {
        *error = QStringLiteral("cupsd did not come up on port %1: %2\n%3")
                     .arg(port)
                     .arg(QString::fromLocal8Bit(m_cupsd.readAll()), ErrorLog());
        return false;
    }
    return true;
}

bool CupsServer::MakeServerBin(const ServerPrograms& programs, QString* error) {
    const QString system = QStringLiteral("/usr/lib/cups");
    const QString own = Root(QStringLiteral("serverbin"));
    const QFileDevice::Permissions folderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther;
    QDir().mkpath(own);
    QFile::setPermissions(m_root.path(), folderMode);
    QFile::setPermissions(own, folderMode);
    // The folders that get programs of ours are made here, with the system's programs linked
    // into them; every other folder is the system's own.
    QStringList mixed;
    for (auto it = programs.begin(); it != programs.end(); ++it) mixed.append(it.key().section(QLatin1Char('/'), 0, 0));
    for (const QString& folder : QDir(system).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = own + QLatin1Char('/') + folder;
        if (!mixed.contains(folder)) {
            QFile::link(system + QLatin1Char('/') + folder, target);
            continue;
        }
        QDir().mkpath(target);
        QFile::setPermissions(target, folderMode);
        const QDir systemFolder(system + QLatin1Char('/') + folder);
        for (const QString& name : systemFolder.entryList(QDir::Files | QDir::System))
            QFile::link(systemFolder.filePath(name), target + QLatin1Char('/') + name);
    }
    for (auto it = programs.begin(); it != programs.end(); ++it) {
        const QString place = own + QLatin1Char('/') + it.key();
        QDir().mkpath(QFileInfo(place).path());
        QFile::remove(place);
        if (!QFile::link(it.value(), place)) {
            *error = QStringLiteral("cannot link %1 into the private ServerBin").arg(it.value());
            return false;
        }
    }
    m_serverBin = own;
    return true;
}

bool CupsServer::Run(const QString& tool, const QStringList& arguments, QString* output) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList all = arguments;
    // ipptool takes the server in its URI; the others take -h.
    if (tool != QLatin1String("ipptool")) all = QStringList{QStringLiteral("-h"), SocketPath()} + arguments;
    process.start(Tool(tool), all);
    const bool finished = process.waitForFinished(kToolTimeoutMs);
    if (output) *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool CupsServer::WaitUntilRunning() {
    const QDeadlineTimer deadline(kReadyTimeoutMs);
    while (!deadline.hasExpired()) {
        if (m_cupsd.state() != QProcess::Running) return false;
        QProcess lpstat;
        lpstat.start(Tool(QStringLiteral("lpstat")), {QStringLiteral("-h"), Address(), QStringLiteral("-r")});
        if (lpstat.waitForFinished(kToolTimeoutMs) && lpstat.readAllStandardOutput().contains("is running"))
            return true;
        QThread::msleep(20);
    }
    return false;
}

CupsServer::~CupsServer() {
    if (m_cupsd.state() == QProcess::NotRunning) return;
    m_cupsd.terminate();
    if (!m_cupsd.waitForFinished(kStopTimeoutMs)) {
        m_cupsd.kill();
        m_cupsd.waitForFinished(kStopTimeoutMs);
    }
}

QString CupsServer::Address() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString CupsServer::SocketPath() const {
    return Root(QStringLiteral("run/cups.sock"));
}

QString CupsServer::ErrorLog() const {
    QFile log(Root(QStringLiteral("log/error_log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(4000)) : QString();
}

QStringList CupsServer::AccessLog() const {
    QFile log(Root(QStringLiteral("log/access_log")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList CupsServer::AccessLogSince(qint64 from, qint64 atLeast, int waitMs) const {
    // cupsd writes a request's line after its reply has gone out.
    QDeadlineTimer deadline(waitMs);
    QStringList lines = AccessLog().mid(from);
    while (lines.size() < atLeast && !deadline.hasExpired()) {
        QThread::msleep(10);
        lines = AccessLog().mid(from);
    }
    return lines;
}

bool CupsServer::WaitForLoggedRequest(const QString& operation, int waitMs) const {
    QDeadlineTimer deadline(waitMs);
    while (!AccessLog().join(QLatin1Char('\n')).contains(operation)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(10);
    }
    return true;
}

qint64 CupsServer::AccessLogLines() const {
    return AccessLog().size();
}

qint64 CupsServer::CpuMs() const {
    // Fields 14 and 15 of /proc/PID/stat, after the parenthesised command name.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_cupsd.processId()));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / (ticks > 0 ? ticks : 100);
}

bool CupsServer::RunTool(const QString& tool, const QStringList& arguments, QString* error) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Tool(tool), QStringList{QStringLiteral("-h"), SocketPath()} + arguments);
    const bool finished = process.waitForFinished(kToolTimeoutMs);
    const bool ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && error)
        *error = QStringLiteral("%1 %2 failed: %3")
                     .arg(tool, arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll()));
    return ok;
}

bool CupsServer::AddQueue(const QString& name, const QString& deviceUri, QString* error, const QString& makeAndModel) {
    QStringList arguments{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), deviceUri};
    if (!makeAndModel.isEmpty()) {
        const QString ppd = Root(QStringLiteral("%1.ppd").arg(name));
        if (!WriteText(ppd, MinimalPpd(makeAndModel))) return false;
        arguments << QStringLiteral("-P") << ppd;
    }
    return RunTool(QStringLiteral("lpadmin"), arguments, error);
}

bool CupsServer::Disable(const QString& name, QString* error) {
    return RunTool(QStringLiteral("cupsdisable"), {QStringLiteral("-r"), QStringLiteral("paused by a test"), name},
                   error);
}

bool CupsServer::Enable(const QString& name, QString* error) {
    return RunTool(QStringLiteral("cupsenable"), {name}, error);
}

bool CupsServer::Reject(const QString& name, QString* error) {
    return RunTool(QStringLiteral("cupsreject"), {name}, error);
}

}  // namespace ps::test
