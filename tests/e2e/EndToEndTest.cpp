// End to end: a private cupsd on loopback, the printer emulator as a network printer (TCP) and
// as an in-process USB printer, and the printer-settings program itself.

#include "backends/linux/CupsSpooler.h"
#include "backends/linux/LinuxDeviceTransport.h"
#include "backends/linux/PosixSharedMemory.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/SchemeExchange.h"
#include "menu/GlobalString.h"
#include "platform/Clock.h"
#include "platform/RecordingUi.h"
#include "platform/StandInDriver.h"
#include "protocol/Command.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "support/Answers.h"

#include "support/CupsServer.h"
#include "support/EmulatorProcess.h"
#include "support/EmulatorRig.h"

namespace ps {
namespace {

// The emulated USB printer's port, as CUPS spells its device URI.
const QString kUsbUri = QStringLiteral("usb://Quillory/TX-300?serial=QY20240001");

// Shared fixture: SetUp starts a private CUPS server, and RunProgram starts our programs as child
// processes pointed at it. googletest builds a new fixture object for each test, so the server,
// the driver folder and the state folder start fresh. Within one test they persist between runs,
// which the tests about remembered models and menus rely on.
class EndToEnd : public testing::Test {
protected:
    void SetUp() override {
        // A skip or a fatal failure in SetUp keeps googletest from running the test body, so the
        // bodies can use cups without a null check.
        if (const QString why = test::CupsServer::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        QString error;
        cups = test::CupsServer::Start(&error);
        ASSERT_TRUE(cups) << error.toStdString();
    }

    // Runs printer-settings (or another of our programs) with the CUPS backend and the emulated
    // USB printer.
    int RunProgram(const QStringList& arguments, const QString& emulatorMenu, QString* output = nullptr,
                   const QString& programName = QStringLiteral("printer-settings")) {
        // The child starts from this process's environment, then the inserts below replace or add
        // names. Its queues, drivers, language and folders therefore come from the fixture and not
        // from the user's session.
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PRINTER_SETTINGS_BACKEND"), QStringLiteral("cups"));
        env.insert(QStringLiteral("PRINTER_SETTINGS_USB"), QStringLiteral("emulator"));
        // This menu is for the USB printer emulated inside the child. A network printer gets its
        // menu through EmulatorProcess::Start instead, so tests with a printer menu of their own
        // pass it in both places.
        env.insert(QStringLiteral("PRINTER_SETTINGS_EMULATOR_MENU"), emulatorMenu);
        env.insert(QStringLiteral("PRINTER_SETTINGS_DRIVERS"), drivers.path());
        env.insert(QStringLiteral("PRINTER_SETTINGS_LANG"), QStringLiteral("EN"));
        env.insert(QStringLiteral("CUPS_SERVER"), cups->Address());
        // StateFile looks below this same folder, so the two must stay in step for the tests to
        // find what the child wrote.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), runtime.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), runtime.filePath(QStringLiteral("data")));
        // These go in last, because insert replaces an existing name: a test can override any
        // value set above, such as CUPS_SERVER.
        for (const auto& [name, value] : extraEnvironment) env.insert(name, value);
        program.setProcessEnvironment(env);
        program.start(kBin + QLatin1Char('/') + programName, arguments);
        // waitForFinished also returns false when the program could not be started. Both that and
        // a run longer than 60 s give -1 and leave *output as it was, so a test that reuses one
        // string still sees the text of its previous run.
        if (!program.waitForFinished(60000)) {
            program.kill();
            return -1;
        }
        // Standard output comes first, then standard error, in one string. A test that parses the
        // result as JSON therefore also needs standard error to be empty, since QJsonDocument
        // rejects text after the document.
        if (output) *output = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
        return program.exitCode();
    }

    // Puts a menu where the child looks for the menu of a TX-300 driver, the folder RunProgram
    // passes as PRINTER_SETTINGS_DRIVERS. Call it before RunProgram. The raw queue tests leave it
    // out on purpose, so that the menu has to come from somewhere else.
    void InstallDriverMenu(const QString& menu) {
        QDir().mkpath(drivers.filePath(QStringLiteral("3")));
        const QString target = drivers.filePath(QStringLiteral("3/TX-300_Settings.Dat"));
        // QFile::copy refuses to overwrite, so a menu from an earlier call has to go first.
        // Removing a file that is not there does no harm.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(menu, target));
    }

    // The file's bytes; empty when it cannot be read.
    static QByteArray FileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Files here are named after the queue, not the model: queue Q gives "Q" for exported values,
    // "Q.DAT" for a fetched menu and "Q.ini" for what is remembered about the printer.
    QString StateFile(const QString& name) const {
        return runtime.filePath(QStringLiteral("Quillory Printer/") + name);
    }

    // Null until SetUp has run. It is declared before the temporary folders, so it is destroyed
    // after them.
    std::unique_ptr<test::CupsServer> cups;
    // Extra name and value pairs for the programs RunProgram starts from then on. They are applied
    // in list order, so the later of two equal names wins.
    QList<std::pair<QString, QString>> extraEnvironment;
    QTemporaryDir drivers;
    QTemporaryDir runtime;
};

// Runs the exchange code inside the test process instead of through RunProgram, so the port
// lookup, a write, a read and a raw job can be checked one by one against a real spooler and a
// printer on a TCP port.
TEST_F(EndToEnd, SocketQueueServesTheDriverChannelRoute) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start());
    QString error;
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("Net"), QStringLiteral("socket://") + emulator.Address(), &error,
                               QStringLiteral("Quillory TX-300")))
        << error.toStdString();

    // The objects from here to the clock are declared before the context because it is given
    // references and plain pointers to them. Locals are destroyed in reverse order, so the context
    // goes first.
    CupsSpoolerOptions options;
    options.server = cups->Address();
    options.stateDirectory = runtime.filePath(QStringLiteral("state"));
    CupsSpooler spooler(options);
    LinuxDeviceTransport devices;
    PosixSharedMemory sharedMemory;
    StandInDriver driver(spooler, &devices, nullptr, sharedMemory);
    test::FolderEnvironment env(runtime.path() + QLatin1Char('/'));
    RecordingUi ui;
    SystemClock clock;
    AppContext context(TGlobalString::BuiltIn(TProgramLanguage::plEN), ui, env, clock);
    context.spooler = &spooler;
    context.driver = &driver;
    context.sharedMemory = &sharedMemory;
    context.printerName = QStringLiteral("Net");
    // The menu is reached through a reference obtained from the context, and the channel calls
    // below get the context alone. Loading it here is what gives them the page and item they look
    // up.
    TSchemeOptions2& menu = context.NewMenu();
    menu.LoadFromFile(kMenuV0);
    menu.LoadPrinterMenu(kMenuV0);

    QString port;
    // Starts as false so that the later check proves the lookup set it.
    bool online = false;
    ASSERT_TRUE(GetPrinterPort(context, QStringLiteral("Net"), port, online));
    EXPECT_EQ(port, QStringLiteral("SOCKET://") + emulator.Address());
    EXPECT_TRUE(online);

    // set the second base item to its last value, then read it back over the channel
    context.currentPageId = 100;
    // Item indexes count from 0, so 1 is the second item. The same page and index are used for
    // GetItem and, through the context, for the read-back, so the value compared is that of the
    // item written.
    context.currentItemIndex = 1;
    TSettingItem item;
    menu.GetItem(100, 1, item);
    // back() needs a list that is not empty, so the sample menu's item must be one with listed
    // values.
    const std::int32_t newValue = item.RuleValues.RuleValue.back();
    // The builder returns the command as hex text, and the channel takes bytes, hence the
    // conversion.
    QByteArray command = StrideHexToBytes(BuildItemSetCommand(menu.GlobalInfos(), item, newValue));
    std::int32_t length = 0;
    ASSERT_TRUE(DriverWriteAndRead(context, QStringLiteral("Net"), command, length, command));
    // The starting value of -1 makes it plain in a failure message when no value was taken.
    std::int32_t value = -1;
    ASSERT_TRUE(
        test::TakeValue(value, GetItemValueFromPrinter(context, context.currentPageId, context.currentItemIndex)));
    EXPECT_EQ(value, newValue);

    // a RAW job reaches the printer unchanged
    ASSERT_TRUE(SendRawJob(context, QStringLiteral("Net"), QByteArray("\x1B@E2E-JOB\x00\xFF\x0C", 11),
                           QStringLiteral("Printer setting job")));
    // Printing is asynchronous: CUPS accepts the job first and sends it to the printer later. The
    // loop looks up to 100 times with 100 ms between looks, about 10 s in all, and ends as soon as
    // the bytes appear.
    bool printed = false;
    for (int i = 0; i < 100 && !printed; ++i) {
        // The nine bytes searched for are the third to the eleventh of the job, after 1B and 40.
        // The 00 and FF at their end show that the job was neither cut at a zero byte nor
        // converted as text.
        printed = emulator.Log().contains(QStringLiteral("45 32 45 2D 4A 4F 42 00 FF"));  // "E2E-JOB", 00, FF
        if (!printed) QThread::msleep(100);
    }
    EXPECT_TRUE(printed) << emulator.Log().right(2000).toStdString();
}

