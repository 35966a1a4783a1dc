/*
 * Sends commands to the printer and turns the replies into menu values. DoWriteAndReadPrinter is
 * the common end of the USB route: it runs one worker with waits taken from the loaded menu. The
 * other route goes through the driver data channel, and ReadPageValuesOfPrinter and
 * WriteToPrinterOnItsRoute choose between them by the port name. On both routes a page reply ends
 * in SetAllCurrentValues_ForPage, which leaves its result in the items' ValueCurrent;
 * CurrentValuesText takes the values from there, so a page must be read before its text is built.
 */
#include "comm/SchemeExchange.h"

#include "base/Diag.h"
#include "base/WholeFile.h"
#include "comm/AppContext.h"
#include "protocol/Command.h"
#include "comm/DriverChannel.h"
#include "comm/DriverCommand.h"
#include "platform/PortKind.h"
#include "comm/ThreadRWPrinter.h"
#include "comm/USBPrinterPort.h"
#include "platform/Spooler.h"
#include "platform/Ui.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

namespace ps {
namespace {

constexpr std::int32_t kAffirmDisabledTimeoutMs = 1500;
constexpr std::int32_t kItemReplyBytes = 64;  // the reply buffer of a single-item read

constexpr std::int32_t kPageReplyBytes = 4096;

// Without a spooler the result is nullopt, which every caller here treats like an offline printer.
std::optional<SpoolerPrinter> PrinterOf(AppContext& context, const QString& printerName) {
    if (context.spooler == nullptr) return std::nullopt;
    return context.spooler->GetPrinter(printerName);
}

// A page reply, located by ReturnPrefix, into the page's current values.
bool StorePageReply(AppContext& context, QByteArrayView delivered, std::uint8_t page) {
    const std::int32_t origin = FindReplyOrigin(delivered, context.menu->GlobalInfos().ReturnPrefix);
    if (origin < 0) {
        DiagError(QStringLiteral("從打印機的返回數據頭部找不到正確的指令，返回不正確！"));
        return false;
    }
    // Slicing at origin makes the fixed offsets in SetAllCurrentValues_ForPage count from the
    // prefix; bytes in front of it are dropped.
    SetAllCurrentValues_ForPage(*context.menu, delivered.sliced(origin), page);
    return true;
}


}  // namespace

// The clamp is done in 64 bits, before narrowing, so a huge menu value becomes the longest wait
// instead of a wrapped number, and a negative one becomes 0.
std::int32_t MenuWaitMs(std::int64_t ms) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, kLongestMenuWaitMs)); }

bool DoWriteAndReadPrinter(AppContext& context, std::int32_t iUSBPrinter, const QString& hex, QByteArray& reply,
                           std::int32_t& replyLength, bool readReply, bool resetFirst, std::int32_t extraTimeoutMs,
                           bool findHead) {
    if (!context.menu) return false;  // the exchange's waits come from the menu
    DiagEnter(QStringLiteral("DoWriteAndReadPrinter"));
    const TTagSections& globals = context.menu->GlobalInfos();
    // AffirmReadDisable replaces the whole sum with a fixed wait, extra time included. Otherwise
    // the two parts are added in 64 bits and clamped again: a TimeOutPage of 300 with an extra 10
    // gives 310 if the limit allows it, and a negative extra counts as 0 instead of shortening the
    // page timeout.
    const std::int32_t timeout = globals.AffirmReadDisable
                                     ? kAffirmDisabledTimeoutMs
                                     : MenuWaitMs(std::int64_t{globals.TimeOutPage} + MenuWaitMs(extraTimeoutMs));

    TRWPrinter worker(context);
    worker.SetParameters(iUSBPrinter, hex, readReply, timeout, 0, resetFirst,
                         static_cast<std::uint32_t>(MenuWaitMs(globals.SleepBeforeRead)),
                         static_cast<std::uint32_t>(std::max(replyLength, 0)));
    // The user interface keeps running while the worker works, and the wait ends the moment
    // the worker finishes.
    RunWorker(worker);
    const bool result = worker.m_bResult;
    // On failure, or when no reply was asked for, reply and replyLength keep what the caller
    // passed in.
    if (result && readReply && replyLength > 0) {
        const std::int32_t bufMax = static_cast<std::int32_t>(std::min<qsizetype>(reply.size(), INT32_MAX)) - 1;
        worker.GetData(reply.data(), bufMax, findHead, replyLength);
    }
    DiagLeave(QStringLiteral("DoWriteAndReadPrinter"));
    return result;
}

