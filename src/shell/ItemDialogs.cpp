#include "shell/ItemDialogs.h"

#include "dialogs/uSetItem.h"
#include "tools/ULock.h"
#include "tools/uHorizontal.h"

namespace ps {

bool OpenItemDialog(AppContext& context, const QString& className, QWidget* owner) {
    if (className == QLatin1String("TfrmSetItem")) {
        TfrmSetItem dialog(context, owner);
        dialog.exec();
        return true;
    }
    if (className == QLatin1String("TLock")) {
        TLock dialog(context, owner);
        dialog.exec();
        return true;
    }
    if (className == QLatin1String("THorizontal")) {
        THorizontal dialog(context, owner);
        dialog.exec();
        return true;
    }
    return false;
}

}  // namespace ps
