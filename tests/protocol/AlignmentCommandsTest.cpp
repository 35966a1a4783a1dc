#include "protocol/AlignmentCommands.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << bytes.toHex(' ').toStdString();
}

namespace ps::alignment {
namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// One row of the mode codes: a mechanism, an adjust type and q, p, r and the set text.
struct ModeCase {
    const char* mechanism;
    int adjustType;
    // Expected from ReadModeCode; p belongs to PrintModeCode and r to ResultModeCode.
    int q;
    int p;
    int r;
    // Empty where the mechanism has no set text for this type, as with type 4 on A110.
    const char* setText;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.mechanism << " type " << c.adjustType;
}

class ModeCodes : public testing::TestWithParam<ModeCase> {};

// For types 1 to 3 an ascending mechanism uses the type less one and a descending one uses four
// less the type, so type 1 is 00 on A100 but 03 on A400. Type 6 is read with 06 yet printed with
// 05, the same print code as type 5. The lower-case "a100" descends, which shows that names are
// matched by case and an unmatched one is not rejected.
TEST_P(ModeCodes, ByMechanismAndType) {
    const ModeCase& c = GetParam();
    const QString mechanism = QLatin1String(c.mechanism);
    EXPECT_EQ(ReadModeCode(mechanism, c.adjustType), c.q);
    EXPECT_EQ(PrintModeCode(mechanism, c.adjustType), c.p);
    // Takes no mechanism: the result code depends on the adjust type alone.
    EXPECT_EQ(ResultModeCode(c.adjustType), c.r);
    EXPECT_EQ(SetModeText(mechanism, c.adjustType), QLatin1String(c.setText));
}

// A100/A110 ascend; A120 ascends and has the fine tuning modes; A300 reads descending but prints
// ascending; every other code (A200, A400, A500, A600, unknown) descends.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeCodes,
    testing::Values(ModeCase{"A100", 1, 0x00, 0x00, 0x00, "00"}, ModeCase{"A100", 2, 0x01, 0x01, 0x01, "01"},
                    ModeCase{"A110", 3, 0x02, 0x02, 0x02, "02"}, ModeCase{"A110", 4, 0x03, 0x03, 0x03, ""},
                    ModeCase{"A120", 1, 0x00, 0x00, 0x00, "00"}, ModeCase{"A120", 2, 0x01, 0x01, 0x01, "01"},
                    ModeCase{"A120", 3, 0x02, 0x02, 0x02, "02"}, ModeCase{"A120", 4, 0x03, 0x03, 0x03, "03"},
                    ModeCase{"A120", 5, 0x05, 0x05, 0x05, "05"}, ModeCase{"A120", 6, 0x06, 0x05, 0x06, "06"},
                    ModeCase{"A300", 1, 0x03, 0x00, 0x00, "03"}, ModeCase{"A300", 2, 0x02, 0x01, 0x01, "02"},
                    ModeCase{"A300", 3, 0x01, 0x02, 0x02, "01"}, ModeCase{"A200", 1, 0x03, 0x03, 0x00, "03"},
                    ModeCase{"A400", 2, 0x02, 0x02, 0x01, "02"}, ModeCase{"A600", 3, 0x01, 0x01, 0x02, "01"},
                    ModeCase{"A500", 1, 0x03, 0x03, 0x00, "03"}, ModeCase{"A500", 6, 0x06, 0x05, 0x06, ""},
                    ModeCase{"a100", 1, 0x03, 0x03, 0x00, "03"}));

TEST(AlignmentCommands, FramedCommands) {
    // The mode code is the last byte before the closing 1B 1D 1F. The same code table feeds each
    // command, so vertical fine tuning on A120 prints with 05 but reports its result with 06.
    EXPECT_EQ(ReadCommand(QStringLiteral("A100"), kNormal), Hex("1B 1D 1E 12 02 01 01 1B 1D 1F"));
    EXPECT_EQ(ReadCommand(QStringLiteral("A400"), kEconomy), Hex("1B 1D 1E 12 02 01 03 1B 1D 1F"));
    EXPECT_EQ(PrintCommand(QStringLiteral("A300"), kQuality), Hex("1B 1D 1E 10 10 01 02 1B 1D 1F"));
    EXPECT_EQ(PrintCommand(QStringLiteral("A120"), kVerticalFine), Hex("1B 1D 1E 10 10 01 05 1B 1D 1F"));
    EXPECT_EQ(ResultCommand(kVerticalFine), Hex("1B 1D 1E 10 10 02 06 1B 1D 1F"));
    EXPECT_EQ(ReadCommand(QStringLiteral("A100"), kNormal).size(), 10);
}

// One raw value byte, the number it decodes to and the slider position that number gives.
struct ReplyCase {
    const char* mechanism;
    int byte7;
    std::int32_t value;
    int position;
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.mechanism << " byte " << c.byte7;
}

