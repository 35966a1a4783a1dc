/*
 * Checks a small waiting window: how its texts and width follow from printer name and language,
 * how its labels move with the window, and how its two timers behave. The window gets its message
 * table and printer name at construction, where texts and size are settled; showing it starts the
 * timers. The tests call the timer handlers directly instead of waiting, so they need neither an
 * event loop nor real time.
 */
#include "shell/uWaiting.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace ps {
namespace {

TGlobalString English() { return TGlobalString::BuiltIn(TProgramLanguage::plEN); }
TGlobalString Chinese() { return TGlobalString::Load(0x0804); }

// One combination of printer name and language with the expected result. The name becomes part of
// the test's name, so it must be unique and consist of letters and digits.
struct TextsCase {
    const char* name;
    TProgramLanguage language;
    QString printerName;
    bool working;  // the "printer is working" texts rather than the "reading" ones
    int width;
    friend void PrintTo(const TextsCase& c, std::ostream* os) { *os << c.name; }
};

class WaitingTexts : public testing::TestWithParam<TextsCase> {};

TEST_P(WaitingTexts, CaptionTextAndWidthFollowPrinterNameAndLanguage) {
    const TextsCase& c = GetParam();
    const TGlobalString messages = c.language == TProgramLanguage::plEN ? English() : Chinese();
    // Guards against a message table in the wrong language, for instance if loading gave another
    // one. The texts below are compared with that same table and would match regardless.
    ASSERT_EQ(messages.Language, c.language);
    TfrmWaiting form(messages, c.printerName);
    EXPECT_EQ(form.windowTitle(), c.working ? messages.HintTitle : messages.ReadingPrinter);
    EXPECT_EQ(form.lblWaiting->text(), c.working ? messages.WaitingForPrinterWork : messages.WaitingForPrinterRW);
    EXPECT_EQ(form.width(), c.width);
    EXPECT_EQ(form.height(), TfrmWaiting::kDesignHeight);
    EXPECT_EQ(form.m_nWaitingDot, 0);
}

// The "working" texts need an upper-case "IP" as characters ten and eleven of the printer name.
// "Quillory IP-300" has eight letters and a blank before it and qualifies, as does "QuilloryXIP",
// which ends right there. "Quillory I" is one character too short, and "IP" at the start or in
// lower case does not count. The width depends on the language alone: 354 for English, 334 for
// Chinese.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaitingTexts,
    testing::Values(TextsCase{"NoPrinter", TProgramLanguage::plEN, QString(), false, 354},
                    TextsCase{"IpAtTenAndEleven", TProgramLanguage::plEN, QStringLiteral("Quillory IP-300"), true, 354},
                    TextsCase{"IpExactlyEleven", TProgramLanguage::plEN, QStringLiteral("QuilloryXIP"), true, 354},
                    TextsCase{"TenCharacters", TProgramLanguage::plEN, QStringLiteral("Quillory I"), false, 354},
                    TextsCase{"IpElsewhere", TProgramLanguage::plEN, QStringLiteral("IP-300 Quillory"), false, 354},
                    TextsCase{"LowerCaseIp", TProgramLanguage::plEN, QStringLiteral("Quillory ip-300"), false, 354},
                    TextsCase{"ChineseReading", TProgramLanguage::plCN, QStringLiteral("TX-300"), false, 334},
                    TextsCase{"ChineseWorking", TProgramLanguage::plCN, QStringLiteral("Quillory IP-300"), true, 334}),
    [](const testing::TestParamInfo<TextsCase>& param) { return std::string(param.param.name); });

// Compares with literal texts, because the parameterised test takes its expectations from the same
// table as the window and would not notice wrong wording.
TEST(WaitingForm, ChineseTextsComeFromTheChineseTable) {
    TfrmWaiting form(Chinese(), QString());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("正在读取打印机"));
    EXPECT_EQ(form.lblWaiting->text(), QStringLiteral("正在读取打印机，请稍候。"));
}

