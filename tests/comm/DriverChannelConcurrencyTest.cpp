// Two exchanges on the driver data channel at the same time, with two printers: each printer
// gets only its own commands and each caller its own replies, from two threads and from two
// processes of the same login session. And nothing is left behind in /dev/shm.

#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/SchemeExchange.h"
#include "protocol/Command.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include "support/Answers.h"

#include <atomic>
#include <thread>

#include <unistd.h>

#include "support/EmulatorRig.h"

namespace ps {
namespace {

constexpr int kRounds = 150;

// One rig whose printer holds its own value for the item it is asked for.
struct Side {
    Side(std::int32_t index, std::int32_t held) : itemIndex(index), value(held) {
        rig.context->currentPageId = 100;
        rig.context->currentItemIndex = itemIndex;
        TSettingItem item;
        rig.context->menu->GetItem(100, itemIndex, item);
        id = static_cast<std::uint8_t>(StrideHexToBytes(item.GetInstruction).at(0));
        rig.printer->Modify([&](emu::PrinterState& state) { state.values[id] = value; });
        command = StrideHexToBytes(BuildItemReadCommand(rig.context->menu->GlobalInfos(), item));
    }

    // Reads the item once; false when the reply was not this printer's value.
    bool ReadOnce() {
        std::int32_t read = -1;
        return test::TakeValue(read, GetItemValueFromPrinter(*rig.context, rig.context->currentPageId,
                                                             rig.context->currentItemIndex)) &&
               read == value;
    }
    // Reads the item kRounds times; the number of replies that were not this printer's value.
    int ReadMany() {
        int wrong = 0;
        for (int i = 0; i < kRounds; ++i) wrong += ReadOnce() ? 0 : 1;
        return wrong;
    }

    // Frames this printer received that are not its own command.
    int ForeignFrames() const {
        int foreign = 0;
        for (const emu::ReceivedFrame& frame : rig.printer->Frames())
            if (!command.contains(frame.bytes)) ++foreign;
        return foreign;
    }

    test::EmulatorRig rig;
    std::int32_t itemIndex;
    std::int32_t value;
    std::uint8_t id = 0;
    QByteArray command;
};

int SharedBlocksOfThisProcess() {
    const QString prefix =
        QStringLiteral("printer-settings-%1-%2-").arg(::getuid()).arg(QCoreApplication::applicationPid());
    return static_cast<int>(
        QDir(QStringLiteral("/dev/shm")).entryList({prefix + QLatin1Char('*')}, QDir::Files).size());
}

TEST(DriverChannelConcurrency, TwoThreadsWithTwoPrintersKeepTheirOwnExchanges) {
    Side first(0, 3);
    Side second(1, 5);
    ASSERT_NE(first.command, second.command);
    std::atomic<int> wrongFirst{0};
    std::thread other([&] { wrongFirst = first.ReadMany(); });
    const int wrongSecond = second.ReadMany();
    other.join();
    EXPECT_EQ(wrongFirst, 0);
    EXPECT_EQ(wrongSecond, 0);
    EXPECT_EQ(first.ForeignFrames(), 0);
    EXPECT_EQ(second.ForeignFrames(), 0);
    EXPECT_EQ(static_cast<int>(first.rig.printer->Frames().size()), kRounds);
    EXPECT_EQ(static_cast<int>(second.rig.printer->Frames().size()), kRounds);
    EXPECT_EQ(SharedBlocksOfThisProcess(), 0);
}

// The other process of the next test: runs only when that test starts it.
TEST(DriverChannelConcurrency, ChildProcessSide) {
    if (qEnvironmentVariableIsEmpty("PS_DRIVER_CHANNEL_CHILD")) GTEST_SKIP() << "started by TwoProcesses only";
    Side side(1, 5);
    EXPECT_EQ(side.ReadMany(), 0);
    EXPECT_EQ(side.ForeignFrames(), 0);
}

TEST(DriverChannelConcurrency, TwoProcessesWithTwoPrintersKeepTheirOwnExchanges) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PS_DRIVER_CHANNEL_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    Side side(0, 3);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DriverChannelConcurrency.ChildProcessSide")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Keep exchanging for as long as the other process does (bounded).
    int wrong = 0;
    bool finished = false;
    for (int round = 0; round < 100 * kRounds && !(finished = child.waitForFinished(0)); ++round)
        wrong += side.ReadOnce() ? 0 : 1;
    if (!finished) finished = child.waitForFinished(60000);
    ASSERT_TRUE(finished);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(side.ForeignFrames(), 0);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

}  // namespace
}  // namespace ps
