// Our queues as the desktop's printer panels see them: a private cupsd whose ServerBin holds our
// driver program and command filter, the emulator on TCP (socket backend) and on a
// pseudo-terminal (serial backend), maintenance jobs as the panels send them, and the queue's
// attributes read back over IPP.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "support/CupsServer.h"
#include "support/EmulatorProcess.h"

namespace ps {
namespace {

// A private print server, one or more CUPS command-line tools and an emulated printer are run
// together, and the results are read from both ends. The fixture starts a new server for each
// test; a test that prints then starts an emulator, points a queue at it, submits a file with lp
// and polls the job over IPP until it ends. What the printer received comes from the emulator's
// log, and what the desktop would see comes from the queue's or the job's attributes. Those
// attributes are set while the job runs, so a test must wait for the job's end before it reads
// them.
const QString kTx300Ppd = QStringLiteral("printer-settings:Quillory/TX-300.ppd");
// A job ends within the printer's pauses and the filter's bounded waits (3 s for an answer).
constexpr int kJobEndsWithinMs = 30000;

// gtest builds a new fixture object for each test, so queues, job numbers and temporary files are
// not shared between tests. An emulator local to a test body is destroyed before the fixture's
// members, so the printer goes away while the server still exists.
class CupsFilter : public testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed assertion in SetUp keeps gtest from running the test body. That is
        // why the helpers below use cups without a null check.
        if (const QString why = test::CupsServer::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        QString error;
        // The keys are paths below ServerBin, and CUPS finds the programs by them. A model name
        // such as "printer-settings:..." sends CUPS to the driver program called printer-settings,
        // so the key driver/printer-settings must match the prefix in kTx300Ppd.
        cups = test::CupsServer::Start(
            &error,
            {{QStringLiteral("filter/printer-settings-command"), kBin + QStringLiteral("/printer-settings-command")},
             {QStringLiteral("driver/printer-settings"), kBin + QStringLiteral("/printer-settings-driver")}});
        ASSERT_TRUE(cups) << error.toStdString();
    }

    // The output is returned whatever the exit status was. A caller that passes no ok sees a
    // failure only in the text, which is why the checks print that text when they fail.
    QString Tool(const QString& tool, const QStringList& arguments, bool* ok = nullptr) const {
        QString output;
        const bool done = cups->Run(tool, arguments, &output);
        if (ok) *ok = done;
        return output;
    }

    // Returns void because gtest's fatal assertions need it. A failed ASSERT leaves this helper
    // only; the test that called it carries on with its next line.
    void AddQueue(const QString& name, const QString& uri) {
        bool ok = false;
        // The place of -E matters to lpadmin: after -p it enables the queue and lets it accept
        // jobs, while before it the option would ask for an encrypted connection. With -m the PPD
        // comes from the driver program, so adding a queue exercises that program too.
        const QString output = Tool(QStringLiteral("lpadmin"),
                                    {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), uri,
                                     QStringLiteral("-m"), kTx300Ppd},
                                    &ok);
        ASSERT_TRUE(ok) << output.toStdString() << cups->ErrorLog().toStdString();
    }

    // Sends a command file as the panels do; the job's id.
    int SendCommands(const QString& queue, const QString& commands) {
        // The counter is raised first, so the files are commands-1, commands-2 and so on, and a
        // later job does not overwrite the file of an earlier one.
        const QString path = files.filePath(QStringLiteral("commands-%1").arg(++jobFiles));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return -1;
        // The first line is the marker that opens a CUPS command file. For "Clean all" the file
        // holds "#CUPS-COMMAND", then "Clean all", each ended by a newline.
        file.write(QByteArrayLiteral("#CUPS-COMMAND\n") + commands.toUtf8() + "\n");
        file.close();
        return PrintFile(queue, path, QStringLiteral("application/vnd.cups-command"));
    }

