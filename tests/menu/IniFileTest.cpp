/*
 * Pins down how ini data is decoded, split into sections and keys, and converted to strings,
 * integers, booleans and dates. Most tests build an IniFile from text or bytes in memory and then
 * query it by section and key, with a default that shows when nothing usable was found; the test
 * of Open uses real files. The fixture tests share one sample text, so changing a line of it can
 * affect several of them. One test changes the hash seed of the whole process and must set it back
 * to random before it ends.
 */
#include "menu/IniFile.h"

#include <QDateTime>
#include <QHash>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include "support/TempFiles.h"

namespace ps {
namespace {

// Sample for the fixture tests, with one line or a few for each rule. The section appears twice in
// different case and is read as one: Late is found in the second part, while Dup keeps "first"
// against both "second" and "third". [other] ends its lines with CR LF, the rest with LF, so both
// endings are covered.
const QString kText = QStringLiteral(
    "; a comment\n"
    "[GlobalSettings]\n"
    "  PrinterName =  Quillory TX-300  \n"
    "Quoted=\"  keep inner blanks  \"\n"
    "Single='x'\n"
    "Mismatched=\"x'\n"
    "Empty=\n"
    "Dup=first\n"
    "dup=second\n"
    "NoEquals\n"
    "Hex1=0x20\n"
    "Hex2=$20\n"
    "Hex3=0X1f\n"
    "Neg=-17\n"
    "Plus=+5\n"
    "Bad=abc\n"
    "Big=4294967296\n"
    "HexAll=$FFFFFFFF\n"
    "Yes=2\n"
    "Word=true\n"
    "Zero=0\n"
    "When=2024-05-06 07:08:09\n"
    "Chinese=打印机\n"
    "[other]\r\n"
    "Key=in other\r\n"
    "[GLOBALSETTINGS]\n"
    "Dup=third\n"
    "Late=late\n");

class IniFileTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the text is parsed afresh every time.
    IniFile ini = IniFile::FromText(kText);
    // Written unlike either heading in the sample, so each read through it also checks that
    // section names ignore case.
    const QString g = QStringLiteral("globalsettings");
};

TEST_F(IniFileTest, StringsAreTrimmedUnquotedAndFirstOccurrenceWins) {
    // Blanks around a value go first, then one matching pair of quotes, which is why the blanks
    // inside Quoted survive. Mismatched opens with one kind of quote and closes with the other, so
    // it keeps both. Empty must give "" and not "default", because the key is there.
    struct Case {
        const char* key;
        const char16_t* expected;
    } cases[] = {
        {"printername", u"Quillory TX-300"},
        {"Quoted", u"  keep inner blanks  "},
        {"Single", u"x"},
        {"Mismatched", u"\"x'"},
        {"Empty", u""},
        {"DUP", u"first"},
        {"Chinese", u"打印机"},
        {"Late", u"late"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(g, QLatin1String(c.key), QStringLiteral("default")), QString::fromUtf16(c.expected))
            << c.key;
    // A line without '=' defines no key, so the default comes back.
    EXPECT_EQ(ini.ReadString(g, QStringLiteral("NoEquals"), QStringLiteral("default")), QStringLiteral("default"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("OTHER"), QStringLiteral("key"), {}), QStringLiteral("in other"));
    EXPECT_TRUE(ini.ValueExists(g, QStringLiteral("Empty")));
    EXPECT_FALSE(ini.ValueExists(g, QStringLiteral("Missing")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("nowhere")));
}

// A long section (read through its index) follows the same rules as a short one.
TEST(IniFile, LongSectionsReadAsShortOnes) {
    // The two lengths are meant to fall on either side of the size at which a section gets its
    // index; they must stay there, or one way of reading goes untested.
    for (const int length : {10, 300}) {
        QString text = QStringLiteral("[Infos]\nDup=first\n");
        for (int i = 0; i < length; ++i) text += QStringLiteral("Key%1=value %1\n").arg(i);
        // "DUP" repeats a key within the section and "key0" repeats one from its later part; both
        // must lose to the earlier value. The x in [Other] must not be visible through infos.
        text += QStringLiteral("DUP=second\n[Other]\nx=1\n[INFOS]\nLate=late\nkey0=again\n");
        const IniFile ini = IniFile::FromText(text);
        const QString s = QStringLiteral("infos");
        EXPECT_EQ(ini.ReadString(s, QStringLiteral("dup"), {}), QStringLiteral("first")) << length;
        EXPECT_EQ(ini.ReadString(s, QStringLiteral("KEY%1").arg(length - 1), {}),
                  QStringLiteral("value %1").arg(length - 1));
        EXPECT_EQ(ini.ReadString(s, QStringLiteral("key0"), {}), QStringLiteral("value 0")) << length;
        EXPECT_EQ(ini.ReadString(s, QStringLiteral("late"), {}), QStringLiteral("late")) << length;
        EXPECT_FALSE(ini.ValueExists(s, QStringLiteral("x"))) << length;
        // The keys run from 0 to length - 1, so with 300 lines Key299 exists and Key300 does not.
        EXPECT_FALSE(ini.ValueExists(s, QStringLiteral("Key%1").arg(length))) << length;
        // A copy reads the same.
        const IniFile copy = ini;
        EXPECT_EQ(copy.ReadString(s, QStringLiteral("Key7"), {}), QStringLiteral("value 7")) << length;
    }
}

// Names keep the hash of the seed they were made with; a reader made before the program's hash
// seed changes still finds its sections and keys.
TEST(IniFile, ReadsAfterTheHashSeedChanges) {
    QString text = QStringLiteral("[Short]\nKey=short\n[Long]\n");
    for (int i = 0; i < 100; ++i) text += QStringLiteral("Key%1=%1\n").arg(i);
    const IniFile ini = IniFile::FromText(text);
    // The order matters: ini was parsed under the old seed and is read under the new one. A
    // look-up that hashed the wanted name with the current seed and compared it with stored hashes
    // would miss. The two sections, of 1 and 100 keys, cover short and long ones.
    QHashSeed::setDeterministicGlobalSeed();
    EXPECT_EQ(ini.ReadString(QStringLiteral("SHORT"), QStringLiteral("key"), {}), QStringLiteral("short"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("long"), QStringLiteral("KEY42"), -1), 42);
    EXPECT_TRUE(IniFile::FromText(text).SectionExists(QStringLiteral("Long")));
    // Puts a random seed back for the tests that follow, and gives the old reader another seed to
    // cope with.
    QHashSeed::resetRandomGlobalSeed();
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Long"), QStringLiteral("key99"), -1), 99);
}

TEST_F(IniFileTest, IntegersAndYesNo) {
    // 99 is the default, so it marks a value that was refused: Bad is no number, Big is 2^32 and
    // does not fit, Empty has no digits. Hexadecimal may use all 32 bits and is taken as a bit
    // pattern, so $FFFFFFFF reads as -1.
    struct Case {
        const char* key;
        std::int32_t expected;
    } cases[] = {
        {"Hex1", 32}, {"Hex2", 32}, {"Hex3", 31},   {"Neg", -17},    {"Plus", 5},
        {"Bad", 99},  {"Big", 99},  {"HexAll", -1}, {"Missing", 99}, {"Empty", 99},
    };
    for (const Case& c : cases) EXPECT_EQ(ini.ReadInteger(g, QLatin1String(c.key), 99), c.expected) << c.key;

    // A boolean is read as an integer, and a value other than 0, here 2, counts as true.
    EXPECT_TRUE(ini.ReadBool(g, QStringLiteral("Yes"), false));
    EXPECT_FALSE(ini.ReadBool(g, QStringLiteral("Word"), false));  // a word is not an integer: default
    EXPECT_TRUE(ini.ReadBool(g, QStringLiteral("Word"), true));
    EXPECT_FALSE(ini.ReadBool(g, QStringLiteral("Zero"), true));
}

TEST_F(IniFileTest, DateTimeAsDaysSince1899) {
    const double days = ini.ReadDateTime(g, QStringLiteral("When"), -1);
    const QDateTime expected(QDate(2024, 5, 6), QTime(7, 8, 9));
    // The tolerance of 1e-9 days is below a tenth of a millisecond, so an error of one second
    // (about 1.2e-5 days) still fails.
    EXPECT_NEAR(days, DateTimeToDays(expected), 1e-9);
    // Day 0 is midnight of 1899-12-30: a day and a half later gives 1.5.
    EXPECT_NEAR(DateTimeToDays(QDateTime(QDate(1899, 12, 31), QTime(12, 0))), 1.5, 1e-9);
    EXPECT_EQ(ini.ReadDateTime(g, QStringLiteral("Bad"), -1), -1);
}

// The usual shapes are read without QDateTime's parser; every text reads as that parser reads it.
TEST(IniFile, DateTimesReadAsQtsParserReadsThem) {
    // The reference result: the first format that fits the entire text wins. A text that fits none
    // gives -1, the same default ReadDateTime is given below, so both sides agree on refused
    // input.
    const auto byQt = [](const QString& text) {
        for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy/MM/dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy/MM/dd HH:mm",
                                   "yyyy-MM-dd", "yyyy/MM/dd", "yyyy-MM-ddTHH:mm:ss"}) {
            const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
            if (dt.isValid()) return DateTimeToDays(dt);
        }
        return -1.0;
    };
    // Expected values are computed by byQt, so a new shape needs just its text here. The list
    // mixes valid dates with near misses: 2024-02-29 exists but 2023-02-29 does not, and
    // "2024-05/06" mixes its separators.
    const char* const texts[] = {"2024/05/01 10:00:00",
                                 "2024-05-06 07:08:09",
                                 "2024-05-06T07:08:09",
                                 "2024/05/06T07:08:09",
                                 "2024-05-06 07:08",
                                 "2024/05/06 23:59",
                                 "2024-05-06",
                                 "2024/05/06",
                                 "2024/5/6",
                                 "2024-02-29",
                                 "2023-02-29",
                                 "2024-05-06 24:00:00",
                                 "2024-05/06",
                                 "2024-05-06 07:08:09 ",
                                 " 2024-05-06",
                                 "2024-05-06 7:08:09",
                                 "2024-05-06 07:60",
                                 "0000-01-01",
                                 "1899-12-30 12:00:00",
                                 "2024-05-06 07:08:9x",
                                 "2024-05-06T07:08",
                                 "2024-05-06 07-08-09",
                                 "abcd-ef-gh"};
    for (const char* text : texts) {
        const QString t = QString::fromLatin1(text);
        const IniFile ini = IniFile::FromText(QStringLiteral("[s]\nk=") + t + QStringLiteral("\n"));
        // Reading trims the value, so " 2024-05-06" arrives without its blank. The reference
        // parser must get this trimmed text, or it would refuse what the reader accepts.
        const QString value = ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), {});
        EXPECT_NEAR(ini.ReadDateTime(QStringLiteral("s"), QStringLiteral("k"), -1), byQt(value), 1e-9) << text;
    }
}

