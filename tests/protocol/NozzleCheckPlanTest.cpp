/*
 * Checks that a nozzle check item name resolves to a plan with its print file, command and pauses,
 * and that a name with no mechanism behind it comes back with known false.
 */
#include "protocol/MaintenanceCommands.h"
#include "protocol/NozzleCheckPlan.h"

#include <gtest/gtest.h>

namespace ps::maintenance {
namespace {

TEST(NozzleCheckPlan, EachMechanismsItemHasItsFileCommandAndPauses) {
    struct Case {
        const char* item;
        const char* file;
        int settleMs;
        // No value means the plan has no command, which differs from an empty byte array; A600 and
        // A700 depend on that.
        std::optional<QByteArray> command;
        int feedMs;
    };
    const Case cases[] = {
        {"Ink_HolecheckA100", "HoleCheckA100_2", 8000, NozzleCheck(), 5000},
        {"Ink_HolecheckA200", "HoleCheckA200", 7000, NozzleCheck(), 7000},
        {"Ink_HolecheckA600", "HoleCheckA600", 0, std::nullopt, 0},
        {"Ink_HolecheckA700", "HoleCheckA700", 0, std::nullopt, 0},
        {"Ink_HolecheckA500", "", 0, NozzleCheck(), 0},
        {"Ink_HolecheckA120", "", 0, NozzleCheck(true), 0},
    };
    for (const Case& c : cases) {
        const NozzleCheckPlan plan = NozzleCheckPlanFor(QLatin1String(c.item));
        EXPECT_TRUE(plan.known) << c.item;
        EXPECT_EQ(plan.printFile, QLatin1String(c.file)) << c.item;
        EXPECT_EQ(plan.settleMs, c.settleMs) << c.item;
        EXPECT_EQ(plan.command, c.command) << c.item;
        EXPECT_EQ(plan.feedMs, c.feedMs) << c.item;
    }
    // Z9 fits the name pattern but has no steps, so the prefix alone does not make a plan known.
    EXPECT_FALSE(NozzleCheckPlanFor(QStringLiteral("Ink_HolecheckZ9")).known);
    EXPECT_FALSE(NozzleCheckPlanFor(QStringLiteral("Ink_Clean")).known);
}

}  // namespace
}  // namespace ps::maintenance