    // Returns the job's number, or -1 when lp printed no request id, so callers check for a number
    // above 0. Naming the document format keeps CUPS from working out the type from the file's
    // content, and so decides which filters run.
    int PrintFile(const QString& queue, const QString& path, const QString& format) {
        const QString output = Tool(QStringLiteral("lp"), {QStringLiteral("-d"), queue, QStringLiteral("-o"),
                                                           QStringLiteral("document-format=") + format, path});
        // The greedy \S+ takes everything up to the last hyphen before the number, so a queue name
        // may hold hyphens itself: "request id is Desk-2-17" gives 17, not 2.
        const QRegularExpressionMatch id =
            QRegularExpression(QStringLiteral("request id is \\S+-(\\d+)")).match(output);
        return id.hasMatch() ? id.captured(1).toInt() : -1;
    }

    // The IPP attributes of the queue or a job, "name = value" each.
    QString Attributes(const QString& resource, const QString& operation, const QStringList& names, int job = 0) {
        const QString test = files.filePath(QStringLiteral("get.test"));
        QFile file(test);
        // The same file name serves each request, so the old content has to be cut off; the rest
        // of a longer earlier request would otherwise follow the new one.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        // IPP wants the charset and the natural language as the first two operation attributes, in
        // this order, with the target URI after them. ipptool itself replaces $uri with the URI
        // given on its command line.
        QString body = QStringLiteral(
                           "{\n OPERATION %1\n GROUP operation-attributes-tag\n ATTR charset "
                           "attributes-charset utf-8\n"
                           " ATTR naturalLanguage attributes-natural-language en\n ATTR uri "
                           "printer-uri $uri\n")
                           .arg(operation);
        if (job > 0) body += QStringLiteral(" ATTR integer job-id %1\n").arg(job);
        // The names go in twice: joined by commas as one multi-valued attribute for the server,
        // and below as a DISPLAY line each for ipptool.
        body += QStringLiteral(" ATTR keyword requested-attributes %1\n STATUS successful-ok\n").arg(names.join(u','));
        for (const QString& name : names) body += QStringLiteral(" DISPLAY %1\n").arg(name);
        file.write((body + QStringLiteral("}\n")).toUtf8());
        file.close();
        // Verbose test output lists each attribute as "name (type) = value"; the type goes.
        const QString output =
            Tool(QStringLiteral("ipptool"),
                 {QStringLiteral("-tv"), QStringLiteral("ipp://%1%2").arg(cups->Address(), resource), test});
        QString attributes;
        // For example, "    marker-levels (integer) = 9" becomes "marker-levels = 9". The name may
        // hold only lower-case letters and hyphens, so other lines of the listing drop out.
        static const QRegularExpression attribute(QStringLiteral("^\\s*([a-z-]+) \\([^)]*\\) = (.*)$"));
        for (const QString& line : output.split(u'\n')) {
            const QRegularExpressionMatch match = attribute.match(line);
            if (match.hasMatch()) attributes += match.captured(1) + QStringLiteral(" = ") + match.captured(2) + u'\n';
        }
        // With no attribute found, the raw tool output is returned instead, so that a failing
        // check shows what ipptool or the server said.
        return attributes.isEmpty() ? output : attributes;
    }

    QString QueueAttributes(const QString& queue, const QStringList& names) {
        return Attributes(QStringLiteral("/printers/") + queue, QStringLiteral("Get-Printer-Attributes"), names);
    }

    // Waits for the job to leave the pending and processing states; its state and message.
    QString WaitForJobEnd(const QString& queue, int job) {
        const QDeadlineTimer deadline(kJobEndsWithinMs);
        QString attributes;
        while (!deadline.hasExpired()) {
            attributes = Attributes(QStringLiteral("/printers/") + queue, QStringLiteral("Get-Job-Attributes"),
                                    {QStringLiteral("job-state"), QStringLiteral("job-printer-state-message")}, job);
            // Without the multiline option, ^ and $ would match only at the ends of the whole
            // text, and job-state shares it with the message. A reply that holds no such line
            // counts as not ended, and the loop asks again.
            const QRegularExpressionMatch state =
                QRegularExpression(QStringLiteral("^job-state = (\\S+)$"), QRegularExpression::MultilineOption)
                    .match(attributes);
            // Whole words are compared, so pending-held and processing-stopped end the wait as
            // well. Callers must therefore check for the state they expect.
            if (state.hasMatch() && state.captured(1) != QLatin1String("pending") &&
                state.captured(1) != QLatin1String("processing"))
                return attributes;
            QThread::msleep(50);
        }
        return QStringLiteral("still running after %1 ms: %2").arg(kJobEndsWithinMs).arg(attributes);
    }

