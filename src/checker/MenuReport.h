#pragma once

#include <QString>

namespace ps {

class TSchemeOptions2;

// A readable listing of a loaded menu: global settings, page-switch descriptors, and every page
// with its items, instructions and value titles, in the program language.
QString MenuReport(const TSchemeOptions2& menu);

// Empty for a file that holds a menu; otherwise why it is none (a binary file, a text of
// another kind): a menu has its global settings or an item list. The program would load such
// a file as a menu of no items, which a check must not take for a clean menu.
QString WhyNoMenu(const QString& file);

}  // namespace ps