class ReplyValue : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyValue, DecodedAndPlaced) {
    const ReplyCase& c = GetParam();
    const QString mechanism = QLatin1String(c.mechanism);
    QByteArray reply = Hex("1B 1D 1E 12 02 01 01 00 1B 1D 1F");
    // Only the value byte changes between cases; the frame around it stays the same.
    reply[kValueAt] = static_cast<char>(c.byte7);
    EXPECT_EQ(DecodeReply(mechanism, reply), c.value);
    EXPECT_EQ(SliderPosition(mechanism, c.value), c.position);
}

// On A100 the sign changes at C0, not at 80: BF stays 191 while C0 is 192 - 256 = -64. A200 and
// A400 halve the byte and drop the fraction towards zero, so EB is -21 and gives -10, and FF is -1
// and gives 0. The position is the value plus 10, except on A120, where it is the value itself. It
// is not limited to the slider's range, as 201 and -54 show.
INSTANTIATE_TEST_SUITE_P(Table, ReplyValue,
                         testing::Values(ReplyCase{"A100", 0xF6, -10, 0}, ReplyCase{"A100", 0xBF, 191, 201},
                                         ReplyCase{"A100", 0xC0, -64, -54}, ReplyCase{"A600", 0x0A, 10, 20},
                                         ReplyCase{"A400", 0x14, 10, 20}, ReplyCase{"A400", 0xEB, -10, 0},
                                         ReplyCase{"A200", 0xFF, 0, 10}, ReplyCase{"A200", 0x07, 3, 13},
                                         ReplyCase{"A120", 0x0C, 12, 12}, ReplyCase{"A120", 0x00, 0, 0}));

TEST(AlignmentCommands, ReplyThatEndsBeforeTheValueIsNoValue) {
    // Seven bytes stop right before the value. The eight bytes of the last check are enough, even
    // without the closing bytes, and FD decodes to 253 - 256 = -3.
    EXPECT_EQ(DecodeReply(QStringLiteral("A100"), Hex("1B 1D 1E 12 02 01 01")), std::nullopt);
    EXPECT_EQ(DecodeReply(QStringLiteral("A100"), QByteArray()), std::nullopt);
    EXPECT_EQ(DecodeReply(QStringLiteral("A100"), Hex("1B 1D 1E 12 02 01 01 FD")), -3);
}

TEST(AlignmentCommands, SliderScales) {
    EXPECT_EQ(SliderMaximum(QStringLiteral("A100"), kNormal), 20);
    EXPECT_EQ(SliderMaximum(QStringLiteral("A400"), kQuality), 20);
    EXPECT_EQ(SliderMaximum(QStringLiteral("A120"), kNormal), 12);
    EXPECT_EQ(SliderMaximum(QStringLiteral("A120"), 4), 12);
    EXPECT_EQ(SliderMaximum(QStringLiteral("A120"), kHorizontalFine), 16);
    EXPECT_EQ(SliderMaximum(QStringLiteral("A120"), kVerticalFine), 16);
    TSettingItem item;
    // The position adds 10 to the default, so -2 lands on 8.
    item.ValueDefault = -2;
    EXPECT_EQ(DefaultPosition(item), 8);
}

// The sample menu's alignment item: SERIAL -10 .. 10, so 21 positions.
TSettingItem AlignmentItem() {
    TSettingItem item;
    item.Title = QStringLiteral("Print alignment");
    // The blanks at both ends must not reach the command: the expected bytes in EnterSetStore
    // follow the head without a gap.
    item.SetInstruction = QStringLiteral(" 1B 1D 1E 11 02 01 ");
    item.nParameterByte = 1;
    // Index and value differ by 10, so position 7 finds -3 and position 20 finds 10.
    for (int v = -10; v <= 10; ++v) item.RuleValues.RuleValue.append(v);
    return item;
}

// The mechanism name travels in the SettingCommand field, and the tail text closes the set frame.
TTagSections Globals(const char* mechanism) {
    TTagSections globals;
    globals.SettingCommand = QLatin1String(mechanism);
    globals.InstructionTail = QStringLiteral("1B 1D 1F");
    return globals;
}

struct SetCase {
    const char* mechanism;
    int adjustType;
    int position;
    const char* modeAndValue;  // the bytes after the item's set head
};

void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.mechanism << " position " << c.position;
}

class SetCommands : public testing::TestWithParam<SetCase> {};

TEST_P(SetCommands, EnterSetStore) {
    const SetCase& c = GetParam();
    const TGlobalString messages = TGlobalString::BuiltIn(TProgramLanguage::plEN);
    const SetCommand command =
        BuildSetCommand(messages, Globals(c.mechanism), AlignmentItem(), c.adjustType, c.position);
    EXPECT_TRUE(command.refusal.isEmpty()) << command.refusal.toStdString();
    EXPECT_EQ(command.bytes, Hex("1B 1D 1E 10 00 00 1B 1D 1F 1B 1D 1E 11 02 01") + Hex(c.modeAndValue) +
                                 Hex("1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F"));
}