// The set and the get are separate processes, so the value read second cannot come from the first
// one's memory; it is held by the emulator, which runs through the whole test.
TEST_F(EndToEnd, CommandLineWritesAndReadsANetworkQueue) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start());
    QString error;
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("Net"), QStringLiteral("socket://") + emulator.Address(), &error,
                               QStringLiteral("Quillory TX-300")))
        << error.toStdString();
    InstallDriverMenu(kMenuV0);
    const QString cli = QStringLiteral("printer-settings-cli");
    QString output;
    EXPECT_EQ(RunProgram({QStringLiteral("set"), QStringLiteral("Net"), QStringLiteral("BlackMark=On")}, kMenuV0,
                         &output, cli),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("confirmed"))) << output.toStdString();
    // The item is named by number here and by name in the set above, so both ways of naming it
    // must lead to the same item.
    EXPECT_EQ(
        RunProgram({QStringLiteral("get"), QStringLiteral("Net"), QStringLiteral("0x24"), QStringLiteral("--json")},
                   kMenuV0, &output, cli),
        0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("\"valueTitle\": \"On\""))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("\"route\": \"driver-channel\"")));
    // An unknown queue has an exit code of its own, 3. A spooler that cannot be reached gives 5,
    // as the last test of this fixture checks.
    EXPECT_EQ(RunProgram({QStringLiteral("get"), QStringLiteral("Nowhere")}, kMenuV0, &output, cli), 3);
    // CUPS lists its queues.
    EXPECT_EQ(RunProgram({QStringLiteral("list"), QStringLiteral("--json")}, kMenuV0, &output, cli), 0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("\"name\": \"Net\""))) << output.toStdString();
}

