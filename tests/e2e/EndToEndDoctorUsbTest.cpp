// doctor for a USB printer this user may not open, against a private cupsd: the libusb bus (over
// the fake of our libusb wrapper, which refuses access as the kernel does) names the printer from
// the system's list of USB devices, and nothing that needs the printer is tried.

#include "backends/linux/CupsSpooler.h"
#include "backends/linux/LibusbBus.h"
#include "backends/linux/LinuxDeviceTransport.h"
#include "backends/linux/PosixSharedMemory.h"
#include "cli/Cli.h"
#include "platform/Clock.h"
#include "platform/StandInDriver.h"
#include "platform/UdevRule.h"
#include "platform/UsbPortLibrary.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/CupsServer.h"
#include "support/FakeLibusbApi.h"
#include "support/FolderEnvironment.h"

namespace ps {
namespace {

// Runs the doctor command inside the test process, with a real spooler talking to a private cupsd
// and a USB bus whose library is faked. The queue's URI and the fake device carry the same serial
// number, which lets the command connect the two. Opening the device is refused, and the text
// report, the exit code and then the JSON report must all tell the same story: no access, menu
// found, answer check not tried.
const QString kMenuV0 = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");

TEST(EndToEndDoctor, AUsbPrinterWithoutAccessIsNamedAndNotBlamedOnTheCable) {
    if (const QString why = test::CupsServer::UnavailableReason(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QString error;
    const std::unique_ptr<test::CupsServer> cups = test::CupsServer::Start(&error);
    ASSERT_TRUE(cups) << error.toStdString();
    ASSERT_TRUE(cups->AddQueue(QStringLiteral("TX-300"), QStringLiteral("usb://Quillory/TX-300?serial=QY20240001"),
                               &error, QStringLiteral("Quillory TX-300")))
        << error.toStdString();

    QTemporaryDir dir;
    // QFile::copy does not create folders, so the path has to exist first. The spooler is given
    // the parent folder, drivers, and the menu file lies one level below it.
    QDir().mkpath(dir.filePath(QStringLiteral("drivers/3")));
    ASSERT_TRUE(QFile::copy(kMenuV0, dir.filePath(QStringLiteral("drivers/3/TX-300_Settings.Dat"))));
    CupsSpoolerOptions options;
    options.server = cups->Address();
    options.driverDirectory = dir.filePath(QStringLiteral("drivers"));
    options.stateDirectory = dir.filePath(QStringLiteral("state"));
    CupsSpooler spooler(options);

    // The printer is plugged in; the kernel has read it, but this user may not open the device.
    auto usb = std::make_shared<test::FakeUsbState>();
    usb->devices.push_back(test::FakePrinter(4, "MFG:Quillory;MDL:TX-300;CLS:PRINTER;", "QY20240001"));
    // Only opening fails; the device stays in the fake's list, so the case is a printer that is
    // present but closed to this user, not a missing one.
    usb->devices.back().openCode = libusb_code::kAccess;
    // The state is shared: the bus works on it through the fake, and the test keeps its own
    // pointer to look at it after the run.
    LibusbBus bus(std::make_unique<test::FakeLibusbApi>(usb), {});
    UsbPortLibrary ports(bus);
    LinuxDeviceTransport devices;
    PosixSharedMemory sharedMemory;
    StandInDriver driver(spooler, &devices, &bus, sharedMemory);
    test::FolderEnvironment env(dir.path() + QLatin1Char('/'));
    SystemClock clock;

    // The services are plain pointers to the locals above, which must outlive both runs. The same
    // ports object fills two roles, listing the ports and giving the USB status.
    cli::Services services;
    services.env = &env;
    services.clock = &clock;
    services.spooler = &spooler;
    services.ports = &ports;
    services.usbStatus = &ports;
    services.driver = &driver;
    services.sharedMemory = &sharedMemory;
    services.usb = &bus;
    QString out;
    // Both writers append to one string, so the checks below do not depend on which stream a line
    // went to.
    cli::Output output([&out](const QString& text) { out += text; }, [&out](const QString& text) { out += text; },
                       false);
    const int exit = cli::Run({QStringLiteral("doctor"), QStringLiteral("TX-300")}, services, output);

    EXPECT_EQ(exit, 5) << out.toStdString();
    EXPECT_TRUE(out.contains(
        QStringLiteral("FAIL usb USB://Quillory/TX-300?serial=QY20240001: Quillory TX-300, serial QY20240001: "
                       "this user has no access to it")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(PackagedUdevRule())) << out.toStdString();
    // The menu check passes although the printer cannot be opened, because the menu comes from the
    // file copied into the driver folder.
    EXPECT_TRUE(out.contains(QStringLiteral("ok   menu TX-300: the driver's menu file"))) << out.toStdString();
    EXPECT_TRUE(out.contains(
        QStringLiteral("skip answer TX-300: not tried: this user may not open the USB printer Quillory TX-300, "
                       "serial QY20240001")))
        << out.toStdString();
    // A refused open must not be reported as a connection problem, nor may the printer be left
    // without its name.
    EXPECT_FALSE(out.contains(QStringLiteral("cable"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Unknown"))) << out.toStdString();
    // Nothing may have been recorded as written to the device during the run.
    EXPECT_TRUE(usb->written.isEmpty());

    // The JSON says which check was not tried.
    out.clear();
    // The writers only append, so the string had to be cleared first: the JSON is parsed as one
    // document and would not parse after the text report.
    cli::Run({QStringLiteral("doctor"), QStringLiteral("TX-300"), QStringLiteral("--json")}, services, output);
    bool skipped = false;
    for (const QJsonValue& check :
         QJsonDocument::fromJson(out.toUtf8()).object().value(QStringLiteral("checks")).toArray()) {
        // The flag starts as false, so a report without this check fails the test too. The entry
        // must be marked as skipped and carry no fix.
        if (check.toObject().value(QStringLiteral("check")).toString() == QLatin1String("answer TX-300"))
            skipped = check.toObject().value(QStringLiteral("skipped")).toBool() &&
                      !check.toObject().contains(QStringLiteral("fix"));
    }
    EXPECT_TRUE(skipped) << out.toStdString();
}

}  // namespace
}  // namespace ps
