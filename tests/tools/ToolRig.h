#pragma once

// The drying-time and counter dialogs' tests: an emulated printer whose menu is the sample menu
// with some global settings changed (mechanism, AffirmReadDisable), the item the dialog is
// opened for, and what the printer received.

#include "emulator/ByteCodec.h"
#include "emulator/FaultPlan.h"
#include "support/EmulatorRig.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

namespace ps {

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

}  // namespace ps

namespace ps::test {

inline constexpr std::uint8_t kMaintenancePage = 99;
inline constexpr std::int32_t kInkDryItem = 8;
inline constexpr std::int32_t kInquiryItem = 9;
inline constexpr std::int32_t kInquiry2Item = 14;

// The sample menu with these global settings replaced, written into folder.
inline QString SampleMenuWith(const QTemporaryDir& folder, const QMap<QString, QString>& settings) {
    QFile sample(QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"));
    if (!sample.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(sample.readAll());
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        const QRegularExpression line(QStringLiteral("(?m)^%1=.*$").arg(it.key()));
        text.replace(line, it.key() + QLatin1Char('=') + it.value());
    }
    const QString path = folder.filePath(QStringLiteral("menu.Dat"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write(text.toUtf8());
    return path;
}

struct ToolRigOptions {
    QString mechanism = QStringLiteral("A100");
    bool affirmReadDisable = false;
    bool offline = false;
    bool declareUsbPort = true;
};

struct ToolRig {
    ToolRig(std::int32_t item, const ToolRigOptions& options = {}) {
        EmulatorRigOptions rigOptions;
        rigOptions.menuFile = SampleMenuWith(
            menuFolder, {{QStringLiteral("SettingCommand"), options.mechanism},
                         {QStringLiteral("AffirmReadDisable"), options.affirmReadDisable ? QStringLiteral("1")
                                                                                         : QStringLiteral("0")}});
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

    QTemporaryDir menuFolder;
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