    // printer-settings-cli on this server; its exit code, its output in *output.
    int RunCli(const QStringList& arguments, QString* output) {
        QProcess program;
        // Starts from the test's own environment and overrides only what must differ: the server
        // is reached through the private socket, and the run, state and data folders lie in the
        // temporary directory, away from the user's own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PRINTER_SETTINGS_BACKEND"), QStringLiteral("cups"));
        env.insert(QStringLiteral("CUPS_SERVER"), cups->SocketPath());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), files.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), files.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), files.filePath(QStringLiteral("data")));
        QDir().mkpath(files.filePath(QStringLiteral("runtime")));
        // The XDG rules ask for a runtime directory that only its owner can reach, and mkpath
        // leaves the permissions to the umask.
        QFile::setPermissions(files.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        program.setProcessEnvironment(env);
        program.start(kBin + QStringLiteral("/printer-settings-cli"), arguments);
        if (!program.waitForFinished(60000)) {
            program.kill();
            return -1;
        }
        *output = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
        return program.exitCode();
    }

    // Null until SetUp has started the server, and still null in a skipped test.
    std::unique_ptr<test::CupsServer> cups;
    QTemporaryDir files;
    int jobFiles = 0;
};

TEST_F(CupsFilter, DriverProgramListsEveryModelAndMatchesItsDeviceId) {
    const QString models = Tool(QStringLiteral("lpinfo"), {QStringLiteral("-m")});
    EXPECT_TRUE(models.contains(kTx300Ppd + QStringLiteral(" Quillory TX-300"))) << models.toStdString();
    EXPECT_TRUE(models.contains(QStringLiteral("printer-settings:Quillory/TX-310.ppd"))) << models.toStdString();
    // The device ID asks for matching models instead of the full list. The check below uses
    // startsWith, so the right model has to be the first line and not merely one of several.
    const QString matched =
        Tool(QStringLiteral("lpinfo"),
             {QStringLiteral("--device-id"), QStringLiteral("MFG:Quillory;MDL:TX-300;"), QStringLiteral("-m")});
    EXPECT_TRUE(matched.startsWith(kTx300Ppd)) << matched.toStdString();
}

TEST_F(CupsFilter, UseDriverMovesARawQueueOntoItsModelKeepingItsDevice) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start());
    const QString uri = QStringLiteral("socket://") + emulator.Address();
    QString error;
    // This is the server object's own AddQueue, not the fixture's: it names no model, which gives
    // the raw queue that use-driver is to convert.
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("Desk"), uri, &error)) << error.toStdString();
    QString output;
    ASSERT_EQ(RunCli({QStringLiteral("use-driver"), QStringLiteral("Desk")}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(
        QLatin1String("Desk: driver printer-settings:Quillory/TX-300.ppd (Quillory TX-300), was Local Raw "
                      "Printer; device URI")))
        << output.toStdString();
    // Read back from the server instead of trusting the program's report: the device URI must be
    // the one the queue was made with, while the model and the command list must now come from the
    // driver.
    const QString queue = QueueAttributes(
        QStringLiteral("Desk"),
        {QStringLiteral("device-uri"), QStringLiteral("printer-make-and-model"), QStringLiteral("printer-commands")});
    EXPECT_TRUE(queue.contains(QStringLiteral("device-uri = ") + uri)) << queue.toStdString();
    EXPECT_TRUE(queue.contains(QLatin1String("printer-make-and-model = Quillory TX-300"))) << queue.toStdString();
    EXPECT_TRUE(queue.contains(QLatin1String("printer-commands = Clean,PrintSelfTestPage,ReportLevels")))
        << queue.toStdString();
    // Once moved, it stays: a second run changes nothing.
    EXPECT_EQ(RunCli({QStringLiteral("use-driver"), QStringLiteral("Desk")}, &output), 0);
    EXPECT_TRUE(output.contains(QLatin1String("nothing changed"))) << output.toStdString();
    // The command line works on the queue as it did on the raw one, its menu now by the driver's
    // name.
    EXPECT_EQ(RunCli({QStringLiteral("levels"), QStringLiteral("--openmetrics")}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("printer_settings_up{printer=\"Desk\",model=\"TX-300\",serial=\"\"} 1")))
        << output.toStdString();
}

