/*
 * Checks the table of message texts: which language a Windows language id selects, whether the
 * resource holds the entries expected for each key, and which text a load ends up with when an
 * entry is absent. The resource test reads the raw file and compares it with the key list in the
 * source tree, while the others look at finished TGlobalString tables from Load or BuiltIn. A
 * message can therefore come from the resource or from the built-in texts, and several expected
 * strings are there to tell the two apart. No test changes shared data, so their order does not
 * matter.
 */
#include "menu/GlobalString.h"

#include "menu/IniFile.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ps {
namespace {

// Gives an empty array if the resource cannot be opened; the size assertion in the test below
// turns that into a failure.
QByteArray ResourceBytes() {
    QFile file(QStringLiteral(":/messages/RESSTRING.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keys without a ".JP" entry in the resource. The test checks both directions, so giving one of
// them a Japanese text means removing it from this list, and a new key without one must be added.
const char* const kJapaneseGaps[] = {"CanSelectMultiItem",
                                     "Group64_Name1",
                                     "Group64_Name21",
                                     "Group64_Name2",
                                     "Group64_Name3",
                                     "Group64_Name4",
                                     "Group64_btnDetect",
                                     "Group64_Info",
                                     "PutTheCard",
                                     "PaperLengthInvalid",
                                     "Inch",
                                     "Layer",
                                     "Auto",
                                     "ON_",
                                     "OFF",
                                     "btnInkCancel",
                                     "FeedDistance"};

TEST(MessageTable, LanguageFromWindowsLanguageId) {
    // The low byte alone does not decide: 0x0404 and 0x0804 share 0x04, yet the first selects
    // plCHT and the second plCN. An id that matches none of the other languages, such as 0x0412 or
    // 0, gives English.
    const struct {
        std::uint16_t id;
        TProgramLanguage language;
    } cases[] = {
        {0x0404, TProgramLanguage::plCHT}, {0x0C04, TProgramLanguage::plCHT}, {0x1404, TProgramLanguage::plCHT},
        {0x0411, TProgramLanguage::plJP},  {0x0804, TProgramLanguage::plCN},  {0x1004, TProgramLanguage::plCN},
        {0x0409, TProgramLanguage::plEN},  {0x0412, TProgramLanguage::plEN},  {0x0000, TProgramLanguage::plEN},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageFromId(c.id), c.language) << std::hex << c.id;
}

TEST(MessageTable, ResourceIsUtf16WithEveryKeyItShouldHave) {
    const QByteArray bytes = ResourceBytes();
    ASSERT_GE(bytes.size(), 2);
    // FF FE is the byte order mark of little-endian UTF-16. Saving the file in another encoding
    // fails here, before any key is looked up.
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE"));
    const IniFile resource = IniFile::FromBytes(bytes);
    // The driver's 133 messages and those of our own at the end of the table.
    EXPECT_EQ(MessageCount(), 177);

    const TGlobalString english = TGlobalString::BuiltIn(TProgramLanguage::plEN);
    // Matches entries that start at the beginning of a line and captures the key before the comma:
    // "PS_MESSAGE(NO," gives "NO". Other lines are skipped.
    const QRegularExpression key(QStringLiteral("^PS_MESSAGE\\((\\w+),"));
    QFile keys(QStringLiteral(PS_SOURCE_DIR "/src/menu/MessageKeys.inc"));
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    int checked = 0;
    for (const QByteArray& line : keys.readAll().split('\n')) {
        const QRegularExpressionMatch m = key.match(QString::fromUtf8(line));
        if (!m.hasMatch()) continue;
        const QString name = m.captured(1);
        ++checked;
        const bool everywhereMissing = name == QLatin1String("CanSelectMultiItem");
        bool japaneseGap = false;
        for (const char* gap : kJapaneseGaps) japaneseGap |= name == QLatin1String(gap);
        // A key is stored once for each language with the code as its suffix, so "NO" is looked up
        // as "NO.CN", "NO.CHT" and "NO.EN". CanSelectMultiItem must be absent from all of them, so
        // the comparison fails if somebody adds it.
        for (const char* code : {"CN", "CHT", "EN"}) {
            EXPECT_EQ(resource.ValueExists(QStringLiteral("Infos"), name + QLatin1Char('.') + QLatin1String(code)),
                      !everywhereMissing)
                << name.toStdString() << "." << code;
        }
        EXPECT_EQ(resource.ValueExists(QStringLiteral("Infos"), name + QStringLiteral(".JP")), !japaneseGap)
            << name.toStdString();
        ASSERT_NE(english.Find(name), nullptr) << name.toStdString();
    }
    // Guards the loop itself: if the pattern stopped matching, no key would be checked and nothing
    // above would fail. A new message changes this number and the MessageCount() one together.
    EXPECT_EQ(checked, 177);
}

TEST(MessageTable, PlaceholdersAgreeAcrossLanguages) {
    const TGlobalString tables[] = {TGlobalString::Load(0x0804), TGlobalString::Load(0x0404),
                                    TGlobalString::Load(0x0409), TGlobalString::Load(0x0411)};
    const QRegularExpression placeholder(QStringLiteral("%[ds]"));
    // How many %d or %s markers each text must hold in all four languages. The count is compared,
    // not the kind or the order of the markers.
    const struct {
        const char* key;
        int placeholders;
    } keys[] = {{"OutOfIndex", 1},  {"PrinterNotFoundOnPort", 1}, {"InkWaitStr", 1},
                {"WaitElapsed", 1}, {"WaitElapsedOfAbout", 2},    {"WaitElapsedOf", 2}};
    for (const auto& k : keys) {
        const QString key = QLatin1String(k.key);
        for (const TGlobalString& t : tables) EXPECT_EQ(t.Find(key)->count(placeholder), k.placeholders) << k.key;
    }
}

TEST(MessageTable, LoadsTheProgramLanguageWithFallbacks) {
    const TGlobalString cn = TGlobalString::Load(0x1004);
    EXPECT_EQ(cn.Language, TProgramLanguage::plCN);
    EXPECT_EQ(cn.CurrentValue, QStringLiteral("当前值："));
    EXPECT_EQ(cn.NO, QStringLiteral("无"));
    // This key has no entry in the resource for any language, so even the Chinese table shows the
    // built-in English text.
    EXPECT_EQ(cn.CanSelectMultiItem,
              QStringLiteral("Can select or cancel several values, use a mouse to click an item."));

    const TGlobalString cht = TGlobalString::Load(0x0C04);
    EXPECT_EQ(cht.ErrorTitle, QStringLiteral("錯誤"));
    EXPECT_EQ(cht.CurrentValue, QStringLiteral("當前值："));

    const TGlobalString en = TGlobalString::Load(0x0409);
    EXPECT_EQ(en.HintTitle, QStringLiteral("Information"));
    EXPECT_EQ(
        en.SetPrinterSuccess,
        QStringLiteral("Setup is successful.\r\n(Some items are likely to take effect after restarting the printer!)"));
    EXPECT_EQ(en.Group64_Name2, QStringLiteral("Height of the certificate open:"));
    EXPECT_EQ(en.Group64_Name21, QStringLiteral("Custom page length:"));
    // An id of a language the program lacks loads the English table.
    EXPECT_EQ(TGlobalString::Load(0x0412).NO, QStringLiteral("No"));

    const TGlobalString jp = TGlobalString::Load(0x0411);
    EXPECT_EQ(jp.CurrentValue, QStringLiteral("設定値:"));
    EXPECT_EQ(jp.HintTitle, QStringLiteral("ヒント"));
    // A Japanese gap is filled from the built-in texts and not from the resource's English entry,
    // which reads "Height of the certificate open:" as checked above.
    EXPECT_EQ(jp.Group64_Name2, QStringLiteral("Length of the card:"));
    // The fallback can itself be empty: this key is a Japanese gap whose result is no text at all.
    EXPECT_EQ(jp.Group64_Name21, QString());
    EXPECT_EQ(jp.btnInkCancel, QStringLiteral("Cancel"));
}

TEST(MessageTable, LineBreaksAndLanguageCode) {
    // The input holds the four characters backslash, r, backslash, n, which become one real CR LF
    // pair.
    EXPECT_EQ(ExpandLineBreaks(QStringLiteral("a\\r\\nb\\r\\n")), QStringLiteral("a\r\nb\r\n"));
    // Half a sequence is left alone: "\r" and "\n" separated by the b stay as typed.
    EXPECT_EQ(ExpandLineBreaks(QStringLiteral("a\\rb\\n")), QStringLiteral("a\\rb\\n"));
    const TGlobalString cht = TGlobalString::BuiltIn(TProgramLanguage::plCHT);
    EXPECT_EQ(cht.WithLanguageCode(QStringLiteral(".")), QStringLiteral(".CHT"));
    // Built-in texts come with their line breaks already expanded, so a real CR LF is found here.
    EXPECT_EQ(cht.ReadTimeout.count(QStringLiteral("\r\n")), 1);
}

TEST(MessageTable, MissingKeysInAResourceFallBackToBuiltInTexts) {
    // The resource has a Chinese NO but HintTitle in English alone. Loading Chinese takes the
    // first and ignores "Hint", giving the built-in "Information": entries of another language are
    // no substitute. Group64_Name2 is absent altogether and is built-in too.
    const IniFile resource = IniFile::FromText(QStringLiteral("[Infos]\nNO.CN=无\nHintTitle.EN=Hint\n"));
    const TGlobalString cn = TGlobalString::Load(TProgramLanguage::plCN, resource);
    EXPECT_EQ(cn.NO, QStringLiteral("无"));
    EXPECT_EQ(cn.HintTitle, QStringLiteral("Information"));
    EXPECT_EQ(cn.Group64_Name2, QStringLiteral("Length of the card:"));
}

}  // namespace
}  // namespace ps