TEST(IniFile, ValuesAreCutAt2047Characters) {
    const QString longValue(5000, QLatin1Char('x'));
    const IniFile ini = IniFile::FromText(QStringLiteral("[s]\nk=") + longValue + QStringLiteral("\n"));
    // An overlong value is shortened, not refused: 5000 characters come back as the 2047 that are
    // kept.
    EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), {}).size(), 2047);
}

TEST(IniFile, DecodesEveryEncodingOfTheSameText) {
    const QString text = QStringLiteral("[Infos]\nTitle=当前值：設定値\n");
    // These encoders write no byte order mark by default, so the marks are put in front by hand
    // below. GB18030 has no constant in Qt and is asked for by name.
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE), gb("GB18030");
    // The first three carry a mark. The last two have none, so UTF-8 and GB18030 must be told
    // apart from the bytes themselves.
    const QByteArray encodings[] = {
        QByteArray("\xFF\xFE") + QByteArray(le.encode(text)),
        QByteArray("\xFE\xFF") + QByteArray(be.encode(text)),
        QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
        text.toUtf8(),
        QByteArray(gb.encode(text)),
    };
    for (const QByteArray& bytes : encodings) {
        const IniFile ini = IniFile::FromBytes(bytes);
        EXPECT_EQ(ini.ReadString(QStringLiteral("infos"), QStringLiteral("title"), {}),
                  QStringLiteral("当前值：設定値"));
    }
}

