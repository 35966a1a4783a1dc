#pragma once

// The commands of printer-settings-cli. Each takes the parsed command line and returns its exit
// code with one JSON document and the readable text of the same result; the dispatcher prints
// the one the user asked for. Messages go to standard error as they happen.

#include "cli/CliTypes.h"

#include <QJsonObject>
#include <QStringList>

namespace ps::cli {

struct Args {
    QString command;
    QStringList positional;
    bool json = false;
    bool help = false;
    bool force = false;
    bool clone = false;
    bool check = false;
    bool refresh = false;
    bool itemByItem = false;   // set, restore, apply: one write and read-back per item
    bool names = false;        // list, items: names alone, one a line (scripts, shell completion)
    bool offline = false;      // items: the menu already known only; nothing is sent to the printer
    bool openMetrics = false;  // levels: the OpenMetrics text format
    QString page;
    QString output;
    QString log;     // --log FILE: the exchange log
    QString report;  // doctor --report FILE
    int jobs = 4;
};

struct Request {
    const Args& args;
    const Services& services;
    Output& out;
};

struct Result {
    Exit exit = Exit::Done;
    QJsonObject json;  // without the version and command fields, which the dispatcher adds
    QString text;
};

// A usage error: says so on stderr and returns exit 2.
Result UsageError(Output& out, const QString& message);
// A failure that ends the command: says so on stderr.
Result Failure(Output& out, Exit exit, const QString& message);
// Columns padded to their widest cell.
QString Table(const QStringList& header, const QList<QStringList>& rows);

Result CmdList(const Request& request);
Result CmdItems(const Request& request);
Result CmdGet(const Request& request);
Result CmdSet(const Request& request);
Result CmdExport(const Request& request);
Result CmdBackup(const Request& request);
Result CmdRestore(const Request& request);
Result CmdApply(const Request& request);
Result CmdMenu(const Request& request);
Result CmdCheckMenu(const Request& request);
Result CmdDoctor(const Request& request);
Result CmdCounters(const Request& request);
Result CmdClock(const Request& request);
Result CmdDryTime(const Request& request);
Result CmdLock(const Request& request);
Result CmdLevels(const Request& request);
Result CmdUseDriver(const Request& request);

}  // namespace ps::cli
