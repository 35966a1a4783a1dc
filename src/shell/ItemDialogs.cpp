#include "shell/ItemDialogs.h"

#include "dialogs/uSetItem.h"
#include "tools/UTime.h"
#include "tools/uBMset.h"

namespace ps {

bool OpenItemDialog(AppContext& context, const QString& className, QWidget* owner) {
    if (className == QLatin1String("TfrmSetItem")) {
        TfrmSetItem dialog(context, owner);
        dialog.exec();
        return true;
    }
    if (className == QLatin1String("TTime")) {
        TTime dialog(context, owner);
        dialog.exec();
        return true;
    }
    if (className == QLatin1String("TBMset")) {
        TBMset dialog(context, owner);
        dialog.exec();
        return true;
    }
    return false;
}

}  // namespace ps
