// The command filter's jobs as cupsd runs them, in-process: the commands of a #CUPS-COMMAND file
// on the emulated printer over a real socket, what the job tells cupsd, and what the printer got.

#include "backends/linux/LinuxDeviceTransport.h"
#include "backends/linux/PosixSharedMemory.h"
#include "cupsfilter/CommandFile.h"
#include "cupsfilter/FilterJob.h"
#include "dialogs/HoleCheckFiles.h"
#include "emulator/MenuProfile.h"
#include "emulator/TcpServer.h"
#include "emulator/VirtualPrinter.h"
#include "platform/Clock.h"
#include "platform/PrinterLine.h"
#include "session/PpdCatalog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

#include "support/FolderEnvironment.h"

namespace ps {
namespace {

// The source folder is a macro that expands to a string literal, which the compiler joins with the
// rest of the path.
const QString kMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");

// Where the socket backend and its back channel are: the job's bytes to the printer, its answer
// back.
class SocketLine final : public PrinterLine {
public:
    explicit SocketLine(std::unique_ptr<DeviceConnection> connection) : m_connection(std::move(connection)) {}
    bool Send(QByteArrayView data, int timeoutMs) override {
        // A write counts as sent only when every byte was taken. A partial write is reported as a
        // failure.
        return m_connection && m_connection->Write(data, timeoutMs) == data.size();
    }
    QByteArray Receive(qint64 maxBytes, int timeoutMs, bool* ok) override {
        return m_connection->Read(maxBytes, timeoutMs, ok);
    }

private:
    std::unique_ptr<DeviceConnection> m_connection;
};

// Each test gets a fresh emulated printer behind a TCP server, plus a temporary data folder with
// the printer's menu file. Job() runs the filter in the test's thread against that server, and the
// test then compares the messages reported with the frames and print data the printer collected.
class FilterJobs : public testing::Test {
protected:
    void SetUp() override {
        QString error;
        emu::MenuFacts facts;
        ASSERT_TRUE(emu::MenuProfile::Load(kMenu, profile, &facts, &error)) << error.toStdString();
        // The menu file may name its own setting command, which then replaces the profile's
        // mechanism. This is done before the printer is built from the profile.
        if (!facts.settingCommand.isEmpty()) profile.mechanism = facts.settingCommand;
        profile.AddBuiltInItems();
        printer = std::make_unique<emu::VirtualPrinter>(profile, printerClock);
        server = std::make_unique<emu::TcpServer>(*printer);
        // Port 0 lets the system pick a free one, so tests can run side by side. Job() asks the
        // server for the number it got.
        ASSERT_TRUE(server->Listen(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
        server->Start();
        InstallMenu(kMenu);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, and the server may not have been
        // created by then.
        if (server) server->Stop();
    }

    // Writes the menu into the folder that the job searches, replacing an earlier copy. An extra
    // line goes directly below the [GlobalSettings] heading: "LowInkPercent=30" becomes the first
    // entry of that section. A failed assertion in here leaves only this helper, and the calling
    // test goes on.
    void InstallMenu(const QString& menu, const QByteArray& extraGlobal = {}) {
        QDir().mkpath(data.filePath(QStringLiteral("drivers/3")));
        const QString target = data.filePath(QStringLiteral("drivers/3/TX-300_Settings.Dat"));
        QFile::remove(target);
        QFile in(menu);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray text = in.readAll();
        if (!extraGlobal.isEmpty()) text.replace("[GlobalSettings]\n", "[GlobalSettings]\n" + extraGlobal + '\n');
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }

    // Runs one job of these command lines; what it told cupsd, one line each.
    QStringList Job(const QByteArray& commands, int* status = nullptr) {
        QString error;
        const auto parsed = cupsfilter::ParseCommandFile("#CUPS-COMMAND\n" + commands, &error);
        // An EXPECT, since ASSERT macros cannot be used in a function that returns a value. If
        // parsing failed the job runs with an empty command list, and the test is already marked
        // as failed.
        EXPECT_TRUE(parsed) << error.toStdString();
        cupsfilter::FilterJob job{QStringLiteral("Desk"),
                                  QStringLiteral("Quillory TX-300"),
                                  {data.path()},
                                  parsed.value_or(QList<cupsfilter::FilterCommand>{})};
        // Every job opens its own connection, as separate print jobs would, while the printer
        // behind it keeps its state and its frames from job to job.
        SocketLine line(transport.Connect(QStringLiteral("SOCKET://127.0.0.1:%1").arg(server->Port()), &error));
        test::FolderEnvironment env(data.path() + QLatin1Char('/'));
        QStringList said;
        const int exit =
            cupsfilter::RunFilterJob(job, line, memory, env, clock, [&](const QString& text) { said.append(text); });
        if (status) *status = exit;
        return said;
    }

    bool HasFrame(const QByteArray& body) const {
        for (const emu::ReceivedFrame& frame : printer->Frames())
            if (frame.bytes == body) return true;
        return false;
    }
    // The printer takes the socket's bytes on its own thread: waits until it has the frame.
    bool Received(const QByteArray& body) const {
        return Eventually([&] { return HasFrame(body); });
    }
    // Polls every millisecond for up to five seconds of real time. The condition is tested before
    // the deadline, so one that already holds returns at once.
    static bool Eventually(const std::function<bool()>& happened) {
        const QDeadlineTimer deadline(5000);
        while (!happened()) {
            if (deadline.hasExpired()) return false;
            QThread::msleep(1);
        }
        return true;
    }

    emu::PrinterProfile profile;
    SystemClock printerClock;  // the printer answers in real time over a real socket
    FakeClock clock;           // the job's pauses cost nothing
    // The server refers to the printer, so it is declared after it and is destroyed before it.
    std::unique_ptr<emu::VirtualPrinter> printer;
    std::unique_ptr<emu::TcpServer> server;
    QTemporaryDir data;
    LinuxDeviceTransport transport;
    PosixSharedMemory memory;
};

TEST(CommandFile, ReadsCommandsAndArgumentsAndRefusesOtherFiles) {
    QString error;
    // One input covers the tolerated forms: CRLF and plain line ends, a comment, an empty line,
    // leading and trailing blanks. Only two commands remain.
    const auto commands =
        cupsfilter::ParseCommandFile("#CUPS-COMMAND\r\n# a comment\n\nClean all\n  ReportLevels \n", &error);
    ASSERT_TRUE(commands);
    ASSERT_EQ(commands->size(), 2);
    EXPECT_EQ(commands->at(0).name, QStringLiteral("Clean"));
    EXPECT_EQ(commands->at(0).arguments, QStringList{QStringLiteral("all")});
    EXPECT_EQ(commands->at(1).name, QStringLiteral("ReportLevels"));
    EXPECT_FALSE(cupsfilter::ParseCommandFile("%!PS-Adobe-3.0\n", &error));
    EXPECT_FALSE(cupsfilter::ParseCommandFile(QByteArray(cupsfilter::kMaxCommandFileBytes + 1, '#'), &error));
}

TEST_F(FilterJobs, ReportLevelsSetsTheMarkerAndTheWarningsByTheInkLeft) {
    struct Case {
        int ink;
        bool box;
        QByteArray menuSays;
        // "+" where the job must raise the warning and "-" where it must clear it. Both are always
        // reported, so a warning left by an earlier job goes away.
        QString low, empty, lowLevel;
    };
    // With the threshold at its usual 15, 80 % is fine and 9 % is low. The menu line raises it to
    // 30, which makes 20 % low. Without an ink box the level reads 0, and then only the empty
    // warning is set, not the low one as well.
    const Case cases[] = {
        {80, true, {}, QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("15")},
        {9, true, {}, QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("15")},
        {20, true, "LowInkPercent=30", QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("30")},
        {60, false, {}, QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("15")},  // no ink box reads 0
    };
    for (const Case& c : cases) {
        // Installed anew for each case, so the raised threshold of the third does not leak into
        // the fourth.
        InstallMenu(kMenu, c.menuSays);
        printer->Modify([&](emu::PrinterState& state) {
            state.inkLevelPercent = c.ink;
            state.inkBoxPresent = c.box;
            state.totalPages = 1234;
        });
        // Starts at a value that no successful job returns, so the 0 checked below must have been
        // set by the run.
        int status = -1;
        const QStringList said = Job("ReportLevels\n", &status);
        const int level = c.box ? c.ink : 0;
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(said.contains(QStringLiteral("ATTR: marker-colors=#000000 marker-levels=%1 marker-low-levels=%2 "
                                                 "marker-high-levels=100 marker-names=Black marker-types=inkCartridge")
                                      .arg(level)
                                      .arg(c.lowLevel)))
            << said.join(u'\n').toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("STATE: %1marker-supply-low-warning").arg(c.low))) << c.ink;
        EXPECT_TRUE(said.contains(QStringLiteral("STATE: %1marker-supply-empty-warning").arg(c.empty))) << c.ink;
        EXPECT_TRUE(said.contains(QStringLiteral("INFO: Black ink %1 %, 1234 pages printed").arg(level)))
            << said.join(u'\n').toStdString();
    }
}

TEST_F(FilterJobs, CleanSendsTheCleaningOnlyForTheInkThePrinterHas) {
    int status = -1;
    QStringList said = Job("Clean cyan\n", &status);
    // Asking for an ink the printer lacks is reported as an error message, yet the job itself
    // succeeds.
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(said.contains(QStringLiteral("ERROR: This printer has no cyan ink to clean")));
    said = Job("Clean black\n", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(said.contains(QStringLiteral("INFO: The printer is cleaning its print head")))
        << said.join(u'\n').toStdString();
    EXPECT_TRUE(Received(QByteArray::fromHex("1001")));
    // One cleaning: the one for black, none for cyan.
    int cleanings = 0;
    // The comparison is made first and its result added as 0 or 1, so this counts the matching
    // frames. It runs after Received() has seen one, because the frames arrive on the printer's
    // thread.
    for (const emu::ReceivedFrame& frame : printer->Frames()) cleanings += frame.bytes == QByteArray::fromHex("1001");
    EXPECT_EQ(cleanings, 1);
}

TEST_F(FilterJobs, SelfTestPrintsTheMechanismsNozzleCheckThenFeeds) {
    // TX-300 is mechanism A100: the print file, the check command, a form feed.
    int status = -1;
    const QStringList said = Job("PrintSelfTestPage\n", &status);
    EXPECT_EQ(status, 0) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("INFO: The nozzle check is printed"))) << said.join(u'\n').toStdString();
    EXPECT_TRUE(Received(QByteArray::fromHex("100981")));
    // The form feed is the last thing the job sends. Waiting for it first means the size check
    // below sees the finished print data and not a part still on its way.
    EXPECT_TRUE(Eventually([&] { return printer->PrintedData().endsWith('\x0C'); }));
    const QByteArray printed = printer->PrintedData();
    EXPECT_GT(printed.size(), HoleCheckFileData(QStringLiteral("HoleCheckA100_2")).size() / 2);
    EXPECT_TRUE(printed.endsWith('\x0C'));
}

TEST_F(FilterJobs, UnknownCommandFailsTheJobAndTheOthersStillRun) {
    int status = -1;
    const QStringList said = Job("Frobnicate\nClean\n", &status);
    // One unknown command is enough to make the exit status 1, but Clean after it must still reach
    // the printer.
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(said.contains(QStringLiteral("ERROR: Invalid printer command \"Frobnicate\"")));
    EXPECT_TRUE(Received(QByteArray::fromHex("1001")));
}

TEST_F(FilterJobs, PrinterThatDoesNotAnswerEndsTheJobWithItsMessage) {
    emu::FaultPlan silent;
    silent.silent = true;
    // Only the query that starts this way goes unanswered. The rest of the printer keeps working,
    // so the message has to name the ink level query.
    silent.onlyFor = QByteArray::fromHex("1207");
    printer->SetFaults(silent);
    int status = -1;
    const QStringList said = Job("ReportLevels\n", &status);
    // A silent printer does not fail the job: the status stays 0 and the error is told only as a
    // message. No ATTR line may appear, since there is no level to report.
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(said.contains(QStringLiteral("ERROR: The printer did not answer the ink level query")))
        << said.join(u'\n').toStdString();
    EXPECT_FALSE(said.join(u'\n').contains(QLatin1String("ATTR:")));
}

TEST(Ppds, EachInstalledModelOnceWithItsDeviceIdAndCommands) {
    const QList<ppd::PpdModel> models = ppd::InstalledModels({QStringLiteral(PS_SOURCE_DIR "/resources")});
    ASSERT_EQ(models.size(), 2);  // TX-300 (two files) and TX-310
    EXPECT_EQ(ppd::ListLine(models[0]), QStringLiteral("\"printer-settings:Quillory/TX-300.ppd\" en \"Quillory\" "
                                                       "\"Quillory TX-300\" \"MFG:Quillory;MDL:TX-300;\""));
    const QString text = ppd::PpdText(models[0]);
    EXPECT_TRUE(text.contains(QLatin1String("*cupsCommands: \"Clean PrintSelfTestPage ReportLevels\"\n")));
    EXPECT_TRUE(
        text.contains(QLatin1String("*cupsFilter: \"application/vnd.cups-command 0 printer-settings-command\"\n")));
    // A dash as the filter program tells CUPS to pass the data on unchanged, so raw print data
    // reaches the printer as it is.
    EXPECT_TRUE(text.contains(QLatin1String("*cupsFilter: \"application/octet-stream 0 -\"\n")));
    EXPECT_EQ(ppd::MakeAndModelOfPpd(text.toLatin1()), QStringLiteral("Quillory TX-300"));
    // A name with ".." in it finds no model, although it would lead to a similar file name if it
    // were treated as a path.
    EXPECT_FALSE(ppd::ModelOfPpdName(models, QStringLiteral("printer-settings:Quillory/../TX-300.ppd")));
}

}  // namespace
}  // namespace ps
