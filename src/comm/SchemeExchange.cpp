/*
 * Runs exchanges with the printer on one of two routes and turns their replies into item and page
 * values. The USB route finds the device by the printer's port name and lets a TRWPrinter worker
 * do the writing and reading; the other route hands the bytes to the driver channel. On both, a
 * page reply ends in StorePageReply, which judges it and puts the values into the menu held by the
 * context. CreatePrinterValuesIni_ForPage makes its text from those stored values, so the read has
 * to come first. The item and page reads need the menu loaded beforehand.
 */
#include "comm/SchemeExchange.h"

#include "base/Diag.h"
#include "base/ExchangeLog.h"
#include "base/WholeFile.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/DriverCommand.h"
#include "comm/ThreadRWPrinter.h"
#include "comm/USBPrinterPort.h"
#include "platform/PortKind.h"
#include "platform/Spooler.h"
#include "platform/UsbPortStatus.h"
#include "protocol/Command.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

namespace ps {
namespace {

constexpr std::int32_t kAffirmDisabledTimeoutMs = 1500;
constexpr std::int32_t kItemReplyBytes = 64;  // the reply buffer of a single-item read

constexpr std::int32_t kPageReplyBytes = 4096;

std::optional<SpoolerPrinter> PrinterOf(AppContext& context, const QString& printerName) {
    if (context.spooler == nullptr) return std::nullopt;
    return context.spooler->GetPrinter(printerName);
}

// A page reply, located by ReturnPrefix, into the page's current values, when it answers the
// read of that page.
Delivery StorePageReply(AppContext& context, QByteArrayView delivered, std::uint8_t page) {
    const std::int32_t origin = FindReplyOrigin(delivered, context.menu->GlobalInfos().ReturnPrefix);
    if (origin < 0) {
        DiagError(QStringLiteral("從打印機的返回數據頭部找不到正確的指令，返回不正確！"));
        LogUnanswered(context, NoAnswer::WrongReply, QStringLiteral("the page read's reply has no value prefix"));
        return NoAnswer::WrongReply;
    }
    const QByteArrayView reply = delivered.sliced(origin);
    const ArrSettingItems* items = context.menu->ItemsOfPage(page);
    // Comes before anything is stored: a late reply to the read of another page would otherwise
    // overwrite this page's values.
    if (!PageReplyAnswers(reply, items ? *items : ArrSettingItems())) {
        const QString note = QStringLiteral("the reply to the read of page %1 carries ids of other items").arg(page);
        LogUnanswered(context, NoAnswer::WrongReply, note);
        return {NoAnswer::WrongReply, note};
    }
    // What can be read is kept (and nothing older); a reply cut short or unreadable part way is
    // still no answer to the read.
    SetAllCurrentValues_ForPage(*context.menu, reply, page);
    switch (ShapeOfPageReply(reply)) {
        case PageReplyShape::Whole: return Delivered{};
        case PageReplyShape::Short:
            LogUnanswered(context, NoAnswer::ShortReply,
                          QStringLiteral("the page read's reply ends inside its entries"));
            return NoAnswer::ShortReply;
        case PageReplyShape::Unreadable: break;
    }
    const QString note = QStringLiteral("an entry of the page read's reply has a length that cannot be");
    LogUnanswered(context, NoAnswer::WrongReply, note);
    return {NoAnswer::WrongReply, note};
}

// The USB device of an online printer on a USB port, by the printer's own port name.
PrinterAnswer<std::int32_t> UsbDeviceOfPrinter(AppContext& context, const QString& printerName) {
    const std::optional<SpoolerPrinter> printer = PrinterOf(context, printerName);
    if (!printer || !printer->online || !IsUsbPortName(printer->portName)) return NoAnswer::Offline;
    if (context.ports == nullptr) return NoAnswer::NoDevice;
    const std::int32_t index = FindUSBPrinterIndex(*context.ports, printer->portName);
    if (index < 0) return NoAnswer::NoDevice;
    return index;
}

// The item's read reply decoded, the outcome told apart.
PrinterAnswer<std::int32_t> DecodedItemReply(AppContext& context, QByteArrayView reply, const TSettingItem& item,
                                             QByteArrayView returnPrefix) {
    // Stays in place if the decoder sets nothing, and NoValue is returned as a successful answer;
    // so having an answer does not by itself mean having a usable number.
    std::int32_t value = kNoValue;
    const std::optional<std::uint8_t> id = ItemReadId(item);
    switch (DecodeSingleItemReply(reply, returnPrefix, item.nParameterByte, value, id)) {
        case SingleReply::Value:
        case SingleReply::NoValue: return value;
        case SingleReply::OtherItem: {
            // The id sits six bytes after the start of the prefix. Dereferencing id for the note
            // relies on the decoder answering OtherItem only when an id was passed in.
            const auto carried = static_cast<unsigned char>(reply[FindReplyOrigin(reply, returnPrefix) + 6]);
            const QString note = QStringLiteral("the reply to the read of item %1 carries item %2")
                                     .arg(FormatText(u"%.2X", {*id}), FormatText(u"%.2X", {carried}));
            LogUnanswered(context, NoAnswer::WrongReply, note);
            return {NoAnswer::WrongReply, note};
        }
        case SingleReply::Short:
            LogUnanswered(context, NoAnswer::ShortReply, QStringLiteral("the item read's reply ends before its value"));
            return NoAnswer::ShortReply;
        case SingleReply::Invalid: break;
    }
    DiagError(QStringLiteral("從打印機的返回數據頭部找不到正確的指令，返回不正確！"));
    LogUnanswered(context, NoAnswer::WrongReply, QStringLiteral("the item read's reply has no value prefix"));
    return NoAnswer::WrongReply;
}

}  // namespace

// Takes 64 bits so that a large menu number or a sum is cut to the limit instead of wrapping in
// the conversion; a negative wait becomes 0.
std::int32_t MenuWaitMs(std::int64_t ms) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, kLongestMenuWaitMs));
}

