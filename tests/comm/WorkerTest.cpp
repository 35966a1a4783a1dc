// The read/write worker against a USB bus of plain data: replies that end in zero-length
// packets, and writes that do not send every byte.

#include "comm/AppContext.h"
#include "comm/ThreadRWPrinter.h"
#include "menu/IniFile.h"
#include "platform/Clock.h"
#include "platform/RecordingUi.h"
#include "platform/UsbPortLibrary.h"
#include "protocol/Command.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/FakeUsbBus.h"
#include "support/FolderEnvironment.h"

namespace ps {
namespace {

// Eight bytes as hex text, turned into raw bytes by WorkerHexToBytes before each exchange. Write
// results of 3 or 5 bytes are therefore short.
constexpr const char* kCommand = "1B 1D 1E 05 01 1B 1D 1F";

// The members build on each other in the order declared, and the constructor body links the
// finished ones. The worker comes last and so is destroyed first, while the context, bus and ports
// it works with still exist.
struct WorkerRig {
    WorkerRig() {
        bus.devices.push_back(test::FakeUsbPrinter(QStringLiteral("USB://Q/T?serial=1"), QStringLiteral("usb#1#SN1#x"),
                                                   QByteArray("MFG:Q;MDL:T;")));
        ports.USBPrintRefresh();
        context.ports = &ports;
        context.programIniFile = dir.filePath(QStringLiteral("p.ini"));
    }
    // Runs one exchange on a worker thread and waits for it.
    void Run(bool resetFirst, bool readReply = true) {
        worker.SetParameters(0, WorkerHexToBytes(QString::fromLatin1(kCommand)), readReply, 1000, 0, resetFirst, 0, 64);
        RunWorker(worker);
    }
    // A file that cannot be opened gives an empty string, not "0". A test that expects "0" thus
    // also shows that the worker recorded its result.
    QString IniLast() const {
        const std::optional<IniFile> ini = IniFile::Open(context.programIniFile);
        return ini ? ini->ReadString(QStringLiteral("ReadPrinter"), QStringLiteral("Last"), QString()) : QString();
    }

    QTemporaryDir dir;
    FakeClock clock;
    RecordingUi ui;
    test::FolderEnvironment env{dir.path() + QLatin1Char('/')};
    AppContext context{TGlobalString::BuiltIn(TProgramLanguage::plEN), ui, env, clock};
    test::FakeUsbBus bus{clock};
    UsbPortLibrary ports{bus};
    TRWPrinter worker{context};
};

// The reset before the write drains six reads.
void QueueDrainedReset(test::FakeUsbBus& bus) {
    for (int i = 0; i < 6; ++i) bus.readOutcomes.push_back({0, UsbStatus::TimedOut});
}

TEST(Worker, AZeroLengthPacketEndsTheContinuedRead) {
    WorkerRig rig;
    QueueDrainedReset(rig.bus);
    rig.bus.readReplies = {QByteArray(10, 'a'), QByteArray(6, 'b')};
    // Far more than the exchange needs: a worker that kept reading past an empty packet would run
    // up the read count instead of stopping.
    rig.bus.zeroLengthReads = 1000000;  // a printer with nothing more to say sends empty packets
    rig.Run(true);
    EXPECT_TRUE(rig.worker.m_bResult);
    // 10 + 6 bytes. The closing empty packet adds nothing here and does not replace the 6 in
    // LastReadCount.
    EXPECT_EQ(rig.worker.ReceivedCount(), 16);
    EXPECT_EQ(rig.worker.LastReadCount(), 6);
    EXPECT_EQ(rig.bus.reads, 6 + 3);  // the drain, two reads with data, one empty packet
    char buffer[64] = {};
    std::int32_t read = 0;
    ASSERT_TRUE(rig.worker.GetData(buffer, 63, false, read));
    EXPECT_EQ(QByteArray(buffer, read), QByteArray(10, 'a') + QByteArray(6, 'b'));
}

TEST(Worker, AZeroLengthFirstReadIsNoReply) {
    WorkerRig rig;
    // No reset is asked for, so there is no drain to queue, and the empty packet is the very first
    // thing the worker reads.
    rig.bus.zeroLengthReads = 1;
    rig.Run(false);
    EXPECT_FALSE(rig.worker.m_bResult);
    EXPECT_EQ(rig.IniLast(), QStringLiteral("0"));
}

TEST(Worker, AWriteThatDidNotSendEveryByteFails) {
    const struct {
        const char* name;
        UsbTransfer write;
        bool resetFirst;
        bool readReply;
    } cases[] = {
        {"short after a reset", {3, UsbStatus::TimedOut}, true, true},
        {"short, write only, after a reset", {3, UsbStatus::TimedOut}, true, false},
        {"nothing sent after a reset", {0, UsbStatus::TimedOut}, true, true},
        {"failed after a reset", {0, UsbStatus::Failed}, true, false},
        {"short without a reset", {5, UsbStatus::TimedOut}, false, false},
    };
    for (const auto& c : cases) {
        // A fresh rig for each case, so that unused bus results and the recorded outcome do not
        // carry over.
        WorkerRig rig;
        QueueDrainedReset(rig.bus);
        rig.bus.writeOutcomes.push_back(c.write);
        // A reply lies ready in every case, so a failure has to come from the short write and not
        // from a missing answer.
        rig.bus.readReplies = {QByteArray(4, 'r')};
        rig.Run(c.resetFirst, c.readReply);
        // The failure must show in three places: the worker's own result, the shared context and
        // the ini file.
        EXPECT_FALSE(rig.worker.m_bResult) << c.name;
        EXPECT_FALSE(rig.context.lastReadResult) << c.name;
        EXPECT_EQ(rig.IniLast(), QStringLiteral("0")) << c.name;
    }
}

}  // namespace
}  // namespace ps
