/*
 * Checks how the items chosen in a group become one hex-text command, and which values are refused
 * for their width. Small builders make the frame texts and the setting items; a Choice pairs an
 * item with an index into its rule values, and a negative index or one past the end chooses
 * nothing. The first test compares whole commands and then ties their pieces to what the
 * single-item set builds, so the two ways of sending cannot drift apart. The second covers the
 * refusal message and which item it names.
 */
#include "protocol/GroupItemCommands.h"

#include "protocol/Command.h"

#include <gtest/gtest.h>

namespace ps::groupitem {
namespace {

TTagSections Globals() {
    TTagSections globals;
    globals.EnterInstruction = QStringLiteral("1B 1D 1E 05 01 1B 1D 1F");
    globals.SaveInstruction = QStringLiteral("1B 1D 1E 05 02 1B 1D 1F");
    globals.InstructionTail = QStringLiteral("1B 1D 1F");
    return globals;
}

// The titles are the values as text, so RuleTitle and RuleValue keep the same length and index.
TSettingItem Item(const char* set, std::uint32_t width, QList<std::int32_t> values, const char* title = "Item") {
    TSettingItem item;
    item.SetInstruction = QLatin1String(set);
    item.nParameterByte = width;
    item.Title = QLatin1String(title);
    item.RuleValues.RuleValue = values;
    for (std::int32_t v : values) item.RuleValues.RuleTitle.append(QString::number(v));
    return item;
}

TEST(GroupItemCommands, GroupCommandCarriesEveryChosenItemBetweenEnterAndSave) {
    struct Case {
        const char* name;
        QList<Choice> choices;
        const char* expected;
    };
    const TSettingItem oneByte = Item(" 1B 1D 1E 00 0B ", 1, {0, 3, -1});
    const TSettingItem other = Item("1B 1D 1E 00 10", 1, {7, 300});
    // Two-byte values go low byte first, with the sign in the top bit of the high byte: -5 is 05
    // 80, not FB FF, and 300 (0x012C) is 2C 01. One-byte items use two's complement, so -1 is FF.
    const TSettingItem twoBytes = Item("1B 1D 1E 04 01", 2, {-5, 18, 300});
    const TSettingItem flags = Item("1B 1D 1E 00 0E", 3, {0x800000, 0x400000});
    const Case cases[] = {
        {"two one-byte items",
         {{oneByte, 1}, {other, 0}},
         "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 00 0B 03 1B 1D 1F 1B 1D 1E 00 10 07 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        {"nothing chosen", {{oneByte, -1}, {other, -1}}, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        {"entry beyond the values", {{oneByte, 3}}, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        {"one byte, negative",
         {{oneByte, 2}},
         "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 00 0B FF 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        {"two bytes, negative",
         {{twoBytes, 0}},
         "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 01 05 80 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        {"two bytes, low byte first",
         {{twoBytes, 2}},
         "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 01 2C 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        {"a flag item carries no value",
         {{flags, 0}},
         "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 00 0E 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
    };
    for (const Case& c : cases) {
        const QString text = GroupCommand(Globals(), c.choices);
        EXPECT_EQ(text.simplified(), QLatin1String(c.expected)) << c.name;
        // The pieces are what the single-item set sends between enter and tail.
        for (const Choice& choice : c.choices) {
            const std::optional<std::int32_t> value = ChosenValue(choice);
            // Width 3 is left out since its piece holds no value; an index of -1 or past the last
            // value has nothing to compare.
            if (!value || choice.item.nParameterByte == 3) continue;
            EXPECT_TRUE(
                BuildItemSetCommand(Globals(), choice.item, *value).contains(ItemPiece(Globals(), choice).trimmed()))
                << c.name;
        }
    }
}

TEST(GroupItemCommands, FirstValueTooWideForItsItemIsRefused) {
    const TGlobalString messages = TGlobalString::BuiltIn(TProgramLanguage::plEN);
    const TSettingItem fits = Item("1B 1D 1E 00 0B", 1, {0, 255}, "Fits");
    const TSettingItem wide = Item("1B 1D 1E 00 10", 1, {7, 300}, "Wide");
    const TSettingItem wider = Item("1B 1D 1E 04 01", 2, {40000}, "Wider");
    // 40000 would not fit, but index -1 leaves that item out; 255 and 7 both fit in one byte.
    EXPECT_TRUE(FirstWidthRefusal(messages, {{fits, 1}, {wide, 0}, {wider, -1}}).isEmpty());
    // Both later items are too wide here; the refusal names the earlier one, so the order of the
    // choices matters.
    EXPECT_EQ(FirstWidthRefusal(messages, {{fits, 1}, {wide, 1}, {wider, 0}}), ValueWidthRefusal(messages, wide, 300));
    EXPECT_EQ(FirstWidthRefusal(messages, {{wide, 0}, {wider, 0}}), ValueWidthRefusal(messages, wider, 40000));
    EXPECT_TRUE(ValueWidthRefusal(messages, wide, 300)
                    .startsWith(QLatin1String("The value 300 of [Wide] cannot be sent in 1 byte(s).")))
        << ValueWidthRefusal(messages, wide, 300).toStdString();
}

}  // namespace
}  // namespace ps::groupitem
