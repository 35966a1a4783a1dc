/*
 * Turns a list of values into set commands, strips the shared enter and save commands from each
 * and sends the remaining parts joined in batches. All values are prepared before the first batch
 * is written, so a command that cannot be batched stops the work with nothing sent. Each batch is
 * then written, waited for and checked against a fresh page read held in the menu model; the first
 * batch that fails ends the loop.
 */
#include "comm/BatchWrite.h"

#include "base/Diag.h"
#include "comm/AppContext.h"
#include "comm/ExchangeScope.h"
#include "comm/ItemWrite.h"
#include "comm/SchemeExchange.h"
#include "platform/Clock.h"
#include "protocol/BatchWriteCommands.h"
#include "protocol/Command.h"

namespace ps {
namespace {

// The page's items lose their values, so that a read that brings nothing cannot leave old ones.
void ForgetPageValues(TSchemeOptions2& menu, std::uint8_t page) {
    for (std::int32_t i = 0; i < menu.GetItemLength(page); ++i) menu.SetItem_ValueCurrent(page, i, kNoValue);
}

// One item with a value is enough; a single item left without one is judged later by CheckHeld.
bool PageHasAnyValue(const TSchemeOptions2& menu, std::uint8_t page) {
    TSettingItem item;
    for (std::int32_t i = 0; i < menu.GetItemLength(page); ++i)
        if (menu.GetItem(page, i, item) && item.ValueCurrent != kNoValue) return true;
    return false;
}

}  // namespace

// The context must have a menu, which is used here without a test. The results start as nullopt,
// so an early return leaves that mark on every item not yet refused or checked.
PageWriteResult WritePageInBatches(AppContext& context, std::uint8_t page, const QList<PageValue>& values) {
    PageWriteResult result;
    result.items.resize(values.size());
    TSchemeOptions2& menu = *context.menu;
    const TTagSections& globals = menu.GlobalInfos();

    // Every item's set command first: a refused one is left out, the others are cut to their parts.
    QList<qsizetype> going;  // indexes into values, in order
    QList<QByteArray> parts;
    QByteArray enter;
    QByteArray save;
    try {
        enter = StrideHexToBytes(globals.EnterInstruction);
        save = StrideHexToBytes(globals.SaveInstruction);
    } catch (const HexConversionError&) {
        result.failure = QStringLiteral("the menu's enter or save command is not hexadecimal");
        return result;
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        TSettingItem item;
        menu.GetItem(page, values[i].index, item);
        QByteArray command;
        if (const QString refusal = PrepareItemSetCommand(context, item, values[i].value, command);
            !refusal.isEmpty()) {
            result.items[i] =
                WriteCheck{.verdict = WriteVerdict::Failed, .why = NoAnswer::BadCommand, .detail = refusal};
            continue;
        }
        const std::optional<QByteArray> part = batchwrite::SetPart(command, enter, save);
        if (!part) {
            result.failure = QStringLiteral(
                                 "the set command of %1 does not begin with the enter command and end with the "
                                 "save command, so it cannot share a write")
                                 .arg(item.Name);
            return result;
        }
        // Both lists grow together, so going[k] names the value that parts[k] came from. With
        // three values of which the second is refused, going is 0, 2 and parts has two entries.
        going.append(i);
        parts.append(*part);
    }

    QList<qsizetype> partBytes;
    for (const QByteArray& part : parts) partBytes.append(part.size());
    qsizetype first = 0;
    // Each batch carries enter and save once, so their size is passed as the fixed cost beside the
    // parts. Counts of 8 and 3 would take parts 0 to 7, then 8 to 10, with first moving from 0 to
    // 8.
    for (const qsizetype count : batchwrite::BatchSizes(partBytes, enter.size() + save.size())) {
        const QList<QByteArray> batch = parts.mid(first, count);
        const QByteArray command = batchwrite::BatchCommand(enter, batch, save);
        // The write, the pause and the page read are one exchange: nothing else starts meanwhile.
        const ExchangeScope scope(context);
        DiagFormat(QStringLiteral("Batched write of %d items of page %d"), {static_cast<int>(count), page});
        if (const Delivery written = WriteToPrinterOnItsRoute(context, command); !written) {
            result.failure = QStringLiteral("the printer %1 (the batched write)").arg(NoAnswerText(written.why()));
            return result;
        }
        context.clock.SleepMs(MenuWaitMs(globals.WriteReadDelay));
        ForgetPageValues(menu, page);
        if (const Delivery read = ReadPageValuesOfPrinter(context, page); !read) {
            result.failure =
                QStringLiteral("the page read after the batched write: the printer %1").arg(NoAnswerText(read.why()));
            return result;
        }
        // A read that was delivered but set no value ends batching, and this batch's items stay
        // nullopt instead of being judged one by one.
        if (!PageHasAnyValue(menu, page)) {
            result.failure = QStringLiteral("the page read after the batched write brought no values");
            return result;
        }
        for (qsizetype k = first; k < first + count; ++k) {
            const qsizetype i = going[k];
            TSettingItem item;
            menu.GetItem(page, values[i].index, item);
            result.items[i] = CheckHeld(context, item.ValueCurrent, values[i].value);
        }
        first += count;
    }
    return result;
}

}  // namespace ps