TEST_F(CupsFilter, QueueOffersTheCommandsAndCleanReachesThePrinter) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start());
    AddQueue(QStringLiteral("Net"), QStringLiteral("socket://") + emulator.Address());
    const QString commands = QueueAttributes(QStringLiteral("Net"), {QStringLiteral("printer-commands")});
    EXPECT_TRUE(commands.contains(QLatin1String("printer-commands = Clean,PrintSelfTestPage,ReportLevels")))
        << commands.toStdString();

    // The command goes through the whole chain: lp, the scheduler, the command filter and the
    // socket backend.
    const int job = SendCommands(QStringLiteral("Net"), QStringLiteral("Clean all"));
    ASSERT_GT(job, 0);
    const QString end = WaitForJobEnd(QStringLiteral("Net"), job);
    EXPECT_TRUE(end.contains(QLatin1String("job-state = completed")))
        << end.toStdString() << cups->ErrorLog().toStdString();
    // A completed job shows only that the filter and the backend ended well. The command bytes 10
    // 01 among the frames the emulator received show that the clean got as far as the printer.
    EXPECT_TRUE(emulator.Commands().contains(QStringLiteral("10 01"))) << emulator.Log().toStdString();
}

TEST_F(CupsFilter, ReportLevelsSetsTheInkLevelAndTheLowInkWarning) {
    EmulatorProcess emulator;
    // A level of 9 serves two checks: the number must arrive unchanged in marker-levels, and it is
    // low enough to raise the low-supply warning among the queue's state reasons.
    ASSERT_TRUE(emulator.Start({QStringLiteral("--ink-level"), QStringLiteral("9")}));
    AddQueue(QStringLiteral("Net"), QStringLiteral("socket://") + emulator.Address());
    const int job = SendCommands(QStringLiteral("Net"), QStringLiteral("ReportLevels"));
    ASSERT_GT(job, 0);
    const QString end = WaitForJobEnd(QStringLiteral("Net"), job);
    EXPECT_TRUE(end.contains(QLatin1String("job-state = completed")))
        << end.toStdString() << cups->ErrorLog().toStdString();
    const QString markers = QueueAttributes(QStringLiteral("Net"),
                                            {QStringLiteral("marker-levels"), QStringLiteral("marker-names"),
                                             QStringLiteral("marker-types"), QStringLiteral("printer-state-reasons")});
    EXPECT_TRUE(markers.contains(QLatin1String("marker-levels = 9"))) << markers.toStdString();
    EXPECT_TRUE(markers.contains(QLatin1String("marker-names = Black"))) << markers.toStdString();
    EXPECT_TRUE(markers.contains(QLatin1String("marker-types = inkCartridge"))) << markers.toStdString();
    EXPECT_TRUE(markers.contains(QLatin1String("marker-supply-low-warning"))) << markers.toStdString();
}

TEST_F(CupsFilter, PrinterThatDoesNotAnswerEndsTheJobWithItsMessage) {
    EmulatorProcess emulator;
    // The menu comes from the printer as usual; the counter queries get no reply.
    ASSERT_TRUE(
        emulator.Start({QStringLiteral("--fault-silent"), QStringLiteral("--fault-only-for"), QStringLiteral("1207")}));
    AddQueue(QStringLiteral("Net"), QStringLiteral("socket://") + emulator.Address());
    const int job = SendCommands(QStringLiteral("Net"), QStringLiteral("ReportLevels"));
    ASSERT_GT(job, 0);
    const QString end = WaitForJobEnd(QStringLiteral("Net"), job);
    // The job ends (the queue is not held) and says what failed.
    EXPECT_TRUE(end.contains(QLatin1String("job-state = completed"))) << end.toStdString();
    EXPECT_TRUE(
        end.contains(QLatin1String("job-printer-state-message = The printer did not answer the ink level query")))
        << end.toStdString();
    // A second job on the same queue proves that the first one did not stop it. Clean is used
    // because the emulator's silence covers only 1207.
    const int next = SendCommands(QStringLiteral("Net"), QStringLiteral("Clean"));
    EXPECT_TRUE(WaitForJobEnd(QStringLiteral("Net"), next).contains(QLatin1String("job-state = completed")));
}