// Adds a record of the reader's own verdict, for a reply that arrived but could not be used. The
// port is the one last stored in the context, not one looked up here. Without an open log it does
// nothing.
void LogUnanswered(AppContext& context, NoAnswer why, const QString& note) {
    if (context.exchangeLog == nullptr || !context.exchangeLog->IsOpen()) return;
    ExchangeRecord record;
    record.printer = context.printerName;
    record.port = context.currentPortName;
    record.route = QStringLiteral("reader");
    record.outcome = LoggedOutcome(why);
    record.note = note;
    context.exchangeLog->Write(record);
}

// replyLength goes in as the number of bytes wanted and comes back as the number delivered. When
// the worker fails it keeps the incoming value, so callers must look at the result before they use
// the length or the buffer.
Delivery DoWriteAndReadPrinter(AppContext& context, std::int32_t iUSBPrinter, const QByteArray& bytes,
                               QByteArray& reply, std::int32_t& replyLength, const ExchangeOptions& options) {
    if (!context.menu) return NoAnswer::NoMenu;  // the exchange's waits come from the menu
    DiagEnter(QStringLiteral("DoWriteAndReadPrinter"));
    const TTagSections& globals = context.menu->GlobalInfos();
    // With AffirmReadDisable the fixed 1500 ms replace both the menu's page time-out and the
    // caller's extra. Otherwise the two are added: 3000 and an extra of 10 give 3010. The extra is
    // limited on its own first, so a negative one cannot shorten the page time-out.
    const std::int32_t timeout =
        globals.AffirmReadDisable ? kAffirmDisabledTimeoutMs
                                  : MenuWaitMs(std::int64_t{globals.TimeOutPage} + MenuWaitMs(options.extraTimeoutMs));

    TRWPrinter worker(context);
    worker.SetParameters(iUSBPrinter, bytes, options.readReply, timeout, 0, options.resetFirst,
                         static_cast<std::uint32_t>(MenuWaitMs(globals.SleepBeforeRead)),
                         static_cast<std::uint32_t>(std::max(replyLength, 0)));
    // The user interface keeps running while the worker works, and the wait ends the moment
    // the worker finishes.
    RunWorker(worker);
    // A device that would not open says why (no permission, another program holds it).
    const QString openError = !worker.m_bResult && context.usbStatus ? context.usbStatus->LastOpenError() : QString();
    Delivery result = worker.m_bResult ? Delivery(Delivered{}) : Delivery(worker.m_failure, openError);
    if (worker.m_bResult && options.readReply && replyLength > 0) {
        // bufMax is one less than the buffer: 1023 for 1024 bytes. Write-only calls pass readReply
        // as false and skip this block, so they may hand over an empty array.
        const std::int32_t bufMax = static_cast<std::int32_t>(std::min<qsizetype>(reply.size(), INT32_MAX)) - 1;
        if (!worker.GetData(reply.data(), bufMax, options.findHead, replyLength)) {
            replyLength = 0;
            result = NoAnswer::WrongReply;
        }
    }
    DiagLeave(QStringLiteral("DoWriteAndReadPrinter"));
    return result;
}

