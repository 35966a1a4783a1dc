// A print server's size: a private cupsd on loopback with 250 raw queues, the printers behind
// 200 of them emulated in this process (TCP, socket:// device URIs), and printer-settings-cli
// run as the administrator runs it:
//   BM_ListAt250Queues          printer-settings-cli list --json
//   BM_ApplyTo200Of250Queues    apply of a 30-item profile (10 items differ) to 200 queues,
//                               --jobs 16
//   BM_ApplyTo200WithoutCups    the same through the built-in spooler, for what CUPS costs
// Counters, per run of the program (its wall time is the benchmark's time): per_printer_ms (the
// mean of the printers' elapsedMs), cups_requests (the requests the scheduler logged), the same
// by IPP operation, and cups_cpu_ms (the scheduler's processor time: what CUPS costs).
//
// PS_BENCH_CLI names another printer-settings-cli to run (one built from an earlier revision,
// to compare in one run). Needs root (the private cupsd runs its backends as lp); skipped
// otherwise.

#include "emulator/MenuProfile.h"
#include "emulator/TcpServer.h"
#include "emulator/VirtualPrinter.h"
#include "platform/Clock.h"
#include "support/CupsServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "ProfilePair.h"

namespace {

const QString kMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
constexpr int kQueues = 250;
constexpr int kPrinters = 200;
constexpr int kJobs = 16;
constexpr int kProfileItems = 30;
constexpr int kDiffering = 10;
constexpr int kRunTimeoutMs = 600000;

struct Server {
    Server() {
        ps::emu::PrinterProfile profile;
        ps::emu::MenuFacts facts;
        ps::emu::MenuProfile::Load(kMenu, profile, &facts, nullptr);
        profile.AddBuiltInItems();
        ps::test::CupsServer::Options options;
        options.logEveryRequest = true;
        for (int i = 1; i <= kQueues; ++i) {
            // The queues past the printers point at a port nobody listens on; list never
            // connects to a printer.
            quint16 port = 9;
            if (i <= kPrinters) {
                printers.push_back(std::make_unique<ps::emu::VirtualPrinter>(profile, clock));
                servers.push_back(std::make_unique<ps::emu::TcpServer>(*printers.back()));
                servers.back()->Listen(QStringLiteral("127.0.0.1"), 0);
                servers.back()->Start();
                port = servers.back()->Port();
                names << QStringLiteral("Q%1").arg(i);
            }
            ini += QStringLiteral("[Printer Q%1]\nPort=SOCKET://127.0.0.1:%2\nDriver=Quillory TX-300\n\n")
                       .arg(i)
                       .arg(port);
            options.queues.push_back({QStringLiteral("Q%1").arg(i), QStringLiteral("socket://127.0.0.1:%1").arg(port),
                                      QStringLiteral("Quillory TX-300")});
        }
        cups = ps::test::CupsServer::Start(options, &error);
        QFile file(home.filePath(QStringLiteral("printers.ini")));
        if (file.open(QIODevice::WriteOnly)) file.write(ini.toUtf8());
        QDir().mkpath(home.filePath(QStringLiteral("drivers/3")));
        QFile::copy(kMenu, home.filePath(QStringLiteral("drivers/3/TX-300_Settings.Dat")));
    }
    ~Server() {
        for (auto& server : servers) server->Stop();
    }

    // Runs printer-settings-cli on the CUPS queues (or the same printers in the built-in
    // spooler); its standard output in *out.
    int Run(const QStringList& arguments, QString* out = nullptr, bool builtInSpooler = false) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PRINTER_SETTINGS_BACKEND"),
                   builtInSpooler ? QStringLiteral("emulator") : QStringLiteral("cups"));
        env.insert(QStringLiteral("PRINTER_SETTINGS_PRINTERS"), home.filePath(QStringLiteral("printers.ini")));
        env.insert(QStringLiteral("PRINTER_SETTINGS_USB"), QStringLiteral("emulator"));
        env.insert(QStringLiteral("PRINTER_SETTINGS_DRIVERS"), home.filePath(QStringLiteral("drivers")));
        env.insert(QStringLiteral("PRINTER_SETTINGS_LANG"), QStringLiteral("EN"));
        env.insert(QStringLiteral("CUPS_SERVER"), cups->Address());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        program.setProcessEnvironment(env);
        const QString cli = qEnvironmentVariable("PS_BENCH_CLI", QStringLiteral(PS_BIN_DIR "/printer-settings-cli"));
        program.start(cli, arguments);
        if (!program.waitForFinished(kRunTimeoutMs)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        if (out) *out = QString::fromUtf8(program.readAllStandardOutput());
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    ps::SystemClock clock;
    std::vector<std::unique_ptr<ps::emu::VirtualPrinter>> printers;
    std::vector<std::unique_ptr<ps::emu::TcpServer>> servers;
    QStringList names;
    QString ini;
    QTemporaryDir home;
    QString error;
    std::unique_ptr<ps::test::CupsServer> cups;
};

Server* TheServer(benchmark::State& state) {
    static Server* server = nullptr;
    if (!server) {
        if (const QString why = ps::test::CupsServer::UnavailableReason(); !why.isEmpty()) {
            state.SkipWithError(why.toStdString().c_str());
            return nullptr;
        }
        server = new Server;  // kept to the end of the program: both benchmarks use it
    }
    if (!server->cups) {
        state.SkipWithError((QStringLiteral("cupsd did not start: ") + server->error).toStdString().c_str());
        return nullptr;
    }
    return server;
}

// The scheduler's requests and processor time over a run.
struct CupsCost {
    explicit CupsCost(const ps::test::CupsServer& cups)
        : m_cups(cups), m_requests(cups.AccessLogLines()), m_cpuMs(cups.CpuMs()) {}
    // The requests and processor time; the requests also by operation (the access log
    // names it second to last: "... 200 305 Get-Printer-Attributes successful-ok").
    void Add() {  // once, at the end
        const QStringList lines = m_cups.AccessLog().mid(m_requests);
        requests += lines.size();
        for (const QString& line : lines) {
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() >= 2) ++byOperation[words.at(words.size() - 2)];
        }
        cpuMs += m_cups.CpuMs() - m_cpuMs;
    }
    const ps::test::CupsServer& m_cups;
    qint64 m_requests;
    qint64 m_cpuMs;
    qint64 requests = 0;
    qint64 cpuMs = 0;
    std::map<QString, qint64> byOperation;
};

