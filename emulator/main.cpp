// printer-emulator: the virtual printer as a network printer on a TCP port (and, with --pty,
// on a serial line), in the foreground until SIGINT or SIGTERM.

#include "emulator/Clock.h"
#include "emulator/EmulatorOptions.h"
#include "emulator/PtyServer.h"
#include "emulator/TcpServer.h"
#include "emulator/VirtualPrinter.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_wakeFd = -1;

extern "C" void OnStopSignal(int) {
    const int fd = g_wakeFd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
}

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void PrintError(const QString& text) { std::fprintf(stderr, "printer-emulator: %s\n", qPrintable(text)); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("printer-emulator"));
    using namespace ps::emu;

    const ParsedOptions options = ParseEmulatorOptions(QCoreApplication::arguments());
    if (options.outcome == ParsedOptions::Outcome::Help) {
        std::fputs(qPrintable(options.text), stdout);
        return 0;
    }
    if (options.outcome == ParsedOptions::Outcome::Error) {
        PrintError(options.text);
        PrintError(QStringLiteral("try --help"));
        return 2;
    }
    const EmulatorConfig& config = options.config;

    SystemClock clock;
    VirtualPrinter printer(config.profile, clock);
    QString error;
    if (!config.logFile.isEmpty() && !printer.OpenLog(config.logFile, &error)) {
        PrintError(QStringLiteral("cannot write the log %1: %2").arg(config.logFile, error));
        return 1;
    }
    if (!config.stateFile.isEmpty() && !printer.UseStateFile(config.stateFile, &error)) {
        PrintError(QStringLiteral("cannot use the state file %1: %2").arg(config.stateFile, error));
        return 1;
    }
    if (!config.values.empty()) {
        printer.Modify([&](PrinterState& s) {
            for (const auto& [id, value] : config.values) s.values[id] = value;
        });
    }
    printer.SetFaults(config.faults);

    TcpServer server(printer);
    if (!server.Listen(config.tcpHost, config.tcpPort, &error)) {
        PrintError(QStringLiteral("cannot listen on %1:%2: %3").arg(config.tcpHost).arg(config.tcpPort).arg(error));
        return 1;
    }
    PtyServer pty(printer);
    if (config.pty && !pty.Open(config.ptyLink, &error)) {
        PrintError(error);
        return 1;
    }
    const QString host = server.Host().contains(u':') ? QStringLiteral("[%1]").arg(server.Host()) : server.Host();
    std::printf("listening %s:%u\n", qPrintable(host), static_cast<unsigned>(server.Port()));
    if (config.pty) std::printf("pty %s\n", qPrintable(pty.SlavePath()));
    std::fflush(stdout);
    if (config.pty) pty.Start();
    for (const QString& note : config.notes) std::fprintf(stderr, "printer-emulator: %s\n", qPrintable(note));
    std::fprintf(stderr, "printer-emulator: %s %s, mechanism %s, serial %s\n", qPrintable(config.profile.maker),
                 qPrintable(config.profile.model), qPrintable(config.profile.mechanism), qPrintable(config.profile.serial));

    g_wakeFd = server.WakeFd();
    InstallStopHandlers();
    server.Run();
    g_wakeFd = -1;
    pty.Stop();

    if (!printer.SaveState(&error)) PrintError(QStringLiteral("cannot save the state: %1").arg(error));
    std::fprintf(stderr, "printer-emulator: stopped\n");
    return 0;
}
