#pragma once

// What a nozzle check sends for the maintenance item that offers it, chosen by the item's name
// through the mechanism table (protocol/Mechanisms): a print file, the nozzle-check command, the
// pauses between them and a closing form feed, in the order the maintenance page keeps. Pure.

#include <QByteArray>
#include <QString>

#include <optional>

namespace ps::maintenance {

struct NozzleCheckPlan {
    bool known = false;                 // false: the name is no nozzle check of a known mechanism
    QString printFile;                  // the print file sent first (HoleCheckA200 ...), empty for none
    int settleMs = 0;                   // pause after the print file, before the command
    std::optional<QByteArray> command;  // the nozzle-check command
    int feedMs = 0;                     // pause after the command, then a form feed; 0: no form feed
};

// The item name's mechanism row, e.g. "Ink_HolecheckA100": print HoleCheckA100_2, wait, send the
// check, wait and feed. known is false for a name whose row has neither file nor command.
NozzleCheckPlan NozzleCheckPlanFor(const QString& itemName);

}  // namespace ps::maintenance
