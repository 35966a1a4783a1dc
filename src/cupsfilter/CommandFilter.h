#pragma once

// The commands of a maintenance job on the printer the job runs for, each through the step the
// program's own windows take: Clean (the maintenance page's cleaning), PrintSelfTestPage (its
// nozzle check), ReportLevels and ReportStatus (the counter dialog's queries). What happened is
// told to cupsd as it reads a filter's standard error: "INFO:" for the job's message, "ERROR:"
// for a failure, "ATTR: marker-..." for the queue's ink level and "STATE: +reason" or
// "STATE: -reason" for its state reasons.

#include "cupsfilter/CommandFile.h"

#include <QString>

#include <functional>

namespace ps {

struct AppContext;

namespace cupsfilter {

using Say = std::function<void(const QString& line)>;

// The ink level below which the queue reports low ink, unless the menu's global settings name
// another (LowInkPercent).
inline constexpr int kDefaultLowInkPercent = 15;
int LowInkPercent(const AppContext& context);

// The job's exit status: 1 when a command was unknown (CUPS then stops the job, as for every
// filter's error), else 0. A command that failed says why in an "ERROR:" line and ends the job
// with status 0: a filter's failure would leave the job stopped at the head of the queue, and a
// printer that did not answer must not hold up the jobs behind it. The commands run in order;
// one that fails does not stop the others.
int RunCommands(AppContext& context, const QList<FilterCommand>& commands, const Say& say);

}  // namespace cupsfilter
}  // namespace ps
