#include "dialogs/uHeadSN.h"

#include "comm/AppContext.h"
#include "platform/Clock.h"
#include "platform/RecordingUi.h"
#include "support/FolderEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages (found by argument-dependent lookup in Qt's global namespace).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace ps {
namespace {

// A program context with English messages and a recording Ui; the dialog needs no printer.
struct HeadSNFixture : ::testing::Test {
    RecordingUi ui;
    test::FolderEnvironment env{QStringLiteral("/nonexistent/")};
    FakeClock clock;
    AppContext context{TGlobalString::BuiltIn(TProgramLanguage::plEN), ui, env, clock};
    THeadSNForm form{context};

    // Key presses with the characters' text, as a keyboard (or an input method, for the
    // characters beyond ASCII) delivers them.
    void Type(const QString& text) {
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(form.edtSN, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, form.edtSN, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    void Backspace(int times) {
        for (int i = 0; i < times; ++i) QTest::keyClick(form.edtSN, Qt::Key_Backspace);
    }
    void ClickOK() { QTest::mouseClick(form.btnOK, Qt::LeftButton); }
    // One tick of the button timer, as the timer itself delivers it.
    void Tick() { QMetaObject::invokeMethod(form.tmrEnBtn, "timeout"); }
};

TEST_F(HeadSNFixture, DesignedSizeControlsAndCaptions) {
    EXPECT_EQ(form.size(), QSize(279, 84));
    EXPECT_NE(form.minimumSize(), form.maximumSize());  // a sizeable border
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("edtSN")), form.edtSN);
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("btnOK")), form.btnOK);
    EXPECT_EQ(form.findChild<QTimer*>(QStringLiteral("tmrEnBtn")), form.tmrEnBtn);
    EXPECT_EQ(form.edtSN->width(), 241);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Input head sn"));
    EXPECT_EQ(form.btnOK->text(), QStringLiteral("OK"));
    EXPECT_FALSE(form.btnOK->isEnabled());
    // Running from creation, before the form is ever shown.
    EXPECT_TRUE(form.tmrEnBtn->isActive());
    EXPECT_EQ(form.tmrEnBtn->interval(), 1000);
}

// A screen reader announces the entry by name, from the message table, in every language.
TEST(HeadSNForm, EntryHasAnAccessibleNameInEveryLanguage) {
    RecordingUi ui;
    test::FolderEnvironment env{QStringLiteral("/nonexistent/")};
    FakeClock clock;
    for (const int languageId : {0x0409, 0x0804, 0x0404, 0x0411}) {
        AppContext context{TGlobalString::Load(languageId), ui, env, clock};
        ASSERT_FALSE(context.messages.InputHeadSN.isEmpty()) << languageId;
        THeadSNForm form(context);
        form.show();
        QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(form.edtSN);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->role(), QAccessible::EditableText) << languageId;
        EXPECT_EQ(entry->text(QAccessible::Name), context.messages.InputHeadSN) << languageId;
    }
}

