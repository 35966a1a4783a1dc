/*
 * Prepares an item's set command, sends it and judges the value the printer holds afterwards.
 * Preparation sends nothing and reports trouble as text, so a caller prepares first and passes the
 * bytes on. The item write supplies its write and read-back as functions to the general one, which
 * runs them in order and leaves the verdict to the shared comparison.
 */
#include "comm/ItemWrite.h"

#include "base/TextFormat.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"
#include "comm/SchemeExchange.h"
#include "platform/Clock.h"
#include "protocol/Command.h"

namespace ps {

// The context must have a menu. The command is filled before its length is tested, so the returned
// text, not the bytes, tells whether it may be sent.
QString PrepareItemSetCommand(const AppContext& context, const TSettingItem& item, std::int32_t value,
                              QByteArray& command) {
    const TGlobalString& text = context.messages;
    if (const QString refusal = ValueWidthRefusal(text, item, value); !refusal.isEmpty()) return refusal;
    try {
        command = StrideHexToBytes(BuildItemSetCommand(context.menu->GlobalInfos(), item, value));
    } catch (const HexConversionError& error) {
        return FormatText(text.CommandTextInvalid, {item.Title, error.Message()});
    }
    // A command of 66 bytes passes, one of 67 is refused.
    if (command.size() > kMaxSetCommandBytes)
        return FormatText(text.SetCommandTooLong, {item.Title, kMaxSetCommandBytes});
    return {};
}

WriteCheck WriteAndConfirm(AppContext& context, const std::function<Delivery()>& write, std::int32_t pauseMs,
                           const std::function<PrinterAnswer<std::int32_t>()>& readBack, std::int32_t wanted) {
    WriteCheck check;
    // The set, the pause and the read-back are one exchange: nothing else starts meanwhile.
    const ExchangeScope scope(context);
    const Delivery written = write();
    // After a failed write there is neither pause nor read-back; the write's own reason is handed
    // on.
    if (!written) {
        check.why = written.why();
        check.detail = written.detail();
        return check;
    }
    context.clock.SleepMs(MenuWaitMs(pauseMs));
    return CheckHeld(context, readBack(), wanted);
}

WriteCheck CheckHeld(const AppContext& context, const PrinterAnswer<std::int32_t>& held, std::int32_t wanted) {
    WriteCheck check;
    // A reply that carries kNoValue counts as a failed read-back, with WrongReply as its reason.
    if (!held || *held == kNoValue) {
        const bool unreadable = context.menu && context.menu->GlobalInfos().AffirmReadDisable;
        check.verdict = unreadable ? WriteVerdict::NotConfirmable : WriteVerdict::Unconfirmed;
        check.why = held ? NoAnswer::WrongReply : held.why();
        check.detail = held ? QStringLiteral("the read-back carries no value") : held.detail();
        return check;
    }
    check.held = *held;
    // With 5 wanted, a held 5 is Confirmed and a held 3 is Kept, with the 3 in check.held.
    check.verdict = *held == wanted ? WriteVerdict::Confirmed : WriteVerdict::Kept;
    return check;
}

WriteCheck WriteItemAndConfirm(AppContext& context, std::uint8_t page, std::int32_t index, const QByteArray& command,
                               std::int32_t wanted) {
    const std::int32_t pause = context.menu ? context.menu->GlobalInfos().SleepBeforeRead : 0;
    return WriteAndConfirm(
        context,
        [&] {
            std::int32_t replyLength = 0;
            QByteArray reply;
            return DriverWriteAndRead(context, context.printerName, command, replyLength, reply);
        },
        pause, [&] { return GetItemValueFromPrinter(context, page, index); }, wanted);
}

}  // namespace ps
