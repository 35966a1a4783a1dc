// From start-up to the main view shown with the values of its page, on the emulated printer
// (the backends, the menu, the page read over the emulated USB route, the window); the half
// second of repainting after the read runs on a fake clock and is not counted. Peak memory
// is reported as a counter.

#include "app/uMain2.h"
#include "backends/Backends.h"
#include "comm/AppContext.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/RecordingUi.h"
#include "session/Startup.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/FolderEnvironment.h"

namespace {

// The resident set's high-water mark of this process, in MB.
double PeakMemoryMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void BM_StartToMainViewWithValues(benchmark::State& state) {
    qputenv("PRINTER_SETTINGS_BACKEND", "emulator");
    QTemporaryDir dir;
    const QString privateFolder = dir.path() + QLatin1Char('/');
    const ps::MainViewLock lock(ps::MainViewLock::DefaultPath(privateFolder));
    for (auto _ : state) {
        QString error;
        const std::unique_ptr<ps::Backends> backends =
            ps::MakeBackends(QStringLiteral(PS_BIN_DIR), privateFolder, &error);
        if (!backends) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        ps::RecordingUi ui;
        ps::FakeClock clock;
        ps::test::FolderEnvironment env(privateFolder);
        ps::AppContext context(ps::TGlobalString::BuiltIn(ps::TProgramLanguage::plEN), ui, env, clock);
        context.spooler = backends->spooler.get();
        context.ports = backends->ports.get();
        context.driver = backends->driver.get();
        context.sharedMemory = backends->sharedMemory.get();
        context.usbStatus = backends->usbStatus;
        // Page 0 (not the stand-alone page 100, which reads an options file next to the program).
        if (ps::RunStartup(context, {QStringLiteral("TX-300"), QStringLiteral("0")}, lock).next !=
            ps::StartupOutcome::Next::MainView) {
            state.SkipWithError("start-up did not reach the main view");
            return;
        }
        ps::TfrmMainView2 view(context);
        view.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.isVisible());
    }
    state.counters["peak_MB"] = PeakMemoryMb();
}
BENCHMARK(BM_StartToMainViewWithValues)->Unit(benchmark::kMillisecond);

}  // namespace
