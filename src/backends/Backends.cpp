#include "backends/Backends.h"

#include "backends/emulated/EmulatedUsbBus.h"
#include "backends/emulated/IniSpooler.h"
#include "backends/linux/CupsSpooler.h"
#include "backends/linux/LibusbApi.h"
#include "backends/linux/LibusbBus.h"
#include "backends/linux/LinuxDeviceTransport.h"
#include "backends/linux/PosixSharedMemory.h"
#include "backends/usbip/UsbipBus.h"
#include "base/ExchangeLog.h"
#include "base/WholeFile.h"
#include "comm/AppContext.h"
#include "emulator/Clock.h"
#include "emulator/MenuProfile.h"
#include "emulator/VirtualPrinter.h"
#include "platform/DataFolders.h"
#include "platform/LoggedSpooler.h"
#include "platform/StandInDriver.h"
#include "platform/UsbPortLibrary.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace ps {

// Defined here because the class only declares it. The printer is constructed with a reference to
// the clock, so the clock is declared first: members are destroyed in reverse order, and the
// printer goes before it.
struct Backends::EmulatorParts {
    emu::SystemClock clock;
    std::unique_ptr<emu::VirtualPrinter> printer;
};

// Constructor and destructor are defaulted here, after EmulatorParts is complete, because
// destroying the owned pointer to it needs the full type.
Backends::Backends() = default;
Backends::~Backends() = default;

namespace {

// A variable that is unset, empty or only blanks gives the fallback; otherwise the trimmed value
// is used with its case kept, which matters for paths. Callers that compare key words lower the
// result themselves.
QString Setting(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name).trimmed();
    return value.isEmpty() ? fallback : value;
}

// A USB job goes to the device behind the port name.
UsbJobSink UsbSink(UsbBus& bus) {
    // The sink holds the bus by reference, so the bus must outlive it. The device list is read
    // again for each job, and the index passed to Open is a position in that list.
    return [&bus](const QString& port, const QByteArray& data) {
        const std::vector<UsbDeviceInfo> devices = bus.Refresh();
        // Searching from the end lets the last listed device win when two share a port name. The
        // cast to int makes an empty list start at -1, so the loop is skipped and the job fails.
        for (int i = static_cast<int>(devices.size()) - 1; i >= 0; --i) {
            if (devices[static_cast<size_t>(i)].portName != port) continue;
            const std::unique_ptr<UsbDevice> device = bus.Open(i, nullptr);
            // The first match decides the result, with no second try on another device. A device
            // that cannot be opened or a partial write, say 4000 of 5000 bytes, counts as failure.
            return device && device->Write(data, 10000).count == data.size();
        }
        return false;
    };
}

// Every failure returns before b or the bus is changed. On success b owns the printer and the bus
// is given a reference to it, so b.emulator has to stay in place while the bus uses it.
bool AddEmulatedPrinter(Backends& b, const QStringList& dataFolders, EmulatedUsbBus& bus, QString* error) {
    const QString sample = QStringLiteral("Scheme/TX-300_Settings_v1.Dat");
    const QString menu = Setting("PRINTER_SETTINGS_EMULATOR_MENU", FindDataFile(dataFolders, sample));
    if (menu.isEmpty()) {
        if (error)
            *error = QStringLiteral("The emulated printer's menu %1 is in none of the data folders %2.")
                         .arg(sample, dataFolders.join(QStringLiteral(", ")));
        return false;
    }
    emu::PrinterProfile profile;
    QString why;
    if (!emu::MenuProfile::Load(menu, profile, nullptr, &why)) {
        if (error) *error = QStringLiteral("The emulated printer cannot load the menu %1: %2").arg(menu, why);
        return false;
    }
    // The built-in items join the profile before the printer is constructed from it.
    profile.AddBuiltInItems();
    b.emulator = std::make_unique<Backends::EmulatorParts>();
    b.emulator->printer = std::make_unique<emu::VirtualPrinter>(profile, b.emulator->clock);
    bus.AddPrinter(*b.emulator->printer);
    return true;
}