// The cost counters, per iteration.
void ReportCost(benchmark::State& state, const CupsCost& total) {
    state.counters["cups_requests"] =
        benchmark::Counter(static_cast<double>(total.requests), benchmark::Counter::kAvgIterations);
    state.counters["cups_cpu_ms"] =
        benchmark::Counter(static_cast<double>(total.cpuMs), benchmark::Counter::kAvgIterations);
    for (const auto& [operation, count] : total.byOperation)
        state.counters[operation.toStdString()] =
            benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
}

void BM_ListAt250Queues(benchmark::State& state) {
    Server* server = TheServer(state);
    if (!server) return;
    CupsCost cost(*server->cups);
    for (auto _ : state) {
        QString text;
        if (server->Run({QStringLiteral("list"), QStringLiteral("--json")}, &text) != 0) {
            state.SkipWithError("list failed");
            return;
        }
        const qsizetype listed =
            QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("printers")).toArray().size();
        if (listed != kQueues) state.SkipWithError("not every queue listed");
    }
    cost.Add();
    ReportCost(state, cost);
}

// Two profiles of 30 items: the printers' own values (a) and the same with 10 changed (b).
bool MakeProfiles(Server& server, QString& a, QString& b) {
    return ps::bench::MakeProfilePair(
        [&](const QStringList& arguments, QString* out) { return server.Run(arguments, out); }, QStringLiteral("Q1"),
        QDir(server.home.path()), kProfileItems, kDiffering, a, b);
}

void Apply(benchmark::State& state, bool builtInSpooler) {
    Server* server = TheServer(state);
    if (!server) return;
    QString a;
    QString b;
    if (!MakeProfiles(*server, a, b)) {
        state.SkipWithError("the profiles could not be made");
        return;
    }
    bool toB = true;
    double perPrinterMs = 0;
    int runs = 0;
    CupsCost cost(*server->cups);
    for (auto _ : state) {
        QString text;
        const QStringList arguments =
            QStringList{QStringLiteral("apply"), toB ? b : a} + server->names +
            QStringList{QStringLiteral("--jobs"), QString::number(kJobs), QStringLiteral("--json")};
        if (server->Run(arguments, &text, builtInSpooler) != 0) {
            state.SkipWithError("apply did not confirm every change");
            return;
        }
        const QJsonArray printers =
            QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("printers")).toArray();
        if (printers.size() != kPrinters) state.SkipWithError("not every printer reported");
        for (const QJsonValue& p : printers) {
            if (p.toObject().value(QStringLiteral("verified")).toInt() != kDiffering)
                state.SkipWithError("not 10 items changed");
            perPrinterMs += p.toObject().value(QStringLiteral("elapsedMs")).toDouble();
        }
        runs += static_cast<int>(printers.size());
        toB = !toB;
    }
    state.counters["per_printer_ms"] = runs ? perPrinterMs / runs : 0;
    cost.Add();
    ReportCost(state, cost);
}

void BM_ApplyTo200Of250Queues(benchmark::State& state) {
    Apply(state, false);
}
// The same printers in the built-in spooler: the difference is what CUPS costs.
void BM_ApplyTo200WithoutCups(benchmark::State& state) {
    Apply(state, true);
}

BENCHMARK(BM_ListAt250Queues)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyTo200Of250Queues)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyTo200WithoutCups)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
