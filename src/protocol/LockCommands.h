#pragma once

// The printer's screen and paper-box locks: one fixed command per action, sent as it stands;
// the printer answers none of them. Pure: no I/O.

#include <QByteArray>

namespace ps::lock {

enum class LockAction {
    ReleaseScreen,    // the operator panel takes input again
    ReleasePaperBox,  // the paper box can be opened
    EngagePaperBox,   // the paper box stays shut
};

// The framed command of the action.
QByteArray LockCommand(LockAction action);

}  // namespace ps::lock
