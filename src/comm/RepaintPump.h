#pragma once

// After a read the please-wait window stays up for about half a second, repainting: 51 passes
// of sleep 0 ms, event processing and sleep 10 ms, on the program's clock.

#include <functional>

namespace ps {

struct AppContext;

void LetWaitingWindowRepaint(AppContext& context);

// A read from the printer with the please-wait window up, as one exchange (ExchangeScope):
// shown, the read, the half-second repaint when the read succeeded, hidden. The read's result.
bool ReadWithWaitingWindow(AppContext& context, const std::function<bool()>& read);

}  // namespace ps
