#pragma once

// Hands the process over to another program (execv): same process id, same arguments, so the
// printer driver that started us waits for the windows as it would for us.

#include <QString>

namespace ps {

// Returns only when the program could not be started: the reason.
QString ExecProgram(const QString& program, char** argv);

}  // namespace ps
