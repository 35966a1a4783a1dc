// Start-up refuses to go on while another instance shows its main view or while the printer's
// queue holds jobs, in every run mode, before any window opens.

#include "platform/InstanceLock.h"
#include "session/Startup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include "support/EmulatorRig.h"

namespace ps {
namespace {

// A lock file of its own in a private folder that lives as long as the test program.
QString UniqueLockName() {
    static const QTemporaryDir folder;
    return folder.filePath(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".lock"));
}

// The rig's driver folder gets the sample menu as the TX-300 driver's menu file.
void InstallDriverMenu(test::EmulatorRig& rig) {
    const QString folder = rig.dir.filePath(QStringLiteral("drivers/3"));
    QDir().mkpath(folder);
    QFile::copy(QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"),
                folder + QStringLiteral("/TX-300_Settings.Dat"));
}

TEST(StartupRefusal, AnotherInstancesMainViewEndsEveryRunMode) {
    const QString name = UniqueLockName();
    MainViewLock other(name);
    ASSERT_TRUE(other.Claim());
    for (const char* mode : {"100", "101", "102", "1", "0"}) {
        test::EmulatorRig rig;
        InstallDriverMenu(rig);
        const MainViewLock ours(name);
        const StartupOutcome outcome = RunStartup(*rig.context, {QStringLiteral("TX-300"), QLatin1String(mode)}, ours);
        EXPECT_EQ(outcome.next, StartupOutcome::Next::Exit) << mode;
        EXPECT_TRUE(rig.ui.boxes.isEmpty()) << mode;
        EXPECT_TRUE(rig.printer->Frames().empty()) << mode;  // nothing was asked of the printer
    }
}

TEST(StartupRefusal, QueueHoldingJobsIsReportedAfterTheMenuIsLoaded) {
    test::EmulatorRigOptions options;
    options.jobs = 2;
    test::EmulatorRig rig(options);
    InstallDriverMenu(rig);
    const MainViewLock lock(UniqueLockName());
    const StartupOutcome outcome = RunStartup(*rig.context, {QStringLiteral("TX-300"), QStringLiteral("100")}, lock);
    EXPECT_EQ(outcome.next, StartupOutcome::Next::Exit);
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, rig.context->messages.mPrintQueue);
    EXPECT_EQ(rig.ui.boxes[0].caption, rig.context->messages.HintTitle);
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_GT(rig.context->menu->GetItemLength(100), 0);
}

TEST(StartupRefusal, AFreeQueueOpensTheMainView) {
    test::EmulatorRig rig;
    InstallDriverMenu(rig);
    const MainViewLock lock(UniqueLockName());
    const StartupOutcome outcome = RunStartup(*rig.context, {QStringLiteral("TX-300"), QStringLiteral("0")}, lock);
    EXPECT_EQ(outcome.next, StartupOutcome::Next::MainView);
    EXPECT_TRUE(rig.ui.boxes.isEmpty());
}

}  // namespace
}  // namespace ps