TEST_F(EndToEnd, PausedQueueIsOfflineAndUnknownQueueFails) {
    QString error;
    // CUPS opens a socket device when it prints a job, and none is sent here, so nothing has to
    // listen on this port.
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("Paused"), QStringLiteral("socket://127.0.0.1:9"), &error))
        << error.toStdString();
    ASSERT_TRUE(cups->Disable(QStringLiteral("Paused"), &error)) << error.toStdString();
    CupsSpoolerOptions options;
    options.server = cups->Address();
    CupsSpooler spooler(options);
    const std::optional<SpoolerPrinter> printer = spooler.GetPrinter(QStringLiteral("Paused"));
    ASSERT_TRUE(printer.has_value());
    EXPECT_FALSE(printer->online);
    // A queue that is not known gives an empty optional, which callers must keep apart from a
    // queue that exists but is offline.
    EXPECT_FALSE(spooler.GetPrinter(QStringLiteral("Nobody")).has_value());
}

// A run with the queue name and 101 writes the current values to a text file without showing a
// window. The printer here is the USB one emulated inside the child, so no EmulatorProcess is
// needed.
TEST_F(EndToEnd, RunMode101ExportsTheValuesOfTheUsbPrinter) {
    QString error;
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("TX-300"), kUsbUri, &error, QStringLiteral("Quillory TX-300")))
        << error.toStdString();
    InstallDriverMenu(kMenuV0);
    QString output;
    ASSERT_EQ(RunProgram({QStringLiteral("TX-300"), QStringLiteral("101")}, kMenuV0, &output), 0)
        << output.toStdString();
    QFile file(StateFile(QStringLiteral("TX-300")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << output.toStdString();
    // Lines end in CR LF. Below, value(i) returns an empty text for a missing index, so a file
    // that is too short fails the comparisons instead of stopping the process.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QStringLiteral("[CurrentValues]"));
    // The time differs from run to run, so just the start of the line is compared.
    EXPECT_TRUE(lines.value(1).startsWith(QStringLiteral("Time = ")));
    // Item lines are numbered from 0, and the space at the end belongs to the expected text. With
    // two header lines the 15 items fill indexes 2 to 16, and index 17 is the empty text.
    EXPECT_EQ(lines.value(2), QStringLiteral("0 = Current :1/6 inch "));
    EXPECT_EQ(lines.size(), 2 + 15 + 1);  // header lines, 15 items, the empty text after the last line end
}

TEST_F(EndToEnd, RunMode102StoresThePrintersMenu) {
    QString error;
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("TX-300"), kUsbUri, &error, QStringLiteral("Quillory TX-300")))
        << error.toStdString();
    InstallDriverMenu(kMenuV1);
    QString output;
    ASSERT_EQ(RunProgram({QStringLiteral("TX-300"), QStringLiteral("102")}, kMenuV1, &output), 0)
        << output.toStdString();
    // Compared byte for byte, since the stored menu must be an exact image: a changed line end or
    // a missing last block would fail here.
    EXPECT_EQ(FileBytes(StateFile(QStringLiteral("TX-300.DAT"))), FileBytes(kMenuV1));
}

