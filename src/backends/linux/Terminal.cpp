/*
 * Asks the system whether one standard stream is a terminal.
 */
#include "backends/linux/Terminal.h"

#include <unistd.h>

namespace ps {

// Looks at standard error alone, so redirecting standard output does not change the answer.
bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

}  // namespace ps
