#include "protocol/BatchWriteCommands.h"

#include "protocol/Command.h"
#include "protocol/GroupItemCommands.h"

#include <gtest/gtest.h>

namespace ps::batchwrite {
namespace {

TTagSections Globals() {
    TTagSections globals;
    globals.EnterInstruction = QStringLiteral("1B 1D 1E 05 01 1B 1D 1F");
    globals.SaveInstruction = QStringLiteral("1B 1D 1E 05 02 1B 1D 1F");
    globals.InstructionTail = QStringLiteral("1B 1D 1F");
    return globals;
}

// RuleValue and RuleTitle are filled in step, one decimal title per value. A test that passes its
// value straight to SetCommand can leave the list empty.
TSettingItem Item(const char* set, std::uint32_t width, QList<std::int32_t> values = {}) {
    TSettingItem item;
    item.SetInstruction = QLatin1String(set);
    item.nParameterByte = width;
    item.RuleValues.RuleValue = values;
    for (std::int32_t v : values) item.RuleValues.RuleTitle.append(QString::number(v));
    return item;
}

// An item's set command as the single write sends it.
QByteArray SetCommand(const TSettingItem& item, std::int32_t value) {
    return StrideHexToBytes(BuildItemSetCommand(Globals(), item, value));
}

// These must stay equal to EnterInstruction and SaveInstruction in Globals(), because SetPart
// returns a part only when the command starts and ends with exactly these bytes.
const QByteArray kEnter = QByteArray::fromHex("1B1D1E05011B1D1F");
const QByteArray kSave = QByteArray::fromHex("1B1D1E05021B1D1F");

TEST(BatchWriteCommands, BatchHoldsEachItemsSetCommandBetweenOneEnterAndOneSave) {
    struct Entry {
        TSettingItem item;
        std::int32_t value;
    };
    struct Case {
        const char* name;
        QList<Entry> entries;
        const char* expected;
    };
    const Case cases[] = {
        {"one item: the single write's own bytes",
         {{Item("1B 1D 1E 02 0C", 1), 1}},
         "1B1D1E05011B1D1F 1B1D1E020C01 1B1D1F 1B1D1E05021B1D1F"},
        {"one byte, negative, and two bytes low byte first",
         {{Item(" 1B 1D 1E 00 0B ", 1), -1}, {Item("1B 1D 1E 04 01", 2), 300}},
         "1B1D1E05011B1D1F 1B1D1E000BFF 1B1D1F 1B1D1E0401 2C01 1B1D1F 1B1D1E05021B1D1F"},
        {"two bytes, negative (sign and magnitude)",
         {{Item("1B 1D 1E 04 01", 2), -5}},
         "1B1D1E05011B1D1F 1B1D1E0401 0580 1B1D1F 1B1D1E05021B1D1F"},
        {"a flag item carries its three bytes, most significant first",
         {{Item("1B 1D 1E 00 0E", 3), 0xA00000}, {Item("1B 1D 1E 02 0C", 1), 0}},
         "1B1D1E05011B1D1F 1B1D1E000E A00000 1B1D1F 1B1D1E020C00 1B1D1F 1B1D1E05021B1D1F"},
    };
    for (const Case& c : cases) {
        QList<QByteArray> parts;
        for (const Entry& e : c.entries) {
            const std::optional<QByteArray> part = SetPart(SetCommand(e.item, e.value), kEnter, kSave);
            ASSERT_TRUE(part) << c.name;
            parts.append(*part);
        }
        EXPECT_EQ(BatchCommand(kEnter, parts, kSave).toHex().toUpper(), QByteArray(c.expected).replace(' ', ""))
            << c.name;
    }
}

// Both paths start from the same choices, so a difference in value encoding, item order or framing
// shows up as unequal bytes. GroupCommand returns hex text, which is why its side is converted
// before the comparison.
TEST(BatchWriteCommands, BatchOfOneAndTwoByteItemsIsTheGroupItemDialogsCommand) {
    const TSettingItem top = Item("1B 1D 1E 00 0B", 1, {3, -1});
    const TSettingItem left = Item("1B 1D 1E 00 10", 1, {7});
    const TSettingItem length = Item("1B 1D 1E 04 01", 2, {-5, 300});
    const QList<groupitem::Choice> choices{{top, 1}, {left, 0}, {length, 1}};
    QList<QByteArray> parts;
    for (const groupitem::Choice& choice : choices)
        parts.append(*SetPart(SetCommand(choice.item, *groupitem::ChosenValue(choice)), kEnter, kSave));
    EXPECT_EQ(BatchCommand(kEnter, parts, kSave), WorkerHexToBytes(groupitem::GroupCommand(Globals(), choices)));
}

TEST(BatchWriteCommands, SetPartNeedsTheEnterAndSaveAroundSomething) {
    const QByteArray command = SetCommand(Item("1B 1D 1E 02 0C", 1), 1);
    EXPECT_EQ(SetPart(command, kEnter, kSave), QByteArray::fromHex("1B1D1E020C011B1D1F"));
    EXPECT_FALSE(SetPart(command, QByteArray::fromHex("1B1D1E05091B1D1F"), kSave)) << "another enter command";
    EXPECT_FALSE(SetPart(command, kEnter, QByteArray::fromHex("1B1D1E05091B1D1F"))) << "another save command";
    EXPECT_FALSE(SetPart(kEnter + kSave, kEnter, kSave)) << "nothing between them";
    EXPECT_FALSE(SetPart(kEnter.left(5), kEnter, kSave)) << "shorter than the framing";
}

TEST(BatchWriteCommands, PartsAreCutIntoBatchesOfEightWithinTheByteLimit) {
    struct Case {
        const char* name;
        QList<qsizetype> parts;
        QList<qsizetype> expected;
    };
    // The parentheses matter: this is nine parts of 9 bytes, while braces would make a list of two
    // elements. Nine bytes is the part of a one-byte item, 5 for the instruction, 1 for the value
    // and 3 for the tail.
    const QList<qsizetype> nine(9, 9);
    const QList<qsizetype> seventeen(17, 9);
    // The 16 passed to BatchSizes is the enter and save framing, 8 bytes each, and it counts
    // towards the limit: 16 + 120 + 120 = 256 still fits.
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {9}, {1}},
        {"eight fit one batch", QList<qsizetype>(8, 9), {8}},
        {"nine make two", nine, {8, 1}},
        {"seventeen make three", seventeen, {8, 8, 1}},
        // 16 + 4 x 50 = 216 bytes; a fifth part would make 266.
        {"long parts: four to a batch", QList<qsizetype>(10, 50), {4, 4, 2}},
        {"exactly the limit still fits", {120, 120}, {2}},
        {"a part longer than the limit goes alone", {9, 300, 9}, {1, 1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(BatchSizes(c.parts, 16), c.expected) << c.name;
    EXPECT_EQ(BatchSizes(nine, 16, 3), (QList<qsizetype>{3, 3, 3})) << "another item limit";
}

}  // namespace
}  // namespace ps::batchwrite
