// The built-in spooler: printers from an INI file, RAW jobs to real devices (a loopback socket,
// a file) and to the USB job sink.

#include "backends/emulated/IniSpooler.h"
#include "backends/linux/LinuxDeviceTransport.h"

#include "support/LoopbackListener.h"
#include "support/TempFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

namespace ps {
namespace {

// Longest wait in milliseconds on the loopback device. Accept and ReadUntilClosed each get it in
// full, and a passing run normally ends much sooner.
constexpr int kArrivalMs = 10000;

// The sections differ in which keys they leave out: Busy has no Offline, TX-300 and Paused have no
// Jobs, and Minimal has no keys at all, so the expected values also pin the defaults.
const char* const kPrinters =
    "; printers of the test\n"
    "[Printer TX-300]\n"
    "Port=USB://Quillory/TX-300?serial=EMU0001\n"
    "Driver=Quillory TX-300\n"
    "Offline=0\n"
    "[Printer Paused]\n"
    "Port=SOCKET://127.0.0.1:9\n"
    "Driver=Quillory JX-10\n"
    "Offline=1\n"
    "[Printer Busy]\n"
    "Port=SERIAL:/dev/ttyS0?baud=9600\n"
    "Driver=Quillory TX-300\n"
    "Jobs=3\n"
    "[Printer Minimal]\n"
    "[Printer Negative]\n"
    "Jobs=-4\n";

class IniSpoolerTest : public testing::Test {
protected:
    // Writes the text to printers.ini in the fixture's folder, under the same name on each call,
    // so a second call in one test replaces the earlier file. Leaving out the sink passes on an
    // empty function, which is how a test gets a spooler without a USB route.
    IniSpooler MakeSpooler(const QByteArray& ini, UsbJobSink sink = {}) {
        IniSpoolerOptions options;
        options.iniPath = m_files.Write(QStringLiteral("printers.ini"), ini);
        options.transport = std::make_shared<LinuxDeviceTransport>();
        options.usbJobSink = std::move(sink);
        options.driverDirectory = m_files.Path(QStringLiteral("drivers"));
        options.stateDirectory = m_files.Path(QStringLiteral("state"));
        return IniSpooler(std::move(options));
    }