// Refuses anything but an online USB printer, and does so without a message; WritePrinter and
// WriteAndReadPrinter say PrinterNotFound themselves before they call it.
bool DoWriteAndReadPrinterByName(AppContext& context, const QString& printerName, const QString& hex,
                                 QByteArray& reply, std::int32_t& replyLength, bool readReply, bool resetFirst,
                                 std::int32_t extraTimeoutMs, bool findHead) {
    const std::optional<SpoolerPrinter> printer = PrinterOf(context, printerName);
    if (!printer || !printer->online || !IsUsbPortName(printer->portName) || context.ports == nullptr) return false;
    const std::int32_t index = FindUSBPrinterIndex(*context.ports, printer->portName);
    return DoWriteAndReadPrinter(context, index, hex, reply, replyLength, readReply, resetFirst, extraTimeoutMs,
                                 findHead);
}

bool WritePrinter(AppContext& context, const QByteArray& bytes) {
    const std::optional<SpoolerPrinter> printer = PrinterOf(context, context.printerName);
    if (!printer || !printer->online) {
        context.ui.MessageBox(context.messages.PrinterNotFound, context.messages.HintTitle, MsgIcon::Error);
        return false;
    }
    QByteArray reply(1024, '\0');
    std::int32_t replyLength = 0;
    return DoWriteAndReadPrinterByName(context, context.printerName, BytesToText(bytes), reply, replyLength, false,
                                       false, 0, true);
}

bool WriteAndReadPrinter(AppContext& context, const QByteArray& bytes, QByteArray& reply, std::int32_t& replyLength,
                         bool findHead) {
    const std::optional<SpoolerPrinter> printer = PrinterOf(context, context.printerName);
    if (!printer || !printer->online) {
        context.ui.MessageBox(context.messages.PrinterNotFound, context.messages.HintTitle, MsgIcon::Error);
        return false;
    }
    return DoWriteAndReadPrinterByName(context, context.printerName, BytesToText(bytes), reply, replyLength, true,
                                       false, 10, findHead);
}

// Reads the item selected by currentPageId and currentItemIndex, so both must be set and the menu
// loaded before the call. Any outcome of the decoding but Invalid returns true.
bool GetItemValueFromUSBPrinter(AppContext& context, std::int32_t iUSBPrinter, std::int32_t& iPrinterItemValue) {
    TSettingItem item;
    context.menu->GetItem(context.currentPageId, context.currentItemIndex, item);
    const TTagSections& globals = context.menu->GlobalInfos();
    QByteArray reply(1024, '\0');
    std::int32_t replyLength = 1024;
    if (!DoWriteAndReadPrinter(context, iUSBPrinter, BuildItemReadCommand(globals, item), reply, replyLength, true,
                               false, MenuWaitMs(globals.WriteReadDelay), true))
        return false;
    const QByteArrayView delivered = DeliveredBytes(reply, replyLength);
    const SingleReply outcome =
        DecodeSingleItemReply(delivered, globals.ReturnPrefix, item.nParameterByte, iPrinterItemValue);
    if (outcome == SingleReply::Invalid) {
        DiagError(QStringLiteral("從打印機的返回數據頭部找不到正確的指令，返回不正確！"));
        return false;
    }
    return true;
}

