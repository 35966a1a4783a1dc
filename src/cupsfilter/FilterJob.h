#pragma once

// One maintenance job as the filter runs it: the queue's spooler and device over the job's
// printer line, our stand-in driver on the driver data channel, a program context for the
// queue, its menu found as the program finds it, then the job's commands.

#include "cupsfilter/CommandFilter.h"

#include <QStringList>

namespace ps {

class PrinterLine;
class SharedMemory;
class Environment;
class Clock;

namespace cupsfilter {

struct FilterJob {
    QString printer;       // the queue (PRINTER)
    QString makeAndModel;  // its PPD's model name ("Quillory TX-300")
    QStringList dataFolders;
    QList<FilterCommand> commands;
};

// The job's exit status (RunCommands); 1 when the printer's menu cannot be had.
int RunFilterJob(const FilterJob& job, PrinterLine& line, SharedMemory& memory, Environment& env, Clock& clock,
                 const Say& say);

}  // namespace cupsfilter
}  // namespace ps