Delivery DoWriteAndReadPrinterByName(AppContext& context, const QString& printerName, const QByteArray& bytes,
                                     QByteArray& reply, std::int32_t& replyLength, const ExchangeOptions& options) {
    const PrinterAnswer<std::int32_t> device = UsbDeviceOfPrinter(context, printerName);
    if (!device) return device.Failed<Delivered>();
    return DoWriteAndReadPrinter(context, *device, bytes, reply, replyLength, options);
}

Delivery WritePrinter(AppContext& context, const QByteArray& bytes) {
    QByteArray reply(1024, '\0');
    std::int32_t replyLength = 0;
    return DoWriteAndReadPrinterByName(context, context.printerName, bytes, reply, replyLength, {.readReply = false});
}

Delivery WriteAndReadPrinter(AppContext& context, const QByteArray& bytes, QByteArray& reply, std::int32_t& replyLength,
                             bool findHead) {
    return DoWriteAndReadPrinterByName(context, context.printerName, bytes, reply, replyLength,
                                       {.extraTimeoutMs = 10, .findHead = findHead});
}

// Reads the item the context currently points at, by page id and item index, so both have to be
// set before the call. Unlike in GetItemValueFromPrinter, the reply is not required to begin with
// the prefix.
PrinterAnswer<std::int32_t> GetItemValueFromUSBPrinter(AppContext& context, std::int32_t iUSBPrinter) {
    TSettingItem item;
    context.menu->GetItem(context.currentPageId, context.currentItemIndex, item);
    const TTagSections& globals = context.menu->GlobalInfos();
    QByteArray reply(1024, '\0');
    std::int32_t replyLength = 1024;
    const Delivery exchanged =
        DoWriteAndReadPrinter(context, iUSBPrinter, WorkerHexToBytes(BuildItemReadCommand(globals, item)), reply,
                              replyLength, {.extraTimeoutMs = MenuWaitMs(globals.WriteReadDelay)});
    if (!exchanged) return exchanged.Failed<std::int32_t>();
    return DecodedItemReply(context, DeliveredBytes(reply, replyLength), item, globals.ReturnPrefix);
}

PrinterAnswer<std::int32_t> GetItemValueFromPrinter(AppContext& context, std::uint8_t page, std::int32_t index) {
    TSettingItem item;
    context.menu->GetItem(page, index, item);
    const QString command = BuildItemReadCommand(context.menu->GlobalInfos(), item);
    QByteArray request;
    try {
        request = StrideHexToBytes(command);
    } catch (const HexConversionError& error) {
        return {NoAnswer::BadCommand, error.Message()};
    }
    std::int32_t replyLength = kItemReplyBytes;
    QByteArray buffer(kItemReplyBytes, '\0');  // room for the whole reply, whatever the request's length
    const Delivery exchanged = DriverWriteAndRead(context, context.printerName, request, replyLength, buffer);
    if (!exchanged) return exchanged.Failed<std::int32_t>();
    // This route takes the reply as starting at its first byte.
    const QByteArrayView reply = DeliveredBytes(buffer, replyLength);
    // An exchange that succeeded but brought no bytes counts as no reply in time. The test also
    // makes reply.first(1) below valid.
    if (reply.isEmpty()) return NoAnswer::TimedOut;
    const QByteArray& prefix = context.menu->GlobalInfos().ReturnPrefix;
    if (!prefix.isEmpty() && !reply.startsWith(prefix)) {
        LogUnanswered(context, NoAnswer::WrongReply,
                      QStringLiteral("the item read's reply does not begin with its prefix"));
        return NoAnswer::WrongReply;
    }
    // The whole prefix has been matched above, so the reply's own first byte is passed as the
    // prefix. The search for it then hits position 0, and the offsets of id and value count from
    // the start even when the menu defines no prefix.
    return DecodedItemReply(context, reply, item, reply.first(1));
}

