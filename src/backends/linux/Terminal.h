#pragma once

namespace ps {

// Whether the process's standard error goes to a terminal (progress is shown only there).
bool StandardErrorIsTerminal();

}  // namespace ps
