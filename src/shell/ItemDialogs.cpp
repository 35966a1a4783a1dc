#include "shell/ItemDialogs.h"

#include "dialogs/uSetItem.h"
#include "tools/uInkDry.h"
#include "tools/uInquiry.h"
#include "tools/uInquiry2.h"

namespace ps {

bool OpenItemDialog(AppContext& context, const QString& className, QWidget* owner) {
    if (className == QLatin1String("TfrmSetItem")) {
        TfrmSetItem dialog(context, owner);
        dialog.exec();
        return true;
    }
    if (className == QLatin1String("TInquiry")) {
        TInquiry dialog(context, owner);
        dialog.exec();
        return true;
    }
    if (className == QLatin1String("TInquiry2")) {
        TInquiry2 dialog(context, owner);
        dialog.exec();
        return true;
    }
    if (className == QLatin1String("TInkDry")) {
        TInkDry dialog(context, owner);
        dialog.exec();
        return true;
    }
    return false;
}

}  // namespace ps