Delivery GetPrinterValues_ForPage(AppContext& context, std::int32_t iUSBPrinter, std::uint8_t page) {
    const ArrSettingItems* items = context.menu->ItemsOfPage(page);
    const TTagSections& globals = context.menu->GlobalInfos();
    // A page the menu does not know is treated as one without items. nullopt means too many items
    // for one command, and the read ends before anything is sent.
    const std::optional<QString> command = BuildPageReadCommand(globals, items ? *items : ArrSettingItems());
    if (!command) {
        DiagError(QStringLiteral("A page of more than 255 items cannot be read in one command."));
        return NoAnswer::BadCommand;
    }
    QByteArray reply(kPageReplyBytes, '\0');
    std::int32_t replyLength = kPageReplyBytes;
    const Delivery exchanged =
        DoWriteAndReadPrinter(context, iUSBPrinter, WorkerHexToBytes(*command), reply, replyLength,
                              {.extraTimeoutMs = MenuWaitMs(globals.WriteReadDelay)});
    if (!exchanged) return exchanged;
    return StorePageReply(context, DeliveredBytes(reply, replyLength), page);
}

Delivery GetPrinterValuesThroughDriver(AppContext& context, std::uint8_t page) {
    const ArrSettingItems* items = context.menu->ItemsOfPage(page);
    const std::optional<QString> command =
        BuildPageReadCommand(context.menu->GlobalInfos(), items ? *items : ArrSettingItems());
    if (!command) {
        DiagError(QStringLiteral("A page of more than 255 items cannot be read in one command."));
        return NoAnswer::BadCommand;
    }
    // The worker's own conversion: the driver gets the bytes the USB route would send.
    const PrinterAnswer<QByteArray> reply = RequestThroughDriver(context, WorkerHexToBytes(*command), kPageReplyBytes);
    if (!reply) return reply.Failed<Delivered>();
    return StorePageReply(context, *reply, page);
}

Delivery ReadPageValuesOfPrinter(AppContext& context, std::uint8_t page) {
    const std::optional<SpoolerPrinter> printer = PrinterOf(context, context.printerName);
    // GetPrinterValuesThroughDriver makes no online test of its own, so it has to happen here,
    // before the route is chosen.
    if (!printer || !printer->online) return NoAnswer::Offline;
    if (!IsUsbPortName(printer->portName)) return GetPrinterValuesThroughDriver(context, page);
    // The printer's own USB device, not whichever device comes first.
    const PrinterAnswer<std::int32_t> device = UsbDeviceOfPrinter(context, context.printerName);
    if (!device) return device.Failed<Delivered>();
    return GetPrinterValues_ForPage(context, *device, page);
}

// No reply is read on the USB route, and no value is read back on either: success says the bytes
// were delivered, not that the printer accepted the setting.
Delivery WriteToPrinterOnItsRoute(AppContext& context, const QByteArray& bytes) {
    const std::optional<SpoolerPrinter> printer = PrinterOf(context, context.printerName);
    if (!printer || !printer->online) return NoAnswer::Offline;
    if (!IsUsbPortName(printer->portName)) return SendDriverCommand(context, bytes);
    QByteArray noReply;
    std::int32_t replyLength = 0;
    return DoWriteAndReadPrinterByName(context, context.printerName, bytes, noReply, replyLength, {.readReply = false});
}

