/*
 * Turns the raw bytes of a job into commands in file order: size check, header check, then one
 * command from each line that is neither blank nor a comment. Names are not checked here;
 * RunCommands does that.
 */
#include "cupsfilter/CommandFile.h"

#include <QRegularExpression>

namespace ps::cupsfilter {

std::optional<QList<FilterCommand>> ParseCommandFile(QByteArrayView file, QString* error) {
    // ReadJob reads at most one byte beyond this limit, enough for a longer job to be refused
    // here.
    if (file.size() > kMaxCommandFileBytes) {
        *error = QStringLiteral("the command file is larger than %1 bytes").arg(kMaxCommandFileBytes);
        return std::nullopt;
    }
    const QStringList lines = QString::fromUtf8(file).split(QRegularExpression(QStringLiteral("\r?\n")));
    if (lines.isEmpty() || !lines.front().startsWith(QLatin1String("#CUPS-COMMAND"))) {
        *error = QStringLiteral("the job is not a command file (no #CUPS-COMMAND line)");
        return std::nullopt;
    }
    QList<FilterCommand> commands;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Words are parted by any white space: one blank each after simplified().
        const QString line = lines.at(i).simplified();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        QStringList words = line.split(QLatin1Char(' '));
        // Braces evaluate left to right, so the name is taken off before the rest is copied:
        // "Clean all" gives the name Clean and the arguments {all}.
        FilterCommand command{words.takeFirst(), words};
        commands.append(command);
    }
    return commands;
}

}  // namespace ps::cupsfilter
