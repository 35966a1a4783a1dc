#pragma once

// Menu items and their values as the command line names them: an item by its Name, by
// page:index or by its id in hex; a value by its number or by a title in any of the menu's
// languages. And the reads and writes of values, by the windows' own routes.

#include "cli/CliTypes.h"
#include "comm/PrinterAnswer.h"
#include "menu/Scheme.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ps::cli {

class PrinterSession;

// The pages whose items are settings, in the order they are searched and backed up.
inline const QList<std::uint8_t> kSettingPages = {100, 0, 128, 129, 191};

struct ItemRef {
    std::uint8_t page = 100;
    std::int32_t index = 0;
    friend bool operator==(const ItemRef&, const ItemRef&) = default;
};

TSettingItem ItemAt(const TSchemeOptions2& menu, ItemRef ref);
// The item's id byte (its GetInstruction, one hex byte); nullopt for an item without one.
std::optional<std::uint8_t> ItemId(const TSettingItem& item);
QString IdText(std::uint8_t id);  // "0x24"

// A setting: an item with a read id and a value list, not a maintenance action.
bool IsSetting(const TSettingItem& item);
// The settings of one page, or of every setting page.
QList<ItemRef> Settings(const TSchemeOptions2& menu, std::optional<std::uint8_t> page = std::nullopt);

// "LineSpacing" (Name, any case), "100:3" (page and zero-based index) or "0x24" (id).
std::optional<ItemRef> FindItem(const TSchemeOptions2& menu, const QString& text, QString& error);

// True when the item's rule allows the value (a value of its list; for a flag item, flags of
// its list only).
bool ValueAllowed(const TSettingItem& item, std::int32_t value);
// "0 (Off), 1 (On)", or a range for long series.
QString AllowedValuesText(const TSettingItem& item);
// The value's title in the program language, on one line ("" when the rule has none).
QString ValueTitle(const TSchemeOptions2& menu, ItemRef ref, std::int32_t value);

// A number (decimal or 0x hex) is the raw value; anything else is a title of the item's rule in
// any language (case-insensitive, with or without its bracketed remark); flag items take
// titles joined by '+'. Refused (nullopt, with the allowed values in error) when the rule does
// not allow it.
std::optional<std::int32_t> ParseValue(const std::vector<const TSchemeOptions2*>& menus, ItemRef ref,
                                       const QString& text, QString& error);

struct ItemValue {
    ItemRef ref;
    std::int32_t value = kNoValue;  // kNoValue: the printer gave none
};

// Reads the items' current values the way the windows read them: the page read on a USB port,
// the single-item read through the driver data channel elsewhere. False (with error) when the
// printer did not answer, or not properly.
bool ReadValues(PrinterSession& session, QList<ItemValue>& items, QString& error);

// Reads the items' current values with one page read per page on the printer's own route (its
// USB device on a USB port, the driver data channel elsewhere). On the driver data channel a
// page whose read brings no reply is read one item at a time, as ReadValues reads it.
bool ReadPageValues(PrinterSession& session, QList<ItemValue>& items, QString& error);

// Writes one value the way the option dialog does (enter, set, tail and save in one write,
// SleepBeforeRead, read back) and says what the read-back found.
WriteCheck WriteValue(PrinterSession& session, ItemRef ref, std::int32_t value);

// What the command line says of a write: its status word (docs/cli-json.md), its exit code,
// the line for standard error (empty when confirmed) and the value the printer holds after it
// (kNoValue when unknown).
QString WriteStatus(const WriteCheck& check);
Exit WriteExit(const WriteCheck& check);
QString WriteProblem(const TSettingItem& item, std::int32_t wanted, const WriteCheck& check);
std::int32_t HeldValue(const WriteCheck& check);

struct WrittenValues {
    QList<WriteCheck> results;  // in the order of the values
    // Why the printer got item-by-item writes after all (it did not answer a batch as
    // expected); empty when every batch was answered or item by item was asked for.
    QString fallback;
};

// Writes the values: the items of each page in batches (enter, up to eight set commands and
// save in one write), each confirmed by one page read; with itemByItem, or once the printer has
// not answered a batch as expected, one at a time with WriteValue. onWritten: after each item's
// result is known, with its position in values.
WrittenValues WriteValues(PrinterSession& session, const QList<ItemValue>& values, bool itemByItem,
                          const std::function<void(qsizetype)>& onWritten = {});

}  // namespace ps::cli
