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

}  // namespace ps
