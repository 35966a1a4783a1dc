// One worker exchange (an item read) against the in-process emulated printer with no device
// delay: thread start, write, read, the wait that wakes when the worker finishes, and the
// INI record of the read. The argument says whether the exchange log is kept (1) or not (0),
// so one run shows what logging costs.

#include "base/ExchangeLog.h"
#include "comm/SchemeExchange.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/EmulatorRig.h"

namespace {

void BM_WorkerItemRead(benchmark::State& state) {
    ps::test::EmulatorRig rig;
    ps::ExchangeLog log;
    rig.ports->SetExchangeLog(&log, &rig.clock, QStringLiteral("usb"));
    if (state.range(0) != 0 && !log.Open(rig.dir.filePath(QStringLiteral("exchanges.jsonl")))) {
        state.SkipWithError("the exchange log cannot be opened");
        return;
    }
    ps::AppContext& context = *rig.context;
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
BENCHMARK(BM_WorkerItemRead)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What the log adds to one exchange on its own: a page read's line (a 24-byte command, a
// 60-byte reply) built and appended to the file.
void BM_ExchangeLogLine(benchmark::State& state) {
    QTemporaryDir dir;
    ps::ExchangeLog log;
    if (!log.Open(dir.filePath(QStringLiteral("exchanges.jsonl")))) {
        state.SkipWithError("the exchange log cannot be opened");
        return;
    }
    ps::ExchangeRecord record;
    record.printer = QStringLiteral("USB://Quillory/TX-300?serial=QY20240001");
    record.port = record.printer;
    record.route = QStringLiteral("usb");
    record.sent.Append(QByteArray(24, '\x1b'));
    record.received.Append(QByteArray(60, '\x1d'));
    record.outcome = ps::ExchangeOutcome::Reply;
    for (auto _ : state) log.Write(record);
}
BENCHMARK(BM_ExchangeLogLine)->Unit(benchmark::kMicrosecond);

}  // namespace
