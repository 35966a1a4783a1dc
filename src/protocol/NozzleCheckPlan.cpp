#include "protocol/NozzleCheckPlan.h"

#include "protocol/MaintenanceCommands.h"

namespace ps::maintenance {

NozzleCheckPlan NozzleCheckPlanFor(const QString& itemName) {
    NozzleCheckPlan plan;
    plan.known = true;
    if (itemName == QLatin1String("Ink_HolecheckA100")) {
        plan.printFile = QStringLiteral("HoleCheckA100_2");
        plan.settleMs = 8000;
        plan.command = NozzleCheck();
        plan.feedMs = 5000;
    } else if (itemName == QLatin1String("Ink_HolecheckA200")) {
        plan.printFile = QStringLiteral("HoleCheckA200");
        plan.settleMs = 7000;
        plan.command = NozzleCheck();
        plan.feedMs = 7000;
    } else if (itemName == QLatin1String("Ink_HolecheckA700")) {
        plan.printFile = QStringLiteral("HoleCheckA700");
    } else if (itemName == QLatin1String("Ink_HolecheckA600")) {
        plan.printFile = QStringLiteral("HoleCheckA600");
    } else if (itemName == QLatin1String("Ink_HolecheckA500")) {
        plan.command = NozzleCheck();
    } else if (itemName == QLatin1String("Ink_HolecheckA120")) {
        plan.command = NozzleCheck(true);
    } else {
        plan.known = false;
    }
    return plan;
}

}  // namespace ps::maintenance
