// printer-settings-cli: the printers' settings from scripts. Needs no display.

#include "backends/Backends.h"
#include "backends/linux/LibraryVersions.h"
#include "backends/linux/LinuxEnvironment.h"
#include "backends/linux/Terminal.h"
#include "cli/Cli.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <mutex>

namespace {

void Write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    // Flushing after each piece keeps text written to stdout and stderr in turn in its order when
    // both end up in one place.
    std::fflush(stream);
}

// An XDG_STATE_HOME that is set but empty counts as unset: the folder is then
// .local/state/printer-settings under the home folder, while a value of /tmp/s gives
// /tmp/s/printer-settings.
QString StateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/printer-settings");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("printer-settings-cli"));
    const QStringList arguments = app.arguments().mid(1);
    ps::cli::Output out([](const QString& text) { Write(stdout, text); },
                        [](const QString& text) { Write(stderr, text); }, ps::StandardErrorIsTerminal());
    // The empty test comes first because front() needs an element. The help switches count
    // anywhere among the arguments, --version and check-menu only as the first one; such a run
    // reaches Run with no backend made.
    const bool onlyText = arguments.isEmpty() || arguments.contains(QLatin1String("--help")) ||
                          arguments.contains(QLatin1String("-h")) || arguments.front() == QLatin1String("--version") ||
                          arguments.front() == QLatin1String("check-menu");
    ps::cli::Services services;
    ps::LinuxEnvironment env;
    ps::SystemClock clock;
    std::mutex usbLane;
    services.env = &env;
    services.clock = &clock;
    services.stateFolder = StateFolder();
    services.usbLane = &usbLane;
    // The services hold plain pointers into this object, so it is declared outside the if and
    // lives until Run has returned, as do env, clock and usbLane.
    std::unique_ptr<ps::Backends> backends;
    if (!onlyText) {
        backends = ps::MakeBackendsSayingWhy(QStringLiteral("printer-settings-cli"),
                                             QCoreApplication::applicationDirPath(), env.TempPath());
        // Without backends the program ends with exit status 2 and Run is not called.
        if (!backends) return 2;
        services.spooler = backends->spooler.get();
        services.ports = backends->ports.get();
        services.driver = backends->driver.get();
        services.sharedMemory = backends->sharedMemory.get();
        services.usbStatus = backends->usbStatus;
        services.usb = backends->usb.get();
        services.backendDescription = backends->description;
        services.libraryVersions = ps::LibraryVersions();
        services.exchangeLog = backends->exchangeLog.get();
    }
    return ps::cli::Run(arguments, services, out);
}
