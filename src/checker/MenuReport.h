#pragma once

#include <QString>
#include <QStringList>

namespace ps {

class TSchemeOptions2;

// A readable listing of a loaded menu: global settings, page-switch descriptors, and every page
// with its items, instructions and value titles, in the program language.
QString MenuReport(const TSchemeOptions2& menu);

// What in the menu's global settings works but is likely a mistake, one line each: a mechanism
// code (SettingCommand) that the mechanism table does not know, whose printer the tools treat as
// any other mechanism. A warning, never a rule error.
QStringList MenuWarnings(const TSchemeOptions2& menu);

// Empty for a file that holds a menu; otherwise why it is none (a binary file, a text of
// another kind): a menu has its global settings or an item list. The program would load such
// a file as a menu of no items, which a check must not take for a clean menu.
QString WhyNoMenu(const QString& file);

}  // namespace ps
