/*
 * Sends one command over the driver channel inside an exchange scope and returns the reply cut to
 * the delivered count.
 */
#include "comm/DriverQuery.h"

#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"

#include <algorithm>

namespace ps {

std::optional<QByteArray> DriverQuery(AppContext& context, const QByteArray& command, std::int32_t replyLength) {
    const ExchangeScope scope(context);
    // A negative length becomes 0, giving an empty buffer.
    std::int32_t length = std::max(replyLength, 0);
    QByteArray reply(length, '\0');
    if (!DriverWriteAndRead(context, context.printerName, command, length, reply)) return std::nullopt;
    return reply.left(length);
}

}  // namespace ps
