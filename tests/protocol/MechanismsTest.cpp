// The mechanism table: its rows are found by exact code, an unknown code gets the row of any
// other mechanism, and each choice the dialogs make by mechanism holds for the codes the
// dialogs' descriptions list for it.

#include "protocol/Mechanisms.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace ps {
namespace {

QString Text(const char* text) {
    return QString::fromLatin1(text);
}

QStringList Texts(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) list << Text(text);
    return list;
}

// Taken from the table itself, so a row added there also enters the loops below and must be placed
// in the lists it belongs to.
QStringList Codes() {
    QStringList codes;
    for (const Mechanism& mechanism : KnownMechanisms()) codes << QLatin1String(mechanism.code);
    return codes;
}

TEST(Mechanisms, TheTableHoldsEachCodeOnce) {
    const QStringList codes = Codes();
    // Lists compare in order, so moving a row fails here just as adding one does. The unknown row
    // is not among them; its code is null.
    EXPECT_EQ(codes, Texts({"A100", "A110", "A120", "A200", "A300", "A400", "A500", "A600", "A700", "QV"}));
    for (const QString& code : codes) {
        EXPECT_EQ(QLatin1String(MechanismOf(code).code), code);
        EXPECT_TRUE(IsKnownMechanism(code));
    }
}

TEST(Mechanisms, AnyOtherCodeGetsTheUnknownRow) {
    // Mostly near misses of real codes: other case, a blank at either end, a character short or
    // long. The lookup neither trims nor folds case.
    for (const char* code : {"", "a120", "A120 ", " A120", "A12", "A1200", "A800", "qv"}) {
        EXPECT_EQ(MechanismOf(Text(code)).code, nullptr) << code;
        EXPECT_FALSE(IsKnownMechanism(Text(code))) << code;
    }
    // Comparing addresses shows that a null menu mechanism and an empty code yield the very same
    // row object, not equal copies.
    EXPECT_EQ(&MenuMechanism(nullptr), &MechanismOf(QString()));
    const Mechanism& unknown = MechanismOf(QStringLiteral("A999"));
    EXPECT_EQ(unknown.alignment.modes, AlignmentModes::Design);
    EXPECT_TRUE(unknown.cartridgePages);
    EXPECT_FALSE(unknown.headSerialAtStart || unknown.headSerialAtFinish);
    EXPECT_EQ(unknown.nozzleCheck, NozzleCheckSteps{});
}

// For each choice, the codes that take it; every other code, known or not, does not.
TEST(Mechanisms, EachChoiceHoldsForItsCodes) {
    struct Choice {
        const char* name;
        // A plain function pointer is enough since the lambdas capture nothing.
        bool (*takes)(const Mechanism&);
        QStringList codes;
    };
    // The lists are exact in both directions: A300 orders the pattern codes ascending but not the
    // read codes, so it stands in the second list and not the first, and a code missing from a
    // list must fail its predicate. The last entry is negated, so its list names the codes without
    // the pages.
    const std::vector<Choice> choices = {
        {"alignment read codes ascending",
         [](const Mechanism& m) { return m.alignment.readOrder == ModeOrder::Ascending; },
         Texts({"A100", "A110", "A120"})},
        {"alignment pattern codes ascending",
         [](const Mechanism& m) { return m.alignment.patternOrder == ModeOrder::Ascending; },
         Texts({"A100", "A110", "A120", "A300"})},
        {"alignment value held doubled", [](const Mechanism& m) { return m.alignment.valueDoubled; },
         Texts({"A200", "A400"})},
        {"alignment positions are values", [](const Mechanism& m) { return m.alignment.positionIsValue; },
         Texts({"A120"})},
        {"alignment three boxes", [](const Mechanism& m) { return m.alignment.modes == AlignmentModes::ThreeBoxes; },
         Texts({"A100", "A110", "A400"})},
        {"alignment two boxes", [](const Mechanism& m) { return m.alignment.modes == AlignmentModes::TwoBoxes; },
         Texts({"A600"})},
        {"alignment mode list", [](const Mechanism& m) { return m.alignment.modes == AlignmentModes::ModeList; },
         Texts({"A120"})},
        {"feed precision per distance", [](const Mechanism& m) { return m.feedPerDistance; }, Texts({"A120"})},
        {"drying time as position", [](const Mechanism& m) { return m.dryTimeAsPosition; }, Texts({"A120"})},
        {"head serial number at the start", [](const Mechanism& m) { return m.headSerialAtStart; },
         Texts({"A100", "A110", "A120", "A200", "A300", "A400", "A500"})},
        {"head serial number at the finish", [](const Mechanism& m) { return m.headSerialAtFinish; },
         Texts({"A100", "A110", "A200", "A300"})},
        {"no black cartridge pages", [](const Mechanism& m) { return !m.cartridgePages; },
         Texts({"A110", "A400", "A500"})},
    };
    // The empty code and A999 both land on the unknown row. They are in no list, so that row must
    // answer false to each predicate.
    QStringList all = Codes();
    all << QString() << QStringLiteral("A999");
    for (const Choice& choice : choices)
        for (const QString& code : all)
            EXPECT_EQ(choice.takes(MechanismOf(code)), choice.codes.contains(code))
                << choice.name << ": " << qPrintable(code);
}

TEST(Mechanisms, NozzleCheckItemsByTheirName) {
    using File = NozzleCheckFile;
    using Command = NozzleCheckCommand;
    struct Case {
        const char* item;
        NozzleCheckSteps steps;
    };
    // The steps read file, pause in milliseconds, command, pause in milliseconds. A600 and A700
    // have a file and no command; A500 and A120 have a command and no file. Known codes such as QV
    // and A110 still give empty steps.
    const std::vector<Case> cases = {
        {"Ink_HolecheckA100", {File::A100Second, 8000, Command::Common, 5000}},
        {"Ink_HolecheckA200", {File::A200, 7000, Command::Common, 7000}},
        {"Ink_HolecheckA600", {File::A600, 0, Command::None, 0}},
        {"Ink_HolecheckA700", {File::A700, 0, Command::None, 0}},
        {"Ink_HolecheckA500", {File::None, 0, Command::Common, 0}},
        {"Ink_HolecheckA120", {File::None, 0, Command::A120, 0}},
        // Every other name prints an empty job.
        {"Ink_HolecheckQV", {}},
        {"Ink_HolecheckA110", {}},
        {"Ink_HolecheckA100_2", {}},
        {"Ink_Holecheck", {}},
        {"Ink_holecheckA100", {}},
        {"Ink_Clean", {}},
        {"A100", {}},
    };
    // The item name goes in whole, prefix included: a bare A100 finds no steps, and the prefix is
    // compared with its case.
    for (const Case& c : cases) EXPECT_EQ(NozzleCheckMechanism(Text(c.item)).nozzleCheck, c.steps) << c.item;
}

}  // namespace
}  // namespace ps
