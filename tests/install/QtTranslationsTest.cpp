// The message boxes' own buttons in the program language: with Qt's translations installed
// (qt6-translations-l10n), a real box of the Ui service shows OK, Cancel, Yes and No in
// Chinese or Japanese; English and a missing translation leave Qt's English texts.

#include "app/QtTranslations.h"
#include "widgets/QtUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/TempFiles.h"

namespace ps {
namespace {

struct ButtonTexts {
    bool found = false;
    QString ok, cancel, yes, no;
};

// Once the box is up (the timer fires inside its modal loop), reads its buttons and closes it.
void ReadNextBox(ButtonTexts& seen, int triesLeft = 100) {
    QTimer::singleShot(0, [&seen, triesLeft] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (triesLeft > 0) ReadNextBox(seen, triesLeft - 1);
            return;
        }
        seen.found = true;
        const auto text = [box](QMessageBox::StandardButton b) {
            return box->button(b) ? box->button(b)->text() : QString();
        };
        seen.ok = text(QMessageBox::Ok);
        seen.cancel = text(QMessageBox::Cancel);
        seen.yes = text(QMessageBox::Yes);
        seen.no = text(QMessageBox::No);
        box->done(QMessageBox::Cancel);
    });
}

// OK and Cancel from an OK/Cancel box, Yes and No from a Yes/No/Cancel box.
ButtonTexts ShowBoxes() {
    QtUi ui;
    ButtonTexts okCancel;
    ReadNextBox(okCancel);
    ui.MessageBox(QStringLiteral("text"), QStringLiteral("caption"), MsgIcon::Question, MsgButtons::OkCancel);
    ButtonTexts yesNo;
    ReadNextBox(yesNo);
    ui.MessageBox(QStringLiteral("text"), QStringLiteral("caption"), MsgIcon::Question, MsgButtons::YesNoCancel);
    ButtonTexts seen = okCancel;
    seen.found = okCancel.found && yesNo.found;
    seen.yes = yesNo.yes;
    seen.no = yesNo.no;
    return seen;
}

struct LanguageCase {
    const char* name;
    TProgramLanguage language;
    const char* translation;
    friend void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }
};

class QtTranslationTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(QtTranslationTest, MessageBoxButtonsSpeakTheProgramLanguage) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString file = folder + QLatin1Char('/') + QLatin1String(GetParam().translation) + QStringLiteral(".qm");
    if (!QFileInfo(file).isFile()) GTEST_SKIP() << "Qt's translation is not installed: " << file.toStdString();
    EXPECT_EQ(QtTranslationName(GetParam().language), QLatin1String(GetParam().translation));

    const ButtonTexts english = ShowBoxes();
    ASSERT_TRUE(english.found);
    std::unique_ptr<QTranslator> translator = InstallQtTranslation(GetParam().language);
    ASSERT_TRUE(translator);
    const ButtonTexts translated = ShowBoxes();
    ASSERT_TRUE(translated.found);
    // Each button shows the translation's text for Qt's own English one (Japanese keeps "OK").
    const struct {
        const char* source;
        QString english, shown;
    } buttons[] = {{"OK", english.ok, translated.ok},
                   {"Cancel", english.cancel, translated.cancel},
                   {"&Yes", english.yes, translated.yes},
                   {"&No", english.no, translated.no}};
    for (const auto& b : buttons) {
        const QString expected = translator->translate("QPlatformTheme", b.source);
        EXPECT_EQ(b.shown, expected.isEmpty() ? b.english : expected) << b.source;
    }
    // Cancel, Yes and No are no longer Latin text: Chinese or Japanese.
    for (const QString& shown : {translated.cancel, translated.yes, translated.no})
        EXPECT_GT(shown.front().unicode(), 0x2E80) << shown.toStdString();

    translator.reset();  // uninstalls itself
    const ButtonTexts again = ShowBoxes();
    EXPECT_EQ(again.ok, english.ok);
    EXPECT_EQ(again.yes, english.yes);
}

INSTANTIATE_TEST_SUITE_P(Languages, QtTranslationTest,
                         testing::Values(LanguageCase{"CN", TProgramLanguage::plCN, "qtbase_zh_CN"},
                                         LanguageCase{"CHT", TProgramLanguage::plCHT, "qtbase_zh_TW"},
                                         LanguageCase{"JP", TProgramLanguage::plJP, "qtbase_ja"}),
                         [](const testing::TestParamInfo<LanguageCase>& p) { return std::string(p.param.name); });

TEST(QtTranslation, EnglishAndAMissingTranslationInstallNothing) {
    EXPECT_EQ(QtTranslationName(TProgramLanguage::plEN), QString());
    EXPECT_FALSE(InstallQtTranslation(TProgramLanguage::plEN));
    test::TempFiles empty;
    EXPECT_FALSE(InstallQtTranslation(TProgramLanguage::plCN, empty.Dir()));
}

}  // namespace
}  // namespace ps