    // GoogleTest builds a new fixture for each test, so no test sees another's files. The spoolers
    // are locals of the test bodies and are gone before this folder is.
    test::TempFiles m_files;
};

// The name is the one asked for, which need not be spelled as in the file; the other fields are
// what the spooler must report for it.
struct DeclaredCase {
    const char* name;
    const char* port;
    const char* driver;
    bool online;
    int jobs;
};

// GoogleTest finds this by argument-dependent lookup and prints the printer's name for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const DeclaredCase& c, std::ostream* os) {
    *os << c.name;
}

class IniSpoolerDeclaredTest : public IniSpoolerTest, public testing::WithParamInterface<DeclaredCase> {};

TEST_P(IniSpoolerDeclaredTest, PrinterFactsComeFromItsSection) {
    IniSpooler spooler = MakeSpooler(kPrinters);
    const DeclaredCase& c = GetParam();
    const QString name = QString::fromUtf8(c.name);
    ASSERT_TRUE(spooler.OpenPrinter(name));
    const auto printer = spooler.GetPrinter(name);
    ASSERT_TRUE(printer.has_value());
    EXPECT_EQ(printer->portName, QString::fromUtf8(c.port));
    EXPECT_EQ(printer->driverName, QString::fromUtf8(c.driver));
    EXPECT_EQ(printer->online, c.online);
    EXPECT_EQ(spooler.ActiveJobCount(name), c.jobs);
}

// The tx-300 row must find the section TX-300, so names match without regard to case. Minimal
// shows the defaults: empty port and driver, online, no jobs. Negative declares Jobs=-4 and must
// report 0.
INSTANTIATE_TEST_SUITE_P(
    Printers, IniSpoolerDeclaredTest,
    testing::Values(DeclaredCase{"TX-300", "USB://Quillory/TX-300?serial=EMU0001", "Quillory TX-300", true, 0},
                    DeclaredCase{"tx-300", "USB://Quillory/TX-300?serial=EMU0001", "Quillory TX-300", true, 0},
                    DeclaredCase{"Paused", "SOCKET://127.0.0.1:9", "Quillory JX-10", false, 0},
                    DeclaredCase{"Busy", "SERIAL:/dev/ttyS0?baud=9600", "Quillory TX-300", true, 3},
                    DeclaredCase{"Minimal", "", "", true, 0}, DeclaredCase{"Negative", "", "", true, 0}));

TEST_F(IniSpoolerTest, UndeclaredPrinterIsUnknownAndTheEmptyNameOpens) {
    IniSpooler spooler = MakeSpooler(kPrinters);
    // These are near misses: another last character, the whole section heading, and a mere prefix.
    // A name has to match everything that follows "Printer " in the heading.
    for (const QString& name : {QStringLiteral("TX-301"), QStringLiteral("Printer TX-300"), QStringLiteral("TX")}) {
        EXPECT_FALSE(spooler.OpenPrinter(name)) << name.toStdString();
        EXPECT_FALSE(spooler.GetPrinter(name).has_value()) << name.toStdString();
        EXPECT_FALSE(spooler.SendRawJob(name, "x", QStringLiteral("Print test"))) << name.toStdString();
    }
    // The empty name opens without standing for a printer: it has no jobs, and there are no facts
    // to get for it.
    EXPECT_TRUE(spooler.OpenPrinter({}));
    EXPECT_EQ(spooler.ActiveJobCount({}), 0);
    EXPECT_FALSE(spooler.GetPrinter({}).has_value());
}

TEST_F(IniSpoolerTest, MissingFileDeclaresNoPrinters) {
    IniSpoolerOptions options;
    // Path only makes up a name in the folder and nothing is written there, so the spooler meets a
    // file that does not exist. That counts as an empty list of printers, not as a failure of the
    // spooler.
    options.iniPath = m_files.Path(QStringLiteral("absent.ini"));
    IniSpooler spooler(std::move(options));
    EXPECT_TRUE(spooler.OpenPrinter({}));
    EXPECT_FALSE(spooler.OpenPrinter(QStringLiteral("TX-300")));
}

TEST_F(IniSpoolerTest, FileIsReadAgainOnEveryCall) {
    IniSpooler spooler = MakeSpooler("[Printer Q]\nOffline=0\n");
    EXPECT_TRUE(spooler.GetPrinter(QStringLiteral("Q"))->online);
    // The spooler object stays the same, so the new values can only come from reading the file
    // again: Offline goes from 0 to 1, and Jobs from absent, which counts as 0, to 1.
    m_files.Write(QStringLiteral("printers.ini"), "[Printer Q]\nOffline=1\nJobs=1\n");
    EXPECT_FALSE(spooler.GetPrinter(QStringLiteral("Q"))->online);
    EXPECT_EQ(spooler.ActiveJobCount(QStringLiteral("Q")), 1);
}

TEST_F(IniSpoolerTest, RawJobGoesToTheSocketDeviceUnchanged) {
    test::LoopbackListener device;
    ASSERT_TRUE(device.Valid());
    IniSpooler spooler =
        MakeSpooler(QStringLiteral("[Printer Net]\nPort=SOCKET://127.0.0.1:%1\n").arg(device.Port()).toUtf8());
    // The length is given because the payload holds a zero byte; without it the array would end
    // after the first two bytes. The 0xFF and the line ending would show any text conversion on
    // the way.
    const QByteArray payload("\x1B@\x00\xFFprint\r\n", 11);
    ASSERT_TRUE(spooler.SendRawJob(QStringLiteral("Net"), payload, QStringLiteral("Print test")));
    // The job has been sent by now: the connection waits in the listener's backlog and the bytes
    // in the socket buffer. The read below then depends on the spooler closing the connection
    // after the job.
    ASSERT_TRUE(device.Accept(kArrivalMs));
    EXPECT_EQ(device.ReadUntilClosed(kArrivalMs), payload);
}

TEST_F(IniSpoolerTest, RawJobGoesToAFilePort) {
    const QString out = m_files.Path(QStringLiteral("printer.out"));
    IniSpooler spooler = MakeSpooler(QStringLiteral("[Printer File]\nPort=%1\n").arg(out).toUtf8());
    ASSERT_TRUE(spooler.SendRawJob(QStringLiteral("File"), QByteArray("\x00\x01", 2), QStringLiteral("Print test")));
    // The second job must be added after the first and not replace it, which gives the four bytes
    // expected below.
    ASSERT_TRUE(spooler.SendRawJob(QStringLiteral("File"), "AB", QStringLiteral("Print test")));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The literal is split because \x01AB written in one piece would be read as a single hex
    // escape.
    EXPECT_EQ(file.readAll(), QByteArray("\x00\x01"
                                         "AB",
                                         4));
}

TEST_F(IniSpoolerTest, RawJobToAUsbPortGoesToTheUsbSink) {
    QString sinkPort;
    QByteArray sinkData;
    // The sink writes to sinkPort and sinkData by reference, so they are declared before the
    // spooler and outlive it.
    IniSpooler spooler = MakeSpooler(kPrinters, [&](const QString& port, const QByteArray& data) {
        sinkPort = port;
        sinkData = data;
        return true;
    });
    ASSERT_TRUE(spooler.SendRawJob(QStringLiteral("TX-300"), QByteArray("\x1B\x00", 2), QStringLiteral("Print test")));
    EXPECT_EQ(sinkPort, QStringLiteral("USB://Quillory/TX-300?serial=EMU0001"));
    EXPECT_EQ(sinkData, QByteArray("\x1B\x00", 2));
}

TEST_F(IniSpoolerTest, JobFailsWhenItCannotBeDelivered) {
    const struct {
        const char* ini;
        bool withFailingSink;
    } cases[] = {
        {"[Printer P]\nPort=USB://Quillory/TX-300?serial=1\n", false},   // no USB sink
        {"[Printer P]\nPort=USB://Quillory/TX-300?serial=1\n", true},    // the sink fails
        {"[Printer P]\nPort=SOCKET://127.0.0.1:1\n", false},             // refused
        {"[Printer P]\nPort=/dev/no-such-printer-device\n", false},      // missing device
        {"[Printer P]\nPort=SOCKET://127.0.0.1:1\nOffline=1\n", false},  // offline
        {"[Printer P]\nPort=IPP://host/printers/p\n", false},            // not a device
    };
    for (const auto& c : cases) {
        UsbJobSink sink;
        // The first two rows have the same INI text and differ only here: one leaves the function
        // empty, the other supplies a sink whose false must become the result of the job.
        if (c.withFailingSink) sink = [](const QString&, const QByteArray&) { return false; };
        IniSpooler spooler = MakeSpooler(c.ini, sink);
        EXPECT_FALSE(spooler.SendRawJob(QStringLiteral("P"), "data", QStringLiteral("Print test"))) << c.ini;
    }
}

TEST_F(IniSpoolerTest, UsbRouteIsChosenByCapitalUsbOnly) {
    bool sinkCalled = false;
    const QString out = m_files.Path(QStringLiteral("usb-lower.out"));
    // A path holding "usb" in lower case is an ordinary file port.
    IniSpooler spooler =
        MakeSpooler(QStringLiteral("[Printer P]\nPort=%1\n").arg(out).toUtf8(), [&](const QString&, const QByteArray&) {
            // This sink would accept the job, so a wrong route would also report success. The flag
            // and the existence of the file are what tell the two routes apart.
            sinkCalled = true;
            return true;
        });
    ASSERT_TRUE(spooler.SendRawJob(QStringLiteral("P"), "x", QStringLiteral("Print test")));
    EXPECT_FALSE(sinkCalled);
    EXPECT_TRUE(QFile::exists(out));
}

TEST_F(IniSpoolerTest, TimeDataRoundTripsForDeclaredPrintersOnly) {
    IniSpooler spooler = MakeSpooler(kPrinters);
    // A declared printer has no time data until some is set, and that is reported as no value, not
    // as an empty array.
    EXPECT_FALSE(spooler.GetTimeData(QStringLiteral("TX-300")).has_value());
    ASSERT_TRUE(spooler.SetTimeData(QStringLiteral("TX-300"), "20240102"));
    EXPECT_EQ(spooler.GetTimeData(QStringLiteral("TX-300")), QByteArray("20240102"));
    EXPECT_FALSE(spooler.SetTimeData(QStringLiteral("Unknown"), "x"));
    EXPECT_FALSE(spooler.GetTimeData(QStringLiteral("Unknown")).has_value());
    // The empty name can be opened, but it is not a declared printer and so cannot hold time data.
    EXPECT_FALSE(spooler.SetTimeData({}, "x"));
}

TEST_F(IniSpoolerTest, DriverDirectoryIsTheConfiguredFolder) {
    IniSpooler spooler = MakeSpooler(kPrinters);
    EXPECT_EQ(spooler.DriverDirectory(), m_files.Path(QStringLiteral("drivers")));
}

}  // namespace
}  // namespace ps
