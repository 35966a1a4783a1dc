#include "widgets/uWarning.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace ps {
namespace {

TGlobalString English() {
    return TGlobalString::BuiltIn(TProgramLanguage::plEN);
}

TEST(WarningForm, DesignedSizeAndControls) {
    TfrmWarning form(English());
    EXPECT_EQ(form.size(), QSize(323, 193));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());  // a dialog border: no resizing
    // findChild searches by object name, so this ties the name to the public pointer.
    EXPECT_EQ(form.findChild<QGroupBox*>(QStringLiteral("grp1")), form.grp1);
    EXPECT_EQ(form.findChild<QGroupBox*>(QStringLiteral("grp2")), form.grp2);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblTitle")), form.lblTitle);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblTitle2")), form.lblTitle2);
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("btnOK")), form.btnOK);
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("btnCancel")), form.btnCancel);
    EXPECT_EQ(form.lblTitle->parentWidget(), form.grp1);
    EXPECT_EQ(form.lblTitle2->parentWidget(), form.grp2);
    EXPECT_TRUE(form.lblTitle->wordWrap());
    EXPECT_EQ(form.lblTitle->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(form.lblTitle2->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(form.btnOK->isDefault());
    EXPECT_FALSE(form.btnCancel->isDefault());
    // The flag starts out false, so a form nobody has answered does not count as affirmed.
    EXPECT_FALSE(form.m_bAffirm);
}

TEST(WarningForm, CaptionsComeFromTheMessageTable) {
    const TGlobalString messages = English();
    TfrmWarning form(messages);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Specially hint"));
    EXPECT_EQ(form.lblTitle->text(), QStringLiteral("        ") + messages.SpecialNote);
    EXPECT_EQ(form.lblTitle2->text(), QStringLiteral("Be only provided for technical personnel to use !"));
    EXPECT_EQ(form.btnOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.btnCancel->text(), QStringLiteral("Cancel"));
}

TEST(WarningForm, ChineseCaptions) {
    TfrmWarning form(TGlobalString::Load(0x0804));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("特别提示"));
    EXPECT_EQ(form.lblTitle2->text(), QStringLiteral("仅供技术人员使用！"));
    EXPECT_EQ(form.btnOK->text(), QStringLiteral("确定"));
}

TEST(WarningForm, NoticeFitsItsGroupInEveryLanguage) {
    for (const std::uint16_t languageId : {0x0409, 0x0804, 0x0404, 0x0411}) {
        TfrmWarning form(TGlobalString::Load(languageId));
        // heightForWidth gives the height the wrapped text needs at the label's present width. A
        // failure prints the id in decimal, so 0x0804 appears as 2052.
        EXPECT_LE(form.lblTitle->heightForWidth(form.lblTitle->width()), form.lblTitle->height()) << languageId;
        EXPECT_TRUE(form.grp1->rect().contains(form.lblTitle->geometry())) << languageId;
    }
}

TEST(WarningForm, WithoutTheTechniciansLineTheLowerGroupGoes) {
    TGlobalString messages = English();
    messages.OnlyForTechnical.clear();
    TfrmWarning form(messages);
    // isVisible is false for any child of an unshown window, so without this call the two
    // EXPECT_FALSE checks would prove nothing.
    form.show();
    EXPECT_FALSE(form.grp2->isVisible());
    EXPECT_FALSE(form.lblTitle2->isVisible());
    EXPECT_TRUE(form.grp1->isVisible());
    EXPECT_EQ(form.width(), 323);
    // A hidden widget keeps its size, so grp2 can still be measured: a height of 60 would require
    // a form 133 high.
    EXPECT_EQ(form.height(), 193 - form.grp2->height());
    for (const QPushButton* button : {form.btnOK, form.btnCancel}) {
        EXPECT_TRUE(form.rect().contains(button->geometry())) << button->objectName().toStdString();
        EXPECT_GE(button->y(), form.grp1->geometry().bottom()) << button->objectName().toStdString();
    }
}

TEST(WarningForm, WithTheTechniciansLineBothGroupsShow) {
    TfrmWarning form(English());
    form.show();
    EXPECT_TRUE(form.grp2->isVisible());
    EXPECT_TRUE(form.lblTitle2->isVisible());
    EXPECT_EQ(form.height(), 193);
}

struct AnswerCase {
    const char* name;
    void (*answer)(TfrmWarning&);
    bool affirm;
    int result;
    // googletest finds this by argument-dependent lookup and prints the case name instead of raw
    // bytes.
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
};

class WarningAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(WarningAnswers, AffirmOnlyWithOk) {
    const AnswerCase& c = GetParam();
    TfrmWarning form(English());
    form.m_bAffirm = !c.affirm;  // so that the answer has to set it
    // open() returns at once, where exec() would block before the answer could be given. Rejected
    // equals 0, also the result before any answer, so in the rejecting cases the flag and the
    // hidden window are the stronger evidence.
    form.open();
    ASSERT_TRUE(form.isVisible());
    c.answer(form);
    EXPECT_EQ(form.m_bAffirm, c.affirm);
    EXPECT_EQ(form.result(), c.result);
    EXPECT_FALSE(form.isVisible());
}

// The last argument turns each name into a test name suffix, so names must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, WarningAnswers,
    testing::Values(AnswerCase{"OkButton", [](TfrmWarning& f) { f.btnOK->click(); }, true, QDialog::Accepted},
                    AnswerCase{"CancelButton", [](TfrmWarning& f) { f.btnCancel->click(); }, false, QDialog::Rejected},
                    AnswerCase{"EnterKey",
                               [](TfrmWarning& f) {
                                   // Sent to the form itself, where QDialog responds to Return by
                                   // clicking the default button, so this case depends on btnOK
                                   // being the default.
                                   QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                                   QCoreApplication::sendEvent(&f, &key);
                               },
                               true, QDialog::Accepted},
                    AnswerCase{"EscapeKey",
                               [](TfrmWarning& f) {
                                   QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                   QCoreApplication::sendEvent(&f, &key);
                               },
                               false, QDialog::Rejected},
                    AnswerCase{"CloseWindow", [](TfrmWarning& f) { f.close(); }, false, QDialog::Rejected}),
    [](const testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.name); });

TEST(WarningForm, CentredOnTheMainWindow) {
    QWidget mainWindow;
    mainWindow.setGeometry(100, 120, 800, 600);
    mainWindow.show();
    TfrmWarning form(English(), &mainWindow);
    form.show();
    const QPoint offset = form.frameGeometry().center() - mainWindow.frameGeometry().center();
    // manhattanLength is |x| + |y|, so an offset of (2, -2) passes and (3, 2) fails.
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
}

}  // namespace
}  // namespace ps
