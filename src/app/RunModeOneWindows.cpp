/*
 * Filters the shared window table by its run mode flag, creating dialogs without an owner widget,
 * in table order.
 */
#include "app/RunModeOneWindows.h"

#include "app/ItemDialogs.h"

namespace ps {

std::vector<std::unique_ptr<QDialog>> CreateRunModeOneToolWindows(AppContext& context) {
    std::vector<std::unique_ptr<QDialog>> windows;
    for (const ToolWindow& window : ItemWindows())
        if (window.createdInRunModeOne) windows.push_back(window.create(context, nullptr));
    return windows;
}

}  // namespace ps
