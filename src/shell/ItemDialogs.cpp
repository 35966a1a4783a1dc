#include "shell/ItemDialogs.h"

#include "dialogs/uSetItem.h"
#include "tools/UNormalSet.h"
#include "tools/uFeedPrecision.h"

namespace ps {

bool OpenItemDialog(AppContext& context, const QString& className, QWidget* owner) {
    if (className == QLatin1String("TfrmSetItem")) {
        TfrmSetItem dialog(context, owner);
        dialog.exec();
        return true;
    }
    if (className == QLatin1String("TNormalSet")) {
        TNormalSet dialog(context, owner);
        dialog.exec();
        return true;
    }
    if (className == QLatin1String("TFormFeedPrecision")) {
        TFormFeedPrecision dialog(context, owner);
        dialog.exec();
        return true;
    }
    return false;
}

}  // namespace ps
