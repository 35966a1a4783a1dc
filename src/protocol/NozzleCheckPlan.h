#pragma once

// What a nozzle check sends for the maintenance item that offers it, chosen by the item's name:
// a print file, the nozzle-check command, the pauses between them and a closing form feed, in
// the order the maintenance page keeps. Pure: no I/O.

#include <QByteArray>
#include <QString>

#include <optional>

namespace ps::maintenance {

struct NozzleCheckPlan {
    bool known = false;  // false: the name is no nozzle check of a known mechanism
    QString printFile;   // the print file sent first (HoleCheckA200 ...), empty for none
    int settleMs = 0;    // pause after the print file, before the command
    std::optional<QByteArray> command;  // the nozzle-check command
    int feedMs = 0;  // pause after the command, then a form feed; 0: no form feed
};

// "Ink_HolecheckA100" prints HoleCheckA100_2, waits 8 s, sends the check, waits 5 s and feeds;
// A200 the same with HoleCheckA200 and 7 s each; A600 and A700 print their file only; A500
// sends the check; A120 sends its own form of it.
NozzleCheckPlan NozzleCheckPlanFor(const QString& itemName);

}  // namespace ps::maintenance
