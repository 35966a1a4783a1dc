#include "comm/ToolSteps.h"

#include "comm/AppContext.h"
#include "comm/DriverCommand.h"
#include "comm/SchemeExchange.h"
#include "platform/Clock.h"
#include "protocol/InkDryCommands.h"
#include "protocol/PrinterClockCommands.h"

namespace ps::toolstep {

std::optional<std::int32_t> ReadCounter(AppContext& context, counters::Counter counter,
                                        Pause pause) {
    if (pause == Pause::MenuPauseFirst && context.menu)
        context.clock.SleepMs(MenuWaitMs(context.menu->GlobalInfos().SleepBeforeRead));
    const std::optional<QByteArray> reply =
        RequestThroughDriver(context, counters::Query(counter), counters::ReplyLength(counter));
    // A reply too short to hold the value, or another query's, is a failed query.
    return reply ? counters::DecodeReply(*reply, counter) : std::nullopt;
}

std::optional<std::int32_t> ReadFourInkTotalPages(AppContext& context) {
    const std::optional<QByteArray> reply =
        RequestThroughDriver(context, counters::Query(counters::Counter::TotalPages),
                             counters::kFourInkTotalReplyLength);
    return reply ? counters::DecodeReply(*reply, counters::Counter::TotalPages) : std::nullopt;
}

std::optional<std::uint32_t> ReadDryTime(AppContext& context, QStringView mechanism) {
    const std::optional<QByteArray> reply =
        RequestThroughDriver(context, inkdry::ReadRequest(), inkdry::kReadReplyLength);
    return reply ? inkdry::DecodeReply(*reply, mechanism) : std::nullopt;
}

bool SetDryTime(AppContext& context, int position, QStringView mechanism) {
    return SendDriverCommand(context, inkdry::SetCommand(position, mechanism));
}

std::optional<std::uint32_t> ReadClock(AppContext& context) {
    const std::optional<QByteArray> reply =
        RequestThroughDriver(context, printerclock::ReadRequest(), printerclock::kReadReplyLength);
    return reply ? printerclock::DecodeReply(*reply) : std::nullopt;
}

bool SetClock(AppContext& context, std::uint32_t value) {
    return SendDriverCommand(context, printerclock::SetCommand(value));
}

bool SendLock(AppContext& context, lock::LockAction action) {
    return SendDriverCommand(context, lock::LockCommand(action));
}

}  // namespace ps::toolstep
