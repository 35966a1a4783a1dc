#pragma once

// Writing several values of one page with as few writes as the group item dialog's form allows:
// each batch (enter, up to eight item set commands, save) goes out in one write on the
// printer's own route (its USB device on a USB port, the driver data channel elsewhere), then a
// pause of WriteReadDelay, then one page read confirms every item of the batch. The command
// line's writes use it; the windows keep their own.

#include "comm/PrinterAnswer.h"
#include "menu/Scheme.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace ps {

struct AppContext;

struct PageValue {
    std::int32_t index = 0;  // the item's index on the page
    std::int32_t value = 0;
};

struct PageWriteResult {
    // In the order of the values; nullopt for an item that batching stopped before it was
    // confirmed (see failure): the caller writes it another way. A value the item's set command
    // cannot carry is Failed (BadCommand, the text for the user as detail): nothing was sent.
    QList<std::optional<WriteCheck>> items;
    // Why batching stopped (the printer did not take a batch, or the page read after it brought
    // no reply or no value at all); empty when every batch was answered.
    QString failure;
};

// Writes the values (items of one page; no item twice) in batches and confirms each batch with
// one page read; the page's items keep the values that read gave.
PageWriteResult WritePageInBatches(AppContext& context, std::uint8_t page, const QList<PageValue>& values);

}  // namespace ps
