/*
 * Drives the TFormFeedPrecision dialog against an emulated printer and compares the bytes sent,
 * the printer's state and the message boxes with what is expected. A test builds a rig with
 * FeedRig, may edit the menu through Mechanism, puts values into the printer and opens the dialog
 * with Shown, whose show() sends the read requests. Values must therefore be in place before
 * Shown, and Forget follows it where later frames are compared alone. Two layouts are covered: one
 * signed value, and A120 with four distances.
 */
#include "tools/uFeedPrecision.h"

#include "protocol/Command.h"
#include "support/SampleMenuToolRig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>

namespace ps {

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << bytes.toHex(' ').toStdString();
}

namespace {

using test::HexBytes;
using test::SampleMenuToolRig;
using test::ToolPort;
using test::ToolRigSetup;

constexpr std::uint8_t kMaintenancePage = 99;

// The edit is a search and replace pair on the menu text: for A120 the line SettingCommand=A100
// becomes SettingCommand=A120, which gives the dialog its four distances. A100 is the text
// searched for, so it needs no edit.
ToolRigSetup Mechanism(const char* code, ToolPort port = ToolPort::Usb) {
    ToolRigSetup setup;
    if (QLatin1String(code) != QLatin1String("A100"))
        setup.menuEdits.append(
            {QStringLiteral("SettingCommand=A100\n"), QStringLiteral("SettingCommand=%1\n").arg(QLatin1String(code))});
    setup.port = port;
    return setup;
}

SampleMenuToolRig FeedRig(ToolRigSetup setup = {}) {
    return SampleMenuToolRig(kMaintenancePage, QStringLiteral("InkJet_FeedPrecision"), {}, std::move(setup));
}

// Shown as the main view shows it: the read runs on show.
std::unique_ptr<TFormFeedPrecision> Shown(SampleMenuToolRig& rig) {
    // The dialog keeps working on the rig's own context, so the rig must outlive it. Tests declare
    // the rig first, which destroys the dialog before it.
    auto dialog = std::make_unique<TFormFeedPrecision>(rig.context());
    dialog->show();
    return dialog;
}

void Click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// QComboBox emits activated when the user picks an entry, not on setCurrentIndex, so the signal is
// emitted by hand. The index is set first so that a slot reading currentIndex() sees the new
// distance.
void ChooseDistance(TFormFeedPrecision& dialog, int distance) {
    dialog.cbbDistance->setCurrentIndex(distance);
    emit dialog.cbbDistance->activated(distance);
}

TEST(FeedPrecisionDialog, ControlsAndCaptions) {
    SampleMenuToolRig rig = FeedRig();
    // This dialog is never shown, so no read runs. isHidden() still tells the layouts apart
    // because it reports an explicit hide, while isVisible() is false for a child of an unshown
    // window.
    TFormFeedPrecision dialog(rig.context());
    EXPECT_EQ(dialog.size(), QSize(394, 271));
    for (const char* name : {"btnRead", "btnPrn", "btnSet", "btnDefault", "btnClose"})
        EXPECT_NE(dialog.findChild<QPushButton*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(dialog.findChild<QSlider*>(QStringLiteral("trckbrAdjust")), dialog.trckbrAdjust);
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("cbbDistance")), dialog.cbbDistance);
    EXPECT_EQ(dialog.findChild<QGroupBox*>(QStringLiteral("grp1")), dialog.grp1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Feed precision"));
    EXPECT_TRUE(dialog.lblInfo->text().startsWith(QStringLiteral("Print the check pattern")));
    const TGlobalString& text = rig.text();
    EXPECT_EQ(dialog.lbl1->text(), text.ParametersTitle);
    EXPECT_EQ(dialog.btnPrn->text(), text.btnInkPrn);
    EXPECT_EQ(dialog.btnRead->text(), text.ReadData);
    EXPECT_EQ(dialog.btnClose->text(), text.ParametersBtnReturn);
    EXPECT_EQ(dialog.btnDefault->text(), text.ParametersBtnDefault);
    EXPECT_EQ(dialog.lblFeedDistance->text(), text.FeedDistance);
    // Not A120: one value from -5 to 5, no distance choice.
    EXPECT_TRUE(dialog.cbbDistance->isHidden());
    EXPECT_TRUE(dialog.lblFeedDistance->isHidden());
    EXPECT_EQ(dialog.cbbDistance->count(), 1);
    EXPECT_EQ(dialog.trckbrAdjust->minimum(), -5);
    EXPECT_EQ(dialog.trckbrAdjust->maximum(), 5);
    EXPECT_EQ(dialog.m_SubItemValue.size(), 1);

    SampleMenuToolRig a120 = FeedRig(Mechanism("A120"));
    TFormFeedPrecision four(a120.context());
    EXPECT_FALSE(four.cbbDistance->isHidden());
    EXPECT_EQ(four.cbbDistance->count(), 4);
    // Entries are numbered from zero, so the last one reads 3, the same number as the distance
    // byte in 12 16 00 03.
    EXPECT_EQ(four.cbbDistance->itemText(3), QStringLiteral("3"));
    EXPECT_EQ(four.trckbrAdjust->minimum(), 0);
    EXPECT_EQ(four.trckbrAdjust->maximum(), 12);
    EXPECT_EQ(four.m_SubItemValue.size(), 4);
}

TEST(FeedPrecisionDialog, ReadOnShowDecodesTheOneValue) {
    struct Row {
        std::int32_t printerValue;  // what the printer holds (its low byte is byte 6 of the reply)
        std::int32_t read;
        int slider;
    };
    // The reply byte counts as unsigned up to 200 and as negative above it: C8 stays 200, while C9
    // is 201 - 256 = -55, and -2 arrives as FE, 254 - 256. The slider stops at its ends, so 200
    // shows as 5 and -55 as -5.
    const Row rows[] = {{-2, -2, -2}, {3, 3, 3}, {0xC8, 200, 5}, {0xC9, -55, -5}, {0, 0, 0}};
    for (const Row& row : rows) {
        SampleMenuToolRig rig = FeedRig();
        rig.printer().Modify([&](emu::PrinterState& s) { s.verticalAdjust = row.printerValue; });
        auto dialog = Shown(rig);
        EXPECT_EQ(rig.Frames(), QList<QByteArray>{HexBytes("12 14 00")});
        EXPECT_EQ(dialog->m_SubItemValue, QList<std::int32_t>{row.read}) << row.printerValue;
        EXPECT_EQ(dialog->trckbrAdjust->value(), row.slider) << row.printerValue;
        EXPECT_TRUE(rig.BoxTexts().isEmpty());
    }
}

TEST(FeedPrecisionDialog, A120ReadsEveryDistance) {
    SampleMenuToolRig rig = FeedRig(Mechanism("A120"));
    rig.printer().Modify([](emu::PrinterState& s) { s.feedPerDistance = {3, 7, 12, 200}; });
    auto dialog = Shown(rig);
    EXPECT_EQ(rig.Frames(), (QList<QByteArray>{HexBytes("12 16 00 00"), HexBytes("12 16 00 01"),
                                               HexBytes("12 16 00 02"), HexBytes("12 16 00 03")}));
    EXPECT_EQ(dialog->m_SubItemValue, (QList<std::int32_t>{3, 7, 12, 200}));
    EXPECT_EQ(dialog->trckbrAdjust->value(), 3);
    ChooseDistance(*dialog, 1);
    EXPECT_EQ(dialog->trckbrAdjust->value(), 7);
    ChooseDistance(*dialog, 3);
    EXPECT_EQ(dialog->trckbrAdjust->value(), 12);  // 200 clamped
    EXPECT_TRUE(rig.BoxTexts().isEmpty());
}

// A read of several distances succeeds only when every one of them answered.
TEST(FeedPrecisionDialog, A120ReadFailsWhenAnyDistanceIsSilent) {
    // Silence on the first distance shows that the read goes on after a failure; silence on the
    // last shows that three good replies do not hide one. Either way there is a single box.
    for (const char* silentDistance : {"12 16 00 00", "12 16 00 03"}) {
        SampleMenuToolRig rig = FeedRig(Mechanism("A120"));
        rig.printer().Modify([](emu::PrinterState& s) { s.feedPerDistance = {3, 7, 9, 11}; });
        emu::FaultPlan silent;
        silent.silent = true;
        silent.onlyFor = HexBytes(silentDistance);
        rig.printer().SetFaults(silent);
        auto dialog = Shown(rig);
        EXPECT_EQ(rig.Frames().size(), 4) << silentDistance;
        ASSERT_EQ(rig.Boxes().size(), 1) << silentDistance;
        EXPECT_EQ(rig.Boxes()[0].text, rig.text().ReadTimeout);
        EXPECT_EQ(rig.Boxes()[0].caption, rig.text().ErrorTitle);
        // A distance without an answer is stored as -1, and the others keep the values they sent.
        const QList<std::int32_t> expected = QLatin1String(silentDistance) == QLatin1String("12 16 00 00")
                                                 ? QList<std::int32_t>{-1, 7, 9, 11}
                                                 : QList<std::int32_t>{3, 7, 9, -1};
        EXPECT_EQ(dialog->m_SubItemValue, expected) << silentDistance;
    }
}

TEST(FeedPrecisionDialog, ShortReplyIsAFailedRead) {
    SampleMenuToolRig rig = FeedRig();
    rig.printer().Modify([](emu::PrinterState& s) { s.verticalAdjust = 4; });
    emu::FaultPlan shortReply;
    shortReply.truncateTo = 6;  // 1B 1D 1E 12 14 00: the value byte is missing
    rig.printer().SetFaults(shortReply);
    auto dialog = Shown(rig);
    EXPECT_EQ(rig.BoxTexts(), QStringList{rig.text().ReadTimeout});
    // The printer holds 4, so the 0 shows that nothing was taken from the cut reply. A silent A120
    // distance gives -1 instead.
    EXPECT_EQ(dialog->m_SubItemValue, QList<std::int32_t>{0});
    EXPECT_EQ(dialog->trckbrAdjust->value(), 0);
}

TEST(FeedPrecisionDialog, PrintSendsTheCheckPattern) {
    SampleMenuToolRig plain = FeedRig();
    auto one = Shown(plain);
    plain.Forget();
    Click(one->btnPrn);
    EXPECT_EQ(plain.Frames(), QList<QByteArray>{HexBytes("10 25 00")});
    ASSERT_EQ(plain.Boxes().size(), 1);
    EXPECT_EQ(plain.Boxes()[0].text, plain.text().FeedPrintSent);
    EXPECT_EQ(plain.Boxes()[0].caption, plain.text().FeedNoticeTitle);
    EXPECT_EQ(plain.Boxes()[0].icon, MsgIcon::Information);
    EXPECT_EQ(plain.printer().State().patternCount, 1);

    SampleMenuToolRig a120 = FeedRig(Mechanism("A120"));
    auto four = Shown(a120);
    a120.Forget();
    // Choosing a distance sends nothing: the frames below hold only the print command, with
    // distance 2 as its last byte.
    ChooseDistance(*four, 2);
    Click(four->btnPrn);
    EXPECT_EQ(a120.Frames(), QList<QByteArray>{HexBytes("10 25 00 02")});
    EXPECT_EQ(a120.BoxTexts(), QStringList{a120.text().FeedPrintSent});
}

TEST(FeedPrecisionDialog, SetWritesTheSliderValueAndEndsTheAdjustment) {
    SampleMenuToolRig plain = FeedRig();
    auto one = Shown(plain);
    plain.Forget();
    one->trckbrAdjust->setValue(-3);
    Click(one->btnSet);
    // -3 goes out as one two's complement byte, 256 - 3 = 253 = FD. The value is written first,
    // and 10 00 01 follows as a command of its own.
    EXPECT_EQ(plain.Frames(), (QList<QByteArray>{HexBytes("11 31 00 FD"), HexBytes("10 00 01")}));
    EXPECT_EQ(plain.printer().State().verticalAdjust, -3);
    ASSERT_EQ(plain.Boxes().size(), 1);
    EXPECT_EQ(plain.Boxes()[0].text, plain.text().FeedSetSuccess);
    EXPECT_EQ(plain.Boxes()[0].caption, plain.text().FeedNoticeTitle);

    SampleMenuToolRig a120 = FeedRig(Mechanism("A120"));
    auto four = Shown(a120);
    a120.Forget();
    ChooseDistance(*four, 2);
    four->trckbrAdjust->setValue(7);
    Click(four->btnSet);
    // The distance comes before the value: 02 is the distance, 07 the slider position.
    EXPECT_EQ(a120.Frames(), (QList<QByteArray>{HexBytes("11 31 00 02 07"), HexBytes("10 00 01")}));
    EXPECT_EQ(a120.printer().State().feedPerDistance[2], 7);
    EXPECT_EQ(a120.BoxTexts(), QStringList{a120.text().FeedSetSuccess});
    // Back on distance 2 the slider shows what was set.
    ChooseDistance(*four, 0);
    // A change of distance sends no read, so the 7 must come from the dialog's own entry for
    // distance 2, which Set has to update.
    ChooseDistance(*four, 2);
    EXPECT_EQ(four->trckbrAdjust->value(), 7);
}

TEST(FeedPrecisionDialog, DefaultButtonMovesTheSliderToTheItemsDefault) {
    ToolRigSetup setup = Mechanism("A120");
    // The pattern includes the rule line, so a Default=0 after a different rule is left alone. In
    // the menu text \\r is a backslash and an r, while \n is a real line end.
    setup.menuEdits.append({QStringLiteral("Rule.JP=Min=-5\\rMax=5\\rStep=1\\rDisplayAdd=0\nDefault=0\n"),
                            QStringLiteral("Rule.JP=Min=-5\\rMax=5\\rStep=1\\rDisplayAdd=0\nDefault=6\n")});
    SampleMenuToolRig rig = FeedRig(setup);
    rig.printer().Modify([](emu::PrinterState& s) { s.feedPerDistance = {2, 2, 2, 2}; });
    auto dialog = Shown(rig);
    EXPECT_EQ(dialog->trckbrAdjust->value(), 2);
    Click(dialog->btnDefault);
    // 6 lies beyond the Max=5 of the edited rule but within 0 to 12, so the slider's limits here
    // are the A120 ones, not this rule's.
    EXPECT_EQ(dialog->trckbrAdjust->value(), 6);
}

TEST(FeedPrecisionDialog, FailedPrintAndSetSayWhatFailed) {
    SampleMenuToolRig rig = FeedRig();
    // The dialog opens while the driver still works, and Forget drops that read, so the two boxes
    // below belong to Print and Set in click order.
    auto dialog = Shown(rig);
    rig.Forget();
    rig.context().driver = nullptr;  // the driver channel no longer reaches the printer
    Click(dialog->btnPrn);
    Click(dialog->btnSet);
    EXPECT_TRUE(rig.Frames().isEmpty());
    ASSERT_EQ(rig.Boxes().size(), 2);
    EXPECT_EQ(rig.Boxes()[0].text, rig.text().FeedPrintFailed);
    EXPECT_EQ(rig.Boxes()[0].icon, MsgIcon::Error);
    EXPECT_EQ(rig.Boxes()[1].text, rig.text().FeedSetFailed);
    EXPECT_EQ(rig.Boxes()[1].icon, MsgIcon::Error);
    EXPECT_TRUE(dialog->isVisible());
}

// The results are the message table's, in the program's language.
TEST(FeedPrecisionDialog, ResultTextsFollowTheLanguage) {
    const TGlobalString cn = test::WindowsContext::Messages(TProgramLanguage::plCN);
    EXPECT_EQ(cn.FeedPrintSent, QStringLiteral("指令发送成功，请检查打印机打印内容。"));
    EXPECT_EQ(cn.FeedPrintFailed, QStringLiteral("发送失败！请确保打印机连接正常。"));
    EXPECT_EQ(cn.FeedSetSuccess, QStringLiteral("设置打印机成功！"));
    EXPECT_EQ(cn.FeedSetFailed, QStringLiteral("设置打印机失败！"));
    // A text left empty or copied from the Chinese table fails here, for plCHT as well.
    for (const TProgramLanguage language : {TProgramLanguage::plCHT, TProgramLanguage::plEN, TProgramLanguage::plJP}) {
        const TGlobalString other = test::WindowsContext::Messages(language);
        for (const auto& [mine, chinese] :
             {std::pair{other.FeedPrintSent, cn.FeedPrintSent}, std::pair{other.FeedPrintFailed, cn.FeedPrintFailed},
              std::pair{other.FeedSetSuccess, cn.FeedSetSuccess}, std::pair{other.FeedSetFailed, cn.FeedSetFailed}}) {
            EXPECT_FALSE(mine.isEmpty());
            EXPECT_NE(mine, chinese);
        }
    }

    ToolRigSetup setup;
    setup.language = TProgramLanguage::plJP;
    SampleMenuToolRig rig = FeedRig(setup);
    auto dialog = Shown(rig);
    // Without a Forget before this click, the single text also shows that the read on opening
    // raised no box.
    Click(dialog->btnSet);
    EXPECT_EQ(rig.BoxTexts(), QStringList{test::WindowsContext::Messages(TProgramLanguage::plJP).FeedSetSuccess});
}

}  // namespace
}  // namespace ps

namespace ps {
namespace {

TEST(FeedPrecisionScreenshot, English) {
    // GTEST_SKIP returns from the test, so with the variable unset or empty no rig is built and no
    // picture is written.
    if (qEnvironmentVariableIsEmpty("PS_WRITE_SCREENSHOTS")) GTEST_SKIP() << "set PS_WRITE_SCREENSHOTS to write it";
    test::SampleMenuToolRig rig = FeedRig(Mechanism("A120"));
    rig.printer().Modify([](emu::PrinterState& s) { s.feedPerDistance = {5, 6, 7, 8}; });
    auto dialog = Shown(rig);
    test::SaveToolScreenshot(*dialog, QStringLiteral("uFeedPrecision.png"));
    SampleMenuToolRig plain = FeedRig();
    auto one = Shown(plain);
    test::SaveToolScreenshot(*one, QStringLiteral("uFeedPrecision-a100.png"));
}

}  // namespace
}  // namespace ps