TEST_F(EndToEnd, QueueHoldingJobsRefusesToStart) {
    QString error;
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("TX-300"), kUsbUri, &error, QStringLiteral("Quillory TX-300")))
        << error.toStdString();
    // Disabling comes before sending. A disabled CUPS queue still accepts jobs but does not print
    // them, so the job below stays in the queue while the program starts.
    ASSERT_TRUE(cups->Disable(QStringLiteral("TX-300"), &error));
    CupsSpoolerOptions options;
    options.server = cups->Address();
    CupsSpooler spooler(options);
    ASSERT_TRUE(spooler.SendRawJob(QStringLiteral("TX-300"), QByteArray("held"), QStringLiteral("held job")));
    InstallDriverMenu(kMenuV0);
    QString output;
    EXPECT_EQ(RunProgram({QStringLiteral("TX-300"), QStringLiteral("101")}, kMenuV0, &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("There are some print task in driver"))) << output.toStdString();
    // The refusal comes before any values are written, so no export file may appear.
    EXPECT_FALSE(QFile::exists(StateFile(QStringLiteral("TX-300"))));
}

// A raw queue (no driver of ours, make-and-model "Local Raw Printer") for a network printer:
// the program asks the printer for its model, finds the model's sample menu, reads the values
// through the driver data channel and remembers the model, so the next start asks nothing.
TEST_F(EndToEnd, RawQueueIsServedByAskingThePrinterForItsModel) {
    // No driver menu is installed and the queue gets no make and model, so neither can tell the
    // program which menu to use.
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start());
    QString error;
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("Q"), QStringLiteral("socket://") + emulator.Address(), &error))
        << error.toStdString();
    QString output;
    ASSERT_EQ(RunProgram({QStringLiteral("Q"), QStringLiteral("101")}, kMenuV0, &output), 0) << output.toStdString();
    QFile file(StateFile(QStringLiteral("Q")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << output.toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QStringLiteral("[CurrentValues]"));
    EXPECT_EQ(lines.value(2), QStringLiteral("0 = Current :1/6 inch "));
    // The order matters: the model query 04 0F has to come before the value read 05 03, because
    // the program needs the menu to read values and needs the model to find the menu.
    EXPECT_EQ(emulator.Commands(), (QStringList{QStringLiteral("04 0F"), QStringLiteral("05 03")}));

    QFile ini(StateFile(QStringLiteral("Q.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString remembered = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(remembered.contains(QStringLiteral("PrinterName=TX-300"))) << remembered.toStdString();
    // The queue's own make and model is stored beside the model the printer reported, so the file
    // records which queue description the answer was obtained for.
    EXPECT_TRUE(remembered.contains(QStringLiteral("MakeAndModel=Local Raw Printer"))) << remembered.toStdString();

    // Empties the emulator's record so that the next comparison covers the second run alone. The
    // state folder is kept, and Q.ini in it is what makes the model query unnecessary.
    emulator.ForgetLog();
    ASSERT_EQ(RunProgram({QStringLiteral("Q"), QStringLiteral("101")}, kMenuV0, &output), 0) << output.toStdString();
    EXPECT_EQ(emulator.Commands(), QStringList{QStringLiteral("05 03")});

    // The command line front end loads the menu the same way.
    EXPECT_EQ(RunProgram({QStringLiteral("get"), QStringLiteral("Q"), QStringLiteral("0x24"), QStringLiteral("--json")},
                         kMenuV0, &output, QStringLiteral("printer-settings-cli")),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("\"route\": \"driver-channel\""))) << output.toStdString();
}

// A printer that carries its own menu (version 1) of a model no menu file is named after.
TEST_F(EndToEnd, RawQueueFetchesAVersionOneMenuThroughTheDriverChannel) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start({QStringLiteral("--model"), QStringLiteral("TX-390")}, kMenuV1));
    QString error;
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("Q"), QStringLiteral("socket://") + emulator.Address(), &error))
        << error.toStdString();
    QString output;
    ASSERT_EQ(RunProgram({QStringLiteral("Q"), QStringLiteral("101")}, kMenuV1, &output), 0) << output.toStdString();
    // Compared with a model whose sample menu is at hand, there is one more command, 06 03,
    // between the model query and the value read: the menu is fetched from the printer before it
    // can be used.
    EXPECT_EQ(emulator.Commands(),
              (QStringList{QStringLiteral("04 0F"), QStringLiteral("06 03"), QStringLiteral("05 03")}));
    EXPECT_EQ(FileBytes(StateFile(QStringLiteral("Q.DAT"))), FileBytes(kMenuV1));
    EXPECT_TRUE(QFile::exists(StateFile(QStringLiteral("Q"))));
}

