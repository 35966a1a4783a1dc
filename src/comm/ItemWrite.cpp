/*
 * Builds an item's set command, and writes a prepared command with a read-back after it. Preparing
 * sends nothing and reports a refusal as text for the user. Writing goes through the driver
 * channel, pauses, then reads the item's value in the same exchange.
 */
#include "comm/ItemWrite.h"

#include "base/TextFormat.h"
#include "comm/AppContext.h"
#include "protocol/Command.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"
#include "comm/SchemeExchange.h"
#include "platform/Clock.h"

namespace ps {

QString PrepareItemSetCommand(const AppContext& context, const TSettingItem& item, std::int32_t value,
                              QByteArray& command) {
    const TGlobalString& text = context.messages;
    if (const QString refusal = ValueWidthRefusal(text, item, value); !refusal.isEmpty()) return refusal;
    try {
        command = StrideHexToBytes(BuildItemSetCommand(context.menu->GlobalInfos(), item, value));
    } catch (const HexConversionError& error) {
        return FormatText(text.CommandTextInvalid, {item.Title, error.Message()});
    }
    // By now command is already filled, so callers must go by the returned text: only an empty one
    // means the command may be sent.
    if (command.size() > kMaxSetCommandBytes) return FormatText(text.SetCommandTooLong, {item.Title, kMaxSetCommandBytes});
    return {};
}

ItemWriteResult WriteItemAndReadBack(AppContext& context, std::uint8_t page, std::int32_t index, const QByteArray& command,
                                     std::int32_t readBackStart) {
    ItemWriteResult result;
    result.readBack = readBackStart;
    // The set, the pause and the read-back are one exchange: nothing else starts meanwhile.
    const ExchangeScope scope(context);
    // No reply is asked of the write itself; the value comes from the separate read below.
    std::int32_t replyLength = 0;
    QByteArray reply;
    result.written = DriverWriteAndRead(context, context.printerName, command, replyLength, reply);
    if (!result.written) return result;
    context.clock.SleepMs(MenuWaitMs(context.menu->GlobalInfos().SleepBeforeRead));
    try {
        // A conversion error here leaves written true and fills readError, so the caller can tell
        // a failed write from a failed read-back.
        result.read = GetItemValueFromPrinter(context, page, index, result.readBack);
    } catch (const HexConversionError& error) {
        result.readError = error.Message();
    }
    return result;
}

}  // namespace ps