TEST(IniFile, BinaryAndTruncatedInputReadsWithoutCrashing) {
    QByteArray binary;
    // 7919 is odd, so each run of 256 steps produces every byte value once, zeros, brackets and
    // line ends included. The data looks random but is the same on each run.
    for (int i = 0; i < 4096; ++i) binary.append(static_cast<char>((i * 7919) & 0xFF));
    const IniFile fromBinary = IniFile::FromBytes(binary);
    EXPECT_EQ(fromBinary.ReadInteger(QStringLiteral("BaseSection"), QStringLiteral("ItemCount"), 0), 0);

    // A heading without its closing bracket still opens the section, and the last line counts
    // without a line end.
    const IniFile truncated = IniFile::FromBytes(QByteArray("[BaseSection\nItemCount=3"));
    EXPECT_EQ(truncated.ReadInteger(QStringLiteral("BaseSection"), QStringLiteral("ItemCount"), 0), 3);

    // The length is given because the data contains zero bytes, at which the constructor would
    // otherwise stop. Nine bytes leave half a UTF-16 character at the end; the heading before it
    // must still be read.
    const IniFile oddUtf16 = IniFile::FromBytes(QByteArray("\xFF\xFE[\0s\0]\0\n", 9));
    EXPECT_TRUE(oddUtf16.SectionExists(QStringLiteral("s")));
}