// The built-in spooler's default printers file, in the user's private folder: the emulated
// printer as "TX-300".
QString DefaultPrintersFile(const QString& privateFolder, const QString& portName) {
    // Without a private folder nothing is written and the path stays empty.
    if (privateFolder.isEmpty()) return {};
    const QString path = QDir(privateFolder).filePath(QStringLiteral("emulated-printers.ini"));
    const QByteArray contents =
        QStringLiteral("[Printer TX-300]\nPort=%1\nDriver=Quillory TX-300\nOffline=0\n").arg(portName).toUtf8();
    // Every start asks for the same file: it is written (and synced) only when it differs.
    QFile existing(path);
    // A missing file fails to open and is written as well. The comparison is byte for byte, so a
    // hand-edited file is replaced at the next start; PRINTER_SETTINGS_PRINTERS names a different
    // one.
    if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != contents) ReplaceFileWhole(path, contents);
    return path;
}

}  // namespace

std::unique_ptr<Backends> MakeBackends(const QString& programFolder, const QString& privateFolder, QString* error) {
    auto b = std::make_unique<Backends>();
    // Made first because the port library, the spooler wrapper and the driver are all handed this
    // log below.
    b->exchangeLog = std::make_unique<ExchangeLog>();
    // The exchanges are timed on the real clock; it holds no state.
    static SystemClock logClock;
    const QStringList dataFolders = DataFolders(programFolder);
    const QString backend = Setting("PRINTER_SETTINGS_BACKEND", QStringLiteral("cups")).toLower();
    if (backend != QLatin1String("cups") && backend != QLatin1String("emulator")) {
        if (error) *error = QStringLiteral("PRINTER_SETTINGS_BACKEND must be cups or emulator, not %1.").arg(backend);
        return nullptr;
    }
    const bool emulated = backend == QLatin1String("emulator");
    // Only the default follows the backend, so the two can be mixed: cups with the emulated bus,
    // or the built-in spooler with usbip.
    const QString usbChoice =
        Setting("PRINTER_SETTINGS_USB", emulated ? QStringLiteral("emulator") : QStringLiteral("libusb")).toLower();
    if (usbChoice == QLatin1String("emulator")) {
        auto bus = std::make_unique<EmulatedUsbBus>();
        if (!AddEmulatedPrinter(*b, dataFolders, *bus, error)) return nullptr;
        b->usb = std::move(bus);
    } else if (usbChoice == QLatin1String("libusb")) {
        QString reason;
        std::unique_ptr<LibusbApi> api = CreateRealLibusbApi(&reason);
        // Without libusb the spooler's printers still work; USB printers say why they cannot.
        if (!api) b->warning = QStringLiteral("USB printers cannot be reached: %1.").arg(reason);
        // The bus is created even when api is null, and takes the warning text as its explanation.
        b->usb = std::make_unique<LibusbBus>(std::move(api), b->warning);
    } else if (usbChoice == QLatin1String("usbip")) {
        const auto servers = ParseUsbipServers(Setting("PRINTER_SETTINGS_USBIP", QString()), error);
        if (!servers) {
            // The parser's own message is kept, prefixed with the variable's name.
            if (error) *error = QStringLiteral("PRINTER_SETTINGS_USBIP: %1").arg(*error);
            return nullptr;
        }
        // The bus's waits run on the real clock; it holds no state.
        static SystemClock usbipClock;
        b->usb = std::make_unique<UsbipBus>(*servers, usbipClock);
    } else {
        if (error)
            *error = QStringLiteral("PRINTER_SETTINGS_USB must be libusb, emulator or usbip, not %1.").arg(usbChoice);
        return nullptr;
    }
    const QString usbRoute = usbChoice == QLatin1String("usbip") ? QStringLiteral("usbip") : QStringLiteral("usb");
    auto ports = std::make_unique<UsbPortLibrary>(*b->usb);
    ports->SetExchangeLog(b->exchangeLog.get(), &logClock, usbRoute);
    // Taken before the move below; moving the unique_ptr changes the owner but not the object's
    // address, so the pointer stays valid.
    b->usbStatus = ports.get();
    b->ports = std::move(ports);
    b->devices = std::make_shared<LinuxDeviceTransport>();
    b->portFiles = std::make_unique<LinuxPortFileWriter>();
    // A driver's menu file is looked for in every data folder's "drivers", in their order
    // (the user's own first); PRINTER_SETTINGS_DRIVERS names the only one.
    QString drivers = UserDataFolder() + QStringLiteral("/drivers");
    QStringList laterDrivers;
    if (const QString chosen = qEnvironmentVariable("PRINTER_SETTINGS_DRIVERS").trimmed(); !chosen.isEmpty()) {
        drivers = chosen;
    } else {
        QStringList existing;
        for (const QString& folder : dataFolders) {
            // Folders are asked one at a time so that each match is collected, not just the first.
            const QString candidate = FindDataFolder({folder}, QStringLiteral("drivers"));
            if (!candidate.isEmpty()) existing.append(candidate);
        }
        // With A/drivers and B/drivers found, A becomes the main directory and B the only later
        // one. With none found, the user's folder stays as the main directory.
        if (!existing.isEmpty()) drivers = existing.takeFirst();
        laterDrivers = existing;
    }

    if (emulated) {
        IniSpoolerOptions options;
        const std::vector<UsbDeviceInfo> devices = b->usb->Refresh();
        // With no USB device there is no port to name, so the path is empty unless the variable
        // gives one.
        options.iniPath =
            Setting("PRINTER_SETTINGS_PRINTERS",
                    devices.empty() ? QString() : DefaultPrintersFile(privateFolder, devices.front().portName));
        options.transport = b->devices;
        options.usbJobSink = UsbSink(*b->usb);
        options.driverDirectory = drivers;
        options.laterDriverDirectories = laterDrivers;
        b->spooler = std::make_unique<IniSpooler>(options);
        b->description = QStringLiteral("built-in spooler (%1) with %2 USB printers").arg(options.iniPath, usbChoice);
    } else {
        CupsSpoolerOptions options;
        options.driverDirectory = drivers;
        options.laterDriverDirectories = laterDrivers;
        b->spooler = std::make_unique<CupsSpooler>(options);
        b->description = QStringLiteral("CUPS with %1 USB printers").arg(usbChoice);
    }
    // Wrapping comes before the driver is built, so the driver's spooler calls go through the log
    // too.
    b->spooler = std::make_unique<LoggedSpooler>(std::move(b->spooler), *b->exchangeLog, logClock);
    auto memory = std::make_unique<PosixSharedMemory>();
    // A process killed during an exchange leaves its block; the next start removes it, as start-up
    // removes the temporary files of writes a crash cut short.
    memory->RemoveLeftovers();
    b->sharedMemory = std::move(memory);
    StandInDriver::Timing timing;
    // The other timing values keep their defaults.
    timing.mostKept = KeptConnectionsLimit();
    auto driver =
        std::make_unique<StandInDriver>(*b->spooler, b->devices.get(), b->usb.get(), *b->sharedMemory, timing);
    driver->SetExchangeLog(b->exchangeLog.get(), usbRoute);
    b->driver = std::move(driver);
    // A log that cannot be written is said on standard error; the program works on without it.
    if (const QString log = qEnvironmentVariable("PRINTER_SETTINGS_LOG").trimmed(); !log.isEmpty())
        b->exchangeLog->Open(log);
    return b;
}

// A null result means start-up failed and the reason has been printed. A warning is printed too,
// but the backends are still returned.
std::unique_ptr<Backends> MakeBackendsSayingWhy(const QString& programName, const QString& programFolder,
                                                const QString& privateFolder) {
    const auto say = [&programName](const QString& text) {
        // Both texts are filled in by one arg call, so a "%1" inside the message or a path is left
        // as it is.
        const QByteArray bytes = QStringLiteral("%1: %2\n").arg(programName, text).toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    };
    QString error;
    std::unique_ptr<Backends> backends = MakeBackends(programFolder, privateFolder, &error);
    if (!backends)
        say(error);
    else if (!backends->warning.isEmpty())
        say(backends->warning);
    return backends;
}

// Ownership stays with backends. The USB bus and device transport are not passed on; the context
// reaches them only through the parts built on them.
void ConnectBackends(AppContext& context, const Backends& backends) {
    context.spooler = backends.spooler.get();
    context.ports = backends.ports.get();
    context.driver = backends.driver.get();
    context.sharedMemory = backends.sharedMemory.get();
    context.exchangeLog = backends.exchangeLog.get();
    context.usbStatus = backends.usbStatus;
    context.portFiles = backends.portFiles.get();
}

}  // namespace ps
