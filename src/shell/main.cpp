// printer-settings: started by the printer driver with a printer name, a run mode and an item
// index, or by a user without arguments.

#include "comm/AppContext.h"
#include "menu/GlobalString.h"
#include "platform/Clock.h"
#include "platform/ConsoleUi.h"
#include "platform/InstanceLock.h"
#include "platform/linux/LinuxEnvironment.h"
#include "shell/Backends.h"
#include "shell/Startup.h"
#include "shell/TextView.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// The output is UTF-8 whatever the locale, written by length rather than up to a terminating zero.
void Print(std::FILE* out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
}

// Keep this text plain ASCII: it is decoded as Latin-1 and printed as UTF-8, so other characters
// would come out wrong.
const char kHelp[] =
    "Usage: printer-settings [PRINTER [RUN_MODE [ITEM_INDEX]]]\n"
    "Reads and writes the settings of a Quillory printer.\n"
    "  RUN_MODE 101  export the current values of the base page to the per-printer file, no window\n"
    "  RUN_MODE 102  fetch the printer's menu afresh (menus of version 1), no window\n"
    "  RUN_MODE 1    the option dialog for item ITEM_INDEX; any other: the main view on that page\n"
    "Environment: PRINTER_SETTINGS_BACKEND=cups|emulator, PRINTER_SETTINGS_USB=libusb|emulator,\n"
    "PRINTER_SETTINGS_PRINTERS, PRINTER_SETTINGS_EMULATOR_MENU, PRINTER_SETTINGS_DRIVERS,\n"
    "PRINTER_SETTINGS_LANG=CN|CHT|EN|JP (see README.md).\n";

}  // namespace

// Exit status: 0 after the help text or a printed page, 2 when the backends cannot be made,
// otherwise what RunStartup decided.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Printer Settings"));
    // Drops the program name, since the start-up functions expect the printer name at index 0.
    const QStringList arguments = app.arguments().mid(1);
    // Answered before the backends are created, so help works even where they would fail.
    if (!arguments.isEmpty() && (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h"))) {
        Print(stdout, QString::fromLatin1(kHelp));
        return 0;
    }

    ps::LinuxEnvironment env;
    ps::ConsoleUi ui;
    ps::SystemClock clock;
    QString error;
    const std::unique_ptr<ps::Backends> backends = ps::MakeBackends(QCoreApplication::applicationDirPath(), env.TempPath(), &error);
    if (!backends) {
        Print(stderr, QStringLiteral("printer-settings: %1\n").arg(error));
        return 2;
    }
    // The context is declared after env, ui, clock and backends, so it is destroyed before them.
    // Keep this order.
    ps::AppContext context(ps::TGlobalString::Load(env.SystemLanguageId()), ui, env, clock);
    // These are plain pointers; backends keeps the ownership and must live as long as the context.
    context.spooler = backends->spooler.get();
    context.ports = backends->ports.get();
    context.driver = backends->driver.get();

    // A local of main, so it exists until the program returns, beyond the end of RunStartup.
    const ps::MainViewLock lock;
    const ps::StartupOutcome outcome = ps::RunStartup(context, arguments, lock);
    // Both other outcomes, OptionDialog and MainView, continue to the same text output.
    if (outcome.next == ps::StartupOutcome::Next::Exit) return outcome.exitCode;
    // The windows are not built yet: show the page the main view or option dialog would show.
    Print(stdout, ps::PageAsText(context));
    return 0;
}
