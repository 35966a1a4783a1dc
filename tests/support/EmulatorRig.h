#pragma once

// A complete program context around one emulated USB printer: the printer (loaded from a menu
// file), the USB bus and port library it sits on, a built-in spooler that declares it as
// printer "TX-300", our stand-in driver for the driver data channel, a recording Ui and a fake
// clock shared by the program and the printer. Nothing touches real hardware.

#include "backends/emulated/EmulatedUsbBus.h"
#include "backends/emulated/IniSpooler.h"
#include "backends/linux/LinuxDeviceTransport.h"
#include "backends/linux/PosixSharedMemory.h"
#include "comm/AppContext.h"
#include "emulator/Clock.h"
#include "emulator/MenuProfile.h"
#include "emulator/VirtualPrinter.h"
#include "menu/GlobalString.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/RecordingUi.h"
#include "platform/StandInDriver.h"
#include "platform/UsbPortLibrary.h"
#include "support/FolderEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace ps::test {

struct EmulatorRigOptions {
    QString menuFile = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
    bool offline = false;
    int jobs = 0;
    bool declareUsbPort = true;  // false: the printer's port is a socket, so only the driver route is left
    bool fileInSeparateTransfer = false;
};

class EmulatorRig {
public:
    explicit EmulatorRig(EmulatorRigOptions options = {}) {
        QString error;
        // The printer has the menu's mechanism, as the emulator program gives it.
        emu::MenuFacts facts;
        loaded = emu::MenuProfile::Load(options.menuFile, profile, &facts, &error);
        if (!facts.settingCommand.isEmpty()) profile.mechanism = facts.settingCommand;
        profile.AddBuiltInItems();
        profile.fileInSeparateTransfer = options.fileInSeparateTransfer;
        printer = std::make_unique<emu::VirtualPrinter>(profile, printerClock);
        bus.AddPrinter(*printer);
        portName = bus.Refresh().at(0).portName;
        ports = std::make_unique<UsbPortLibrary>(bus);
        ports->USBPrintRefresh();

        const QString spoolerIni = dir.filePath(QStringLiteral("printers.ini"));
        QFile file(spoolerIni);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("[Printer TX-300]\nPort=%1\nDriver=Quillory TX-300\nOffline=%2\nJobs=%3\n")
                           .arg(options.declareUsbPort ? portName : QStringLiteral("SOCKET://127.0.0.1:1"))
                           .arg(options.offline ? 1 : 0)
                           .arg(options.jobs)
                           .toUtf8());
        }
        file.close();
        IniSpoolerOptions spoolerOptions;
        spoolerOptions.iniPath = spoolerIni;
        spoolerOptions.driverDirectory = dir.filePath(QStringLiteral("drivers"));
        spoolerOptions.stateDirectory = dir.filePath(QStringLiteral("state"));
        spoolerOptions.usbJobSink = [this](const QString& port, const QByteArray& data) {
            const std::vector<UsbDeviceInfo> devices = bus.Refresh();
            for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
                if (devices[static_cast<size_t>(i)].portName != port) continue;
                const std::unique_ptr<UsbDevice> device = bus.Open(i, nullptr);
                return device && device->Write(data, 2000).count == data.size();
            }
            return false;
        };
        spooler = std::make_unique<IniSpooler>(spoolerOptions);
        driver = std::make_unique<StandInDriver>(*spooler, nullptr, &bus, sharedMemory);

        env = std::make_unique<FolderEnvironment>(dir.path() + QLatin1Char('/'));
        context = std::make_unique<AppContext>(TGlobalString::BuiltIn(TProgramLanguage::plEN), ui, *env, clock);
        context->spooler = spooler.get();
        context->ports = ports.get();
        context->driver = driver.get();
        context->sharedMemory = &sharedMemory;
        context->usbStatus = ports.get();
        context->portFiles = &portFiles;
        context->printerName = QStringLiteral("TX-300");
        context->printerFileStem = dir.filePath(QStringLiteral("TX-300"));
        context->programIniFile = context->printerFileStem + QStringLiteral(".ini");
        TSchemeOptions2& menu = context->NewMenu();
        menu.LoadFromFile(options.menuFile);
        menu.LoadPrinterMenu(options.menuFile);
    }

    QTemporaryDir dir;
    FakeClock clock;  // the program's and the printer's
    FakeClock& printerClock = clock;
    emu::PrinterProfile profile;
    bool loaded = false;
    std::unique_ptr<emu::VirtualPrinter> printer;
    EmulatedUsbBus bus;
    QString portName;
    std::unique_ptr<UsbPortLibrary> ports;
    std::unique_ptr<IniSpooler> spooler;
    PosixSharedMemory sharedMemory;
    LinuxPortFileWriter portFiles;
    std::unique_ptr<StandInDriver> driver;
    RecordingUi ui;
    std::unique_ptr<FolderEnvironment> env;
    std::unique_ptr<AppContext> context;
};

}  // namespace ps::test
