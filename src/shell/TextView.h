#pragma once

#include <QString>

namespace ps {

struct AppContext;

// Until the windows arrive: the current page as text, with the values read from a USB printer
// (the title and current value of every item, as the main view shows them).
QString PageAsText(AppContext& context);

}  // namespace ps
