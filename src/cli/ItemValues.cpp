/*
 * Turns what the user types into menu items and values, and moves those values to and from the
 * printer. FindItem and ParseValue resolve text against the menus of a PrinterSession, and
 * ValueAllowed decides which values pass. Reads and writes then go by page or by item, holding the
 * session's USB lane around the exchange, and what the printer reports is kept in the session
 * menu's current values. A write yields a WriteCheck, from which WriteStatus, WriteExit,
 * WriteProblem and HeldValue each derive one part of the answer to the user. WriteValues starts
 * with batches and falls back to WriteValue for the rest once a batch fails.
 */
#include "cli/ItemValues.h"

#include "cli/PrinterSession.h"
#include "comm/BatchWrite.h"
#include "comm/ItemWrite.h"
#include "comm/SchemeExchange.h"
#include "comm/USBPrinterPort.h"
#include "protocol/Command.h"

#include <QRegularExpression>

#include <algorithm>

namespace ps::cli {
namespace {

constexpr int kListedValues = 24;  // longer lists are shown as a range

// Parses in 64 bits and then checks the 32-bit range, so an oversized number is refused instead of
// wrapping: "0xFFFFFFFF" is 4294967295 and gives nullopt. "-0x10" loses three characters, is read
// as 16 and negated to -16.
std::optional<std::int32_t> ParseNumber(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong n = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ||
        t.startsWith(QLatin1String("-0x"), Qt::CaseInsensitive)) {
        const bool negative = t.startsWith(QLatin1Char('-'));
        n = t.mid(negative ? 3 : 2).toLongLong(&ok, 16);
        if (negative) n = -n;
    } else {
        n = t.toLongLong(&ok, 10);
    }
    if (!ok || n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(n);
}

// A title as the user would type it: on one line, and also without its bracketed remark.
QStringList TitleForms(const QString& title) {
    const QString whole = title.simplified();
    const QString bare = CutTitleRemark(title).simplified();
    return whole == bare ? QStringList{whole} : QStringList{whole, bare};
}

// Menus are searched in the order given and the first matching title wins. Titles and values are
// paired by position, so the loop stops at the shorter list. Empty forms are passed over;
// otherwise blank input would match an untitled value.
std::optional<std::int32_t> ValueOfTitle(const std::vector<const TSchemeOptions2*>& menus, ItemRef ref,
                                         const QString& text) {
    const QString wanted = text.simplified();
    for (const TSchemeOptions2* menu : menus) {
        const TSettingItem item = ItemAt(*menu, ref);
        const QList<std::int32_t>& values = item.RuleValues.RuleValue;
        const QStringList& titles = item.RuleValues.RuleTitle;
        for (qsizetype i = 0; i < values.size() && i < titles.size(); ++i) {
            for (const QString& form : TitleForms(titles.at(i)))
                if (!form.isEmpty() && form.compare(wanted, Qt::CaseInsensitive) == 0) {
                    // A flag item's title names its entry's flag.
                    return IsFlagItem(item) ? FlagOfEntry(i) : values.at(i);
                }
        }
    }
    return std::nullopt;
}

// Each page once, in the order of its first item.
QList<std::uint8_t> PagesOf(const QList<ItemValue>& items) {
    QList<std::uint8_t> pages;
    for (const ItemValue& item : items)
        if (!pages.contains(item.ref.page)) pages.append(item.ref.page);
    return pages;
}

// The values in groups of one page each, in order. A batch holds an item once, so an item named
// again goes into a later group, and its later value is written last.
QList<QList<qsizetype>> PageGroups(const QList<ItemValue>& values) {
    QList<QList<qsizetype>> groups;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Ends as the last group of this page, the only one an item may join. For 100:1, 0:2,
        // 100:3, 100:1 the groups are [0, 2], [1] and [3]; a later 100:3 would join [3], behind
        // the value it replaces.
        qsizetype latest = -1;
        for (qsizetype g = 0; g < groups.size(); ++g)
            if (values[groups[g].front()].ref.page == values[i].ref.page) latest = g;
        const bool named = latest >= 0 && std::any_of(groups[latest].cbegin(), groups[latest].cend(),
                                                      [&](qsizetype k) { return values[k].ref == values[i].ref; });
        if (latest < 0 || named)
            groups.append(QList<qsizetype>{i});
        else
            groups[latest].append(i);
    }
    return groups;
}

}  // namespace