// The same printer sending its menu image as a separate transfer, a quarter second after the
// header.
TEST_F(EndToEnd, RawQueueFetchesAMenuSentSeparatelyThroughTheDriverChannel) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start({QStringLiteral("--model"), QStringLiteral("TX-390"), QStringLiteral("--file-transfer"),
                                QStringLiteral("separate")},
                               kMenuV1));
    // The set-up matches the previous test except for the separate transfer, so a difference in
    // the result points at how the two parts are joined.
    QString error;
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("Q"), QStringLiteral("socket://") + emulator.Address(), &error))
        << error.toStdString();
    QString output;
    ASSERT_EQ(RunProgram({QStringLiteral("Q"), QStringLiteral("101")}, kMenuV1, &output), 0) << output.toStdString();
    // Equal bytes show that the fetch waited for the second transfer: stopping at the header would
    // store a short file or none.
    EXPECT_EQ(FileBytes(StateFile(QStringLiteral("Q.DAT"))), FileBytes(kMenuV1));
}

// A printer that answers no model query: the message names what is missing, and the model
// query is all that was sent.
TEST_F(EndToEnd, PrinterThatDoesNotAnswerGetsTheClearMessage) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start({QStringLiteral("--fault-silent")}));
    QString error;
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("Q"), QStringLiteral("socket://") + emulator.Address(), &error))
        << error.toStdString();
    QString output;
    EXPECT_NE(RunProgram({QStringLiteral("Q"), QStringLiteral("101")}, kMenuV0, &output), 0);
    EXPECT_TRUE(
        output.contains(QStringLiteral("No menu was found for printer \"Q\" (it did not answer the model query)")))
        << output.toStdString();
    // The message also has to name the data folder, so the user learns where a menu file is looked
    // for. The path follows from the XDG_DATA_HOME that RunProgram sets.
    EXPECT_TRUE(output.contains(runtime.filePath(QStringLiteral("data/printer-settings")))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("communication error"))) << output.toStdString();
    EXPECT_EQ(emulator.Commands(), QStringList{QStringLiteral("04 0F")});
    // No values were read, so no export file may be left that looks like a result.
    EXPECT_FALSE(QFile::exists(StateFile(QStringLiteral("Q"))));
}

// The row of one printer in list --json.
QJsonObject ListedPrinter(const QString& output, const QString& name) {
    // Text that is not valid JSON gives a null document, and a missing key gives an undefined
    // value; both end as an empty array here, so the loop is skipped.
    const QJsonArray printers =
        QJsonDocument::fromJson(output.toUtf8()).object().value(QStringLiteral("printers")).toArray();
    for (const QJsonValue& printer : printers) {
        if (printer.toObject().value(QStringLiteral("name")).toString() == name) return printer.toObject();
    }
    // An empty object reads as an empty text for any key, so a printer that is not listed shows up
    // as a failed comparison in the caller.
    return {};
}

