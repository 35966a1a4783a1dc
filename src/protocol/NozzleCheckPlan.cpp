#include "protocol/NozzleCheckPlan.h"

#include "protocol/MaintenanceCommands.h"
#include "protocol/Mechanisms.h"

namespace ps::maintenance {

namespace {

// The print file's resource name (dialogs/HoleCheckFiles).
QString PrintFileName(NozzleCheckFile file) {
    switch (file) {
        case NozzleCheckFile::A100Second: return QStringLiteral("HoleCheckA100_2");
        case NozzleCheckFile::A200: return QStringLiteral("HoleCheckA200");
        case NozzleCheckFile::A600: return QStringLiteral("HoleCheckA600");
        case NozzleCheckFile::A700: return QStringLiteral("HoleCheckA700");
        case NozzleCheckFile::None: break;
    }
    return {};
}

}  // namespace

NozzleCheckPlan NozzleCheckPlanFor(const QString& itemName) {
    // The steps are the mechanism table's; the plan spells them as names, bytes and waits.
    const NozzleCheckSteps& steps = NozzleCheckMechanism(itemName).nozzleCheck;
    NozzleCheckPlan plan;
    plan.printFile = PrintFileName(steps.file);
    plan.settleMs = static_cast<int>(steps.settleMs);
    if (steps.command != NozzleCheckCommand::None)
        plan.command = NozzleCheck(steps.command == NozzleCheckCommand::A120);
    plan.feedMs = static_cast<int>(steps.feedMs);
    plan.known = !plan.printFile.isEmpty() || plan.command.has_value();
    return plan;
}

}  // namespace ps::maintenance
