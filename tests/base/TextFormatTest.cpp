/*
 * Checks in two tables of cases the text formatter, which fills printf-style directives from
 * QVariant arguments, and the function that lists the directive letters a format wants, including
 * what both do with directives they cannot use.
 */
#include "base/TextFormat.h"

#include <gtest/gtest.h>

#include <optional>

namespace ps {
namespace {

struct FormatCase {
    const char16_t* format;
    std::initializer_list<QVariant> args;
    const char16_t* expected;
};

// Precision is a minimum of digits, not a cut: 5 becomes "05", but -1 is taken as 32 bits and
// keeps its eight digits. A directive without an argument or with an unknown letter stays in the
// text as it is.
TEST(TextFormat, FillsTheDirectivesTheProgramUses) {
    const FormatCase cases[] = {
        {u"%.2X", {0x1B}, u"1B"},
        {u"%.2X", {5}, u"05"},
        {u" %.2x ", {10}, u" 0a "},
        {u"Out of index (%d)", {-3}, u"Out of index (-3)"},
        {u"0x%x", {0x804}, u"0x804"},
        {u"%s and %s", {QStringLiteral("a"), QStringLiteral("b")}, u"a and b"},
        {u"\t ( %.2fmm )", {1.0}, u"\t ( 1.00mm )"},
        {u"%5d|%-4s|", {42, QStringLiteral("x")}, u"   42|x   |"},
        {u"100%%", {}, u"100%"},
        {u"%.2X", {-1}, u"FFFFFFFF"},
        {u"no argument %d", {}, u"no argument %d"},
        {u"%q stays", {1}, u"%q stays"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatText(QStringView(c.format), c.args), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.format).toStdString();
    }
}

TEST(TextFormat, NamesTheDirectivesAFormatWants) {
    struct Case {
        const char16_t* format;
        // An empty string means a valid format without directives, and "%%" adds no letter;
        // nullopt means an unknown or unfinished directive.
        std::optional<QString> kinds;
    };
    const Case cases[] = {
        {u"no directive", QString()},
        {u"Note of %s", QStringLiteral("s")},
        {u"%-5s|%5.2s", QStringLiteral("ss")},
        {u"%d of %s at %.2X", QStringLiteral("dsX")},
        {u"100%% sure", QString()},
        {u"100%", std::nullopt},
        {u"%q", std::nullopt},
        {u"%-", std::nullopt},
        {u"%s and 5%", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDirectives(QStringView(c.format)), c.kinds) << QString::fromUtf16(c.format).toStdString();
}

}  // namespace
}  // namespace ps
