#include "comm/RepaintPump.h"

#include "comm/AppContext.h"
#include "comm/ExchangeScope.h"
#include "platform/Clock.h"
#include "platform/Ui.h"

namespace ps {

namespace {
constexpr int kRepaintPasses = 51;
constexpr int kRepaintSleepMs = 10;
}  // namespace

void LetWaitingWindowRepaint(AppContext& context) {
    for (int pass = 0; pass < kRepaintPasses; ++pass) {
        context.clock.SleepMs(0);
        context.ui.ProcessEvents();
        context.clock.SleepMs(kRepaintSleepMs);
    }
}

bool ReadWithWaitingWindow(AppContext& context, const std::function<bool()>& read) {
    // Clicks during the read and the repaint after it wait until the value is shown.
    const ExchangeScope scope(context);
    context.ui.BeginWait();
    const bool ok = read && read();
    if (ok) LetWaitingWindowRepaint(context);
    context.ui.EndWait();
    return ok;
}

}  // namespace ps
