#pragma once

// Opens the dialog that an item of the main view asks for, by its class name, modally over the
// owner; the dialog is created for this one use and destroyed afterwards. Dialogs that the
// program does not have yet open nothing (false).

#include <QString>

class QWidget;

namespace ps {

struct AppContext;

bool OpenItemDialog(AppContext& context, const QString& className, QWidget* owner);

}  // namespace ps
