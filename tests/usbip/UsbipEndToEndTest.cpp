// End to end over USB/IP on loopback: printer-emulator --usbip and the printer-settings program
// with PRINTER_SETTINGS_USB=usbip (the built-in spooler, so no CUPS server is needed); the
// maintenance wait on the status byte through the port class; and the Linux `usbip` tool
// listing the emulator's printers.

#include "backends/usbip/UsbipBus.h"
#include "comm/StatusWait.h"
#include "comm/USBPrinterPort.h"
#include "platform/RecordingUi.h"
#include "platform/UsbPortLibrary.h"
#include "protocol/MaintenanceCommands.h"
#include "support/EmulatorProcess.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ps {
namespace {

// printer-emulator exporting its printers over USB/IP on a free loopback port.
class UsbipEmulator : public EmulatorProcess {
public:
    UsbipEmulator() : EmulatorProcess(Transport::Usbip) {}
    // Puts the menu first and makes the extra arguments optional, whereas the base class takes the
    // extra arguments first. It hides the base Start, so the order here is the one callers must
    // use.
    bool Start(const QString& menu, const QStringList& extra = {}) { return EmulatorProcess::Start(extra, menu); }
};

// Holds two temporary directories, one for driver files and one for runtime and state files.
// GoogleTest builds a new fixture for each test, so no test sees files left by another or by the
// user's own session.
class UsbipEndToEnd : public testing::Test {
protected:
    // Runs printer-settings on the built-in spooler with the USB/IP printers of the emulator.
    int RunProgram(const UsbipEmulator& emulator, const QStringList& arguments, const QString& driverMenu,
                   QString* output, const QString& printersFile = {}) {
        // Returns the program's exit code, -2 if the driver menu could not be put in place, or -1
        // if the program did not finish within 60 s. In both negative cases output is left as it
        // was.
        QDir().mkpath(drivers.filePath(QStringLiteral("3")));
        const QString target = drivers.filePath(QStringLiteral("3/TX-300_Settings.Dat"));
        // QFile::copy refuses to overwrite, so a menu left by an earlier run in the same test has
        // to go first.
        QFile::remove(target);
        if (!QFile::copy(driverMenu, target)) return -2;
        QProcess program;
        // Starts from the environment of the test process, so a variable a test sets before the
        // call, such as PRINTER_SETTINGS_LOG, reaches the program too.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PRINTER_SETTINGS_BACKEND"), QStringLiteral("emulator"));
        env.insert(QStringLiteral("PRINTER_SETTINGS_USB"), QStringLiteral("usbip"));
        env.insert(QStringLiteral("PRINTER_SETTINGS_USBIP"), emulator.Address());
        env.insert(QStringLiteral("PRINTER_SETTINGS_DRIVERS"), drivers.path());
        env.insert(QStringLiteral("PRINTER_SETTINGS_LANG"), QStringLiteral("EN"));
        if (!printersFile.isEmpty()) env.insert(QStringLiteral("PRINTER_SETTINGS_PRINTERS"), printersFile);
        // Both XDG directories point into the temporary one, which is where StateFile looks for
        // the results.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), runtime.filePath(QStringLiteral("state")));
        program.setProcessEnvironment(env);
        program.start(kBin + QStringLiteral("/printer-settings"), arguments);
        // Also false when the program could not be started at all, so that case returns -1 as
        // well.
        if (!program.waitForFinished(60000)) {
            program.kill();
            return -1;
        }
        *output = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
        return program.exitCode();
    }

    QString StateFile(const QString& name) const {
        // Run mode 101 leaves its page here under the printer's name, and run mode 102 leaves the
        // menu under that name with .DAT added.
        return runtime.filePath(QStringLiteral("Quillory Printer/") + name);
    }

