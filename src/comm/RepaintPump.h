#pragma once

// After a read the please-wait window stays up for about half a second, repainting: 51 passes
// of sleep 0 ms, event processing and sleep 10 ms, on the program's clock.

namespace ps {

struct AppContext;

void LetWaitingWindowRepaint(AppContext& context);

}  // namespace ps
