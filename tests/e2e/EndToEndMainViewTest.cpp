// End to end with the main view: a raw CUPS queue (no driver of ours) for the emulator on a
// network port, the program's start-up and main view in this process over the real CUPS
// spooler, socket transport, shared memory and stand-in driver.

#include "app/uMain2.h"
#include "backends/linux/CupsSpooler.h"
#include "backends/linux/LinuxDeviceTransport.h"
#include "backends/linux/PosixSharedMemory.h"
#include "comm/AppContext.h"
#include "menu/GlobalString.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/RecordingUi.h"
#include "platform/StandInDriver.h"
#include "session/Startup.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/CupsServer.h"
#include "support/EmulatorProcess.h"
#include "support/FolderEnvironment.h"

namespace ps {
namespace {

TEST(EndToEndMainView, RawQueueShowsTheValuesReadThroughTheDriverChannel) {
    if (const QString why = test::CupsServer::UnavailableReason(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QString error;
    const std::unique_ptr<test::CupsServer> cups = test::CupsServer::Start(&error);
    ASSERT_TRUE(cups) << error.toStdString();
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start());
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("Q"), QStringLiteral("socket://") + emulator.Address(), &error))
        << error.toStdString();

    QTemporaryDir runtime;
    CupsSpoolerOptions options;
    options.server = cups->Address();
    options.driverDirectory = runtime.filePath(QStringLiteral("drivers"));
    options.stateDirectory = runtime.filePath(QStringLiteral("state"));
    CupsSpooler spooler(options);
    const auto devices = std::make_shared<LinuxDeviceTransport>();
    PosixSharedMemory sharedMemory;
    StandInDriver driver(spooler, devices.get(), nullptr, sharedMemory);
    test::FolderEnvironment env(runtime.path() + QLatin1Char('/'));
    RecordingUi ui;
    SystemClock clock;
    AppContext context(TGlobalString::BuiltIn(TProgramLanguage::plEN), ui, env, clock);
    context.spooler = &spooler;
    context.driver = &driver;
    context.sharedMemory = &sharedMemory;
    context.dataFolders = {QStringLiteral(PS_SOURCE_DIR "/resources")};  // Scheme/ holds the sample menus

    const MainViewLock lock(runtime.filePath(QStringLiteral("view.lock")));
    ASSERT_EQ(RunStartup(context, {QStringLiteral("Q"), QStringLiteral("0")}, lock).next,
              StartupOutcome::Next::MainView);
    context.currentPageId = 100;
    TfrmMainView2 view(context);
    ASSERT_TRUE(view.ValuesRead());
    EXPECT_EQ(view.lblTitle[0]->text(), QStringLiteral("Line spacing"));
    EXPECT_EQ(view.lblValue[0]->text(), QStringLiteral("Current :1/6 inch "));
    EXPECT_TRUE(ui.boxes.isEmpty());
    EXPECT_EQ(emulator.Commands(), (QStringList{QStringLiteral("04 0F"), QStringLiteral("05 03")}));
}

}  // namespace
}  // namespace ps
