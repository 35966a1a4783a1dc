#include "protocol/CardGroupCommands.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace ps::cardgroup {

// GoogleTest calls this to print Values when a comparison fails. It finds the overload by
// argument-dependent lookup, so both PrintTo functions have to sit in ps::cardgroup itself and not
// in the unnamed namespace below.
void PrintTo(const Values& v, std::ostream* os) {
    const auto field = [os](const char* name, const auto& value) {
        *os << name << '=';
        // Tests whether the optional holds a value, so a stored 0 is printed as 0 and only a
        // missing field as a dash.
        if (value)
            *os << *value;
        else
            *os << '-';
        *os << ' ';
    };
    field("top", v.topOfForm);
    field("length", v.pageLength);
    field("margin", v.leftMargin);
    field("copy", v.copyModeEntry);
}

void PrintTo(const PageLengthEntry& e, std::ostream* os) {
    *os << (e.valid ? "valid" : "invalid");
    if (e.sixtieths) *os << ' ' << *e.sixtieths;
}

namespace {

// Hex text with blanks, "1B 1D 1E", as bytes.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The byte after 05 03 counts the ids that follow. Asking for the page length adds id 4D at the
// end and raises the count from 3 to 4.
TEST(CardGroupCommands, ReadRequests) {
    EXPECT_EQ(ReadRequest(true), Hex("1B 1D 1E 05 03 04 4B 0A 0F 4D 1B 1D 1F"));
    EXPECT_EQ(ReadRequest(false), Hex("1B 1D 1E 05 03 03 4B 0A 0F 1B 1D 1F"));
    EXPECT_EQ(MeasuredLengthRequest(), Hex("1B 1D 1E 05 03 01 4E 1B 1D 1F"));
    EXPECT_EQ(MeasureCommand(), Hex("1B 1D 1E 00 1B 00 00 1B 1D 1F"));
}

// A whole passbook reply: top of form 13 80, left margin 05, copy mode 07, page length D5 00.
constexpr const char* kPassbookReply = "1B 1D 1E 05 03 04 4B 02 13 80 0A 01 05 0F 01 07 4D 02 D5 00 1B 1D 1F";

TEST(CardGroupCommands, DecodeReply) {
    struct Case {
        const char* name;
        QByteArray reply;
        bool withPageLength;
        Values expected;
    };
    const QByteArray whole = Hex(kPassbookReply);
    const std::vector<Case> cases = {
        {"whole passbook reply", whole, true, {-19, 213, 5, 0}},
        {"page length not asked", whole, false, {-19, std::nullopt, 5, 0}},
        {"card reply",
         Hex("1B 1D 1E 05 03 03 4B 02 46 00 0A 01 00 0F 01 00 1B 1D 1F"),
         false,
         {70, std::nullopt, 0, 1}},
        {"middle values",
         Hex("1B 1D 1E 05 03 04 4B 02 00 00 0A 01 02 0F 01 06 4D 02 54 01 1B 1D 1F"),
         true,
         {0, 340, 2, 7}},
        {"values beyond the lists",
         Hex("1B 1D 1E 05 03 04 4B 02 14 80 0A 01 06 0F 01 08 4D 02 FF FF 1B 1D 1F"),
         true,
         {-20, -1, 6, 9}},
        // Each field only when its bytes are there.
        {"20 bytes", whole.first(20), true, {-19, 213, 5, 0}},
        {"19 bytes", whole.first(19), true, {-19, std::nullopt, 5, 0}},
        {"16 bytes", whole.first(16), true, {-19, std::nullopt, 5, 0}},
        {"15 bytes", whole.first(15), true, {-19, std::nullopt, 5, std::nullopt}},
        {"13 bytes", whole.first(13), true, {-19, std::nullopt, 5, std::nullopt}},
        {"12 bytes", whole.first(12), true, {-19, std::nullopt, std::nullopt, std::nullopt}},
        {"11 bytes", whole.first(11), true, {}},
        {"empty", QByteArray(), true, {}},
        {"no frame head", Hex("AA BB CC") + whole, true, {}},
        {"partial frame head", whole.sliced(1), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeReply(c.reply, c.withPageLength), c.expected);
    }
}

TEST(CardGroupCommands, SetCommand) {
    struct Case {
        const char* name;
        Values values;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"all four, first entries",
         {-19, 213, 0, 0},
         "1B 1D 1E 05 01 1B 1D 1F  1B 1D 1E 04 13 13 80 1B 1D 1F  1B 1D 1E 00 1A D5 00 1B 1D 1F"
         "  1B 1D 1E 00 0B 00 1B 1D 1F  1B 1D 1E 00 10 07 1B 1D 1F  1B 1D 1E 05 02 1B 1D 1F"},
        {"last entries, no page length",
         {70, std::nullopt, 5, 1},
         "1B 1D 1E 05 01 1B 1D 1F  1B 1D 1E 04 13 46 00 1B 1D 1F  1B 1D 1E 00 0B 05 1B 1D 1F"
         "  1B 1D 1E 00 10 00 1B 1D 1F  1B 1D 1E 05 02 1B 1D 1F"},
        {"top of form -1 and 7 layers",
         {-1, std::nullopt, std::nullopt, 7},
         "1B 1D 1E 05 01 1B 1D 1F  1B 1D 1E 04 13 01 80 1B 1D 1F  1B 1D 1E 00 10 06 1B 1D 1F  1B 1D 1E 05 02 1B 1D 1F"},
        {"page length alone",
         {std::nullopt, 32767, std::nullopt, std::nullopt},
         "1B 1D 1E 05 01 1B 1D 1F  1B 1D 1E 00 1A FF 7F 1B 1D 1F  1B 1D 1E 05 02 1B 1D 1F"},
        {"nothing chosen", {}, "1B 1D 1E 05 01 1B 1D 1F  1B 1D 1E 05 02 1B 1D 1F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetCommand(c.values).toHex(' ').toUpper(), Hex(c.expected).toHex(' ').toUpper());
    }
    // The longest combined command fits the printer's 54 bytes.
    EXPECT_EQ(SetCommand({-19, 213, 0, 0}).size(), 54);
}

TEST(CardGroupCommands, ReadTopOfFormIsWhatSetSends) {
    // Moves the encoded value bytes into a reply, so encoder and decoder have to agree on the sign
    // form over the whole range, both ends included.
    for (int t = kTopOfFormFirst; t <= kTopOfFormLast; ++t) {
        const QByteArray set = SetCommand({t, std::nullopt, std::nullopt, std::nullopt});
        QByteArray reply = Hex("1B 1D 1E 05 03 03 4B 02 00 00 0A 01 00 0F 01 00 1B 1D 1F");
        reply.replace(8, 2, set.sliced(13, 2));  // the value bytes after enter, frame head and 04 13
        EXPECT_EQ(DecodeReply(reply, false).topOfForm, t);
    }
}

TEST(CardGroupCommands, DecodeMeasuredLength) {
    struct Case {
        const char* name;
        QByteArray reply;
        std::optional<std::uint16_t> expected;
    };
    const QByteArray whole = Hex("1B 1D 1E 05 03 01 4E 02 D5 00 1B 1D 1F");
    // Unlike the page length setting, the measured length is unsigned, so FF FF is 65535 and not
    // -1. At least 12 bytes are required, although the value itself ends at the tenth.
    const std::vector<Case> cases = {
        {"213 sixtieths", whole, 213},
        {"unsigned", Hex("1B 1D 1E 05 03 01 4E 02 FF FF 1B 1D 1F"), 65535},
        {"12 bytes", whole.first(12), 213},
        {"11 bytes", whole.first(11), std::nullopt},
        {"no frame head", Hex("00") + whole, std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeMeasuredLength(c.reply), c.expected);
    }
}

TEST(CardGroupCommands, PageLengthFromText) {
    struct Case {
        const char* text;
        PageLengthEntry expected;
    };
    const std::vector<Case> cases = {
        {"90", {true, 213}},  // 212.6, rounded to the nearest
        {"144", {true, 340}},
        {"1.1", {true, 3}},
        {"1.905", {true, 4}},         // 4.4999999 in single precision, 4.5000000001 in double
        {"2.3283333", {true, 6}},     // 5.5000001 in single precision, 5.4999999 in double
        {"13871.3", {true, 32767}},   // the longest the signed 16-bit field holds
        {"1", {true, std::nullopt}},  // 1 mm or less is not sent
        {"0.5", {true, std::nullopt}},
        {"-1", {true, std::nullopt}},
        {"00.0", {true, std::nullopt}},
        {"13871.6", {}},  // 32768 sixtieths
        {"99999", {}},
        {"-5", {}},
        {"", {}},
        {".", {}},
        {"1.2.3", {}},
        {"inf", {}},
        {"nan", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PageLengthFromText(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(CardGroupCommands, MillimetresText) {
    struct Case {
        double sixtieths;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {213, "90.0"},      {0, "00.0"},   {12, "05.0"},   {340, "144.0"},
        {-5, "-02.0"},      {150, "64.0"}, {450, "190.0"},  // 63.5 and 190.5 mm: halves go to the even neighbour
        {65535, "27743.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(MillimetresText(c.sixtieths).toStdString(), c.expected) << c.sixtieths;
}

}  // namespace
}  // namespace ps::cardgroup
