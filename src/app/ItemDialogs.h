#pragma once

// The windows of the tools (menu/ToolTable.h lists the tools): each tool's dialog class and
// whether run mode 1 creates it. Opens the dialog that an item of the main view asks for, by its
// class name, modally over the owner; the dialog is created for this one use and destroyed
// afterwards.

#include <QDialog>
#include <QString>

#include <memory>
#include <span>

class QWidget;

namespace ps {

struct AppContext;

struct ToolWindow {
    const char* dialogClass;
    std::unique_ptr<QDialog> (*create)(AppContext& context, QWidget* owner);
    // Created hidden after the option dialog in run mode 1, in this table's order.
    bool createdInRunModeOne;
};

// Every tool's window, and the option dialog's first.
std::span<const ToolWindow> ItemWindows();

// false for a class name that no window has.
bool OpenItemDialog(AppContext& context, const QString& className, QWidget* owner);

}  // namespace ps
