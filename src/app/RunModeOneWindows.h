#pragma once

// The tool windows that run mode 1 creates hidden after the option dialog, in the program's
// order: print alignment, vertical adjustment, counters, drying time, clock, locks. Nothing shows
// them; they are created (captions, no exchange with the printer) and live as long as the list.
// The head serial number, group item and card group dialogs are the option dialog's own and are
// created by it when an item needs them.

#include <QDialog>

#include <memory>
#include <vector>

namespace ps {

struct AppContext;

std::vector<std::unique_ptr<QDialog>> CreateRunModeOneToolWindows(AppContext& context);

}  // namespace ps
