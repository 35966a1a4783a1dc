// The emulated printer answers every tool on every mechanism: each tool dialog, opened on a
// printer of each mechanism of the mechanism table, talks to the printer and meets no error.

#include "app/ItemDialogs.h"
#include "menu/ToolTable.h"
#include "protocol/Mechanisms.h"
#include "tools/ULock.h"
#include "tools/UNormalSet.h"

#include "support/SampleMenuToolRig.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <tuple>

namespace ps {

void PrintTo(const Mechanism& mechanism, std::ostream* os) {
    *os << mechanism.code;
}

namespace {

using test::SampleMenuToolRig;
using test::ToolRigSetup;

// The page of the tool sample menu that holds the tool's item.
std::uint8_t PageOf(const ToolEntry& tool) {
    test::EmulatorRig rig;
    test::WindowsContext windows(rig, test::kToolSampleMenu);
    for (const std::uint8_t page : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{99}}) {
        for (int i = 0; i < windows.context->menu->GetItemLength(page); ++i) {
            TSettingItem item;
            windows.context->menu->GetItem(page, i, item);
            if (ToolForItem(item) == &tool) return page;
        }
    }
    ADD_FAILURE() << "the sample menu has no item for " << tool.dialogClass;
    return 0;
}

// Opens the tool's window as the main view does (its show reads the printer), and for the tools
// that send only on a click, clicks.
std::unique_ptr<QDialog> OpenAndUse(const ToolEntry& tool, AppContext& context) {
    std::unique_ptr<QDialog> dialog;
    for (const ToolWindow& window : ItemWindows())
        if (QLatin1String(window.dialogClass) == QLatin1String(tool.dialogClass))
            dialog = window.create(context, nullptr);
    if (!dialog) return nullptr;
    dialog->show();
    if (auto* lock = qobject_cast<TLock*>(dialog.get())) QTest::mouseClick(lock->btnMonitorLock, Qt::LeftButton);
    if (auto* direct = qobject_cast<TNormalSet*>(dialog.get())) QTest::mouseClick(direct->btnSet, Qt::LeftButton);
    return dialog;
}

class ToolOnMechanism : public testing::TestWithParam<std::tuple<Mechanism, int>> {};

TEST_P(ToolOnMechanism, PrinterAnswersWithoutError) {
    const QString mechanism = QLatin1String(std::get<0>(GetParam()).code);
    const ToolEntry& tool = Tools()[static_cast<size_t>(std::get<1>(GetParam()))];
    ToolRigSetup setup;
    setup.menuEdits.append(
        {QStringLiteral("SettingCommand=A100\n"), QStringLiteral("SettingCommand=%1\n").arg(mechanism)});
    SampleMenuToolRig rig(PageOf(tool), QLatin1String(tool.keyValue), {}, setup);

    const std::unique_ptr<QDialog> dialog = OpenAndUse(tool, rig.context());
    ASSERT_NE(dialog, nullptr) << tool.dialogClass;

    EXPECT_FALSE(rig.Frames().isEmpty());
    for (const QtUi::Box& box : rig.Boxes()) EXPECT_NE(box.icon, MsgIcon::Error) << qPrintable(box.text);
    for (const QtUi::Box& box : rig.Boxes()) EXPECT_NE(box.icon, MsgIcon::Warning) << qPrintable(box.text);
}

INSTANTIATE_TEST_SUITE_P(Columns, ToolOnMechanism,
                         testing::Combine(testing::ValuesIn(KnownMechanisms().begin(), KnownMechanisms().end()),
                                          testing::Range(0, static_cast<int>(Tools().size()))),
                         [](const testing::TestParamInfo<ToolOnMechanism::ParamType>& param) {
                             return std::string(std::get<0>(param.param).code) + "_" +
                                    Tools()[static_cast<size_t>(std::get<1>(param.param))].dialogClass;
                         });

}  // namespace
}  // namespace ps
