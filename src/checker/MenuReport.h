#pragma once

#include <QString>

namespace ps {

class TSchemeOptions2;

// A readable listing of a loaded menu: global settings, page-switch descriptors, and every page
// with its items, instructions and value titles, in the program language.
QString MenuReport(const TSchemeOptions2& menu);

}  // namespace ps
