#pragma once

// The drying-time and counter dialogs' tests: an emulated printer whose menu is the sample menu
// with some global settings changed (mechanism, AffirmReadDisable), the item the dialog is
// opened for, and what the printer received.

#include "emulator/ByteCodec.h"
#include "emulator/FaultPlan.h"
#include "support/EmulatorRig.h"
#include "support/QtPrinters.h"
#include "support/SampleMenuToolRig.h"
#include "support/TempFiles.h"

#include <QStringList>

#include <memory>

namespace ps::test {

inline constexpr std::uint8_t kMaintenancePage = 99;
inline constexpr std::int32_t kInkDryItem = 8;
inline constexpr std::int32_t kInquiryItem = 9;
inline constexpr std::int32_t kInquiry2Item = 14;

struct ToolRigOptions {
    QString mechanism = QStringLiteral("A100");
    bool affirmReadDisable = false;
    bool offline = false;
    bool declareUsbPort = true;
};

struct ToolRig {
    ToolRig(std::int32_t item, const ToolRigOptions& options = {}) {
        EmulatorRigOptions rigOptions;
        rigOptions.menuFile = WriteSampleMenu(
            files,
            {{QStringLiteral("SettingCommand=A100\n"), QStringLiteral("SettingCommand=%1\n").arg(options.mechanism)},
             {QStringLiteral("AffirmReadDisable=0\n"),
              QStringLiteral("AffirmReadDisable=%1\n").arg(options.affirmReadDisable ? 1 : 0)}});
        rigOptions.offline = options.offline;
        rigOptions.declareUsbPort = options.declareUsbPort;
        rig = std::make_unique<EmulatorRig>(rigOptions);
        rig->context->currentPageId = kMaintenancePage;
        rig->context->currentItemIndex = item;
    }

    AppContext& context() { return *rig->context; }
    emu::VirtualPrinter& printer() { return *rig->printer; }
    void Modify(const std::function<void(emu::PrinterState&)>& change) { rig->printer->Modify(change); }
    void Faults(const emu::FaultPlan& plan) { rig->printer->SetFaults(plan); }
    void ClearRecords() { rig->printer->ClearRecords(); }

    // The frame bodies the printer received, as hex text.
    QStringList Frames() const {
        QStringList frames;
        for (const emu::ReceivedFrame& frame : rig->printer->Frames()) frames << emu::ToHexText(frame.bytes);
        return frames;
    }
    QStringList BoxTexts() const {
        QStringList texts;
        for (const RecordingUi::Box& box : rig->ui.boxes) texts << box.text;
        return texts;
    }
    const QList<RecordingUi::Box>& Boxes() const { return rig->ui.boxes; }

    TempFiles files;
    std::unique_ptr<EmulatorRig> rig;
};

// A fault on the replies to the command whose frame body begins with these bytes.
inline emu::FaultPlan SilentFor(const QByteArray& body) {
    emu::FaultPlan plan;
    plan.onlyFor = body;
    plan.silent = true;
    return plan;
}
inline emu::FaultPlan TruncatedFor(const QByteArray& body, int bytes) {
    emu::FaultPlan plan;
    plan.onlyFor = body;
    plan.truncateTo = bytes;
    return plan;
}
inline emu::FaultPlan Busy() {
    emu::FaultPlan plan;
    plan.busy = true;
    return plan;
}

}  // namespace ps::test
