#pragma once

// The per-user folders that the spoolers keep their files in, after the XDG base directory rules.

#include <QString>

namespace ps {

// $XDG_DATA_HOME/printer-settings/drivers, or ~/.local/share/printer-settings/drivers.
QString DefaultDriverDirectory();
// $XDG_STATE_HOME/printer-settings, or ~/.local/state/printer-settings.
QString DefaultSpoolerStateDirectory();

}  // namespace ps