    QTemporaryDir drivers;
    QTemporaryDir runtime;
};

TEST_F(UsbipEndToEnd, RunMode101ExportsThePageReadOverUsbip) {
    UsbipEmulator emulator;
    ASSERT_TRUE(emulator.Start(kMenuV0));
    QString output;
    ASSERT_EQ(RunProgram(emulator, {QStringLiteral("TX-300"), QStringLiteral("101")}, kMenuV0, &output), 0)
        << output.toStdString();
    QFile file(StateFile(QStringLiteral("TX-300")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << output.toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    // value() gives an empty string for a missing index, so a file that is too short fails the
    // comparison and does not crash the test.
    EXPECT_EQ(lines.value(0), QStringLiteral("[CurrentValues]"));
    EXPECT_EQ(lines.value(2), QStringLiteral("0 = Current :1/6 inch "));
    // Two lines before the values, 15 value lines starting at index 2, and the empty piece that
    // split leaves after the last line end: 18 in all.
    EXPECT_EQ(lines.size(), 2 + 15 + 1);
    EXPECT_TRUE(emulator.Log().contains(QStringLiteral("\"frame\""))) << "the page read went to the USB/IP printer";
}

// The exchange log the variable asks for: one line per exchange on the USB/IP route, each with
// the bytes the printer's own log shows it received.
TEST_F(UsbipEndToEnd, TheExchangeLogHoldsEachExchangeTheEmulatorSaw) {
    UsbipEmulator emulator;
    ASSERT_TRUE(emulator.Start(kMenuV0));
    const QString logPath = runtime.filePath(QStringLiteral("exchanges.jsonl"));
    // Set before RunProgram, which copies the environment when called, and after the emulator has
    // started, so the emulator does not inherit the variable. The object must live until the
    // program has run.
    const test::ScopedEnv log("PRINTER_SETTINGS_LOG", logPath.toUtf8());
    QString output;
    ASSERT_EQ(RunProgram(emulator, {QStringLiteral("TX-300"), QStringLiteral("101")}, kMenuV0, &output), 0)
        << output.toStdString();
    // Reads one JSON object per line. A line that is not valid JSON becomes an empty object; in
    // the exchange log that fails the route check below, and in the emulator's log it is passed
    // over because it has no type.
    const auto lines = [](const QString& text) {
        QList<QJsonObject> objects;
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            objects.append(QJsonDocument::fromJson(line.toUtf8()).object());
        return objects;
    };
    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << output.toStdString();
    QStringList sent;
    for (const QJsonObject& line : lines(QString::fromUtf8(file.readAll()))) {
        EXPECT_EQ(line.value(QStringLiteral("route")).toString(), QStringLiteral("usbip"));
        EXPECT_EQ(line.value(QStringLiteral("printer")).toString(),
                  QStringLiteral("USB://Quillory/TX-300?serial=QY20240001"));
        EXPECT_EQ(line.value(QStringLiteral("outcome")).toString(), QStringLiteral("reply"));
        sent.append(line.value(QStringLiteral("hex")).toString());
    }
    QStringList frames;
    // The emulator's log may hold other kinds of entries, so the frames are picked out by type
    // before the comparison.
    for (const QJsonObject& entry : lines(emulator.Log()))
        if (entry.value(QStringLiteral("type")).toString() == QLatin1String("frame"))
            frames.append(entry.value(QStringLiteral("hex")).toString());
    // Needed because two empty lists would be equal and the next check would pass with nothing
    // exchanged.
    EXPECT_FALSE(sent.isEmpty());
    // Compares number, order and bytes: an exchange that was logged but not received, or received
    // but not logged, fails here.
    EXPECT_EQ(sent, frames);
}

TEST_F(UsbipEndToEnd, RunMode102FetchesTheVersion1Menu) {
    UsbipEmulator emulator;
    ASSERT_TRUE(emulator.Start(kMenuV1));
    QString output;
    ASSERT_EQ(RunProgram(emulator, {QStringLiteral("TX-300"), QStringLiteral("102")}, kMenuV1, &output), 0)
        << output.toStdString();
    QFile stored(StateFile(QStringLiteral("TX-300.DAT"))), original(kMenuV1);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << output.toStdString();
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Both files are opened without the Text flag, so the menu has to match byte for byte, line
    // ends included.
    EXPECT_EQ(stored.readAll(), original.readAll());
}

TEST_F(UsbipEndToEnd, TwoPrintersOfOneModelAreToldApartBySerialNumber) {
    UsbipEmulator emulator;
    ASSERT_TRUE(emulator.Start(kMenuV0, {QStringLiteral("--usbip-count"), QStringLiteral("2")}));
    // The spooler's printer sits on the second printer's port.
    const QString printers = runtime.filePath(QStringLiteral("printers.ini"));
    QFile ini(printers);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The serial number in the port is the one thing that separates the two printers. QY20240002
    // is the second one exported, whose log is Log(1), as logs count from 0.
    ini.write("[Printer TX-300]\nPort=USB://Quillory/TX-300?serial=QY20240002\nDriver=Quillory TX-300\nOffline=0\n");
    // QFile buffers what is written, so the file must be closed before another process reads it.
    ini.close();
    QString output;
    ASSERT_EQ(RunProgram(emulator, {QStringLiteral("TX-300"), QStringLiteral("101")}, kMenuV0, &output, printers), 0)
        << output.toStdString();
    EXPECT_TRUE(QFile::exists(StateFile(QStringLiteral("TX-300"))));
    // Both logs are checked, because a printer of the same model would answer just as well and the
    // program would still exit with 0. The text shown on failure is cut to 2000 characters.
    EXPECT_TRUE(emulator.Log(1).contains(QStringLiteral("\"frame\""))) << emulator.Log(1).left(2000).toStdString();
    EXPECT_FALSE(emulator.Log(0).contains(QStringLiteral("\"frame\""))) << emulator.Log(0).left(2000).toStdString();
}

TEST_F(UsbipEndToEnd, AServerListThatIsNoAddressIsRefusedAtStart) {
    // Started directly and not through RunProgram, as the address is refused before an emulator or
    // a driver menu is needed.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PRINTER_SETTINGS_BACKEND"), QStringLiteral("emulator"));
    env.insert(QStringLiteral("PRINTER_SETTINGS_USB"), QStringLiteral("usbip"));
    env.insert(QStringLiteral("PRINTER_SETTINGS_USBIP"), QStringLiteral("printserver:notaport"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_STATE_HOME"), runtime.filePath(QStringLiteral("state")));
    program.setProcessEnvironment(env);
    program.start(kBin + QStringLiteral("/printer-settings"), {QStringLiteral("TX-300"), QStringLiteral("101")});
    ASSERT_TRUE(program.waitForFinished(30000));
    // Exit code 2 marks the refusal at start. The message must name both the variable and the
    // faulty entry, so the user can tell which setting to correct.
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(
        QString::fromUtf8(program.readAllStandardError())
            .contains(QStringLiteral(
                "PRINTER_SETTINGS_USBIP: The USB/IP server \"printserver:notaport\" is not HOST or HOST:PORT.")));
}

TEST_F(UsbipEndToEnd, MaintenanceWaitEndsWhenTheCleaningEnds) {
    UsbipEmulator emulator;
    // The cleaning has to last long enough for the first status poll to fall within it; see the
    // check of seen.front() below.
    ASSERT_TRUE(emulator.Start(kMenuV0, {QStringLiteral("--clean-ms"), QStringLiteral("1500")}));
    SystemClock clock;
    UsbipBus bus({{QStringLiteral("127.0.0.1"), emulator.Port()}}, clock);
    UsbPortLibrary ports(bus);
    TUSBPrinterPort port(ports, ports, clock, true);
    const QString portName = QStringLiteral("USB://Quillory/TX-300?serial=QY20240001");
    ASSERT_TRUE(port.OpenUSBPort(portName));
    const QByteArray cleaning = maintenance::Cleaning();
    ASSERT_EQ(port.Write(cleaning.constData(), static_cast<std::int32_t>(cleaning.size())), cleaning.size());
    // The polls below go by the printer's name and not by this open port, so the port is closed
    // before they start.
    port.CloseUSBPort();

    RecordingUi ui;
    std::vector<std::uint8_t> seen;
    // Records the bytes that were read, in order. A failed read is passed on as false and adds
    // nothing to the list.
    const auto status = [&](std::uint8_t& byte) {
        const bool read = port.GetPrinterStatusByte(portName, byte);
        if (read) seen.push_back(byte);
        return read;
    };
    // The last callback always answers false, so the wait is never cancelled and has to end by the
    // printer's status.
    StatusWait wait(clock, ui, status, [] { return false; });
    const StatusWaitOutcome outcome = wait.WaitWhileBusy(0, maintenance::kStatusCleaning);
    ASSERT_FALSE(seen.empty());
    // Had the cleaning ended before the first poll, the wait would return at once and the checks
    // below would prove nothing.
    EXPECT_EQ(seen.front(), maintenance::kStatusCleaning);  // the wait saw the printer cleaning
    EXPECT_FALSE(outcome.stillBusy);
    EXPECT_FALSE(outcome.cancelled);
    // The last byte read must be the printer's status after the cleaning, not merely some value
    // other than kStatusCleaning.
    EXPECT_EQ(outcome.lastStatus, 0x18);
}

TEST_F(UsbipEndToEnd, TheLinuxUsbipToolListsThePrinter) {
    // The system directories are named because sbin is often not in an ordinary user's PATH.
    const QString tool = QStandardPaths::findExecutable(
        QStringLiteral("usbip"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    if (tool.isEmpty()) GTEST_SKIP() << "the usbip tool is not installed (Debian package usbip)";
    UsbipEmulator emulator;
    ASSERT_TRUE(emulator.Start(kMenuV0));
    QProcess list;
    // The port is an option of the usbip tool itself and not of its list command, so it must stand
    // before the word list.
    list.start(tool, {QStringLiteral("--tcp-port"), QString::number(emulator.Port()), QStringLiteral("list"),
                      QStringLiteral("-r"), QStringLiteral("127.0.0.1")});
    if (!list.waitForStarted(5000)) GTEST_SKIP() << "the usbip tool cannot run";
    ASSERT_TRUE(list.waitForFinished(20000));
    const QString output = QString::fromUtf8(list.readAllStandardOutput());
    const QString errors = QString::fromUtf8(list.readAllStandardError());
    // A failure without any listing is put down to the machine and skips the test. If something
    // was listed, the checks below still judge it, whatever the exit code.
    if (list.exitCode() != 0 && output.isEmpty())
        GTEST_SKIP() << "the usbip tool cannot run here: " << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("1-1:"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("(1a2b:3c4d)"))) << output.toStdString();
    // 07/01/02 are the USB class, subclass and protocol of a bidirectional printer; the words
    // before them are the tool's own names for these codes.
    EXPECT_TRUE(output.contains(QStringLiteral("Printer / Printer / Bidirectional (07/01/02)")))
        << output.toStdString();
}

}  // namespace
}  // namespace ps