TEST(IniFile, OpenReportsAMissingFile) {
    test::TempFiles files;
    EXPECT_FALSE(IniFile::Open(files.Path(QStringLiteral("missing.ini"))).has_value());
    const QString path = files.WriteUtf8(QStringLiteral("a.ini"), QStringLiteral("[a]\nb=c\n"));
    const std::optional<IniFile> ini = IniFile::Open(path);
    ASSERT_TRUE(ini.has_value());
    EXPECT_EQ(ini->ReadString(QStringLiteral("A"), QStringLiteral("B"), {}), QStringLiteral("c"));
}

TEST(ParseInteger, ReadsDecimalAndHexWithSignAndLeadingBlanks) {
    EXPECT_EQ(ParseInteger(u"  42"), 42);
    EXPECT_EQ(ParseInteger(u"-$10"), -16);
    EXPECT_EQ(ParseInteger(u"0x7FFFFFFF"), INT32_MAX);
    EXPECT_EQ(ParseInteger(u"-2147483648"), INT32_MIN);
    // The sign takes part in the range check: 2147483648 is refused, while the same digits with a
    // minus, just above, are INT32_MIN.
    EXPECT_FALSE(ParseInteger(u"2147483648").has_value());
    EXPECT_FALSE(ParseInteger(u"").has_value());
    // A hexadecimal prefix needs at least one digit after it.
    EXPECT_FALSE(ParseInteger(u"$").has_value());
    // Blanks are skipped in front but not behind.
    EXPECT_FALSE(ParseInteger(u"12 ").has_value());
    EXPECT_FALSE(ParseInteger(u"1.5").has_value());
    EXPECT_FALSE(ParseInteger(u"０").has_value());  // full-width digits are not digits here
}

}  // namespace
}  // namespace ps
