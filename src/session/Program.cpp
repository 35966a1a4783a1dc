/*
 * Builds the help text and gives both programs the same view of their own file, arguments and
 * output. ProgramHelp joins the fixed texts here with the shared lookup and environment texts.
 * Arguments come in through the local encoding, and Print writes UTF-8.
 */
#include "session/Program.h"

#include "session/MenuLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ps {

namespace {

// Decoded as Latin-1 in ProgramHelp, so characters beyond ASCII in this source text would come out
// garbled. The closing blank line sets off the lookup help that follows.
const char kHelp[] =
    "Usage: printer-settings [PRINTER [RUN_MODE [ITEM_INDEX]]]\n"
    "       printer-settings --help | --version\n"
    "Reads and writes the settings of a Quillory printer.\n"
    "  RUN_MODE 101  export the current values of the base page to the per-printer file, no "
    "window\n"
    "  RUN_MODE 102  fetch the printer's menu afresh (menus of version 1), no window\n"
    "  RUN_MODE 1    the option dialog for item ITEM_INDEX; any other: the main view on that page\n"
    "Without a printer: stand-alone mode, with the ports and menu of printer-settings.ini (found "
    "in\n"
    "the data folders below).\n\n";

// Continues the list that SharedEnvironmentHelp begins, so it has to follow that text directly.
const char kOwnEnvironmentAndExit[] =
    "  XDG_DATA_HOME, XDG_RUNTIME_DIR, TMPDIR  the folders above\n"
    "  XDG_STATE_HOME                 where each printer's TimeData is kept (printer-settings/)\n"
    "Exit status: 0 done (or the window closed); 1 start-up failed (another instance shows its\n"
    "main view, the printer or its menu not found, jobs in the queue, the export failed);\n"
    "2 the backend the environment names cannot start.\n"
    "See printer-settings(1).\n";

}  // namespace

QString ProgramHelp() {
    return QLatin1String(kHelp) + MenuLookupHelp() + QStringLiteral("\nEnvironment:\n") + SharedEnvironmentHelp() +
           QLatin1String(kOwnEnvironmentAndExit);
}

QString ProgramFile() {
    // Needs a QCoreApplication to exist, since Qt takes the path from it.
    const QFileInfo self(QCoreApplication::applicationFilePath());
    // "/usr/bin/printer-settings-gui" is answered as "/usr/bin/printer-settings"; any other file
    // name is returned as it is.
    if (self.fileName() != QLatin1String(kWindowsProgramName)) return self.filePath();
    return self.dir().filePath(QStringLiteral("printer-settings"));
}

QStringList ProgramArguments(int argc, char** argv) {
    QStringList arguments;
    // Starts at 1 to leave out the program's name; without arguments the list is empty.
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void Print(std::FILE* out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Written by length, so a null character does not end the text early. No line break is added.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
}

}  // namespace ps