// -3 goes out as FD; A200/A400 send the value doubled; A120 sends the position itself.
INSTANTIATE_TEST_SUITE_P(Table, SetCommands,
                         testing::Values(SetCase{"A100", kNormal, 7, "01 FD"}, SetCase{"A110", kQuality, 20, "02 0A"},
                                         SetCase{"A300", kEconomy, 0, "03 F6"}, SetCase{"A600", kNormal, 10, "02 00"},
                                         SetCase{"A400", kNormal, 20, "02 14"}, SetCase{"A200", kEconomy, 0, "03 EC"},
                                         SetCase{"A400", kQuality, 7, "01 FA"}, SetCase{"A120", kNormal, 12, "01 0C"},
                                         SetCase{"A120", kHorizontalFine, 16, "05 10"},
                                         SetCase{"A120", kVerticalFine, 0, "06 00"}));

TEST(AlignmentCommands, PositionWithoutRuleValueIsRefused) {
    // The language is fixed to English because the refusals are compared with literal text.
    const TGlobalString messages = TGlobalString::BuiltIn(TProgramLanguage::plEN);
    TSettingItem item = AlignmentItem();
    item.RuleValues.RuleValue.resize(15);  // a rule of -10 .. 4 leaves positions 15 .. 20 without a value
    const SetCommand command = BuildSetCommand(messages, Globals("A100"), item, kNormal, 15);
    // A refusal comes with no bytes at all, so there is no partial command a caller could send.
    EXPECT_TRUE(command.bytes.isEmpty());
    EXPECT_EQ(command.refusal, QStringLiteral("The rule of [Print alignment] has no value for slider position 15.\r\n"
                                              "Nothing was sent. Please check the item's rule in the menu file."));
    // Position 14 is the last one the shortened rule covers and still works. A negative position
    // is refused like one past the end.
    EXPECT_FALSE(BuildSetCommand(messages, Globals("A100"), item, kNormal, 14).bytes.isEmpty());
    EXPECT_FALSE(BuildSetCommand(messages, Globals("A100"), item, kNormal, -1).refusal.isEmpty());
    // On A120 the position is the value: the rule is not asked.
    EXPECT_FALSE(BuildSetCommand(messages, Globals("A120"), item, kNormal, 16).bytes.isEmpty());
}

TEST(AlignmentCommands, ValueBeyondOneByteIsRefused) {
    const TGlobalString messages = TGlobalString::BuiltIn(TProgramLanguage::plEN);
    TSettingItem item = AlignmentItem();
    item.RuleValues.RuleValue[20] = 200;  // 400 when doubled
    EXPECT_FALSE(BuildSetCommand(messages, Globals("A100"), item, kNormal, 20).bytes.isEmpty());
    const SetCommand doubled = BuildSetCommand(messages, Globals("A400"), item, kNormal, 20);
    EXPECT_TRUE(doubled.bytes.isEmpty());
    EXPECT_TRUE(
        doubled.refusal.startsWith(QStringLiteral("The value 200 of [Print alignment] cannot be sent in 1 byte")))
        << doubled.refusal.toStdString();
    item.RuleValues.RuleValue[0] = -300;
    EXPECT_FALSE(BuildSetCommand(messages, Globals("A100"), item, kNormal, 0).refusal.isEmpty());
}

TEST(AlignmentCommands, CommandBeyondTheBufferIsRefused) {
    const TGlobalString messages = TGlobalString::BuiltIn(TProgramLanguage::plEN);
    TSettingItem item = AlignmentItem();
    // Enter (9), head, mode and value, tail (3), store (9): a head of 57 bytes makes 80 in all.
    item.SetInstruction = QStringLiteral("1B 1D 1E 11 02 01") + QStringLiteral(" 00").repeated(51);
    // The repeated blocks add 51 bytes to a head of 6, so the sum is 9 + 57 + 2 + 3 + 9 = 80. That
    // is exactly the limit, which is still allowed; the one byte added next makes 81 and is
    // refused.
    const SetCommand longest = BuildSetCommand(messages, Globals("A100"), item, kNormal, 10);
    EXPECT_EQ(longest.bytes.size(), kCommandBufferSize);
    item.SetInstruction += QStringLiteral(" 00");
    const SetCommand tooLong = BuildSetCommand(messages, Globals("A100"), item, kNormal, 10);
    EXPECT_TRUE(tooLong.bytes.isEmpty());
    EXPECT_EQ(tooLong.refusal, QStringLiteral("The set command of [Print alignment] is longer than 80 bytes.\r\n"
                                              "Nothing was sent. Please check the item in the menu file."));
}

TEST(AlignmentCommands, TextThatIsNotHexIsRefused) {
    const TGlobalString messages = TGlobalString::BuiltIn(TProgramLanguage::plEN);
    TSettingItem item = AlignmentItem();
    item.SetInstruction = QStringLiteral("1B 1D 1E 11 0G 01");
    const SetCommand command = BuildSetCommand(messages, Globals("A100"), item, kNormal, 10);
    EXPECT_TRUE(command.bytes.isEmpty());
    EXPECT_TRUE(command.refusal.startsWith(QStringLiteral("The command of [Print alignment] is not valid")))
        << command.refusal.toStdString();
    // A mode the mechanism has no set text for leaves a gap the command cannot be read across.
    EXPECT_TRUE(BuildSetCommand(messages, Globals("A100"), AlignmentItem(), kHorizontalFine, 10).bytes.isEmpty());
}

}  // namespace
}  // namespace ps::alignment
