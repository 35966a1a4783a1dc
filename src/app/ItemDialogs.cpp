/*
 * A constant table pairs dialog class names with functions that build them; one function lends out
 * the whole table, the other searches it by name and runs the match.
 */
#include "app/ItemDialogs.h"

#include "dialogs/uSetItem.h"
#include "tools/ULock.h"
#include "tools/UNormalSet.h"
#include "tools/UTime.h"
#include "tools/uBMset.h"
#include "tools/uFeedPrecision.h"
#include "tools/uHorizontal.h"
#include "tools/uInkDry.h"
#include "tools/uInkSet.h"
#include "tools/uInquiry.h"
#include "tools/uInquiry2.h"

namespace ps {

namespace {

// Gives every dialog type the one signature that a table row can point to, so Dialog must derive
// from QDialog and accept a context and an owner.
template <class Dialog>
std::unique_ptr<QDialog> Create(AppContext& context, QWidget* owner) {
    return std::make_unique<Dialog>(context, owner);
}

// Run mode 1 creates print alignment, vertical adjustment, counters, drying time, clock and
// locks, in this order.
constexpr ToolWindow kWindows[] = {
    {"TfrmSetItem", Create<TfrmSetItem>, false},
    {"TfrmInkSet", Create<TfrmInkSet>, true},
    {"THorizontal", Create<THorizontal>, true},
    {"TInquiry", Create<TInquiry>, true},
    {"TInkDry", Create<TInkDry>, true},
    {"TTime", Create<TTime>, true},
    {"TLock", Create<TLock>, true},
    {"TInquiry2", Create<TInquiry2>, false},
    {"TNormalSet", Create<TNormalSet>, false},
    {"TFormFeedPrecision", Create<TFormFeedPrecision>, false},
    {"TBMset", Create<TBMset>, false},
};

}  // namespace

std::span<const ToolWindow> ItemWindows() {
    // The span stays valid because the table has static storage.
    return kWindows;
}

bool OpenItemDialog(AppContext& context, const QString& className, QWidget* owner) {
    for (const ToolWindow& window : kWindows) {
        if (className != QLatin1String(window.dialogClass)) continue;
        // The temporary pointer keeps the dialog alive until exec returns. Its result is dropped,
        // so true also covers a cancelled dialog.
        window.create(context, owner)->exec();
        return true;
    }
    return false;
}

}  // namespace ps
