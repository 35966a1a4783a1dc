// Opening the option dialog as the main view does for one click, on the emulated printer: an
// ordinary item (its value read over the driver data channel and marked) and a maintenance
// item (no read; the nozzle-check print files are checked against the program's copies and
// written only when missing or different). The half-second pause after a read runs on a fake
// clock and is not counted.

#include "dialogs/uSetItem.h"

#include "support/EmulatorRig.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

int IndexOf(ps::AppContext& context, std::uint8_t page, const QString& name) {
    for (int i = 0; i < context.menu->GetItemLength(page); ++i) {
        ps::TSettingItem item;
        context.menu->GetItem(page, i, item);
        if (item.Name == name) return i;
    }
    return -1;
}

void OpenDialog(benchmark::State& state, std::uint8_t page, const QString& itemName) {
    ps::test::EmulatorRig rig;
    rig.context->currentPageId = page;
    rig.context->currentItemIndex = IndexOf(*rig.context, page, itemName);
    if (rig.context->currentItemIndex < 0) {
        state.SkipWithError("the sample menu lacks the item");
        return;
    }
    for (auto _ : state) {
        ps::TfrmSetItem dialog(*rig.context);
        dialog.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(dialog.m_iValueIndex);
    }
}

void BM_OpenOptionDialogOrdinaryItem(benchmark::State& state) {
    OpenDialog(state, 1, QStringLiteral("LineSpacing"));
}
BENCHMARK(BM_OpenOptionDialogOrdinaryItem)->Unit(benchmark::kMillisecond);

void BM_OpenOptionDialogMaintenanceItem(benchmark::State& state) {
    OpenDialog(state, ps::kPageMaintenance, QStringLiteral("Ink_HolecheckA100"));
}
BENCHMARK(BM_OpenOptionDialogMaintenanceItem)->Unit(benchmark::kMillisecond);

}  // namespace
