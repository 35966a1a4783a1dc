/*
 * Turns a class name given as text into a running dialog. OpenItemDialog compares the name with a
 * fixed chain of known ones and hands the match to the Show template, which builds that type on
 * the stack and blocks until the user closes it. The context passes straight through to the
 * dialog.
 */
#include "shell/ItemDialogs.h"

#include "dialogs/uSetItem.h"
#include "tools/uInkDry.h"
#include "tools/uInkSet.h"
#include "tools/uInquiry.h"
#include "tools/uInquiry2.h"
#include "tools/ULock.h"
#include "tools/uHorizontal.h"
#include "tools/UNormalSet.h"
#include "tools/uFeedPrecision.h"
#include "tools/UTime.h"
#include "tools/uBMset.h"

namespace ps {

namespace {

// Shows the dialog modally for this one use; it is destroyed when it closes.
template <class Dialog>
bool Show(AppContext& context, QWidget* owner) {
    Dialog dialog(context, owner);
    dialog.exec();
    // The result of exec() is dropped: true says that a dialog was shown, not that the user
    // accepted it.
    return true;
}

}  // namespace

// The comparison is exact and case-sensitive, so "tlock" falls through to false.
bool OpenItemDialog(AppContext& context, const QString& className, QWidget* owner) {
    if (className == QLatin1String("TfrmSetItem")) return Show<TfrmSetItem>(context, owner);
    if (className == QLatin1String("TfrmInkSet")) return Show<TfrmInkSet>(context, owner);
    if (className == QLatin1String("TInquiry")) return Show<TInquiry>(context, owner);
    if (className == QLatin1String("TInquiry2")) return Show<TInquiry2>(context, owner);
    if (className == QLatin1String("TInkDry")) return Show<TInkDry>(context, owner);
    if (className == QLatin1String("TLock")) return Show<TLock>(context, owner);
    if (className == QLatin1String("THorizontal")) return Show<THorizontal>(context, owner);
    if (className == QLatin1String("TNormalSet")) return Show<TNormalSet>(context, owner);
    if (className == QLatin1String("TFormFeedPrecision")) return Show<TFormFeedPrecision>(context, owner);
    if (className == QLatin1String("TTime")) return Show<TTime>(context, owner);
    if (className == QLatin1String("TBMset")) return Show<TBMset>(context, owner);
    return false;
}

}  // namespace ps
