// printer-settings: started by the printer driver with a printer name, a run mode and an item
// index, or by a user without arguments. Run modes 101 and 102 have no window: this program runs
// them itself and loads no window library, so the driver's frequent windowless starts stay
// quick. Every other run mode is handed over (same process, same arguments) to the windows
// program beside it.

#include "backends/Backends.h"
#include "backends/linux/LinuxEnvironment.h"
#include "backends/linux/ProgramExec.h"
#include "base/Version.h"
#include "comm/AppContext.h"
#include "menu/GlobalString.h"
#include "platform/Clock.h"
#include "platform/ConsoleUi.h"
#include "platform/InstanceLock.h"
#include "session/Program.h"
#include "session/Startup.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    const QStringList arguments = ps::ProgramArguments(argc, argv);
    switch (ps::FirstArgumentRequest(arguments)) {
        case ps::ProgramRequest::Help: ps::Print(stdout, ps::ProgramHelp()); return 0;
        case ps::ProgramRequest::Version:
            ps::Print(stdout, ps::VersionLine(QStringLiteral("printer-settings")));
            return 0;
        case ps::ProgramRequest::Run: break;
    }
    const QCoreApplication app(argc, argv);
    const std::uint8_t runMode = ps::ParseCommandLine(arguments).runMode;
    if (runMode != 101 && runMode != 102) {
        const QString windows =
            QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(ps::kWindowsProgramName));
        ps::Print(
            stderr,
            QStringLiteral("printer-settings: the windows cannot start: %1\n").arg(ps::ExecProgram(windows, argv)));
        return 2;
    }
    QCoreApplication::setApplicationName(QStringLiteral("Printer Settings"));

    ps::LinuxEnvironment env;
    ps::SystemClock clock;
    const std::unique_ptr<ps::Backends> backends = ps::MakeBackendsSayingWhy(
        QStringLiteral("printer-settings"), QCoreApplication::applicationDirPath(), env.TempPath());
    if (!backends) return 2;
    ps::ConsoleUi ui;
    ps::AppContext context(ps::TGlobalString::Load(env.SystemLanguageId()), ui, env, clock);
    ps::ConnectBackends(context, *backends);
    ps::MainViewLock lock(ps::MainViewLock::DefaultPath(env.TempPath()));
    // Without windows, start-up ends the run: the export or the menu fetch is all there is.
    return ps::RunStartup(context, arguments, lock).exitCode;
}
