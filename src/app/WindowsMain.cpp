// printer-settings-gui: the windows of printer-settings, which hands its run modes with windows
// over to this program (main.cpp). Started on its own it runs every run mode as printer-settings
// does; run modes 101 and 102 still open no window and need no display.

#include "app/ItemDialogs.h"
#include "app/QtTranslations.h"
#include "app/RunModeOneWindows.h"
#include "app/uMain2.h"
#include "backends/Backends.h"
#include "backends/linux/LinuxEnvironment.h"
#include "base/TextFormat.h"
#include "base/Version.h"
#include "comm/AppContext.h"
#include "dialogs/uSetItem.h"
#include "menu/GlobalString.h"
#include "menu/Scheme.h"
#include "platform/Clock.h"
#include "platform/ConsoleUi.h"
#include "platform/InstanceLock.h"
#include "session/Program.h"
#include "session/Startup.h"
#include "widgets/ItemPicture.h"
#include "widgets/QtUi.h"
#include "widgets/uAbout.h"
#include "widgets/uWarning.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <memory>

namespace {

const char kHelp[] =
    "Usage: printer-settings-gui [PRINTER [RUN_MODE [ITEM_INDEX]]]\n"
    "       printer-settings-gui --help | --version\n"
    "The windows of printer-settings, which hands its run modes with windows over to this program.\n"
    "Start printer-settings instead; see printer-settings --help and printer-settings-gui(1).\n";

}  // namespace

int main(int argc, char** argv) {
    const QStringList arguments = ps::ProgramArguments(argc, argv);
    switch (ps::FirstArgumentRequest(arguments)) {
        case ps::ProgramRequest::Help: ps::Print(stdout, QLatin1String(kHelp)); return 0;
        case ps::ProgramRequest::Version:
            ps::Print(stdout, ps::VersionLine(QLatin1String(ps::kWindowsProgramName)));
            return 0;
        case ps::ProgramRequest::Run: break;
    }
    const std::uint8_t runMode = ps::ParseCommandLine(arguments).runMode;
    const bool windowless = runMode == 101 || runMode == 102;

    // The windowless run modes never touch a display.
    std::unique_ptr<QCoreApplication> app =
        windowless ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Printer Settings"));
    if (!windowless) QApplication::setWindowIcon(ps::ApplicationIcon());

    ps::LinuxEnvironment env;
    ps::SystemClock clock;
    const std::unique_ptr<ps::Backends> backends = ps::MakeBackendsSayingWhy(
        QStringLiteral("printer-settings"), QCoreApplication::applicationDirPath(), env.TempPath());
    if (!backends) return 2;
    ps::ConsoleUi consoleUi;
    ps::QtUi* qtUi = nullptr;
    std::unique_ptr<ps::QtUi> ownedQtUi;
    if (!windowless) {
        ownedQtUi = std::make_unique<ps::QtUi>();
        qtUi = ownedQtUi.get();
    }
    ps::Ui& ui = qtUi ? static_cast<ps::Ui&>(*qtUi) : consoleUi;
    ps::AppContext context(ps::TGlobalString::Load(env.SystemLanguageId()), ui, env, clock);
    // The message boxes' own buttons in the program language, where Qt's translations are installed.
    const std::unique_ptr<QTranslator> qtTranslation =
        windowless ? nullptr : ps::InstallQtTranslation(context.messages.Language);
    ps::ConnectBackends(context, *backends);
    if (qtUi) qtUi->SetWaitingSource(&context.messages, &context.printerName);

    ps::MainViewLock lock(ps::MainViewLock::DefaultPath(env.TempPath()));
    const ps::StartupOutcome outcome = ps::RunStartup(context, arguments, lock);
    if (outcome.next == ps::StartupOutcome::Next::Exit) return outcome.exitCode;
    if (outcome.next == ps::StartupOutcome::Next::OptionDialog) {
        // An item index the page does not have: say so rather than show an empty dialog.
        ps::TSettingItem item;
        if (!context.menu->GetItem(context.currentPageId, context.currentItemIndex, item)) {
            ui.MessageBox(ps::FormatText(context.messages.OutOfIndex, {context.currentItemIndex}),
                          context.messages.ErrorTitle, ps::MsgIcon::Error);
            return 1;
        }
        // The option dialog is the main window: closing it ends the program.
        ps::TfrmSetItem dialog(context);
        qtUi->SetOwner(&dialog);
        const auto toolWindows = ps::CreateRunModeOneToolWindows(context);
        const ps::TAboutBox about(&dialog);
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        return app->exec();
    }

    // Another instance that opened its main view since the check keeps it.
    if (!lock.Claim() && lock.HeldByAnotherInstance()) return 0;
    ps::TfrmMainView2 view(context);
    QObject::connect(&view, &ps::TfrmMainView2::dialogRequested, &view,
                     [&](const QString& className) { ps::OpenItemDialog(context, className, &view); });
    qtUi->SetOwner(&view);
    const ps::TfrmWarning warning(context.messages, &view);
    const ps::TAboutBox about(&view);
    // Centred on the screen (there is no owner window to centre on) and brought to the front.
    if (const QScreen* screen = view.screen()) view.move(screen->availableGeometry().center() - view.rect().center());
    view.show();
    view.raise();
    view.activateWindow();
    return app->exec();
}