bool GetItemValueFromPrinter(AppContext& context, std::uint8_t page, std::int32_t index, std::int32_t& iPrinterItemValue) {
    TSettingItem item;
    context.menu->GetItem(page, index, item);
    const QString command = BuildItemReadCommand(context.menu->GlobalInfos(), item);
    const QByteArray request = StrideHexToBytes(command);  // a bad pair in the menu's instruction throws
    std::int32_t replyLength = kItemReplyBytes;
    QByteArray buffer(kItemReplyBytes, '\0');  // room for the whole reply, whatever the request's length
    if (!DriverWriteAndRead(context, context.printerName, request, replyLength, buffer)) return false;
    // This route takes the reply as starting at its first byte.
    const QByteArrayView reply = DeliveredBytes(buffer, replyLength);
    // Byte 7 holds the value's length and the value starts at byte 8, so a length of 2 needs a
    // reply of at least 10 bytes. DecodeValue's result is dereferenced without a test, which is
    // why the range 1 to 3 is checked first. A reply that fails these tests still returns true
    // with iPrinterItemValue unchanged, so the caller must preset it.
    if (reply.size() > 7) {
        const auto length = static_cast<unsigned char>(reply[7]);
        if (length >= 1 && length <= 3 && 8 + length <= reply.size()) {
            iPrinterItemValue = *DecodeValue(reply.sliced(8, length), item.nParameterByte);
        }
    }
    return true;
}

bool GetPrinterValues_ForPage(AppContext& context, std::int32_t iUSBPrinter, std::uint8_t page) {
    const ArrSettingItems* items = context.menu->ItemsOfPage(page);
    const TTagSections& globals = context.menu->GlobalInfos();
    // When ItemsOfPage gives null, the command is built from an empty list instead of
    // dereferencing it.
    const std::optional<QString> command = BuildPageReadCommand(globals, items ? *items : ArrSettingItems());
    if (!command) {
        DiagError(QStringLiteral("A page of more than 255 items cannot be read in one command."));
        return false;
    }
    QByteArray reply(kPageReplyBytes, '\0');
    std::int32_t replyLength = kPageReplyBytes;
    if (!DoWriteAndReadPrinter(context, iUSBPrinter, *command, reply, replyLength, true, false,
                               MenuWaitMs(globals.WriteReadDelay), true))
        return false;
    return StorePageReply(context, DeliveredBytes(reply, replyLength),
                          page);
}

// Uses the same command and the same storing step as GetPrinterValues_ForPage; only the transport
// differs, so a change to how the command is built belongs in both.
bool GetPrinterValuesThroughDriver(AppContext& context, std::uint8_t page) {
    const ArrSettingItems* items = context.menu->ItemsOfPage(page);
    const std::optional<QString> command = BuildPageReadCommand(context.menu->GlobalInfos(), items ? *items : ArrSettingItems());
    if (!command) {
        DiagError(QStringLiteral("A page of more than 255 items cannot be read in one command."));
        return false;
    }
    // The worker's own conversion: the driver gets the bytes the USB route would send.
    const std::optional<QByteArray> reply = RequestThroughDriver(context, WorkerHexToBytes(*command), kPageReplyBytes);
    return reply && StorePageReply(context, *reply, page);
}

bool ReadPageValuesOfPrinter(AppContext& context, std::uint8_t page) {
    const std::optional<SpoolerPrinter> printer = PrinterOf(context, context.printerName);
    if (!printer || !printer->online) return false;
    // The route is chosen before ports is tested, so a printer on another port can be read without
    // a port library.
    if (!IsUsbPortName(printer->portName)) return GetPrinterValuesThroughDriver(context, page);
    if (context.ports == nullptr) return false;
    // The printer's own USB device, not whichever device comes first.
    const std::int32_t index = FindUSBPrinterIndex(*context.ports, printer->portName);
    // A negative index means that no listed device has this port, and the read ends here without
    // starting a worker.
    return index >= 0 && GetPrinterValues_ForPage(context, index, page);
}