TEST(WaitingForm, DesignedControlsAndWindow) {
    TfrmWaiting form(Chinese(), QString());
    EXPECT_EQ(form.size(), QSize(334, 135));
    EXPECT_EQ(form.pos(), QPoint(800, 166));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblWaiting")), form.lblWaiting);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblDot")), form.lblDot);
    EXPECT_EQ(form.findChild<QTimer*>(QStringLiteral("tmrWaiting")), form.tmrWaiting);
    EXPECT_EQ(form.findChild<QTimer*>(QStringLiteral("tmrClose")), form.tmrClose);

    EXPECT_EQ(form.lblDot->size(), QSize(120, 17));
    for (const QLabel* label : {form.lblWaiting, form.lblDot}) {
        EXPECT_TRUE(label->font().bold()) << label->objectName().toStdString();
        EXPECT_EQ(label->font().pixelSize(), 16) << label->objectName().toStdString();
    }
    EXPECT_TRUE(form.lblWaiting->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_TRUE(form.lblDot->text().isEmpty());

    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    // Together with CustomizeWindowHint this leaves the title bar without a close button.
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(form.isModal());
}

TEST(WaitingForm, LabelsFollowTheWidthOfTheWindow) {
    for (const TGlobalString& messages : {English(), Chinese()}) {
        TfrmWaiting form(messages, QString());
        const int w = form.width();
        // lblDot keeps its distance to the right edge, lblWaiting its margins on both sides.
        EXPECT_EQ(form.lblDot->geometry().right() + 1, w - 8) << w;
        EXPECT_EQ(form.lblWaiting->x(), 8) << w;
        EXPECT_EQ(form.lblWaiting->width(), w - 16) << w;
        form.resize(w + 50, form.height() + 30);
        // Qt delays the resize event of a hidden widget until it is shown, so the labels can be
        // checked only after this call. The extra 30 pixels of height must not move lblDot, which
        // stays at y 88.
        form.show();
        EXPECT_EQ(form.lblDot->geometry().right() + 1, w + 50 - 8);
        EXPECT_EQ(form.lblDot->y(), 88);
        EXPECT_EQ(form.lblWaiting->width(), w + 50 - 16);
        form.hide();
    }
}

TEST(WaitingForm, TimersStartWhenShown) {
    TfrmWaiting form(English(), QString());
    EXPECT_EQ(form.tmrWaiting->interval(), 500);
    // In milliseconds, so the window would close by itself after two and a half hours.
    EXPECT_EQ(form.tmrClose->interval(), 9'000'000);
    EXPECT_FALSE(form.tmrWaiting->isActive());
    EXPECT_FALSE(form.tmrClose->isActive());
    form.show();
    EXPECT_TRUE(form.tmrWaiting->isActive());
    EXPECT_TRUE(form.tmrClose->isActive());
}

// The counter runs through 0 to 6 and adds one ". " per tick. Tick 6 shows six dots, tick 7
// returns to 0 with an empty label, and tick 8 starts again with one.
TEST(WaitingForm, DotsGrowOneStepPerTickAndWrapAfterSix) {
    TfrmWaiting form(English(), QString());
    const struct {
        int dots;
        const char* text;
    } steps[] = {{1, ". "},           {2, ". . "},         {3, ". . . "},   {4, ". . . . "},
                 {5, ". . . . . "},   {6, ". . . . . . "}, {0, ""},         {1, ". "},
                 {2, ". . "}};
    int tick = 0;
    for (const auto& step : steps) {
        form.tmrWaitingTimer();
        ++tick;
        EXPECT_EQ(form.m_nWaitingDot, step.dots) << "tick " << tick;
        EXPECT_EQ(form.lblDot->text(), QString::fromLatin1(step.text)) << "tick " << tick;
    }
}

TEST(WaitingForm, CloseTimerClosesTheWindow) {
    TfrmWaiting form(English(), QString());
    form.show();
    ASSERT_TRUE(form.isVisible());
    form.tmrCloseTimer();
    EXPECT_FALSE(form.isVisible());
}

// Saves the window as it looks after three ticks to PS_SCREENSHOT_DIR (a temporary folder
// when unset) so that the documentation can show it.
TEST(WaitingForm, Screenshot) {
    // qgetenv gives an empty array for an unset variable as well as an empty one, so both lead to
    // the temporary folder.
    const QByteArray dirVariable = qgetenv("PS_SCREENSHOT_DIR");
    const QString dir = dirVariable.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dirVariable);
    TfrmWaiting form(English(), QStringLiteral("TX-300"));
    form.show();
    for (int i = 0; i < 3; ++i) form.tmrWaitingTimer();
    const QString file = dir + QStringLiteral("/waiting.png");
    ASSERT_TRUE(form.grab().save(file));
    const QImage image(file);
    // The saved image is measured in device pixels and the form in logical ones, so on a scaled
    // display the form's size must be multiplied by the ratio.
    EXPECT_EQ(image.size(), form.size() * form.devicePixelRatio());
}

}  // namespace
}  // namespace ps
