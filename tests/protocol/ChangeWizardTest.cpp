/*
 * Exercises the state behind the step-by-step head and box change dialogs, without sending
 * anything. A ChangeWizard is built from an icon name and a variant key, which settle its kind,
 * step texts, start command and abort command. The caller then moves it along with ShowStep,
 * MarkStarted and MarkFinishing, and the wizard answers which step comes next and what a cancel
 * has to send.
 */
#include "protocol/ChangeWizard.h"

#include "protocol/MaintenanceCommands.h"

#include <gtest/gtest.h>

namespace ps::maintenance {
namespace {

TEST(ChangeWizard, StepTablesByVariantKey) {
    struct Case {
        const char* icon;
        const char* key;
        ChangeKind kind;
        int steps;
        const char* firstText;
        const char* lastText;
        QByteArray start;
    };
    // The number of steps depends on the variant, and several variants share text keys:
    // ChangeheadA and ChangeheadC both begin at A4Step1. Plain Changebox has steps but an empty
    // start command, and ChangeboxE is a box change without steps, so neither property implies the
    // other.
    const Case cases[] = {
        {"Ink_Changehead", "Changehead", ChangeKind::Head, 5, "Step1", "Step5", HeadChangeStart()},
        {"Ink_Changehead", "ChangeheadA", ChangeKind::Head, 4, "A4Step1", "A4Step4", HeadChangeStart()},
        {"Ink_Changehead", "ChangeheadB", ChangeKind::Head, 10, "CStep1", "CStep10", HeadChangeStart()},
        {"Ink_Changehead", "ChangeheadC", ChangeKind::Head, 3, "A4Step1", "A4Step3", HeadChangeStart()},
        {"Ink_Changehead", "ChangeheadD", ChangeKind::Head, 5, "A4CStep1", "A4CStep5", HeadChangeStart()},
        {"Ink_Changebox", "Changebox", ChangeKind::Box, 5, "bStep1", "bStep5", {}},
        {"Ink_Changebox", "ChangeboxC", ChangeKind::Box, 5, "bStep1", "bStep5", BoxChangeStart()},
        {"Ink_Changebox", "ChangeboxA", ChangeKind::Box, 1, "A4Step5", "A4Step5", BoxChangeStart()},
        {"Ink_Changebox", "ChangeboxD", ChangeKind::Box, 1, "A4Step5", "A4Step5", BoxChangeStart()},
        {"Ink_Changebox", "ChangeboxE", ChangeKind::Box, 0, "", "", {}},
        {"Ink_Clean", "Clean", ChangeKind::None, 0, "", "", {}},
    };
    for (const Case& c : cases) {
        const ChangeWizard wizard(QLatin1String(c.icon), QLatin1String(c.key));
        EXPECT_EQ(wizard.Kind(), c.kind) << c.key;
        EXPECT_EQ(wizard.StepCount(), c.steps) << c.key;
        EXPECT_EQ(wizard.HasSteps(), c.steps > 0) << c.key;
        EXPECT_EQ(wizard.StepTextKey(1), QLatin1String(c.firstText)) << c.key;
        // For a variant without steps this asks for step 0, which must give an empty key.
        EXPECT_EQ(wizard.StepTextKey(c.steps), QLatin1String(c.lastText)) << c.key;
        // The picture name is the key plus the number, and it isn't checked against the step
        // count: ChangeboxA has one step and still answers ChangeboxA2.
        EXPECT_EQ(wizard.StepPicture(2), QLatin1String(c.key) + QLatin1Char('2')) << c.key;
        EXPECT_EQ(wizard.StartCommand(), c.start) << c.key;
        EXPECT_FALSE(wizard.Started());
        EXPECT_EQ(wizard.Step(), 0);
    }
}

TEST(ChangeWizard, NextWrapsAfterTheLastStepAndBackStopsAtTheFirst) {
    ChangeWizard wizard(QStringLiteral("Ink_Changehead"), QStringLiteral("ChangeheadC"));
    // A new wizard is at step 0, before the first step. NextStep and PreviousStep only report a
    // number; the position changes when ShowStep is called.
    EXPECT_EQ(wizard.NextStep(), 1);
    for (int step = 1; step <= 3; ++step) {
        wizard.ShowStep(wizard.NextStep());
        EXPECT_EQ(wizard.Step(), step);
    }
    EXPECT_TRUE(wizard.IsLastStep(wizard.Step()));
    // From step 3 of 3, next wraps to 1 while previous is 2. The caller therefore needs IsLastStep
    // to tell the end from an ordinary step.
    EXPECT_EQ(wizard.NextStep(), 1);
    EXPECT_EQ(wizard.PreviousStep(), 2);
    wizard.ShowStep(1);
    EXPECT_EQ(wizard.PreviousStep(), 1);
}

TEST(ChangeWizard, CancelAbortsTheChangeUntilTheFinishWentOut) {
    struct Case {
        const char* icon;
        const char* key;
        QByteArray abort;
    };
    // The abort follows the kind of change and not the start command: Changebox has no start
    // command but still has an abort. It is also returned before MarkStarted, and is withheld only
    // once MarkFinishing has been called.
    const Case cases[] = {
        {"Ink_Changehead", "ChangeheadB", HeadChangeAbort()},
        {"Ink_Changehead", "ChangeheadE", HeadChangeAbort()},
        {"Ink_Changebox", "ChangeboxC", BoxChangeAbort()},
        {"Ink_Changebox", "Changebox", BoxChangeAbort()},
        {"Ink_Clean", "Clean", {}},
    };
    for (const Case& c : cases) {
        ChangeWizard wizard(QLatin1String(c.icon), QLatin1String(c.key));
        EXPECT_EQ(wizard.CancelAbort(), c.abort) << c.key << " before Start";
        wizard.MarkStarted();
        wizard.ShowStep(1);
        EXPECT_EQ(wizard.CancelAbort(), c.abort) << c.key << " started";
        wizard.MarkFinishing();
        EXPECT_TRUE(wizard.Finishing());
        EXPECT_TRUE(wizard.CancelAbort().isEmpty()) << c.key << " finishing";
    }
}

TEST(ChangeWizard, SerialNumberChecksBelongToTheHeadKeys) {
    for (const char* key : {"Changehead", "ChangeheadA", "ChangeheadD"}) {
        const ChangeWizard wizard(QStringLiteral("Ink_Changehead"), QLatin1String(key));
        EXPECT_TRUE(wizard.IsHeadKey()) << key;
        // Plain Changehead is a head key too, but it is the one key here that skips the serial
        // number check at the last step.
        EXPECT_EQ(wizard.ChecksSerialAtLastStep(), QLatin1String(key) != QLatin1String("Changehead")) << key;
    }
    const ChangeWizard box(QStringLiteral("Ink_Changebox"), QStringLiteral("ChangeboxA"));
    EXPECT_FALSE(box.IsHeadKey());
    EXPECT_FALSE(box.ChecksSerialAtLastStep());
}

}  // namespace
}  // namespace ps::maintenance
