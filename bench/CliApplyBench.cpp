// printer-settings-cli apply: a 30-item profile in which 10 items differ, to 1, 10 and 50
// network printers (the emulator behind TCP, the built-in spooler, the driver data channel),
// with the menu's real SleepBeforeRead on the real clock. The printers run in parallel (one job
// each), so the time per printer should stay nearly flat as printers are added.
//
// Counters: per_printer_ms (the mean wall time of one printer's restore) and wall_ms.

#include "backends/emulated/IniSpooler.h"
#include "backends/linux/LinuxDeviceTransport.h"
#include "backends/linux/PosixSharedMemory.h"
#include "cli/Cli.h"
#include "emulator/MenuProfile.h"
#include "emulator/TcpServer.h"
#include "emulator/VirtualPrinter.h"
#include "platform/Clock.h"
#include "platform/StandInDriver.h"
#include "support/FolderEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <vector>

#include "ProfilePair.h"

namespace {

// One file serves both ends: the emulated printers take their profile from it, and a copy under
// drivers/3 is the driver's menu file, so the two agree on the items.
const QString kMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
constexpr int kProfileItems = 30;
// The two profiles differ in this many items, so a run in either direction should verify exactly
// 10 items on each printer.
constexpr int kDiffering = 10;

// The whole rig in one process: emulated printers, their TCP servers, the spooler, the driver and
// the services handed to the command line. Members are destroyed in reverse order of declaration,
// so keep each one below what it refers to: the driver after the spooler, transport and memory,
// the servers after the printers, the printers after the clock.
struct Printers {
    explicit Printers(int count) {
        ps::emu::PrinterProfile profile;
        ps::emu::MenuFacts facts;
        ps::emu::MenuProfile::Load(kMenu, profile, &facts, nullptr);
        profile.AddBuiltInItems();
        QString ini;
        for (int i = 1; i <= count; ++i) {
            // The server is built on a reference to this printer. Holding both through unique_ptr
            // keeps the objects in place when the vectors grow.
            printers.push_back(std::make_unique<ps::emu::VirtualPrinter>(profile, clock));
            servers.push_back(std::make_unique<ps::emu::TcpServer>(*printers.back()));
            // Port 0 lets the system pick a free port, so Port() can be written into the ini text
            // only after this call.
            servers.back()->Listen(QStringLiteral("127.0.0.1"), 0);
            servers.back()->Start();
            ini += QStringLiteral("[Printer Net%1]\nPort=SOCKET://127.0.0.1:%2\nDriver=Quillory TX-300\n\n")
                       .arg(i)
                       .arg(servers.back()->Port());
            names << QStringLiteral("Net%1").arg(i);
        }
        QFile file(dir.filePath(QStringLiteral("printers.ini")));
        file.open(QIODevice::WriteOnly);
        file.write(ini.toUtf8());
        // Closing flushes the text, so the file is complete before the spooler is given its path.
        file.close();
        QDir().mkpath(dir.filePath(QStringLiteral("drivers/3")));
        QFile::copy(kMenu, dir.filePath(QStringLiteral("drivers/3/TX-300_Settings.Dat")));
        transport = std::make_shared<ps::LinuxDeviceTransport>();
        ps::IniSpoolerOptions options;
        options.iniPath = dir.filePath(QStringLiteral("printers.ini"));
        options.transport = transport;
        options.driverDirectory = dir.filePath(QStringLiteral("drivers"));
        options.stateDirectory = dir.filePath(QStringLiteral("spooler"));
        spooler = std::make_unique<ps::IniSpooler>(options);
        driver = std::make_unique<ps::StandInDriver>(*spooler, transport.get(), nullptr, memory);
        env = std::make_unique<ps::test::FolderEnvironment>(dir.path() + QLatin1Char('/'));
        // Services takes plain pointers to the rig's members and owns none of them.
        services.env = env.get();
        services.clock = &clock;
        services.spooler = spooler.get();
        services.driver = driver.get();
        services.sharedMemory = &memory;
        services.stateFolder = dir.filePath(QStringLiteral("state"));
        services.usbLane = &lane;
    }
    ~Printers() {
        // The servers stop here, before any member is destroyed, so no server is still running
        // when its printer goes.
        for (auto& server : servers) server->Stop();
    }
    // Calls the command line in-process with fresh output sinks: the first collects text for out,
    // the second drops what it gets. The text is handed over whatever the exit code, and out may
    // be null.
    int Run(const QStringList& arguments, QString* out = nullptr) {
        QString text;
        ps::cli::Output output([&text](const QString& t) { text += t; }, [](const QString&) {}, false);
        const int exit = ps::cli::Run(arguments, services, output);
        if (out) *out = text;
        return exit;
    }

    QTemporaryDir dir;
    ps::SystemClock clock;  // the program's and the printers': the menu's waits are real
    std::vector<std::unique_ptr<ps::emu::VirtualPrinter>> printers;
    std::vector<std::unique_ptr<ps::emu::TcpServer>> servers;
    QStringList names;
    std::shared_ptr<ps::LinuxDeviceTransport> transport;
    std::unique_ptr<ps::IniSpooler> spooler;
    ps::PosixSharedMemory memory;
    std::unique_ptr<ps::StandInDriver> driver;
    std::unique_ptr<ps::test::FolderEnvironment> env;
    std::mutex lane;
    ps::cli::Services services;
};

// Two profiles of 30 items: the printers' own values (a) and the same with 10 changed (b).
bool MakeProfiles(Printers& rig, QString& a, QString& b) {
    // Only Net1 is named because every printer is built from the same profile, so one pair of
    // files suits them all.
    return ps::bench::MakeProfilePair(
        [&](const QStringList& arguments, QString* out) { return rig.Run(arguments, out); }, QStringLiteral("Net1"),
        QDir(rig.dir.path()), kProfileItems, kDiffering, a, b);
}

// The rig and profiles are made before the loop and so are not timed.
void BM_ApplyToNetworkPrinters(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Printers rig(count);
    QString a;
    QString b;
    if (!MakeProfiles(rig, a, b)) {
        state.SkipWithError("the profiles could not be made");
        return;
    }
    // The target alternates between b and a. Applying the same file twice would leave nothing to
    // change on the second run.
    bool toB = true;
    double perPrinterMs = 0;
    int runs = 0;
    for (auto _ : state) {
        QString text;
        // The registered counts of 1, 10 and 50 lie below the cap of 64, so each printer gets its
        // own job.
        const QStringList arguments =
            QStringList{QStringLiteral("apply"), toB ? b : a} + rig.names +
            QStringList{QStringLiteral("--jobs"), QString::number(std::min(count, 64)), QStringLiteral("--json")};
        if (rig.Run(arguments, &text) != 0) {
            state.SkipWithError("apply did not confirm every change");
            return;
        }
        const QJsonArray printers =
            QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("printers")).toArray();
        for (const QJsonValue& p : printers) {
            if (p.toObject().value(QStringLiteral("verified")).toInt() != kDiffering)
                state.SkipWithError("not 10 items changed");
            perPrinterMs += p.toObject().value(QStringLiteral("elapsedMs")).toDouble();
        }
        runs += static_cast<int>(printers.size());
        toB = !toB;
    }
    // The mean over printers and iterations: 10 printers and 2 iterations divide the sum by 20.
    // The test for zero avoids a division when nothing was reported.
    state.counters["per_printer_ms"] = runs ? perPrinterMs / runs : 0;
}

// Two iterations cover one change to b and one back to a. Real time is measured because the menu's
// waits use hardly any processor time.
BENCHMARK(BM_ApplyToNetworkPrinters)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
