/*
 * Creates a fixed set of tool dialogs in one go, without showing them.
 */
#include "shell/RunModeOneWindows.h"

#include "tools/ULock.h"
#include "tools/UTime.h"
#include "tools/uHorizontal.h"
#include "tools/uInkDry.h"
#include "tools/uInkSet.h"
#include "tools/uInquiry.h"

namespace ps {

// The caller owns the dialogs through the unique pointers and destroys them with the vector. Their
// order is the order of the lines below.
std::vector<std::unique_ptr<QDialog>> CreateRunModeOneToolWindows(AppContext& context) {
    std::vector<std::unique_ptr<QDialog>> windows;
    windows.push_back(std::make_unique<TfrmInkSet>(context));
    windows.push_back(std::make_unique<THorizontal>(context));
    windows.push_back(std::make_unique<TInquiry>(context));
    windows.push_back(std::make_unique<TInkDry>(context));
    windows.push_back(std::make_unique<TTime>(context));
    windows.push_back(std::make_unique<TLock>(context));
    return windows;
}

}  // namespace ps
