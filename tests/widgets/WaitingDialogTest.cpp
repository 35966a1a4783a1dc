#include "widgets/uWaiting.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

// Readable failures (found by argument-dependent look-up, so in the Qt types' namespace).
inline void PrintTo(const QPoint& point, std::ostream* os) {
    *os << '(' << point.x() << ", " << point.y() << ')';
}

namespace ps {
namespace {

TGlobalString English() {
    return TGlobalString::BuiltIn(TProgramLanguage::plEN);
}
TGlobalString Chinese() {
    return TGlobalString::Load(0x0804);
}
TGlobalString ProgramEnglish() {
    return TGlobalString::Load(0x0409);
}
TGlobalString TraditionalChinese() {
    return TGlobalString::Load(0x0404);
}
TGlobalString Japanese() {
    return TGlobalString::Load(0x0411);
}

// PS_SCREENSHOT_DIR, or a temporary folder when unset.
QString ScreenshotFolder() {
    const QByteArray dirVariable = qgetenv("PS_SCREENSHOT_DIR");
    return dirVariable.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dirVariable);
}

// A cleaning on a USB port 65 s into the menu's 150 s, and on a port that cannot tell the
// printer's state 130 s into the full 905 s.
WaitProgress UsbCleaning(const TGlobalString& messages, std::int64_t elapsedMs = 65'000) {
    // Fields in order: text, milliseconds waited, expected milliseconds, and whether the port can
    // tell the printer's state.
    return {messages.WaitCleaning, elapsedMs, 150'000, true};
}
WaitProgress SocketCleaning(const TGlobalString& messages, std::int64_t elapsedMs = 130'000) {
    return {messages.WaitCleaning, elapsedMs, 905'000, false};
}

// Every visible line lies inside the window and is tall enough for its text.
void ExpectEverythingFits(const TfrmWaiting& form, const char* what) {
    const QRect client(QPoint(0, 0), form.size());
    for (const QLabel* label : {form.lblWaiting, form.lblElapsed, form.lblNote}) {
        if (!label->isVisibleTo(&form)) continue;
        const std::string name = what + std::string(" ") + label->objectName().toStdString();
        EXPECT_TRUE(client.contains(label->geometry())) << name;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
        EXPECT_GT(label->height(), 0) << name;
    }
    for (const QWidget* other : {static_cast<const QWidget*>(form.pbWait), static_cast<const QWidget*>(form.lblDot)})
        if (other->isVisibleTo(&form)) {
            EXPECT_TRUE(client.contains(other->geometry())) << what;
        }
    if (form.btnCancel->isVisibleTo(&form)) {
        const QRect button = form.btnCancel->geometry();
        EXPECT_TRUE(client.contains(button)) << what;
        EXPECT_GE(button.width(), form.btnCancel->sizeHint().width()) << what;
        const QWidget* lines[] = {form.lblWaiting, form.lblElapsed, form.pbWait, form.lblNote, form.lblDot};
        for (const QWidget* line : lines)
            if (line->isVisibleTo(&form)) {
                EXPECT_FALSE(line->geometry().intersects(button)) << what;
            }
    }
}

struct TextsCase {
    const char* name;
    TProgramLanguage language;
    QString printerName;
    bool working;  // the "printer is working" texts rather than the "reading" ones
    // Written out as a number in the cases, so a change to the form's width constants is noticed:
    // 334 for Chinese, and 20 more, 354, for English.
    int width;
    friend void PrintTo(const TextsCase& c, std::ostream* os) { *os << c.name; }
};

class WaitingTexts : public testing::TestWithParam<TextsCase> {};

TEST_P(WaitingTexts, CaptionTextAndWidthFollowPrinterNameAndLanguage) {
    const TextsCase& c = GetParam();
    const TGlobalString messages = c.language == TProgramLanguage::plEN ? English() : Chinese();
    // Makes sure that the table really is in the language asked for, or the text checks below
    // would compare the wrong texts.
    ASSERT_EQ(messages.Language, c.language);
    TfrmWaiting form(messages, c.printerName);
    EXPECT_EQ(form.windowTitle(), c.working ? messages.HintTitle : messages.ReadingPrinter);
    EXPECT_EQ(form.lblWaiting->text(), c.working ? messages.WaitingForPrinterWork : messages.WaitingForPrinterRW);
    EXPECT_EQ(form.width(), c.width);
    EXPECT_EQ(form.height(), TfrmWaiting::kDesignHeight);
    EXPECT_EQ(form.m_nWaitingDot, 0);
}

// The working texts need a capital "IP" as the tenth and eleventh characters of the name.
// "Quillory" has 8 and the space is the ninth, so "Quillory IP-300" matches. "QuilloryXIP" matches
// with exactly 11 characters, "Quillory I" is one too short, and "IP" at the start or in small
// letters does not count.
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

// Compares with literal texts; the cases above compare the form with its own table and would not
// notice wrong words in it.
TEST(WaitingForm, ChineseTextsComeFromTheChineseTable) {
    TfrmWaiting form(Chinese(), QString());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("正在读取打印机"));
    EXPECT_EQ(form.lblWaiting->text(), QStringLiteral("正在读取打印机，请稍候。"));
}

TEST(WaitingForm, DesignedControlsAndWindow) {
    TfrmWaiting form(Chinese(), QString());
    EXPECT_EQ(form.size(), QSize(334, 135));
    EXPECT_EQ(form.pos(), QPoint(800, 166));
    // Looking up by object name must give the very widget the field points to, so names and fields
    // have to stay in step.
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblWaiting")), form.lblWaiting);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblDot")), form.lblDot);
    EXPECT_EQ(form.findChild<QTimer*>(QStringLiteral("tmrWaiting")), form.tmrWaiting);
    EXPECT_EQ(form.findChild<QTimer*>(QStringLiteral("tmrClose")), form.tmrClose);

    EXPECT_EQ(form.lblDot->size(), QSize(120, 17));
    for (const QLabel* label : {form.lblWaiting, form.lblDot}) {
        EXPECT_TRUE(label->font().bold()) << label->objectName().toStdString();
        // pixelSize() is -1 for a font set in points, so this also requires the size to be set in
        // pixels.
        EXPECT_EQ(label->font().pixelSize(), 16) << label->objectName().toStdString();
    }
    EXPECT_TRUE(form.lblWaiting->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_TRUE(form.lblDot->text().isEmpty());

    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // This hint switches off the default title bar buttons, so the wanted ones are set one by one
    // and the close button stays away.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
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
        // For the Chinese width of 334, the right edge of lblDot moves from 326 to 376 and
        // lblWaiting widens from 318 to 368. The extra height must not move lblDot, whose y stays
        // 88.
        form.resize(w + 50, form.height() + 30);
        // Qt holds back the resize event of a hidden widget until it is shown, so the new layout
        // is checked only after this.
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
    // In milliseconds: 9'000'000 is 150 minutes.
    EXPECT_EQ(form.tmrClose->interval(), 9'000'000);
    // Building the form must not start its clocks; time counts from show().
    EXPECT_FALSE(form.tmrWaiting->isActive());
    EXPECT_FALSE(form.tmrClose->isActive());
    form.show();
    EXPECT_TRUE(form.tmrWaiting->isActive());
    EXPECT_TRUE(form.tmrClose->isActive());
}

