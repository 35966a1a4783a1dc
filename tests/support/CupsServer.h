#pragma once

// A private CUPS scheduler for tests: cupsd in a temporary root, listening on a free loopback
// port and on a domain socket in that root, stopped (SIGTERM, then waited for) when the object
// goes. Queues are administered with lpadmin over the domain socket.
//
//   if (const QString why = CupsServer::UnavailableReason(); !why.isEmpty()) GTEST_SKIP() << why;
//   QString error;
//   auto server = CupsServer::Start(&error);

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace ps::test {

class CupsServer {
public:
    // Empty when a private cupsd can run here; otherwise the reason it cannot (cupsd or the
    // CUPS tools missing, not running as root).
    static QString UnavailableReason();

    // A queue written into the configuration before cupsd starts: hundreds of them come up
    // in the time lpadmin takes for a few. Raw, enabled, accepting, with a minimal driver
    // description naming makeAndModel (as AddQueue makes).
    struct Queue {
        QString name;
        QString deviceUri;
        QString makeAndModel;
    };
    // Programs of ours that cupsd runs as if they were installed in its ServerBin, by their
    // place there ("filter/NAME", "driver/NAME") and their path; the rest of ServerBin is the
    // system's. Its folders are made root's, as cupsd wants them.
    using ServerPrograms = QMap<QString, QString>;
    struct Options {
        std::vector<Queue> queues;
        // Every request in the access log, so that a run's requests can be counted.
        bool logEveryRequest = false;
        ServerPrograms programs;
    };

    // nullptr with a message (including the scheduler's error log) when it did not come up.
    static std::unique_ptr<CupsServer> Start(QString* error);
    static std::unique_ptr<CupsServer> Start(QString* error, const ServerPrograms& programs);
    static std::unique_ptr<CupsServer> Start(const Options& options, QString* error);

    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // "127.0.0.1:PORT", as CUPS_SERVER or CupsSpoolerOptions::server take it.
    QString Address() const;
    QString SocketPath() const;

    // A raw queue (no driver) for the device URI, enabled and accepting jobs. With a make and
    // model, the queue gets a minimal driver description that names it, because a raw queue
    // always reports "Local Raw Printer"; RAW jobs still pass unfiltered.
    bool AddQueue(const QString& name, const QString& deviceUri, QString* error, const QString& makeAndModel = {});
    // cupsdisable (the queue stops: jobs stay pending), cupsenable, cupsreject.
    bool Disable(const QString& name, QString* error);
    bool Enable(const QString& name, QString* error);
    bool Reject(const QString& name, QString* error);

    QString ErrorLog() const;
    // The access log so far (with logEveryRequest, one line per request, naming its operation)
    // and its lines.
    QStringList AccessLog() const;
    qint64 AccessLogLines() const;
    // The lines after the first `from`, once there are atLeast of them (or waitMs has passed).
    QStringList AccessLogSince(qint64 from, qint64 atLeast, int waitMs = 5000) const;
    // Whether a request of that operation is in the access log, waiting up to waitMs for it.
    bool WaitForLoggedRequest(const QString& operation, int waitMs = 5000) const;
    // The scheduler's processor time so far (user and system), in milliseconds.
    qint64 CpuMs() const;

    // A CUPS client tool (lpadmin, lpinfo, lp, lpstat, ipptool ...) on this server, its
    // standard output and error in *output; true when it ended with status 0.
    bool Run(const QString& tool, const QStringList& arguments, QString* output) const;

private:
    CupsServer() = default;
    bool Launch(quint16 port, const Options& options, QString* error);
    bool WriteQueues(const std::vector<Queue>& queues);
    bool MakeServerBin(const ServerPrograms& programs, QString* error);
    bool WaitUntilRunning();
    bool RunTool(const QString& tool, const QStringList& arguments, QString* error) const;
    QString Root(const QString& relative) const;

    QTemporaryDir m_root;
    QProcess m_cupsd;
    quint16 m_port = 0;
    QString m_serverBin = QStringLiteral("/usr/lib/cups");
};

}  // namespace ps::test