TSettingItem ItemAt(const TSchemeOptions2& menu, ItemRef ref) {
    TSettingItem item;
    menu.GetItem(ref.page, ref.index, item);
    return item;
}

std::optional<std::uint8_t> ItemId(const TSettingItem& item) {
    return ItemReadId(item);
}

// Only the digits are put in upper case, so the prefix keeps its small x: 10 gives "0x0A".
QString IdText(std::uint8_t id) {
    return QStringLiteral("0x") + QString::number(id, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

bool IsSetting(const TSettingItem& item) {
    return ItemId(item).has_value() && !IsMaintenanceAction(item) && item.nRuleValueCount > 0;
}

// The result follows the order of kSettingPages, then the index. A page that is not in that list
// gives an empty result.
QList<ItemRef> Settings(const TSchemeOptions2& menu, std::optional<std::uint8_t> page) {
    QList<ItemRef> refs;
    for (const std::uint8_t p : kSettingPages) {
        if (page && *page != p) continue;
        for (std::int32_t i = 0; i < menu.GetItemLength(p); ++i)
            if (IsSetting(ItemAt(menu, {p, i}))) refs.append({p, i});
    }
    return refs;
}

// Tries page:index, then a hex id, then the Name. The page:index form reaches any item the page
// holds, while the other two search only what Settings returns, so an item that is no setting can
// be found by position alone.
std::optional<ItemRef> FindItem(const TSchemeOptions2& menu, const QString& text, QString& error) {
    const QString t = text.trimmed();
    // The digit limits keep both toInt calls from overflowing. Three digits still allow 999, so
    // the page is checked against 255 before it is narrowed to a byte.
    static const QRegularExpression pageIndex(QStringLiteral("^(\\d{1,3}):(\\d{1,5})$"));
    if (const QRegularExpressionMatch m = pageIndex.match(t); m.hasMatch()) {
        const int page = m.captured(1).toInt();
        const int index = m.captured(2).toInt();
        if (page > 255 || index >= menu.GetItemLength(static_cast<std::uint8_t>(page))) {
            error = QStringLiteral("item %1: page %2 has no item %3").arg(t).arg(page).arg(index);
            return std::nullopt;
        }
        // Pages 1 and 101 are handed on as page 100, so "101:3" yields 100:3. The index was
        // checked against the length of the page as typed.
        return ItemRef{static_cast<std::uint8_t>(page == 1 || page == 101 ? 100 : page), index};
    }
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        bool ok = false;
        const uint id = t.mid(2).toUInt(&ok, 16);
        // Text that is not a hex number up to 0xFF falls through to the search by Name.
        if (ok && id <= 0xFF) {
            // When several settings share an id, the first in Settings order is taken.
            for (const ItemRef ref : Settings(menu))
                if (ItemId(ItemAt(menu, ref)) == id) return ref;
            error = QStringLiteral("item %1: no setting has this id").arg(t);
            return std::nullopt;
        }
    }
    for (const ItemRef ref : Settings(menu))
        if (ItemAt(menu, ref).Name.compare(t, Qt::CaseInsensitive) == 0) return ref;
    error = QStringLiteral("item %1: no such item (see: printer-settings-cli items PRINTER)").arg(t);
    return std::nullopt;
}

// A flag value may have no bit outside the mask: with mask 0x07, 5 passes and 8 is refused. 0, no
// flag set, passes, and negative values are refused before the mask is applied.
bool ValueAllowed(const TSettingItem& item, std::int32_t value) {
    const QList<std::int32_t>& values = item.RuleValues.RuleValue;
    if (IsFlagItem(item)) return value >= 0 && (value & ~FlagMask(item)) == 0;
    return values.contains(value);
}

QString AllowedValuesText(const TSettingItem& item) {
    const QList<std::int32_t>& values = item.RuleValues.RuleValue;
    const QStringList& titles = item.RuleValues.RuleTitle;
    if (values.isEmpty()) return QStringLiteral("none");
    // The title list may be shorter than the value list; such a value is shown as its bare number.
    const auto entry = [&](qsizetype i) {
        const QString title = i < titles.size() ? titles.at(i).simplified() : QString();
        return title.isEmpty() ? QString::number(values.at(i)) : QStringLiteral("%1 (%2)").arg(values.at(i)).arg(title);
    };
    if (IsFlagItem(item)) {
        QStringList flags;
        // Flags are numbered by their place in the list, not by the values stored there, so the
        // list is cut at kMaxFlags. A flag of 1 is shown as 0x000001.
        for (qsizetype i = 0; i < values.size() && i < kMaxFlags; ++i)
            flags << QStringLiteral("0x%1 (%2)")
                         .arg(FlagOfEntry(i), 6, 16, QLatin1Char('0'))
                         .arg(i < titles.size() ? titles.at(i).simplified() : QString());
        return QStringLiteral("any sum of ") + flags.join(QStringLiteral(", "));
    }
    if (values.size() <= kListedValues) {
        QStringList list;
        for (qsizetype i = 0; i < values.size(); ++i) list << entry(i);
        return list.join(QStringLiteral(", "));
    }
    // The step is taken from the first two values and stands for the whole series: 0, 5, 10 up to
    // 150 has 31 values and reads "0 .. 150 in steps of 5".
    const std::int32_t step = values.size() > 1 ? values.at(1) - values.at(0) : 1;
    return QStringLiteral("%1 .. %2 in steps of %3").arg(entry(0), entry(values.size() - 1)).arg(step);
}

QString ValueTitle(const TSchemeOptions2& menu, ItemRef ref, std::int32_t value) {
    if (value == kNoValue) return {};
    QString title;
    menu.GetTitleFromValue(ref.page, ref.index, title, value);
    return title.simplified();
}

// menus must not be empty: its first entry supplies the rule and the names for the error text, the
// others only more titles. A number is tried before titles, so a title made of digits alone is
// read as the raw value.
std::optional<std::int32_t> ParseValue(const std::vector<const TSchemeOptions2*>& menus, ItemRef ref,
                                       const QString& text, QString& error) {
    const TSettingItem item = ItemAt(*menus.front(), ref);
    std::optional<std::int32_t> value = ParseNumber(text);
    if (!value) value = ValueOfTitle(menus, ref, text);
    // Reached only when the whole text matched no title, so a title that itself contains '+' is
    // still found. The parts are joined with OR, so naming a flag twice changes nothing, and one
    // unknown part refuses the whole text.
    if (!value && IsFlagItem(item)) {
        std::int32_t flags = 0;
        bool all = true;
        for (const QString& part : text.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
            const std::optional<std::int32_t> flag = ValueOfTitle(menus, ref, part);
            if (!flag)
                all = false;
            else
                flags |= *flag;
        }
        if (all) value = flags;
    }
    // Numbers, titles and flag sums all pass this one check, so a raw number gets round no rule.
    if (!value || !ValueAllowed(item, *value)) {
        error = QStringLiteral("%1 (%2): \"%3\" is not allowed; allowed: %4")
                    .arg(item.Name, item.Title.simplified(), text, AllowedValuesText(item));
        return std::nullopt;
    }
    return value;
}

// On false, error is set and items may be only partly filled, so the caller should not use them.
bool ReadValues(PrinterSession& session, QList<ItemValue>& items, QString& error) {
    AppContext& context = session.Context();
    if (session.IsUsb()) {
        QList<std::uint8_t> pages;
        for (const ItemValue& item : items)
            if (!pages.contains(item.ref.page)) pages.append(item.ref.page);
        // Held from finding the device through the last page read, so no other holder of the lane
        // comes between the pages.
        const std::unique_lock<std::mutex> lane = session.UsbLane();
        const std::int32_t device = UsbDeviceOf(context, session.Port());
        for (const std::uint8_t page : pages) {
            const Delivery read =
                device < 0 ? Delivery(NoAnswer::NoDevice) : GetPrinterValues_ForPage(context, device, page);
            if (!read) {
                error = QStringLiteral("printer \"%1\" %2 (the read of page %3)")
                            .arg(session.Name(), NoAnswerText(read.why()))
                            .arg(page);
                return false;
            }
        }
        // The page reads leave their values in the session's menu; the items pick them up from
        // there once every page has succeeded.
        for (ItemValue& item : items) item.value = ItemAt(session.Menu(), item.ref).ValueCurrent;
        return true;
    }
    for (ItemValue& item : items) {
        const PrinterAnswer<std::int32_t> read = GetItemValueFromPrinter(context, item.ref.page, item.ref.index);
        // The menu's command text is broken: no value, but the printer is fine.
        const std::int32_t value = read ? *read : kNoValue;
        // BadCommand concerns this item alone: it gets kNoValue and the loop goes on. Any other
        // failure ends the read.
        if (!read && read.why() != NoAnswer::BadCommand) {
            error = QStringLiteral("printer \"%1\" %2 (the read of %3)")
                        .arg(session.Name(), NoAnswerText(read.why()), ItemAt(session.Menu(), item.ref).Name);
            return false;
        }
        item.value = value;
        // An item without a value leaves the menu's current value as it was.
        if (value != kNoValue) context.menu->SetItem_ValueCurrent(item.ref.page, item.ref.index, value);
    }
    return true;
}

// Unlike ReadValues, this tries the page read on both routes. Pages that fail off USB are
// collected in singly and read afterwards by ReadValues, whose results then overwrite those items.
bool ReadPageValues(PrinterSession& session, QList<ItemValue>& items, QString& error) {
    AppContext& context = session.Context();
    TSchemeOptions2& menu = *context.menu;
    QList<ItemValue> singly;
    for (const std::uint8_t page : PagesOf(items)) {
        // A read that brings nothing must not leave the values of an earlier one.
        for (std::int32_t i = 0; i < menu.GetItemLength(page); ++i) menu.SetItem_ValueCurrent(page, i, kNoValue);
        Delivery read = NoAnswer::TimedOut;
        {
            // The inner block frees the lane after each page, so other users of the port can get
            // in between pages.
            const std::unique_lock<std::mutex> lane = session.UsbLane();
            read = ReadPageValuesOfPrinter(context, page);
        }
        if (read) continue;
        // A USB port has no single-item route to fall back on, so the first failed page ends the
        // read.
        if (session.IsUsb()) {
            error = QStringLiteral("printer \"%1\" %2 (the read of page %3)")
                        .arg(session.Name(), NoAnswerText(read.why()))
                        .arg(page);
            return false;
        }
        for (const ItemValue& item : items)
            if (item.ref.page == page) singly.append(item);
    }
    // Items of a failed page get the kNoValue set above; the loop after ReadValues replaces it by
    // their single reads.
    for (ItemValue& item : items) item.value = ItemAt(menu, item.ref).ValueCurrent;
    if (singly.isEmpty()) return true;
    if (!ReadValues(session, singly, error)) return false;
    for (ItemValue& item : items)
        for (const ItemValue& one : singly)
            if (one.ref == item.ref) item.value = one.value;
    return true;
}

// A command that cannot be built is reported as Failed with BadCommand before the lane is taken,
// so nothing is sent. WriteStatus, WriteExit and WriteProblem rely on that pair to tell a refusal
// from a failed exchange.
WriteCheck WriteValue(PrinterSession& session, ItemRef ref, std::int32_t value) {
    AppContext& context = session.Context();
    const TSettingItem item = ItemAt(session.Menu(), ref);
    QByteArray command;
    if (const QString refusal = PrepareItemSetCommand(context, item, value, command); !refusal.isEmpty())
        return WriteCheck{.verdict = WriteVerdict::Failed, .why = NoAnswer::BadCommand, .detail = refusal.simplified()};
    WriteCheck written;
    {
        const std::unique_lock<std::mutex> lane = session.UsbLane();
        written = WriteItemAndConfirm(context, ref.page, ref.index, command, value);
    }
    // These two verdicts carry a value read back. The menu takes held, not the wanted value, so
    // after a mismatch it shows what the printer has.
    if (written.verdict == WriteVerdict::Confirmed || written.verdict == WriteVerdict::Kept)
        context.menu->SetItem_ValueCurrent(ref.page, ref.index, written.held);
    return written;
}

QString WriteStatus(const WriteCheck& check) {
    switch (check.verdict) {
        case WriteVerdict::Confirmed: return QStringLiteral("confirmed");
        case WriteVerdict::Kept: return QStringLiteral("mismatch");
        case WriteVerdict::NotConfirmable:
        case WriteVerdict::Unconfirmed: return QStringLiteral("unconfirmed");
        case WriteVerdict::Failed: break;
    }
    // Failed is divided by its reason: BadCommand means the value was refused here, any other
    // reason is reported as not sent.
    return check.why == NoAnswer::BadCommand ? QStringLiteral("refused") : QStringLiteral("not-sent");
}

Exit WriteExit(const WriteCheck& check) {
    switch (check.verdict) {
        case WriteVerdict::Confirmed: return Exit::Done;
        case WriteVerdict::Kept:
        case WriteVerdict::NotConfirmable:
        case WriteVerdict::Unconfirmed: return Exit::NotConfirmed;
        case WriteVerdict::Failed: break;
    }
    if (check.why == NoAnswer::BadCommand) return Exit::Usage;
    // An offline printer gives NotFound, the same exit PrinterSession::Open uses for one.
    return check.why == NoAnswer::Offline ? Exit::NotFound : Exit::Communication;
}

// Returns an empty text only for Confirmed or a refusal without detail. wanted is needed because a
// WriteCheck is shown here only with the value the printer holds.
QString WriteProblem(const TSettingItem& item, std::int32_t wanted, const WriteCheck& check) {
    switch (check.verdict) {
        case WriteVerdict::Confirmed: return {};
        case WriteVerdict::Kept:
            return QStringLiteral("%1: wrote %2 but the printer reads back %3")
                .arg(item.Name)
                .arg(wanted)
                .arg(check.held);
        case WriteVerdict::NotConfirmable:
            return QStringLiteral("%1: written, but the menu says its values cannot be read back").arg(item.Name);
        case WriteVerdict::Unconfirmed:
            return QStringLiteral("%1: written, but the read-back brought no value (the printer %2)")
                .arg(item.Name, NoAnswerText(check.why));
        case WriteVerdict::Failed: break;
    }
    if (check.why == NoAnswer::BadCommand) return check.detail.simplified();
    // This case has its own line, since the last one states that nothing was written.
    if (check.why == NoAnswer::NotDelivered)
        return QStringLiteral("the printer did not take the set command of %1").arg(item.Name);
    return QStringLiteral("%1: nothing written: the printer %2").arg(item.Name, NoAnswerText(check.why));
}

// held counts only after a read-back that brought a value; for other verdicts it is not looked at.
std::int32_t HeldValue(const WriteCheck& check) {
    return check.verdict == WriteVerdict::Confirmed || check.verdict == WriteVerdict::Kept ? check.held : kNoValue;
}

// Results keep the order of values, but the work follows the page groups, so onWritten may report
// positions out of order: with pages 100, 0, 100 it is called for 0, 2, 1.
WrittenValues WriteValues(PrinterSession& session, const QList<ItemValue>& values, bool itemByItem,
                          const std::function<void(qsizetype)>& onWritten) {
    WrittenValues written;
    written.results.resize(values.size());
    const auto done = [&](qsizetype i, const WriteCheck& result) {
        written.results[i] = result;
        if (onWritten) onWritten(i);
    };
    for (const QList<qsizetype>& group : PageGroups(values)) {
        // A fallback from an earlier group also holds for all later groups: after one failed batch
        // no further batch is tried.
        if (itemByItem || !written.fallback.isEmpty()) {
            for (const qsizetype i : group) done(i, WriteValue(session, values[i].ref, values[i].value));
            continue;
        }
        // Every position in a group has the same page, so the first one speaks for all.
        const std::uint8_t page = values[group.front()].ref.page;
        QList<PageValue> pageValues;
        for (const qsizetype i : group) pageValues.append({values[i].ref.index, values[i].value});
        PageWriteResult batches;
        {
            // The lane must be free again before the single writes below: WriteValue locks the
            // same std::mutex, which one thread may not lock twice.
            const std::unique_lock<std::mutex> lane = session.UsbLane();
            batches = WritePageInBatches(session.Context(), page, pageValues);
        }
        // batches.items runs parallel to group, so k is a place in the group and group[k] the
        // position in values.
        for (qsizetype k = 0; k < group.size(); ++k)
            if (batches.items[k]) done(group[k], *batches.items[k]);
        if (batches.failure.isEmpty()) continue;
        // The printer did not answer a batch as expected: it gets the rest one item at a time.
        written.fallback = QStringLiteral("page %1: %2").arg(page).arg(batches.failure);
        // Only items without a batch result are written again. If a group of ten has results for
        // the first eight, the last two go singly.
        for (qsizetype k = 0; k < group.size(); ++k)
            if (!batches.items[k]) done(group[k], WriteValue(session, values[group[k]].ref, values[group[k]].value));
    }
    return written;
}

}  // namespace ps::cli