TEST(WaitingForm, DotsGrowOneStepPerTickAndWrapAfterSix) {
    TfrmWaiting form(English(), QString());
    const struct {
        int dots;
        const char* text;
    } steps[] = {{1, ". "},           {2, ". . "}, {3, ". . . "}, {4, ". . . . "}, {5, ". . . . . "},
                 {6, ". . . . . . "}, {0, ""},     {1, ". "},     {2, ". . "}};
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
    // The form lives on the stack and is read afterwards, so closing may hide it but must not
    // delete it.
    form.tmrCloseTimer();
    EXPECT_FALSE(form.isVisible());
}

// Saves the window as it looks after three ticks to PS_SCREENSHOT_DIR (a temporary folder
// when unset) so that the documentation can show it.
TEST(WaitingForm, Screenshot) {
    const QString dir = ScreenshotFolder();
    TfrmWaiting form(English(), QStringLiteral("TX-300"));
    form.show();
    for (int i = 0; i < 3; ++i) form.tmrWaitingTimer();
    const QString file = dir + QStringLiteral("/waiting.png");
    ASSERT_TRUE(form.grab().save(file));
    const QImage image(file);
    // grab() returns device pixels, so on a scaled screen the picture is larger than the form's
    // logical size.
    EXPECT_EQ(image.size(), form.size() * form.devicePixelRatio());
}

