// A ReportLevels job of our CUPS command filter, in-process, on the emulated printer behind its
// TCP server: the job's whole work (the queue's menu found as the filter finds it, the two
// counter queries with the menu's pauses on a real clock, the marker report) over a real socket
// that stands where the socket backend and its back channel are. The counter pauses_ms says
// what the printer's pauses are; the job should take them plus at most 100 ms.

#include "backends/linux/LinuxDeviceTransport.h"
#include "backends/linux/PosixSharedMemory.h"
#include "cupsfilter/FilterJob.h"
#include "emulator/MenuProfile.h"
#include "emulator/TcpServer.h"
#include "emulator/VirtualPrinter.h"
#include "platform/Clock.h"
#include "platform/DeviceTransport.h"
#include "platform/PrinterLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/FolderEnvironment.h"

namespace {

const QString kMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
// SleepBeforeRead of the sample menu, before each of the two queries.
constexpr int kPausesMs = 2 * 50;

// The socket backend's part: the job's bytes to the printer, the printer's answer back.
class SocketLine final : public ps::PrinterLine {
public:
    explicit SocketLine(std::unique_ptr<ps::DeviceConnection> connection) : m_connection(std::move(connection)) {}
    bool Send(QByteArrayView data, int timeoutMs) override {
        return m_connection->Write(data, timeoutMs) == data.size();
    }
    QByteArray Receive(qint64 maxBytes, int timeoutMs, bool* ok) override {
        return m_connection->Read(maxBytes, timeoutMs, ok);
    }

private:
    std::unique_ptr<ps::DeviceConnection> m_connection;
};

void BM_FilterReportLevelsJob(benchmark::State& state) {
    QString error;
    ps::emu::PrinterProfile profile;
    ps::emu::MenuFacts facts;
    ps::emu::MenuProfile::Load(kMenu, profile, &facts, &error);
    profile.AddBuiltInItems();
    ps::SystemClock clock;
    ps::emu::VirtualPrinter printer(profile, clock);
    ps::emu::TcpServer server(printer);
    if (!server.Listen(QStringLiteral("127.0.0.1"), 0, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    server.Start();
    // The queue's data: the driver's menu file of the model, as the package installs it.
    QTemporaryDir data;
    QDir().mkpath(data.filePath(QStringLiteral("drivers/3")));
    QFile::copy(kMenu, data.filePath(QStringLiteral("drivers/3/TX-300_Settings.Dat")));
    ps::test::FolderEnvironment env(data.path() + QLatin1Char('/'));
    ps::PosixSharedMemory memory;
    ps::LinuxDeviceTransport transport;
    ps::cupsfilter::FilterJob job;
    job.printer = QStringLiteral("Desk");
    job.makeAndModel = QStringLiteral("Quillory TX-300");
    job.dataFolders = {data.path()};
    job.commands = {{QStringLiteral("ReportLevels"), {}}};
    int lines = 0;
    for (auto _ : state) {
        // Every job has its own connection, as every job has its own backend.
        std::unique_ptr<ps::DeviceConnection> connection =
            transport.Connect(QStringLiteral("SOCKET://127.0.0.1:%1").arg(server.Port()), &error);
        SocketLine line(std::move(connection));
        const int status = ps::cupsfilter::RunFilterJob(job, line, memory, env, clock, [&](const QString& said) {
            if (said.startsWith(QLatin1String("ATTR: marker-"))) ++lines;
        });
        if (status != 0) state.SkipWithError("the job failed");
    }
    server.Stop();
    state.counters["pauses_ms"] = kPausesMs;
    state.counters["marker_reports"] = benchmark::Counter(lines, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FilterReportLevelsJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
