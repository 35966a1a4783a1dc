// printer-menu-check: loads a menu file as the program does and lists what it holds, so that
// people who write menu files see their pages, items and value titles, and every rule error.
// Exit status: 0 clean, 1 rule errors reported, 2 the menu cannot be used; warnings (a mechanism
// code the program does not know) go to stderr and leave the status as it is.

#include "backends/linux/LinuxEnvironment.h"
#include "base/Version.h"
#include "checker/MenuReport.h"
#include "menu/GlobalString.h"
#include "menu/Scheme.h"
#include "platform/ConsoleUi.h"
#include "platform/DataFolders.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// The text goes out as UTF-8 whatever the locale, and by byte count rather than as a format
// string, so a percent sign in a menu title prints as it stands.
void Print(std::FILE* out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && args[0] == QLatin1String("--version")) {
        Print(stdout, ps::VersionLine(QStringLiteral("printer-menu-check")));
        return 0;
    }
    if (args.size() != 1 || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        Print(stdout, QStringLiteral(
                          "Usage: printer-menu-check MENU_FILE\n"
                          "       printer-menu-check --help | --version\n"
                          "Loads a printer menu file (global settings and items) as Printer Settings does and\n"
                          "lists its pages, items and value titles. Rule errors and warnings are reported on stderr.\n"
                          "A MENU_FILE that is not there as given is looked for in $XDG_DATA_HOME/printer-settings,\n"
                          "then in the installed ../share/printer-settings, then beside the program\n"
                          "(e.g. Scheme/TX-300_Settings.Dat, the sample menu).\n"
                          "The language of texts and rules: PRINTER_SETTINGS_LANG=CN|CHT|EN|JP (default: locale).\n"
                          "The code page of menu files neither UTF-16 nor UTF-8: PRINTER_SETTINGS_CODEPAGE\n"
                          "(default GB18030).\n"));
        // Both reasons for the usage text end here: a single argument can only have been --help or
        // -h, which is success, while no argument or several, such as two file names, is status 2.
        return args.size() == 1 ? 0 : 2;
    }
    QString file = args[0];
    if (!QFileInfo(file).isFile()) {
        const QString found = ps::FindDataFile(ps::DataFolders(QCoreApplication::applicationDirPath()), file);
        // A name found nowhere stays as typed, so the error below quotes what the user gave. A
        // file that exists as given is not looked for in the data folders.
        if (!found.isEmpty()) file = found;
    }
    if (!QFileInfo(file).isFile()) {
        Print(stderr, QStringLiteral("error: %1: no such menu file\n").arg(file));
        return 2;
    }

    if (const QString why = ps::WhyNoMenu(file); !why.isEmpty()) {
        Print(stderr, QStringLiteral("error: %1: %2\n").arg(file, why));
        return 2;
    }
    ps::LinuxEnvironment env;
    const ps::TGlobalString messages = ps::TGlobalString::Load(env.SystemLanguageId());
    ps::ConsoleUi ui;
    ps::TSchemeOptions2 menu(messages);
    // Each notice becomes one message box call, and the console's count of them decides between
    // status 0 and 1 at the end. The handler calls this too, so notices gathered before a load
    // broke off are still shown.
    const auto sayNotices = [&] {
        for (const ps::MenuNotice& notice : menu.TakeNotices())
            ui.MessageBox(notice.text, notice.caption, ps::MsgIcon::Error, ps::MsgButtons::Ok);
    };
    try {
        menu.LoadFromFile(file);
        menu.LoadPrinterMenu(file);
    } catch (const ps::MenuRuleError& e) {
        sayNotices();
        // A rule error thrown by either load step ends the run with 2, even when the notices alone
        // would have given 1, and no report is printed.
        Print(stderr, QStringLiteral("error: %1: %2\n").arg(file, e.Message()));
        return 2;
    }
    sayNotices();
    Print(stdout, ps::MenuReport(menu));
    // Warnings bypass the console's message count, so a menu with warnings but no notices still
    // ends with 0.
    for (const QString& warning : ps::MenuWarnings(menu))
        Print(stderr, QStringLiteral("warning: %1: %2\n").arg(file, warning));
    if (ui.MessageCount() > 0) {
        Print(stderr, QStringLiteral("%1: %2 rule error(s)\n").arg(file).arg(ui.MessageCount()));
        return 1;
    }
    return 0;
}