bool WriteToPrinterOnItsRoute(AppContext& context, const QByteArray& bytes) {
    const std::optional<SpoolerPrinter> printer = PrinterOf(context, context.printerName);
    if (!printer || !printer->online) return false;
    if (!IsUsbPortName(printer->portName)) return SendDriverCommand(context, bytes);
    if (context.ports == nullptr) return false;
    const std::int32_t index = FindUSBPrinterIndex(*context.ports, printer->portName);
    // readReply is false below, so this empty array is never filled.
    QByteArray noReply;
    std::int32_t replyLength = 0;
    return index >= 0 && DoWriteAndReadPrinter(context, index, BytesToText(bytes), noReply, replyLength, false, false, 0,
                                               true);
}

// Expects a reply that starts at its prefix. Byte 5 bounds the number of entries, and from byte 6
// each entry is an id, a length of 1 to 3 and that many value bytes. With 14 bytes in all and 2A
// 01 05 at offset 6, the first pass takes id 2A with the value byte 05, moves p from 6 to 9 and
// stops, since 9 >= 14 - 5.
void SetAllCurrentValues_ForPage(TSchemeOptions2& menu, QByteArrayView d, std::uint8_t page) {
    const qsizetype n = d.size();
    ArrSettingItems* items = menu.ItemsOfPage(page);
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
    for (int i = 0; i <= count && p + 1 < n; ++i) {
        const unsigned char id = byte(p);
        const unsigned char length = byte(p + 1);
        // An entry of another length cannot be stepped over: the rest of the reply is unreadable.
        if (length < 1 || length > 3 || p + 2 + length > n) break;
        // The width comes from the item at the entry's position, not from its id, so it fits only
        // while the reply keeps the order of the page's items. Entries past the last item use 0.
        const std::uint32_t width = i < items->size() ? (*items)[i].nParameterByte : 0;
        const std::int32_t value = *DecodeValue(d.sliced(p + 2, length), width);
        p += 2 + length;
        entries.append({FormatText(u"%.2X", {id}), value});
        DiagTagged(FormatText(u"0x%.2X = %d", {id, value}), QStringLiteral("参数分解"));
        // Once five bytes or fewer are left, they are not read as another entry, even if the count
        // would allow one.
        if (p >= n - 5) break;
    }
    for (TSettingItem& item : *items) {
        // Clearing first means that an item missing from the reply ends up with no value instead
        // of an old one. If an id occurs twice in the reply, the first entry wins.
        item.ValueCurrent = kNoValue;
        const QString id = item.GetInstruction.trimmed();
        for (const Entry& e : entries) {
            // The entry's id was formatted as two upper-case digits, such as "0A"; ignoring case
            // lets a menu that writes "0a" match.
            if (e.id.compare(id, Qt::CaseInsensitive) == 0) {
                item.ValueCurrent = e.value;
                break;
            }
        }
    }
    DiagLeave(QStringLiteral("SetAllCurrentValues_ForPage"));
}

// Keeps the space in front of the bracket: in "Dark (default)" the match is at 4, and left(5)
// gives "Dark" with one trailing space.
QString CutTitleRemark(const QString& title) {
    const qsizetype cut = title.indexOf(QLatin1String(" ("));
    return cut < 0 ? title : title.left(cut + 1);
}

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
        // An item without a value still gets its line, such as "3 = ", so the numbers follow the
        // item indexes without gaps.
        if (item.ValueCurrent != kNoValue) {
            QString title;
            context.menu->GetTitleFromValue(page, i, title, item.ValueCurrent);
            text += context.messages.CurrentValue + CutTitleRemark(title);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

bool CreatePrinterValuesIni_ForPage(AppContext& context, std::uint8_t page) {
    // The file is the bare stem; PrinterMenuFile adds ".DAT" to the same stem, so the two do not
    // collide.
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
