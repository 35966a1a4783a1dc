// One worker exchange (an item read) with the emulated printer, on the in-process USB bus and
// over USB/IP on loopback (the emulator's USB/IP server in this process, the client bus on a
// TCP connection per opened device): what the wire protocol and the import per open cost.

#include "backends/usbip/UsbipBus.h"
#include "comm/SchemeExchange.h"
#include "emulator/UsbipServer.h"

#include <benchmark/benchmark.h>

#include "support/EmulatorRig.h"

namespace {

void ItemReads(benchmark::State& state, ps::AppContext& context) {
    context.currentPageId = 100;
    context.currentItemIndex = 0;
    std::int32_t value = 0;
    for (auto _ : state) {
        const ps::PrinterAnswer<std::int32_t> read = ps::GetItemValueFromUSBPrinter(context, 0);
        if (!read) {
            state.SkipWithError("the emulated printer did not answer");
            return;
        }
        value = *read;
        benchmark::DoNotOptimize(value);
    }
}

void BM_ItemReadInProcessBus(benchmark::State& state) {
    ps::test::EmulatorRig rig;
    ItemReads(state, *rig.context);
}
BENCHMARK(BM_ItemReadInProcessBus)->Unit(benchmark::kMicrosecond);

void BM_ItemReadOverUsbip(benchmark::State& state) {
    ps::test::EmulatorRig rig;
    // The same printer, exported over USB/IP; the program's port library now reaches it there.
    ps::emu::UsbipServer server({rig.printer.get()});
    if (!server.Listen(QStringLiteral("127.0.0.1"), 0)) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    server.Start();
    ps::UsbipBus bus({{QStringLiteral("127.0.0.1"), server.Port()}}, rig.clock);
    ps::UsbPortLibrary ports(bus);
    ports.USBPrintRefresh();
    rig.context->ports = &ports;
    rig.context->usbStatus = &ports;
    ItemReads(state, *rig.context);
    rig.context->ports = rig.ports.get();
    rig.context->usbStatus = rig.ports.get();
    server.Stop();
}
BENCHMARK(BM_ItemReadOverUsbip)->Unit(benchmark::kMicrosecond);

}  // namespace
