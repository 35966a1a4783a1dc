/*
 * Turns the program's arguments into the start state kept in AppContext. ParseCommandLine reads
 * the texts, PrinterFileName makes a usable file name from the printer name, and ApplyCommandLine
 * stores the results and creates the folder. ReadProgramIni opens the path that ApplyCommandLine
 * sets, so it has to run after it.
 */
#include "shell/Startup.h"

#include "base/Diag.h"
#include "comm/AppContext.h"
#include "menu/IniFile.h"
#include "platform/Environment.h"

#include <QCryptographicHash>
#include <QDir>

namespace ps {
namespace {

// File names are at most 255 bytes; room is left for ".ini", ".DAT" and a hash.
constexpr qsizetype kMaxNameBytes = 180;

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    line.hasArguments = !arguments.isEmpty();
    if (!line.hasArguments) return line;
    line.printerName = arguments[0];
    // The mask wraps larger numbers: "257" becomes 1 and "356" becomes 100, the same as no run
    // mode at all.
    if (arguments.size() >= 2) line.runMode = static_cast<std::uint8_t>(ParseInteger(arguments[1]).value_or(0) & 0xFF);
    if (arguments.size() >= 3) line.currentItemIndex = ParseInteger(arguments[2]).value_or(0);
    return line;
}

QString PrinterFileName(const QString& printerName) {
    QString name;
    name.reserve(printerName.size());
    for (QChar c : printerName) {
        const bool unsafe = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127;
        name += unsafe ? QLatin1Char('_') : c;
    }
    // An empty name becomes "_", "." becomes "_." and ".." becomes "_..", so none of them stands
    // for a directory.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name.prepend(QLatin1Char('_'));
    if (name.toUtf8().size() > kMaxNameBytes) {
        // The hash is taken from the original name, so long names that differ only in replaced
        // characters still get different files. A dash and 16 hex digits take 17 bytes, which
        // leaves 163 of the 180 for the name itself.
        const QByteArray hash =
            QCryptographicHash::hash(printerName.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
        while (name.toUtf8().size() > kMaxNameBytes - 17) name.chop(1);
        // chop(1) removes one UTF-16 unit and can split a surrogate pair; the half left over is no
        // valid character, so it goes too.
        if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
        name += QLatin1Char('-') + QString::fromLatin1(hash);
    }
    return name;
}

bool ApplyCommandLine(AppContext& context, const QStringList& arguments, QString& error) {
    context.arguments = arguments;
    context.menuFetched = false;
    context.printerName.clear();
    context.currentPageId = 100;
    context.runMode = 100;
    context.readCounter = 0;

    const CommandLine line = ParseCommandLine(arguments);
    if (!line.hasArguments) {
        DiagText(QStringLiteral("以無參數的方式運行程序。"));
        return true;
    }
    if (arguments.size() >= 2) context.currentPageId = line.runMode;
    if (arguments.size() >= 3) context.currentItemIndex = line.currentItemIndex;
    // The second argument is both page id and run mode; with a printer name alone both stay 100.
    context.runMode = context.currentPageId;
    context.printerName = line.printerName;

    const QString temp = context.env.TempPath();
    if (temp.isEmpty()) {
        error = QStringLiteral("No private temporary folder could be made for this user.");
        return false;
    }
    // The parts are joined without a separator, so TempPath() has to end in a slash.
    const QString folder = temp + QStringLiteral("Quillory Printer/");
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("The folder %1 could not be created.").arg(folder);
        return false;
    }
    context.printerFileStem = folder + PrinterFileName(context.printerName);
    context.programIniFile = context.printerFileStem + QStringLiteral(".ini");
    return true;
}

void ReadProgramIni(AppContext& context) {
    const std::optional<IniFile> ini = IniFile::Open(context.programIniFile);
    const QString section = QStringLiteral("ReadPrinter");
    context.readCounter = ini ? ini->ReadInteger(section, QStringLiteral("Count"), 0) : 0;
    context.lastReadResult = ini ? ini->ReadInteger(section, QStringLiteral("Last"), 0) != 0 : false;
}

}  // namespace ps
