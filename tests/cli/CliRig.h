#pragma once

// printer-settings-cli run in-process against emulated printers: the USB printer of EmulatorRig
// ("TX-300", the page read route), and network printers (the emulator's TCP server behind the
// built-in spooler, the driver data channel route). Output is captured; the JSON parsed.

#include "backends/linux/LibraryVersions.h"
#include "backends/linux/LinuxDeviceTransport.h"
#include "base/ExchangeLog.h"
#include "cli/Cli.h"
#include "emulator/TcpServer.h"
#include "support/EmulatorRig.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace ps::test {

inline const QString kSampleMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");

struct CliRun {
    int exit = -1;
    QString out;
    QString err;
    QJsonObject Json() const {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
        EXPECT_TRUE(document.isObject());
        return document.object();
    }
};

// Runs the command line with these services, capturing both streams.
inline CliRun RunCli(const cli::Services& services, const QStringList& arguments) {
    CliRun run;
    cli::Output out([&run](const QString& text) { run.out += text; }, [&run](const QString& text) { run.err += text; },
                    false);
    run.exit = cli::Run(arguments, services, out);
    return run;
}

// The USB printer "TX-300" of an EmulatorRig, its driver's menu file installed. Its routes log
// to one exchange log, as the program's do (closed until --log opens it).
class UsbCliRig {
public:
    explicit UsbCliRig(EmulatorRigOptions options = {}) : rig(options) {
        rig.ports->SetExchangeLog(&log, &rig.clock, QStringLiteral("usb"));
        rig.driver->SetExchangeLog(&log);
        services.exchangeLog = &log;
        services.libraryVersions = LibraryVersions();
        QDir().mkpath(rig.dir.filePath(QStringLiteral("drivers/3")));
        QFile::copy(options.menuFile, rig.dir.filePath(QStringLiteral("drivers/3/TX-300_Settings.Dat")));
        services.env = rig.env.get();
        services.clock = &rig.clock;
        services.spooler = rig.spooler.get();
        services.ports = rig.ports.get();
        services.driver = rig.driver.get();
        services.sharedMemory = &rig.sharedMemory;
        services.usbStatus = rig.ports.get();
        services.usb = &rig.bus;
        services.stateFolder = rig.dir.filePath(QStringLiteral("state/printer-settings"));
        services.usbLane = &lane;
    }
    CliRun operator()(const QStringList& arguments) { return RunCli(services, arguments); }

    ExchangeLog log;
    EmulatorRig rig;
    std::mutex lane;
    cli::Services services;
};

// Network printers "Net1" .. "NetN": each a virtual printer behind its own TCP server, declared
// in the built-in spooler with a socket port; "Offline1" .. are declared but offline.
class NetCliRig {
public:
    explicit NetCliRig(int count, int offline = 0, const QString& menu = kSampleMenu, Clock* programClock = nullptr) {
        QString error;
        emu::MenuFacts facts;
        emu::PrinterProfile profile;
        EXPECT_TRUE(emu::MenuProfile::Load(menu, profile, &facts, &error)) << error.toStdString();
        if (!facts.settingCommand.isEmpty()) profile.mechanism = facts.settingCommand;
        profile.AddBuiltInItems();
        QString ini;
        for (int i = 1; i <= count; ++i) {
            auto printer = std::make_unique<emu::VirtualPrinter>(profile, printerClock);
            auto server = std::make_unique<emu::TcpServer>(*printer);
            EXPECT_TRUE(server->Listen(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
            server->Start();
            ini += QStringLiteral("[Printer Net%1]\nPort=SOCKET://127.0.0.1:%2\nDriver=Quillory TX-300\nOffline=0\n\n")
                       .arg(i)
                       .arg(server->Port());
            printers.push_back(std::move(printer));
            servers.push_back(std::move(server));
        }
        for (int i = 1; i <= offline; ++i)
            ini +=
                QStringLiteral("[Printer Offline%1]\nPort=SOCKET://127.0.0.1:1\nDriver=Quillory TX-300\nOffline=1\n\n")
                    .arg(i);
        QFile file(dir.filePath(QStringLiteral("printers.ini")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini.toUtf8());
        file.close();
        QDir().mkpath(dir.filePath(QStringLiteral("drivers/3")));
        QFile::copy(menu, dir.filePath(QStringLiteral("drivers/3/TX-300_Settings.Dat")));

        transport = std::make_shared<LinuxDeviceTransport>();
        IniSpoolerOptions options;
        options.iniPath = dir.filePath(QStringLiteral("printers.ini"));
        options.transport = transport;
        options.driverDirectory = dir.filePath(QStringLiteral("drivers"));
        options.stateDirectory = dir.filePath(QStringLiteral("spooler-state"));
        spooler = std::make_unique<IniSpooler>(options);
        driver = std::make_unique<StandInDriver>(*spooler, transport.get(), nullptr, sharedMemory);
        driver->SetExchangeLog(&log);
        services.exchangeLog = &log;
        env = std::make_unique<FolderEnvironment>(dir.path() + QLatin1Char('/'));
        services.env = env.get();
        services.clock = programClock ? programClock : &clock;
        services.spooler = spooler.get();
        services.driver = driver.get();
        services.sharedMemory = &sharedMemory;
        services.stateFolder = dir.filePath(QStringLiteral("state/printer-settings"));
        services.usbLane = &lane;
    }
    ~NetCliRig() {
        for (auto& server : servers) server->Stop();
    }
    CliRun operator()(const QStringList& arguments) { return RunCli(services, arguments); }

    ExchangeLog log;
    QTemporaryDir dir;
    FakeClock clock;           // the program's
    SystemClock printerClock;  // the printers answer in real time over real sockets
    std::vector<std::unique_ptr<emu::VirtualPrinter>> printers;
    std::vector<std::unique_ptr<emu::TcpServer>> servers;
    std::shared_ptr<LinuxDeviceTransport> transport;
    std::unique_ptr<IniSpooler> spooler;
    PosixSharedMemory sharedMemory;
    std::unique_ptr<StandInDriver> driver;
    std::unique_ptr<FolderEnvironment> env;
    std::mutex lane;
    cli::Services services;
};

}  // namespace ps::test
