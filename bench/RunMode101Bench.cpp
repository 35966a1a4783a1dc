// Run mode 101 as the printer driver starts it: the whole process on the built-in emulated
// printer (start, backends, menu, one page read, the current-values file). The menu's own
// pauses (the worker's sleep before it reads) are the printer's time, not the program's; the
// counter own_ms is the wall time without them. The process is started with posix_spawn, as
// a driver's shell would; QProcess adds a tenth of a second of its own here.

#include "menu/IniFile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace {

// Runs the program once; its exit code, or -1 when it could not run or did not exit.
int Run(const QByteArray& program, const std::vector<QByteArray>& environment) {
    QByteArray printer = "TX-300";
    QByteArray mode = "101";
    char* argv[] = {const_cast<char*>(program.constData()), printer.data(), mode.data(), nullptr};
    std::vector<char*> envp;
    for (const QByteArray& entry : environment) envp.push_back(const_cast<char*>(entry.constData()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void BM_RunMode101Process(benchmark::State& state) {
    QTemporaryDir runtime;  // private (0700), so the program takes it for its temp folder
    QTemporaryDir data;
    std::vector<QByteArray> environment;
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray text(*entry);
        if (!text.startsWith("XDG_RUNTIME_DIR=") && !text.startsWith("XDG_DATA_HOME=") &&
            !text.startsWith("PRINTER_SETTINGS_"))
            environment.push_back(text);
    }
    environment.push_back("PRINTER_SETTINGS_BACKEND=emulator");
    environment.push_back("XDG_RUNTIME_DIR=" + runtime.path().toLocal8Bit());
    environment.push_back("XDG_DATA_HOME=" + data.path().toLocal8Bit());
    // BENCH_PROGRAM names another build's program, to compare two builds in one run.
    const QByteArray program = qEnvironmentVariableIsSet("BENCH_PROGRAM") ? qgetenv("BENCH_PROGRAM")
                                                                          : QByteArray(PS_BIN_DIR "/printer-settings");
    const std::optional<ps::IniFile> menu =
        ps::IniFile::Open(QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"));
    if (!menu) {
        state.SkipWithError("the sample menu cannot be read");
        return;
    }
    const double pausesMs = menu->ReadInteger(QStringLiteral("GlobalSettings"), QStringLiteral("SleepBeforeRead"), 30);
    // The first run in a new folder fetches the printer's menu (a version-1 menu) and keeps it;
    // the driver's later runs find it there.
    if (Run(program, environment) != 0) {
        state.SkipWithError("run mode 101 failed");
        return;
    }
    double wallMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (Run(program, environment) != 0) {
            state.SkipWithError("run mode 101 failed");
            return;
        }
        wallMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["pauses_ms"] = pausesMs;
    state.counters["own_ms"] = runs > 0 ? wallMs / runs - pausesMs : 0;
}
BENCHMARK(BM_RunMode101Process)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
