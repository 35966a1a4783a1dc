// Commands still to come.

#include "cli/Commands.h"

namespace ps::cli {

namespace {
// Answers each command here with a failure result: every handler passes its request to NotYet,
// which puts the command word into the message and gives Exit::Usage. Nothing is opened, read or
// written, and the command's own arguments are not looked at.
Result NotYet(const Request& r) { return Failure(r.out, Exit::Usage, QStringLiteral("%1 is not available yet").arg(r.args.command)); }
}  // namespace

Result CmdExport(const Request& r) { return NotYet(r); }
Result CmdBackup(const Request& r) { return NotYet(r); }
Result CmdRestore(const Request& r) { return NotYet(r); }
Result CmdApply(const Request& r) { return NotYet(r); }
Result CmdMenu(const Request& r) { return NotYet(r); }
Result CmdCheckMenu(const Request& r) { return NotYet(r); }
Result CmdDoctor(const Request& r) { return NotYet(r); }
Result CmdCounters(const Request& r) { return NotYet(r); }
Result CmdClock(const Request& r) { return NotYet(r); }
Result CmdDryTime(const Request& r) { return NotYet(r); }
Result CmdLock(const Request& r) { return NotYet(r); }

}  // namespace ps::cli
