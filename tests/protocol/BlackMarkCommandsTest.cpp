#include "protocol/BlackMarkCommands.h"

#include <gtest/gtest.h>

namespace ps::blackmark {
namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

struct SwitchCase {
    Switch which;
    const char* command;
};

class SwitchCommands : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchCommands, AreOneWriteBetweenEnterAndSave) {
    EXPECT_EQ(SwitchCommand(GetParam().which), Hex(GetParam().command));
}

// Between enter and save, each row has the frame head, two bytes naming the item, one value byte
// and the tail. On and off rows of a switch differ only in that value byte, 01 or 00.
INSTANTIATE_TEST_SUITE_P(
    All, SwitchCommands,
    testing::Values(
        SwitchCase{Switch::FunctionOn, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 02 0C 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        SwitchCase{Switch::FunctionOff, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 02 0C 00 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        SwitchCase{Switch::Mode0, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 00 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        SwitchCase{Switch::Mode1, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        SwitchCase{Switch::LockOn, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 25 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        SwitchCase{Switch::LockOff, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 25 00 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"}));

// After 05 03 comes the number of items, 03, and then their ids 24, 4F and 50. The reply repeats
// the ids in this order.
TEST(BlackMarkCommands, StateRequestReadsTheThreeItems) {
    EXPECT_EQ(StateRequest(), Hex("1B 1D 1E 05 03 03 24 4F 50 1B 1D 1F"));
}

struct StateCase {
    const char* name;
    QByteArray reply;
    std::optional<std::int32_t> state;
};

class StateReply : public testing::TestWithParam<StateCase> {};

TEST_P(StateReply, Decodes) {
    EXPECT_EQ(DecodeStateReply(GetParam().reply), GetParam().state) << GetParam().name;
}

// Each reply entry is id, length, value, and the values become the hundreds, tens and units
// digits: 24 = 01, 4F = 00, 50 = 01 gives 1*100 + 0*10 + 1 = 101. Everything off is a valid 0, so
// a reply that can't be decoded has to be nullopt and not 0. Ids and lengths must match their
// places, but the tail may be absent.
INSTANTIATE_TEST_SUITE_P(
    Replies, StateReply,
    testing::Values(StateCase{"on mode0 locked", Hex("1B 1D 1E 05 03 03 24 01 01 4F 01 00 50 01 01 1B 1D 1F"), 101},
                    StateCase{"all on", Hex("1B 1D 1E 05 03 03 24 01 01 4F 01 01 50 01 01 1B 1D 1F"), 111},
                    StateCase{"all off", Hex("1B 1D 1E 05 03 03 24 01 00 4F 01 00 50 01 00 1B 1D 1F"), 0},
                    StateCase{"no tail needed", Hex("1B 1D 1E 05 03 03 24 01 00 4F 01 01 50 01 00"), 10},
                    StateCase{"last value missing", Hex("1B 1D 1E 05 03 03 24 01 01 4F 01 01 50 01"), std::nullopt},
                    StateCase{"only the head", Hex("1B 1D 1E 05 03"), std::nullopt},
                    StateCase{"empty", QByteArray(), std::nullopt},
                    StateCase{"other ids", Hex("1B 1D 1E 05 03 03 24 01 01 4B 01 01 50 01 01 1B 1D 1F"), std::nullopt},
                    StateCase{"two byte entry", Hex("1B 1D 1E 05 03 03 24 02 00 01 4F 01 01 50 01 01"), std::nullopt},
                    StateCase{"no frame head", Hex("00 1D 1E 05 03 03 24 01 01 4F 01 01 50 01 01"), std::nullopt}),
    [](const testing::TestParamInfo<StateCase>& param) {
        // GoogleTest does not accept blanks in parameterised test names, so they become
        // underscores. Names must also stay unique within the table.
        return QString::fromLatin1(param.param.name).replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
    });

struct LabelCase {
    std::int32_t state;
    bool function;
    bool modeOne;
    bool lock;
};

class StateDigits : public testing::TestWithParam<LabelCase> {};

TEST_P(StateDigits, SayWhatIsOn) {
    const LabelCase& c = GetParam();
    EXPECT_EQ(FunctionOn(c.state), c.function) << c.state;
    EXPECT_EQ(ModeOne(c.state), c.modeOne) << c.state;
    EXPECT_EQ(LockOn(c.state), c.lock) << c.state;
}

// Only a digit of exactly 1 counts as on: 110 means function on, mode one, lock off.
INSTANTIATE_TEST_SUITE_P(All, StateDigits,
                         testing::Values(LabelCase{0, false, false, false}, LabelCase{1, false, false, true},
                                         LabelCase{10, false, true, false}, LabelCase{11, false, true, true},
                                         LabelCase{100, true, false, false}, LabelCase{101, true, false, true},
                                         LabelCase{110, true, true, false}, LabelCase{111, true, true, true},
                                         // A digit the printer should not send counts as off.
                                         LabelCase{200, false, false, false}, LabelCase{2, false, false, false}));

struct EntryCase {
    const char* text;
    EntryProblem problem;
    double millimetres;
};

class DistanceEntries : public testing::TestWithParam<EntryCase> {};

TEST_P(DistanceEntries, AreCheckedBeforeAnythingIsSent) {
    const DistanceEntry entry = DistanceFromText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(entry.problem, GetParam().problem) << GetParam().text;
    // The distance is compared only for accepted text; the 0 in the rejected rows is just filler.
    if (GetParam().problem == EntryProblem::None) {
        EXPECT_DOUBLE_EQ(entry.millimetres, GetParam().millimetres);
    }
}

// Both ends of the range, 0 and 298 mm, are accepted, and blanks around the number are ignored.
// Floating-point parsers commonly accept nan and inf, so those rows make sure they end up as
// NotANumber.
INSTANTIATE_TEST_SUITE_P(
    All, DistanceEntries,
    testing::Values(EntryCase{"100", EntryProblem::None, 100.0}, EntryCase{" 12.5 ", EntryProblem::None, 12.5},
                    EntryCase{"0", EntryProblem::None, 0.0}, EntryCase{"298", EntryProblem::None, 298.0},
                    EntryCase{"298.1", EntryProblem::OutOfRange, 0}, EntryCase{"-0.5", EntryProblem::OutOfRange, 0},
                    EntryCase{"", EntryProblem::NotANumber, 0}, EntryCase{"   ", EntryProblem::NotANumber, 0},
                    EntryCase{"12mm", EntryProblem::NotANumber, 0}, EntryCase{"abc", EntryProblem::NotANumber, 0},
                    EntryCase{"nan", EntryProblem::NotANumber, 0}, EntryCase{"inf", EntryProblem::NotANumber, 0}));

struct UnitCase {
    double millimetres;
    std::uint16_t offsetUnits;
    std::uint16_t tearOffUnits;
};

class DistanceUnits : public testing::TestWithParam<UnitCase> {};

TEST_P(DistanceUnits, RoundToTheNearestStep) {
    EXPECT_EQ(PrintOffsetUnits(GetParam().millimetres), GetParam().offsetUnits) << GetParam().millimetres;
    EXPECT_EQ(TearOffUnits(GetParam().millimetres), GetParam().tearOffUnits) << GetParam().millimetres;
}

// 0.176 mm steps; tear-off (entry + 47 mm) in 1/144 inch.
INSTANTIATE_TEST_SUITE_P(All, DistanceUnits,
                         testing::Values(UnitCase{0, 0, 266}, UnitCase{100, 568, 833}, UnitCase{232, 1318, 1582},
                                         UnitCase{298, 1693, 1956}, UnitCase{0.088, 0, 267}));

// 568 is 0x0238 and is sent as 38 02. Unlike the switches, the offset command stands before the
// enter and save pair, which follows with nothing in between.
TEST(BlackMarkCommands, PrintOffsetIsLowByteFirst) {
    EXPECT_EQ(PrintOffsetCommand(568),
              Hex("1D 28 46 04 00 01 00 38 02 1B 40 1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"));
}

TEST(BlackMarkCommands, TearOffIsHighByteFirst) {
    EXPECT_EQ(TearOffCommand(1582),
              Hex("1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 24 06 2E 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"));
}

}  // namespace
}  // namespace ps::blackmark