// A raw queue whose printer names a model the data folders hold a menu for: doctor follows the
// lookup (the model query) and passes, and list then shows the model the printer reported
// instead of the raw queue's "Raw Printer", without asking it again.
TEST_F(EndToEnd, DoctorAndListFollowTheModelQueryOnARawQueue) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start());
    QString error;
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("Q"), QStringLiteral("socket://") + emulator.Address(), &error))
        << error.toStdString();
    const QString cli = QStringLiteral("printer-settings-cli");
    QString output;
    // Listing before doctor has run fixes the starting point: the model still comes from the
    // queue. The same call after doctor must give another source.
    ASSERT_EQ(RunProgram({QStringLiteral("list"), QStringLiteral("--json")}, kMenuV0, &output, cli), 0)
        << output.toStdString();
    EXPECT_EQ(ListedPrinter(output, QStringLiteral("Q")).value(QStringLiteral("model")).toString(),
              QStringLiteral("Raw Printer"));
    EXPECT_EQ(ListedPrinter(output, QStringLiteral("Q")).value(QStringLiteral("modelSource")).toString(),
              QStringLiteral("queue"));

    EXPECT_EQ(RunProgram({QStringLiteral("doctor"), QStringLiteral("Q")}, kMenuV0, &output, cli), 0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("ok   menu Q: "))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("TX-300_Settings.Dat, for the model TX-300 the printer reported")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("ok   answer Q: reads by driver-channel"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("FAIL"))) << output.toStdString();

    // Cleared once for both list runs that follow, so the check that no command was sent covers
    // the table and the JSON form.
    emulator.ForgetLog();
    ASSERT_EQ(RunProgram({QStringLiteral("list")}, kMenuV0, &output, cli), 0) << output.toStdString();
    const QStringList rows = output.split(QLatin1Char('\n'));
    // rows[0] is the heading, and the next line reads rows[1], so the size has to be checked
    // first.
    ASSERT_GE(rows.size(), 2);
    // Splitting on spaces and dropping empty parts removes the column padding, which leaves the
    // model as the fourth word. This holds while the columns before it contain no spaces.
    EXPECT_EQ(rows[1].split(QLatin1Char(' '), Qt::SkipEmptyParts).value(3), QStringLiteral("TX-300"))
        << output.toStdString();
    ASSERT_EQ(RunProgram({QStringLiteral("list"), QStringLiteral("--json")}, kMenuV0, &output, cli), 0)
        << output.toStdString();
    EXPECT_EQ(ListedPrinter(output, QStringLiteral("Q")).value(QStringLiteral("modelSource")).toString(),
              QStringLiteral("printer"));
    EXPECT_TRUE(emulator.Commands().isEmpty());  // list asked the printer nothing

    // Run again, the menu found before serves without a model query.
    ASSERT_EQ(RunProgram({QStringLiteral("doctor"), QStringLiteral("Q")}, kMenuV0, &output, cli), 0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("found on an earlier run for the model TX-300 the printer reported")))
        << output.toStdString();
    // Doctor may still read values to test the route, so the check forbids the model query alone
    // and not all traffic.
    EXPECT_FALSE(emulator.Commands().contains(QStringLiteral("04 0F")));
}