void SetAllCurrentValues_ForPage(TSchemeOptions2& menu, QByteArrayView d, std::uint8_t page) {
    const qsizetype n = d.size();
    ArrSettingItems* items = menu.ItemsOfPage(page);
    // A reply without a single byte after the count leaves the old values as they are; from seven
    // bytes on, every item is reset below.
    if (n <= 6 || items == nullptr) return;
    DiagFormat(QStringLiteral("SetAllCurrentValues_ForPage: %d"), {page});
    const auto byte = [&d](qsizetype i) { return static_cast<unsigned char>(d[i]); };

    struct Entry {
        QString id;
        std::int32_t value;
    };
    QList<Entry> entries;
    const int count = byte(5);
    qsizetype p = 6;
    // Entries are id, length, value, starting at offset 6. Byte 5 limits the loop to that number
    // plus one, and the loop also stops once an entry ends at or within the last five bytes. In a
    // 17-byte reply with two one-byte values p goes 6, 9, 12, and 12 >= 17 - 5 ends it.
    for (int i = 0; i <= count && p + 1 < n; ++i) {
        const unsigned char id = byte(p);
        const unsigned char length = byte(p + 1);
        // An entry of another length cannot be stepped over: the rest of the reply is unreadable.
        if (length < 1 || length > 3 || p + 2 + length > n) break;
        // The width comes from the item at the same position in the page, while the value is
        // assigned below by id. Past the last item it is 0.
        const std::uint32_t width = i < items->size() ? (*items)[i].nParameterByte : 0;
        // The dereference relies on the check above, which lets through only lengths of 1 to 3
        // whose bytes have all arrived.
        const std::int32_t value = *DecodeValue(d.sliced(p + 2, length), width);
        p += 2 + length;
        entries.append({FormatText(u"%.2X", {id}), value});
        DiagTagged(FormatText(u"0x%.2X = %d", {id, value}), QStringLiteral("参数分解"));
        if (p >= n - 5) break;
    }
    for (TSettingItem& item : *items) {
        // Reset first, so an item the reply does not mention shows no value instead of an old one.
        item.ValueCurrent = kNoValue;
        const QString id = item.GetInstruction.trimmed();
        for (const Entry& e : entries) {
            // Entry ids are written as two upper-case digits, while the menu's text may be lower
            // case. If an id comes twice, the first entry wins; items that share an id all get its
            // value.
            if (e.id.compare(id, Qt::CaseInsensitive) == 0) {
                item.ValueCurrent = e.value;
                break;
            }
        }
    }
    DiagLeave(QStringLiteral("SetAllCurrentValues_ForPage"));
}

// Keeps the space before the bracket: "Dark (default)" becomes "Dark ". A title without " (" stays
// whole.
QString CutTitleRemark(const QString& title) {
    const qsizetype cut = title.indexOf(QLatin1String(" ("));
    return cut < 0 ? title : title.left(cut + 1);
}

// One line per item, keyed by its index from 0. An item without a value keeps its line with
// nothing after the equals sign, so the numbering has no gaps. Date and time follow the system's
// locale.
QString CurrentValuesText(const AppContext& context, std::uint8_t page) {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    QString text = QStringLiteral("[CurrentValues]\r\nTime = ") + locale.toString(now.date(), QLocale::ShortFormat) +
                   QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat) + QStringLiteral("\r\n");
    const std::int32_t count = context.menu->GetItemLength(page);
    for (std::int32_t i = 0; i < count; ++i) {
        TSettingItem item;
        context.menu->GetItem(page, i, item);
        text += QStringLiteral("%1 = ").arg(i);
        if (item.ValueCurrent != kNoValue) {
            QString title;
            context.menu->GetTitleFromValue(page, i, title, item.ValueCurrent);
            text += context.messages.CurrentValue + CutTitleRemark(title);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

// The file is named by the bare stem, without the extension the downloaded menu gets. Even a reply
// that was cut short counts as a failed read and removes the file, although the values that could
// be read stay in the menu.
bool CreatePrinterValuesIni_ForPage(AppContext& context, std::uint8_t page) {
    const QString path = context.printerFileStem;
    if (path.isEmpty()) return false;
    // Values that were not read afresh are not left for the driver to take as current; fresh
    // ones replace the old file whole, so a failed write leaves it as it was.
    const auto noFreshValues = [&path] {
        QFile::remove(path);
        return false;
    };
    if (!ReadPageValuesOfPrinter(context, page)) return noFreshValues();

    const QString text = CurrentValuesText(context, page);
    QString error;
    // The driver reads the file as soon as this run ends, and every run writes it afresh: a
    // sync to disk would only make the driver wait.
    if (!ReplaceFileWhole(path, text.toUtf8(), &error, FileSync::Skip)) {
        DiagErrorFormat(QStringLiteral("Cannot write %s: %s"), {path, error});
        return false;
    }
    DiagFormat(QStringLiteral("已寫入當前值文件：%s"), {path});
    return true;
}

}  // namespace ps
