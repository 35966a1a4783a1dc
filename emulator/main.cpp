// printer-emulator: the virtual printer as a network printer on a TCP port (and, with --pty,
// on a serial line; with --usbip, as USB printers over USB/IP), in the foreground until SIGINT
// or SIGTERM.

#include "emulator/Clock.h"
#include "emulator/EmulatorOptions.h"
#include "emulator/PtyServer.h"
#include "emulator/TcpServer.h"
#include "emulator/UsbipServer.h"
#include "emulator/VirtualPrinter.h"

#include <QCoreApplication>

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The type a signal handler may share with the program; -1 means there is no server to wake.
volatile std::sig_atomic_t g_wakeFd = -1;

// Does no more than write one byte, since write() is among the few calls allowed in a signal
// handler. The server's loop does the actual stopping.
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
    // Without this, writing to a connection the client has closed would end the whole process
    // instead of returning an error.
    std::signal(SIGPIPE, SIG_IGN);
}

void PrintError(const QString& text) {
    std::fprintf(stderr, "printer-emulator: %s\n", qPrintable(text));
}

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
        // Exit codes: 2 for wrong options, 1 for a start that fails, 0 for help and a normal stop.
        return 2;
    }
    const EmulatorConfig& config = options.config;

    SystemClock clock;
    // Printer 1 has the options' profile; more of the same model (--usbip-count) differ in
    // their serial numbers and keep their own log and state files.
    const QStringList serials = NumberedSerials(config.profile.serial, config.usbip ? config.usbipCount : 1);
    // Held by pointer, so that a printer keeps its address while the vector grows; the servers
    // refer to these objects. Being declared after the clock and before the servers, the printers
    // are destroyed in the right order between them.
    std::vector<std::unique_ptr<VirtualPrinter>> printers;
    QString error;
    for (int i = 0; i < serials.size(); ++i) {
        PrinterProfile profile = config.profile;
        profile.serial = serials[i];
        auto printer = std::make_unique<VirtualPrinter>(profile, clock);
        const QString log = NumberedFile(config.logFile, i);
        const QString state = NumberedFile(config.stateFile, i);
        if (!log.isEmpty() && !printer->OpenLog(log, &error)) {
            PrintError(QStringLiteral("cannot write the log %1: %2").arg(log, error));
            return 1;
        }
        if (!state.isEmpty() && !printer->UseStateFile(state, &error)) {
            PrintError(QStringLiteral("cannot use the state file %1: %2").arg(state, error));
            return 1;
        }
        // Comes after the state file is loaded, so values from the options win over saved ones. In
        // the other order the file's values could replace them.
        if (!config.values.empty()) {
            printer->Modify([&](PrinterState& s) {
                for (const auto& [id, value] : config.values) s.values[id] = value;
            });
        }
        printer->SetFaults(config.faults);
        printers.push_back(std::move(printer));
    }
    // TCP and the serial line both serve the first printer, which is also the first one exported
    // over USB/IP, so a change made through one way shows in the others.
    VirtualPrinter& printer = *printers.front();

    TcpServer server(printer);
    server.SetMaxClients(config.tcpConnections);
    // The servers are constructed in any case, but listen only when asked for. A failure returns
    // before any of them has been started.
    if (config.tcp && !server.Listen(config.tcpHost, config.tcpPort, &error)) {
        PrintError(QStringLiteral("cannot listen on %1:%2: %3").arg(config.tcpHost).arg(config.tcpPort).arg(error));
        return 1;
    }
    std::vector<VirtualPrinter*> exported;
    for (const auto& p : printers) exported.push_back(p.get());
    UsbipServer usbip(exported);
    if (config.usbip && !usbip.Listen(config.usbipHost, config.usbipPort, &error)) {
        PrintError(QStringLiteral("cannot listen for USB/IP on %1:%2: %3")
                       .arg(config.usbipHost)
                       .arg(config.usbipPort)
                       .arg(error));
        return 1;
    }
    PtyServer pty(printer);
    if (config.pty && !pty.Open(config.ptyLink, &error)) {
        PrintError(error);
        return 1;
    }
    // An IPv6 address contains colons itself, so the brackets set the port apart: ::1 with port
    // 9100 prints as [::1]:9100.
    const auto bracketed = [](const QString& host) {
        return host.contains(u':') ? QStringLiteral("[%1]").arg(host) : host;
    };
    if (config.tcp)
        std::printf("listening %s:%u\n", qPrintable(bracketed(server.Host())), static_cast<unsigned>(server.Port()));
    if (config.usbip)
        std::printf("usbip listening %s:%u\n", qPrintable(bracketed(usbip.Host())),
                    static_cast<unsigned>(usbip.Port()));
    if (config.pty) std::printf("pty %s\n", qPrintable(pty.SlavePath()));
    // Into a pipe, stdout is buffered in blocks; without the flush, a program waiting for these
    // lines would not see them while the servers run.
    std::fflush(stdout);
    if (config.pty) pty.Start();
    for (const QString& note : config.notes) std::fprintf(stderr, "printer-emulator: %s\n", qPrintable(note));
    std::fprintf(stderr, "printer-emulator: %s %s, mechanism %s, serial %s\n", qPrintable(config.profile.maker),
                 qPrintable(config.profile.model), qPrintable(config.profile.mechanism),
                 qPrintable(serials.join(QStringLiteral(", "))));

    // The first server runs here and the stop signals wake it; a second runs on a thread.
    g_wakeFd = config.tcp ? server.WakeFd() : usbip.WakeFd();
    // Installed only once g_wakeFd is set: a signal caught earlier would find -1 and be lost.
    // Until here, SIGINT and SIGTERM keep the action they had at start.
    InstallStopHandlers();
    if (config.tcp) {
        if (config.usbip) usbip.Start();
        // Blocks until a stop signal wakes the server, so everything below is shutdown.
        server.Run();
    } else {
        usbip.Run();
    }
    // Cleared before the servers go away, so that a late signal does not write to a descriptor
    // that is closed or reused.
    g_wakeFd = -1;
    usbip.Stop();
    pty.Stop();

    // Saved after the servers have stopped, so the files hold the final state. A failure is
    // reported but does not keep the other printers from being saved, nor does it change the exit
    // code.
    for (const auto& p : printers) {
        if (!p->SaveState(&error)) PrintError(QStringLiteral("cannot save the state: %1").arg(error));
    }
    std::fprintf(stderr, "printer-emulator: stopped\n");
    return 0;
}