// A raw queue whose printer carries its own menu of a model no menu file is named after: the
// set-up the README recommends. doctor passes and says the menu is the printer's own.
TEST_F(EndToEnd, DoctorPassesOnARawQueueWhosePrinterServesItsOwnMenu) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start({QStringLiteral("--model"), QStringLiteral("TX-390")}, kMenuV1));
    QString error;
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("Q"), QStringLiteral("socket://") + emulator.Address(), &error))
        << error.toStdString();
    const QString cli = QStringLiteral("printer-settings-cli");
    QString output;
    EXPECT_EQ(
        RunProgram({QStringLiteral("doctor"), QStringLiteral("Q"), QStringLiteral("--json")}, kMenuV1, &output, cli), 0)
        << output.toStdString();
    const QJsonArray checks =
        QJsonDocument::fromJson(output.toUtf8()).object().value(QStringLiteral("checks")).toArray();
    // Keyed by the check's name, so the assertions do not depend on the order in which doctor
    // lists its checks. If a name came twice, the later entry would replace the earlier one.
    QMap<QString, QJsonObject> byName;
    for (const QJsonValue& check : checks)
        byName.insert(check.toObject().value(QStringLiteral("check")).toString(), check.toObject());
    // operator[] on a missing key would insert an empty object and report "ok" as false. Checking
    // the key first tells a missing check from a failed one.
    ASSERT_TRUE(byName.contains(QStringLiteral("menu Q"))) << output.toStdString();
    EXPECT_TRUE(byName[QStringLiteral("menu Q")].value(QStringLiteral("ok")).toBool()) << output.toStdString();
    EXPECT_TRUE(byName[QStringLiteral("menu Q")]
                    .value(QStringLiteral("detail"))
                    .toString()
                    .contains(QStringLiteral("the printer's own menu (model TX-390), fetched into")))
        << output.toStdString();
    EXPECT_TRUE(byName[QStringLiteral("answer Q")].value(QStringLiteral("ok")).toBool()) << output.toStdString();
    // Doctor does more than report: fetching the menu stores it in the same file a normal start
    // uses.
    EXPECT_EQ(FileBytes(StateFile(QStringLiteral("Q.DAT"))), FileBytes(kMenuV1));

    // Uses what the doctor run left in the state folder, so the listed model is now the printer's.
    ASSERT_EQ(RunProgram({QStringLiteral("list"), QStringLiteral("--json")}, kMenuV1, &output, cli), 0)
        << output.toStdString();
    EXPECT_EQ(ListedPrinter(output, QStringLiteral("Q")).value(QStringLiteral("model")).toString(),
              QStringLiteral("TX-390"));
}

// Where the program itself cannot go on, doctor fails the menu check with the fix for its cause.
TEST_F(EndToEnd, DoctorFailsTheMenuOfAPrinterThatDoesNotAnswerTheModelQuery) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start({QStringLiteral("--fault-silent")}));
    QString error;
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("Q"), QStringLiteral("socket://") + emulator.Address(), &error))
        << error.toStdString();
    QString output;
    // A failed check makes doctor exit with 5, the code the command line also uses when the
    // spooler cannot be reached.
    EXPECT_EQ(RunProgram({QStringLiteral("doctor"), QStringLiteral("Q")}, kMenuV0, &output,
                         QStringLiteral("printer-settings-cli")),
              5)
        << output.toStdString();
    EXPECT_TRUE(output.contains(
        QStringLiteral("FAIL menu Q: printer \"Q\": No menu was found for printer \"Q\" (it did not answer the "
                       "model query)")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("-- fix: check the network address in the queue's URI")))
        << output.toStdString();
    // Reading values needs a menu, so without one the answer check is reported as skipped and not
    // as a second failure.
    EXPECT_TRUE(output.contains(QStringLiteral("skip answer Q: not tried"))) << output.toStdString();
    // Advice meant for another cause must not appear, as it would send the user away from the
    // address that needs checking.
    EXPECT_FALSE(output.contains(QStringLiteral("install the printer driver"))) << output.toStdString();
}

// Nothing was exchanged: the message says what is missing, never "communication error".
TEST_F(EndToEnd, UnknownPrinterAndUnreachableServerAreNamed) {
    // No queue is added in this test. The first run reaches the fixture's server and fails on the
    // name; the later runs fail on the server itself.
    QString output;
    EXPECT_NE(RunProgram({QStringLiteral("Nobody"), QStringLiteral("101")}, kMenuV0, &output), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("The print spooler knows no printer named \"Nobody\"")))
        << output.toStdString();
    // Set after the first run on purpose. From here on, each child gets this address in place of
    // the fixture's server, because RunProgram inserts the extra variables last.
    extraEnvironment = {{QStringLiteral("CUPS_SERVER"), QStringLiteral("127.0.0.1:1")}};
    EXPECT_NE(RunProgram({QStringLiteral("Q"), QStringLiteral("101")}, kMenuV0, &output), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("The print spooler cannot be reached"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("communication error"))) << output.toStdString();
    // The command line tells a spooler it cannot reach from a printer the spooler does not know.
    EXPECT_EQ(RunProgram({QStringLiteral("get"), QStringLiteral("Q")}, kMenuV0, &output,
                         QStringLiteral("printer-settings-cli")),
              5)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("the print spooler cannot be reached"))) << output.toStdString();
    // Calling the printer "not found" would be wrong here: with no spooler to ask, the program
    // cannot know whether the queue exists.
    EXPECT_FALSE(output.contains(QStringLiteral("not found"))) << output.toStdString();
}

}  // namespace
}  // namespace ps
