/*
 * Joins the chosen items of a sub-group into one command text, and finds the first value that does
 * not fit its item. Both paths go through ChosenValue, so an item without a valid choice is
 * neither sent nor checked. FirstWidthRefusal is separate: GroupCommand does not call it.
 */
#include "protocol/GroupItemCommands.h"

#include "protocol/Command.h"

namespace ps::groupitem {

std::optional<std::int32_t> ChosenValue(const Choice& choice) {
    const QList<std::int32_t>& values = choice.item.RuleValues.RuleValue;
    if (choice.entry < 0 || choice.entry >= values.size()) return std::nullopt;
    return values[choice.entry];
}

QString ItemPiece(const TTagSections& globals, const Choice& choice) {
    const std::optional<std::int32_t> value = ChosenValue(choice);
    if (!value) return {};
    const std::uint32_t width = choice.item.nParameterByte;
    // With other widths the choice only decides whether the bare instruction is sent; its value is
    // left out.
    const QString payload =
        width == 1 || width == 2 ? ItemSetPayload(choice.item, *value) : choice.item.SetInstruction.trimmed();
    // The closing blank separates this piece from the next one or from the save command.
    return payload + QLatin1Char(' ') + globals.InstructionTail + QLatin1Char(' ');
}

QString GroupCommand(const TTagSections& globals, const QList<Choice>& choices) {
    QString text = globals.EnterInstruction + QLatin1Char(' ');
    for (const Choice& choice : choices) text += ItemPiece(globals, choice);
    return text + globals.SaveInstruction;
}

QString FirstWidthRefusal(const TGlobalString& messages, const QList<Choice>& choices) {
    for (const Choice& choice : choices) {
        const std::optional<std::int32_t> value = ChosenValue(choice);
        if (!value) continue;
        const QString refusal = ValueWidthRefusal(messages, choice.item, *value);
        if (!refusal.isEmpty()) return refusal;
    }
    return {};
}

}  // namespace ps::groupitem
