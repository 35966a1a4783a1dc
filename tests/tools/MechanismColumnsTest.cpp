// The emulated printer answers every tool on every mechanism: each tool dialog, opened on a
// printer of each mechanism column, talks to the printer and meets no error.

#include "tools/ULock.h"
#include "tools/UNormalSet.h"
#include "tools/UTime.h"
#include "tools/uBMset.h"
#include "tools/uFeedPrecision.h"
#include "tools/uHorizontal.h"
#include "tools/uInkDry.h"
#include "tools/uInkSet.h"
#include "tools/uInquiry.h"
#include "tools/uInquiry2.h"

#include "support/SampleMenuToolRig.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace ps {
namespace {

using test::SampleMenuToolRig;
using test::ToolRigSetup;

constexpr std::uint8_t kAdvancedPage = 0;
constexpr std::uint8_t kMaintenancePage = 99;

struct Tool {
    const char* name;
    std::uint8_t page;
    const char* itemName;
    // Opens the dialog (its show reads the printer) and does what talks to the printer.
    std::function<std::unique_ptr<QDialog>(AppContext&)> open;
};

template <class Dialog>
std::unique_ptr<QDialog> Shown(AppContext& context) {
    auto dialog = std::make_unique<Dialog>(context);
    dialog->show();
    return dialog;
}

const Tool kTools[] = {
    {"alignment", kMaintenancePage, "Ink_Adjust", Shown<TfrmInkSet>},
    {"vertical", kMaintenancePage, "Ink_Horizontal", Shown<THorizontal>},
    {"feed", kMaintenancePage, "InkJet_FeedPrecision", Shown<TFormFeedPrecision>},
    {"counters", kMaintenancePage, "Ink_Inquiry", Shown<TInquiry>},
    {"counters4", kMaintenancePage, "Ink_Inquiry2", Shown<TInquiry2>},
    {"drying", kMaintenancePage, "Ink_Dry", Shown<TInkDry>},
    {"blackmark", kAdvancedPage, "BlackMark_Set", Shown<TBMset>},
    {"clock", kMaintenancePage, "Ink_Timer", Shown<TTime>},
    {"locks", kMaintenancePage, "Ink_Lock",
     [](AppContext& context) -> std::unique_ptr<QDialog> {
         auto dialog = std::make_unique<TLock>(context);
         dialog->show();
         QTest::mouseClick(dialog->btnMonitorLock, Qt::LeftButton);
         return dialog;
     }},
    {"direct", kMaintenancePage, "NormalSet",
     [](AppContext& context) -> std::unique_ptr<QDialog> {
         auto dialog = std::make_unique<TNormalSet>(context);
         dialog->show();
         QTest::mouseClick(dialog->btnSet, Qt::LeftButton);
         return dialog;
     }},
};

const char* const kMechanisms[] = {"A100", "A110", "A120", "A200", "A300", "A400", "A500", "A600"};

class ToolOnMechanism : public testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(ToolOnMechanism, PrinterAnswersWithoutError) {
    const QString mechanism = QLatin1String(std::get<0>(GetParam()));
    const Tool& tool = kTools[std::get<1>(GetParam())];
    ToolRigSetup setup;
    setup.menuEdits.append({QStringLiteral("SettingCommand=A100\n"), QStringLiteral("SettingCommand=%1\n").arg(mechanism)});
    SampleMenuToolRig rig(tool.page, QLatin1String(tool.itemName), {}, setup);

    const std::unique_ptr<QDialog> dialog = tool.open(rig.context());

    EXPECT_FALSE(rig.Frames().isEmpty());
    for (const QtUi::Box& box : rig.Boxes())
        EXPECT_NE(box.icon, MsgIcon::Error) << qPrintable(box.text);
    for (const QtUi::Box& box : rig.Boxes())
        EXPECT_NE(box.icon, MsgIcon::Warning) << qPrintable(box.text);
}

INSTANTIATE_TEST_SUITE_P(Columns, ToolOnMechanism,
                         testing::Combine(testing::ValuesIn(kMechanisms),
                                          testing::Range(0, static_cast<int>(std::size(kTools)))),
                         [](const testing::TestParamInfo<ToolOnMechanism::ParamType>& param) {
                             return std::string(std::get<0>(param.param)) + "_" + kTools[std::get<1>(param.param)].name;
                         });

}  // namespace
}  // namespace ps