// The window wants its designed place; where that is not whole on the available area it moves
// just enough, and a window larger than the area keeps its top left corner on it.
TEST(WaitingPlace, DesignedPlaceWhereItFitsOtherwiseJustInside) {
    const QSize frame(358, 214);
    const struct {
        const char* name;
        QRect available;
        QPoint place;
    } cases[] = {
        {"1280 x 1024: as designed", {0, 0, 1280, 1024}, {800, 166}},
        {"exactly wide enough", {0, 0, 800 + 358, 768}, {800, 166}},
        {"1024 x 768: moved left", {0, 0, 1024, 768}, {1024 - 358, 166}},
        {"800 x 600: moved left", {0, 0, 800, 600}, {800 - 358, 166}},
        {"too low for the designed top", {0, 0, 1024, 300}, {1024 - 358, 300 - 214}},
        {"panel above the windows", {0, 200, 1280, 824}, {800, 200}},
        {"screen right of another", {1280, 0, 1024, 768}, {1280, 166}},
        {"larger than the area", {0, 0, 300, 200}, {0, 0}},
    };
    for (const auto& c : cases) {
        const QPoint place = TfrmWaiting::PlaceWithin(c.available, frame, TfrmWaiting::kDesignPlace);
        EXPECT_EQ(place, c.place) << c.name;
        if (c.available.width() >= frame.width() && c.available.height() >= frame.height()) {
            EXPECT_TRUE(c.available.contains(QRect(place, frame))) << c.name;
        }
    }
}

// Shown on the test's screen, whatever its size, the window is whole on its available area
// and as near its designed place as that allows; grown by the progress lines, still whole.
TEST(WaitingPlace, ShownWholeOnTheScreen) {
    TfrmWaiting form(ProgramEnglish(), QStringLiteral("TX-300"));
    form.OfferCancel([] {});
    form.show();
    QScreen* screen = form.screen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    EXPECT_TRUE(available.contains(form.frameGeometry())) << available.width() << "x" << available.height();
    EXPECT_EQ(form.pos(), TfrmWaiting::PlaceWithin(available, form.frameGeometry().size(), TfrmWaiting::kDesignPlace));
    form.ShowProgress(SocketCleaning(ProgramEnglish()));
    EXPECT_TRUE(available.contains(form.frameGeometry()));
}

// A wait the user can end offers its own Cancel, with the word the note tells to press, in
// every language; a click or Esc calls what the wait gave, once each.
TEST(WaitingCancel, OfferedButtonIsTheOneTheNoteNames) {
    for (const TGlobalString& messages : {ProgramEnglish(), Chinese(), TraditionalChinese(), Japanese()}) {
        const std::string language = LanguageCode(messages.Language).toStdString();
        TfrmWaiting form(messages, QStringLiteral("TX-300"));
        form.show();
        EXPECT_FALSE(form.btnCancel->isVisible()) << language;  // a read's wait has none
        const int plainHeight = form.height();
        int cancelled = 0;
        form.OfferCancel([&cancelled] { ++cancelled; });
        ASSERT_TRUE(form.btnCancel->isVisible()) << language;
        EXPECT_EQ(form.btnCancel->text(), messages.ParametersBtnCancel) << language;
        EXPECT_GT(form.height(), plainHeight) << language;
        ExpectEverythingFits(form, language.c_str());

        form.ShowProgress(SocketCleaning(messages));
        ASSERT_TRUE(form.lblNote->isVisible());
        EXPECT_TRUE(form.lblNote->text().contains(form.btnCancel->text())) << language;
        EXPECT_GT(form.btnCancel->y(), form.lblNote->geometry().bottom()) << language;
        ExpectEverythingFits(form, language.c_str());

        form.btnCancel->click();
        EXPECT_EQ(cancelled, 1) << language;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &escape);
        EXPECT_EQ(cancelled, 2) << language;
    }
}