TEST_F(CupsFilter, PrintDataPassesUnchangedAndUnknownCommandsFail) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start());
    AddQueue(QStringLiteral("Net"), QStringLiteral("socket://") + emulator.Address());
    // The length is explicit and counts the literal's closing zero: 18 characters and that zero
    // make 19 bytes. The data thus holds an escape, a line end, a form feed and a zero byte, which
    // any text conversion on the way would be likely to change.
    const QByteArray data = QByteArray("\x1B@Passbook line\r\n\x0C", 19);
    const QString path = files.filePath(QStringLiteral("page.prn"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    // Both formats have to reach the printer byte for byte, through the same queue that has the
    // command filter.
    for (const QString& format :
         {QStringLiteral("application/vnd.cups-raw"), QStringLiteral("application/octet-stream")}) {
        // The log is emptied before each job; otherwise the second format would be compared with
        // the bytes of both jobs.
        emulator.ForgetLog();
        const int job = PrintFile(QStringLiteral("Net"), path, format);
        ASSERT_GT(job, 0) << format.toStdString();
        EXPECT_TRUE(WaitForJobEnd(QStringLiteral("Net"), job).contains(QLatin1String("job-state = completed")));
        QByteArray printed;
        // The printed bytes may be spread over several log entries, so the pieces are joined in
        // log order before the comparison. Entries of other types are passed over.
        for (const QString& line : emulator.Log().split(u'\n', Qt::SkipEmptyParts)) {
            const QJsonObject entry = QJsonDocument::fromJson(line.toUtf8()).object();
            if (entry.value(QStringLiteral("type")).toString() == QLatin1String("printed"))
                printed += QByteArray::fromHex(entry.value(QStringLiteral("hex")).toString().toLatin1());
        }
        EXPECT_EQ(printed.toHex(' ').toStdString(), data.toHex(' ').toStdString()) << format.toStdString();
    }
    // An unknown command is a filter error, as CUPS's own command filters make it.
    const int bad = SendCommands(QStringLiteral("Net"), QStringLiteral("Explode now"));
    const QString end = WaitForJobEnd(QStringLiteral("Net"), bad);
    EXPECT_FALSE(end.contains(QLatin1String("job-state = completed"))) << end.toStdString();
    EXPECT_TRUE(end.contains(QLatin1String("Invalid printer command")) && end.contains(QLatin1String("Explode")))
        << end.toStdString();
}

TEST_F(CupsFilter, SerialQueueReportsTheInkLevelThroughTheBackChannel) {
    EmulatorProcess emulator;
    // The level differs from the one in the network test, so 42 in the queue's attributes can only
    // have come from this emulator's setting.
    ASSERT_TRUE(emulator.Start({QStringLiteral("--pty"), QStringLiteral("--ink-level"), QStringLiteral("42")}));
    ASSERT_FALSE(emulator.PtyPath().isEmpty());
    // The backend opens the emulator's pseudo-terminal as if it were a serial port: a path of
    // /dev/pts/3 gives "serial:/dev/pts/3?baud=115200".
    AddQueue(QStringLiteral("Serial"), QStringLiteral("serial:%1?baud=115200").arg(emulator.PtyPath()));
    const int job = SendCommands(QStringLiteral("Serial"), QStringLiteral("ReportLevels"));
    ASSERT_GT(job, 0);
    // The printer's reply has to travel back from the backend to the filter while the job is still
    // running, so the level is looked up only after the job has ended.
    const QString end = WaitForJobEnd(QStringLiteral("Serial"), job);
    EXPECT_TRUE(end.contains(QLatin1String("job-state = completed")))
        << end.toStdString() << cups->ErrorLog().toStdString();
    const QString markers = QueueAttributes(QStringLiteral("Serial"), {QStringLiteral("marker-levels")});
    EXPECT_TRUE(markers.contains(QLatin1String("marker-levels = 42"))) << markers.toStdString();
}

}  // namespace
}  // namespace ps
