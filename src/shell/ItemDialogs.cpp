#include "shell/ItemDialogs.h"

#include "shell/uSetItem.h"

namespace ps {

bool OpenItemDialog(AppContext& context, const QString& className, QWidget* owner) {
    if (className == QLatin1String("TfrmSetItem")) {
        TfrmSetItem dialog(context, owner);
        dialog.exec();
        return true;
    }
    return false;
}

}  // namespace ps