TEST(WaitingProgress, DurationsReadAsMinutesAndSeconds) {
    const struct {
        std::int64_t ms;
        const char* text;
    } cases[] = {{0, "0:00"},        {999, "0:00"},        {65'000, "1:05"},       {150'000, "2:30"},
                 {905'000, "15:05"}, {3'599'999, "59:59"}, {3'600'000, "1:00:00"}, {3'725'000, "1:02:05"},
                 {-5, "0:00"}};
    for (const auto& c : cases) EXPECT_EQ(TfrmWaiting::FormatDuration(c.ms), QLatin1String(c.text)) << c.ms;
}

// What the window shows for each kind of wait: the line of time waited, a bar towards a known
// length (busy once a usual length is passed), the dots where nobody knows it, and the note
// where the port cannot tell the printer's state.
TEST(WaitingProgress, LinesFollowTheKindOfWait) {
    const TGlobalString en = English();
    struct Case {
        const char* name;
        WaitProgress progress;
        const char* elapsedText;
        bool bar;
        int barMaximum;  // 0: busy
        int barValue;
        bool note;
    };
    const Case cases[] = {
        {"usb, usual length known", UsbCleaning(en), "Waited 1:05 of about 2:30", true, 150, 65, false},
        {"usb, longer than usual", UsbCleaning(en, 200'000), "Waited 3:20 of about 2:30", true, 0, 0, false},
        {"usb, length unknown", {en.WaitHeadChange, 5'000, std::nullopt, true}, "Waited 0:05", false, 0, 0, false},
        {"port cannot tell", SocketCleaning(en), "Waited 2:10 of 15:05", true, 905, 130, true},
    };
    for (const Case& c : cases) {
        TfrmWaiting form(en, QStringLiteral("TX-300"));
        form.show();
        EXPECT_FALSE(form.ShowsProgress());
        EXPECT_FALSE(form.lblElapsed->isVisible());
        form.ShowProgress(c.progress);
        EXPECT_TRUE(form.ShowsProgress()) << c.name;
        EXPECT_EQ(form.windowTitle(), en.HintTitle) << c.name;
        EXPECT_EQ(form.lblWaiting->text(), c.progress.what) << c.name;
        EXPECT_TRUE(form.lblElapsed->isVisible()) << c.name;
        EXPECT_EQ(form.lblElapsed->text(), QLatin1String(c.elapsedText)) << c.name;
        EXPECT_EQ(form.pbWait->isVisible(), c.bar) << c.name;
        EXPECT_EQ(form.lblDot->isVisible(), !c.bar) << c.name;
        if (c.bar) {
            EXPECT_EQ(form.pbWait->minimum(), 0) << c.name;
            EXPECT_EQ(form.pbWait->maximum(), c.barMaximum) << c.name;
            if (c.barMaximum > 0) {
                EXPECT_EQ(form.pbWait->value(), c.barValue) << c.name;
            }
        }
        EXPECT_EQ(form.lblNote->isVisible(), c.note) << c.name;
        if (c.note) {
            EXPECT_EQ(form.lblNote->text(), en.WaitPortCannotAsk);
        }
        EXPECT_EQ(form.width(), TfrmWaiting::kDesignWidth + TfrmWaiting::kEnglishExtraWidth) << c.name;
        EXPECT_GE(form.height(), TfrmWaiting::kDesignHeight) << c.name;
        ExpectEverythingFits(form, c.name);
    }
}

TEST(WaitingProgress, AWaitWithoutTextSaysThePrinterIsWorking) {
    const TGlobalString en = English();
    // An empty printer name starts the form with the "reading" text, so the check below proves
    // that ShowProgress replaced it.
    TfrmWaiting form(en, QString());
    form.ShowProgress({QString(), 1000, std::nullopt, true});
    EXPECT_EQ(form.lblWaiting->text(), en.WaitingForPrinterWork);
}

// In every language the lines fit: the window grows to hold the note, never below its design.
TEST(WaitingProgress, EverythingFitsInEveryLanguage) {
    for (const TGlobalString& messages : {ProgramEnglish(), Chinese(), TraditionalChinese(), Japanese()}) {
        const std::string language = LanguageCode(messages.Language).toStdString();
        for (const WaitProgress& progress : {UsbCleaning(messages), SocketCleaning(messages),
                                             WaitProgress{messages.WaitBoxChange, 5'000, std::nullopt, true}}) {
            TfrmWaiting form(messages, QStringLiteral("TX-300"));
            form.show();
            form.ShowProgress(progress);
            // A percent sign left in the line would mean a placeholder that was not filled in for
            // this language.
            EXPECT_FALSE(form.lblElapsed->text().contains(QLatin1Char('%'))) << language;
            ExpectEverythingFits(form, language.c_str());
        }
        // The note makes the window taller than the same wait on a port that can tell.
        TfrmWaiting usb(messages, QString());
        usb.ShowProgress(UsbCleaning(messages));
        TfrmWaiting socket(messages, QString());
        socket.ShowProgress(SocketCleaning(messages));
        // Neither of these two forms is shown, so ShowProgress itself has to set the height.
        EXPECT_GT(socket.height(), usb.height()) << language;
    }
}

// A later report moves the bar and the time on; the window keeps its size.
TEST(WaitingProgress, LaterReportsMoveTheLinesOn) {
    const TGlobalString cn = Chinese();
    TfrmWaiting form(cn, QStringLiteral("TX-300"));
    form.show();
    form.ShowProgress(UsbCleaning(cn, 10'000));
    // Taken after the first report, since that one may resize the window to make room for its
    // lines.
    const QSize size = form.size();
    EXPECT_EQ(form.pbWait->value(), 10);
    form.ShowProgress(UsbCleaning(cn, 75'000));
    EXPECT_EQ(form.pbWait->value(), 75);
    EXPECT_EQ(form.lblElapsed->text(), QStringLiteral("已等待 1:15，预计约 2:30"));
    EXPECT_EQ(form.size(), size);
}

// The windows of both kinds of wait in English and Chinese, with the Cancel a maintenance wait
// offers, for the documentation.
TEST(WaitingProgress, Screenshots) {
    const struct {
        const char* file;
        TGlobalString messages;
        bool usb;
    } shots[] = {{"waiting-usb-en.png", ProgramEnglish(), true},
                 {"waiting-usb-cn.png", Chinese(), true},
                 {"waiting-port-en.png", ProgramEnglish(), false},
                 {"waiting-port-cn.png", Chinese(), false}};
    for (const auto& shot : shots) {
        TfrmWaiting form(shot.messages, QStringLiteral("TX-300"));
        form.OfferCancel([] {});
        form.show();
        form.ShowProgress(shot.usb ? UsbCleaning(shot.messages) : SocketCleaning(shot.messages));
        const QString file = ScreenshotFolder() + QLatin1Char('/') + QLatin1String(shot.file);
        ASSERT_TRUE(form.grab().save(file)) << shot.file;
        EXPECT_EQ(QImage(file).size(), form.size() * form.devicePixelRatio()) << shot.file;
    }
}

}  // namespace
}  // namespace ps