TEST_F(HeadSNFixture, EightCharactersEnableOkAndOkStoresAndCloses) {
    form.show();
    Type(QStringLiteral("AB12CD34"));
    EXPECT_FALSE(form.btnOK->isEnabled());  // only the timer enables it
    Tick();
    EXPECT_TRUE(form.btnOK->isEnabled());
    ClickOK();
    EXPECT_EQ(context.headSerialNumber, QStringLiteral("AB12CD34"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.boxes.isEmpty());
}

TEST_F(HeadSNFixture, SevenCharactersDoNotEnableOk) {
    form.show();
    Type(QStringLiteral("AB12CD3"));
    Tick();
    Tick();
    EXPECT_FALSE(form.btnOK->isEnabled());
}

TEST_F(HeadSNFixture, ShortenedToSevenOkStoresSeven) {
    form.show();
    Type(QStringLiteral("AB12CD34"));
    Tick();
    Backspace(1);
    Tick();
    EXPECT_TRUE(form.btnOK->isEnabled());  // the timer never disables it for a shorter entry
    ClickOK();
    EXPECT_EQ(context.headSerialNumber, QStringLiteral("AB12CD3"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(ui.boxes.isEmpty());
}

TEST_F(HeadSNFixture, ShortenedToSixOkRefusesAndStaysOpen) {
    form.show();
    Type(QStringLiteral("AB12CD34"));
    Tick();
    Backspace(2);
    ClickOK();
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("The head sn is incorrect."));
    EXPECT_EQ(ui.boxes[0].caption, context.messages.HintTitle);
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(form.edtSN->text().isEmpty());
    EXPECT_FALSE(form.btnOK->isEnabled());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(context.headSerialNumber.isEmpty());
}

TEST_F(HeadSNFixture, ShowingEmptiesTheNumberEvenWhenCancelled) {
    context.headSerialNumber = QStringLiteral("OLD0123456");
    form.show();
    EXPECT_TRUE(context.headSerialNumber.isEmpty());
    Type(QStringLiteral("AB12CD34"));
    Tick();
    form.close();  // the close box
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(context.headSerialNumber.isEmpty());

    // A second showing of the same form empties it again.
    context.headSerialNumber = QStringLiteral("OLD0123456");
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(context.headSerialNumber.isEmpty());
}

// The way the head change wizard uses it: shown modally, the number read afterwards.
TEST_F(HeadSNFixture, ModalRunReturnsTheNumber) {
    context.headSerialNumber = QStringLiteral("OLD0123456");
    QTimer::singleShot(0, &form, [this] {
        EXPECT_TRUE(context.headSerialNumber.isEmpty());
        Type(QStringLiteral("QY2024051300012"));
        Tick();
        ClickOK();
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(context.headSerialNumber, QStringLiteral("QY2024051300012"));
}

TEST_F(HeadSNFixture, OnlyAsciiLettersAndDigitsUpToSixteenCanBeTyped) {
    struct Case {
        QString typed;
        QString kept;
    };
    const Case cases[] = {
        {QStringLiteral("AB\u00E9CD"), QStringLiteral("ABCD")},
        {QStringLiteral("12\u4E2D34"), QStringLiteral("1234")},
        {QStringLiteral("AB 12  34"), QStringLiteral("AB1234")},
        {QStringLiteral("QY-2024_05.13/1"), QStringLiteral("QY202405131")},
        {QStringLiteral("\uFF21\uFF22abc"), QStringLiteral("abc")},  // full-width letters are not ASCII
        {QStringLiteral("ABCDEFGHIJ0123456789"), QStringLiteral("ABCDEFGHIJ012345")},
    };
    form.show();
    for (const Case& c : cases) {
        form.edtSN->clear();
        Type(c.typed);
        EXPECT_EQ(form.edtSN->text(), c.kept) << c.typed.toStdString();
    }
}

TEST_F(HeadSNFixture, PastedTextWithOtherCharactersIsRefusedAndLongTextCut) {
    form.show();
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("AB-1234 5678"));
    if (clipboard->text() != QStringLiteral("AB-1234 5678")) GTEST_SKIP() << "no clipboard on this platform";
    form.edtSN->paste();
    EXPECT_TRUE(form.edtSN->text().isEmpty());

    clipboard->setText(QStringLiteral("ABCDEFGHIJ0123456789"));
    form.edtSN->paste();
    EXPECT_EQ(form.edtSN->text(), QStringLiteral("ABCDEFGHIJ012345"));
}

// More than 16 characters cannot be typed; should an entry get longer all the same, the timer
// empties it, disables OK and says so once.
TEST_F(HeadSNFixture, OverlongEntryIsEmptiedByTheTimer) {
    form.show();
    form.edtSN->setValidator(nullptr);
    form.edtSN->setMaxLength(32);
    form.edtSN->setText(QStringLiteral("ABCDEFGHIJ0123456"));  // 17
    Tick();
    EXPECT_TRUE(form.edtSN->text().isEmpty());
    EXPECT_FALSE(form.btnOK->isEnabled());
    Tick();
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].text, context.messages.HeadSNError);
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace ps
