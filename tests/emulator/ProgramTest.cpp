// The printer-emulator program: its help, its refusal of bad options, and a run on a free
// port with a menu, a log and a state file, stopped with SIGTERM.

#include "EmulatorTestSupport.h"

#include "TcpTestClient.h"
#include "support/TempFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace ps::emu::test {
namespace {

const QString kProgram = QStringLiteral(PS_EMULATOR_PROGRAM);
// Upper bound in milliseconds for each wait, not a delay: a wait returns as soon as its condition
// is met.
constexpr int kProcessWaitMs = 10000;

TEST(ProgramTest, HelpDocumentsTheOptions) {
    QProcess p;
    p.start(kProgram, {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(kProcessWaitMs));
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* option :
         {"--menu", "--tcp", "--mechanism", "--model", "--serial", "--log", "--state", "--fault-delay"})
        EXPECT_TRUE(out.contains(QLatin1String(option))) << option;
}

TEST(ProgramTest, BadOptionIsRefused) {
    QProcess p;
    // The value lacks a port part. The exit code must be 2 and the message must name the option.
    p.start(kProgram, {QStringLiteral("--tcp"), QStringLiteral("nowhere")});
    ASSERT_TRUE(p.waitForFinished(kProcessWaitMs));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QLatin1String("--tcp")));
}

// A log that is a FIFO nobody reads: refused at once, said, never waited for.
TEST(ProgramTest, ALogFifoWithoutAReaderIsRefusedAtOnce) {
    ps::test::TempFiles files;
    const QString fifo = files.Path(QStringLiteral("log.fifo"));
    // Opening a FIFO for writing blocks by default until a reader appears, so a program that
    // opened its log that way would hang. Mode 0600 lets the owner write, which rules out a
    // refusal over permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess p;
    p.start(kProgram, {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--log"), fifo});
    const bool finished = p.waitForFinished(kProcessWaitMs);
    // Kill a hung program before the ASSERT leaves the test.
    if (!finished) p.kill();
    ASSERT_TRUE(finished);
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("no process reads the FIFO")));
}

TEST(ProgramTest, ServesOnAFreePortLogsAndKeepsStateUntilSigterm) {
    ps::test::TempFiles files;
    const QString log = files.Path(QStringLiteral("exchanges.jsonl"));
    const QString state = files.Path(QStringLiteral("state.json"));
    QProcess p;
    p.start(kProgram, {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--menu"),
                       QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"), QStringLiteral("--log"),
                       log, QStringLiteral("--state"), state});
    ASSERT_TRUE(p.waitForStarted(kProcessWaitMs));
    // Output can arrive with part of a line, so wait on until a newline is buffered. The loop also
    // ends on a timeout or when the program exits; the match below then fails and prints what was
    // read.
    while (!p.canReadLine() && p.waitForReadyRead(kProcessWaitMs)) {
    }
    const QString first = QString::fromUtf8(p.readLine()).trimmed();
    // Port 0 asked the system to pick a free port, so this line is how the test learns the number.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^listening 127\\.0\\.0\\.1:(\\d+)$")).match(first);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(first);
    const auto port = static_cast<std::uint16_t>(m.captured(1).toUInt());
    ASSERT_NE(port, 0);

    {
        Client client(port);
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(
            client.Send(Hex("1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 00 05 2C 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F "
                            "1B 1D 1E 05 03 01 05 1B 1D 1F")));
        // 13 bytes: 1B 1D 1E 05 03, a count, then 05 02 2C 01 for the item, then the three-byte
        // tail. The value starts at 5 + 1 + 2 = 8.
        const QByteArray reply = client.Read(13);
        ASSERT_EQ(reply.size(), 13);
        EXPECT_EQ(DecodeItemValue(reply.mid(8, 2)), 300);
    }

    p.terminate();  // SIGTERM
    ASSERT_TRUE(p.waitForFinished(kProcessWaitMs));
    // NormalExit tells a handled SIGTERM from death by the signal's default action.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);

    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    int frames = 0;
    int replies = 0;
    for (const QByteArray& line : logFile.readAll().split('\n')) {
        // The text after the last newline splits off as an empty piece.
        if (line.isEmpty()) continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        ASSERT_TRUE(doc.isObject()) << line.constData();
        const QString type = doc.object().value(QStringLiteral("type")).toString();
        if (type == QLatin1String("frame")) ++frames;
        if (type == QLatin1String("reply")) {
            ++replies;
            EXPECT_TRUE(
                doc.object().value(QStringLiteral("hex")).toString().startsWith(QLatin1String("1B 1D 1E 05 03")));
        }
    }
    // Three frames set the item and one reads it; the read alone is answered.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(replies, 1);

    // Read after the process has ended, so the value set over the port must have been written out
    // by then.
    QFile stateFile(state);
    ASSERT_TRUE(stateFile.open(QIODevice::ReadOnly));
    const QJsonObject values =
        QJsonDocument::fromJson(stateFile.readAll()).object().value(QStringLiteral("values")).toObject();
    EXPECT_EQ(values.value(QStringLiteral("05")).toInt(), 300);
}

}  // namespace
}  // namespace ps::emu::test
