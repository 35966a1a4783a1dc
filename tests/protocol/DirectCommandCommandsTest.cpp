#include "protocol/DirectCommandCommands.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <vector>

namespace ps::directcommand {

void PrintTo(const AnswerSpan& span, std::ostream* os) {
    *os << span.offset << "+" << span.count;
}

namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QStringList Titles(std::initializer_list<const char*> texts) {
    QStringList titles;
    for (const char* text : texts) titles.append(QString::fromLatin1(text));
    return titles;
}

TEST(DirectCommandCommands, CommandBytesComeFromTheTrimmedInstruction) {
    // The instruction text already contains head and tail; nothing is added to it. Spacing between
    // the pairs is free, and blank text gives an empty command.
    EXPECT_EQ(CommandBytes(QStringLiteral("  1B 1D 1E 12 14 00 1B 1D 1F \t")), Hex("1B 1D 1E 12 14 00 1B 1D 1F"));
    EXPECT_EQ(CommandBytes(QStringLiteral("1B1D1E 05 03 1B 1D 1F")), Hex("1B 1D 1E 05 03 1B 1D 1F"));
    EXPECT_TRUE(CommandBytes(QStringLiteral("   ")).isEmpty());
}

TEST(DirectCommandCommands, AnswerSpanFromTitles) {
    struct Case {
        const char* name;
        QStringList titles;
        std::optional<AnswerSpan> expected;
    };
    // The first title is the offset and the second the count, both plain decimal digits. Their sum
    // may reach 1024 but not pass it: 1000 + 24 is accepted, 1000 + 25 is not. Ten digits are
    // refused even when the value is 1, so the length of the text is limited as well as the
    // number.
    const std::vector<Case> cases = {
        {"offset and count", Titles({"5", "3"}), AnswerSpan{5, 3}},
        {"blanks around", Titles({" 0 ", "  12"}), AnswerSpan{0, 12}},
        {"further titles ignored", Titles({"7", "1", "x"}), AnswerSpan{7, 1}},
        {"nothing to show", Titles({"4", "0"}), AnswerSpan{4, 0}},
        {"span ends at the buffer's end", Titles({"1000", "24"}), AnswerSpan{1000, 24}},
        {"span beyond the buffer", Titles({"1000", "25"}), std::nullopt},
        {"offset far beyond", Titles({"999999999", "1"}), std::nullopt},
        {"too many digits", Titles({"0000000001", "1"}), std::nullopt},
        {"negative", Titles({"-1", "3"}), std::nullopt},
        {"word", Titles({"five", "3"}), std::nullopt},
        {"hexadecimal", Titles({"0x05", "3"}), std::nullopt},
        {"decimal point", Titles({"5", "3.0"}), std::nullopt},
        {"empty", Titles({"", "3"}), std::nullopt},
        {"one title", Titles({"5"}), std::nullopt},
        {"no titles", QStringList(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AnswerSpanFromTitles(c.titles), c.expected) << c.name;
}

TEST(DirectCommandCommands, AnswerBytesText) {
    const QByteArray answer = Hex("1B 1D 1E 05 03 0A 0B 0C 1B 1D 1F");
    struct Case {
        const char* name;
        AnswerSpan span;
        std::optional<QString> expected;
    };
    // The answer has 11 bytes, so {8, 3} just fits and {9, 3} gives no text instead of a shortened
    // one. A count of 0 is valid and gives empty text.
    const std::vector<Case> cases = {
        {"three bytes", {5, 3}, QStringLiteral("0A 0B 0C ")},
        {"from the head", {0, 2}, QStringLiteral("1B 1D ")},
        {"to the last byte", {8, 3}, QStringLiteral("1B 1D 1F ")},
        {"none", {3, 0}, QString()},
        {"one past the end", {9, 3}, std::nullopt},
        {"starts beyond the answer", {11, 1}, std::nullopt},
        {"far beyond", {1000, 24}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AnswerBytesText(answer, c.span), c.expected) << c.name;
    EXPECT_EQ(AnswerBytesText(Hex("00 FF A0"), {0, 3}), QStringLiteral("00 FF A0 "));
}

TEST(DirectCommandCommands, AppendedTextKeepsTheLatestBytesOnly) {
    EXPECT_EQ(AppendAnswerText(QStringLiteral("0A 0B 0C "), QStringLiteral("0A 0B 0C ")),
              QStringLiteral("0A 0B 0C 0A 0B 0C "));
    QString shown;
    for (int click = 0; click < 100; ++click)
        shown = AppendAnswerText(shown, QStringLiteral("%1 ").arg(click % 256, 2, 16, QLatin1Char('0')).toUpper());
    // Each byte takes three characters, two digits and a blank, so cutting at a multiple of three
    // never splits a byte. Clicks 36 to 99 remain, which is 64 bytes or 192 characters.
    EXPECT_EQ(shown.size(), kShownAnswerBytesMax * 3);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("24 ")));  // click 36 of 0 .. 99 is the oldest kept
    EXPECT_TRUE(shown.endsWith(QStringLiteral("63 ")));
    // One long answer alone is cut the same way, at a byte's boundary.
    QString longAnswer;
    for (int i = 0; i < 100; ++i) longAnswer += QStringLiteral("AB ");
    EXPECT_EQ(AppendAnswerText({}, longAnswer).size(), kShownAnswerBytesMax * 3);
}

}  // namespace
}  // namespace ps::directcommand
