#include "comm/DriverCommand.h"

#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"

namespace ps {

Delivery SendDriverCommand(AppContext& context, const QByteArray& command) {
    const ExchangeScope scope(context);
    std::int32_t replyLength = 0;
    QByteArray unused;
    return DriverWriteAndRead(context, context.printerName, command, replyLength, unused);
}

PrinterAnswer<QByteArray> RequestThroughDriver(AppContext& context, const QByteArray& command, qsizetype replyLength) {
    const ExchangeScope scope(context);
    // The reply gets a buffer of its own size: it may be longer than the command.
    QByteArray reply(replyLength, '\0');
    auto length = static_cast<std::int32_t>(replyLength);
    const Delivery exchanged = DriverWriteAndRead(context, context.printerName, command, length, reply);
    if (!exchanged) return exchanged.Failed<QByteArray>();
    reply.truncate(length);
    return reply;
}

}  // namespace ps
