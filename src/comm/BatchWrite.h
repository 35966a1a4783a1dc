#pragma once

// Writing several values of one page with as few writes as the group item dialog's form allows:
// each batch (enter, up to eight item set commands, save) goes out in one write on the
// printer's own route (its USB device on a USB port, the driver data channel elsewhere), then a
// pause of WriteReadDelay, then one page read confirms every item of the batch. The command
// line's writes use it; the windows keep their own.

#include "menu/Scheme.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace ps {

struct AppContext;

struct PageValue {
    std::int32_t index = 0;  // the item's index on the page
    std::int32_t value = 0;
};

enum class BatchItemStatus {
    Confirmed,   // the page read gave the value written
    Mismatch,    // the page read gave another value (readBack)
    NoReadBack,  // the page read answered, but without this item
    Refused,     // the item's set command cannot carry the value; nothing was sent for it
    NotWritten,  // batching stopped before this item was confirmed (see PageWriteResult::failure)
};

struct BatchItemResult {
    BatchItemStatus status = BatchItemStatus::NotWritten;
    std::int32_t readBack = kNoValue;
    QString refusal;  // Refused: the text for the user
};

struct PageWriteResult {
    QList<BatchItemResult> items;  // in the order of the values
    // Why batching stopped (the printer did not take a batch, or the page read after it brought
    // no reply or no value at all); empty when every batch was answered. The items of that
    // batch and of the ones after it are NotWritten: the caller writes them another way.
    QString failure;
};

// Writes the values (items of one page; no item twice) in batches and confirms each batch with
// one page read; the page's items keep the values that read gave.
PageWriteResult WritePageInBatches(AppContext& context, std::uint8_t page, const QList<PageValue>& values);

}  // namespace ps
