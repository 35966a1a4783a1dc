// One item exchange through the driver data channel with the emulated printer on its TCP server
// (our stand-in driver over a real socket): the item read, and the set with its read-back as
// the option dialog makes it. The menu's own pauses run on the rig's fake clock and cost no wall
// time here, so the figures are the program's and the line's own share of an exchange; the
// counter pause_ms says what the menu adds on a real clock. The item read runs without and
// with the exchange log (argument log 0 and 1), so one run shows what logging costs.

#include "backends/emulated/IniSpooler.h"
#include "backends/linux/LinuxDeviceTransport.h"
#include "base/ExchangeLog.h"
#include "comm/ItemWrite.h"
#include "comm/SchemeExchange.h"
#include "emulator/TcpServer.h"
#include "platform/StandInDriver.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include "support/EmulatorRig.h"

namespace {

struct NetworkPrinter {
    NetworkPrinter() : server(*rig.printer) {
        server.Listen(QStringLiteral("127.0.0.1"), 0);
        server.Start();
        QFile file(rig.dir.filePath(QStringLiteral("net.ini")));
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("[Printer Net]\nPort=SOCKET://127.0.0.1:%1\nDriver=Quillory TX-300\n")
                       .arg(server.Port())
                       .toUtf8());
        file.close();
        transport = std::make_shared<ps::LinuxDeviceTransport>();
        ps::IniSpoolerOptions options;
        options.iniPath = rig.dir.filePath(QStringLiteral("net.ini"));
        options.transport = transport;
        options.stateDirectory = rig.dir.filePath(QStringLiteral("net-state"));
        spooler = std::make_unique<ps::IniSpooler>(options);
        driver = std::make_unique<ps::StandInDriver>(*spooler, transport.get(), nullptr, rig.sharedMemory);
        ps::AppContext& context = *rig.context;
        context.spooler = spooler.get();
        context.driver = driver.get();
        context.printerName = QStringLiteral("Net");
        context.currentPageId = 100;
        context.currentItemIndex = 0;
    }
    ~NetworkPrinter() {
        driver.reset();
        server.Stop();
    }

    ps::test::EmulatorRig rig;
    ps::emu::TcpServer server;
    std::shared_ptr<ps::LinuxDeviceTransport> transport;
    std::unique_ptr<ps::IniSpooler> spooler;
    std::unique_ptr<ps::StandInDriver> driver;
};

void BM_DriverChannelItemRead(benchmark::State& state) {
    NetworkPrinter printer;
    ps::ExchangeLog log;
    printer.driver->SetExchangeLog(&log);
    if (state.range(0) != 0 && !log.Open(printer.rig.dir.filePath(QStringLiteral("exchanges.jsonl")))) {
        state.SkipWithError("the exchange log cannot be opened");
        return;
    }
    std::int32_t value = 0;
    for (auto _ : state) {
        const ps::PrinterAnswer<std::int32_t> read = ps::GetItemValueFromPrinter(*printer.rig.context, 100, 0);
        if (!read) {
            state.SkipWithError("the printer did not answer");
            return;
        }
        value = *read;
        benchmark::DoNotOptimize(value);
    }
    state.counters["pause_ms"] = 0;
}
BENCHMARK(BM_DriverChannelItemRead)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DriverChannelSetAndReadBack(benchmark::State& state) {
    NetworkPrinter printer;
    ps::AppContext& context = *printer.rig.context;
    ps::TSettingItem item;
    context.menu->GetItem(100, 0, item);
    const std::int32_t value =
        ps::GetItemValueFromPrinter(context, context.currentPageId, context.currentItemIndex).value_or(0);
    QByteArray command;
    if (!ps::PrepareItemSetCommand(context, item, value, command).isEmpty()) {
        state.SkipWithError("the item cannot be set");
        return;
    }
    for (auto _ : state) {
        const ps::WriteCheck result =
            ps::WriteItemAndConfirm(context, context.currentPageId, context.currentItemIndex, command, value);
        if (!result.Confirmed()) {
            state.SkipWithError("the set was not confirmed");
            return;
        }
    }
    state.counters["pause_ms"] = ps::MenuWaitMs(context.menu->GlobalInfos().SleepBeforeRead);
}
BENCHMARK(BM_DriverChannelSetAndReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
