#include "comm/RepaintPump.h"

#include "comm/AppContext.h"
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

}  // namespace ps
