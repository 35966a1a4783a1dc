#pragma once

// The job a desktop's printer panel sends for a maintenance button: a file of MIME type
// application/vnd.cups-command, "#CUPS-COMMAND" on its first line, then one command a line with
// its arguments ("Clean all", "ReportLevels"); other lines starting with '#' are comments.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ps::cupsfilter {

struct FilterCommand {
    QString name;
    QStringList arguments;
};

// The largest command file taken; the panels send a few dozen bytes.
inline constexpr qsizetype kMaxCommandFileBytes = 64 * 1024;

// The commands in order; nullopt with the reason in *error for a file that is no command file.
std::optional<QList<FilterCommand>> ParseCommandFile(QByteArrayView file, QString* error);

}  // namespace ps::cupsfilter
