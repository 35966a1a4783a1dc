#pragma once

// One fixed command to the context's printer over the driver data channel, as one exchange
// (ExchangeScope): the bytes the driver delivered, at most replyLength of them (none for a
// command that wants no reply), or nothing when the channel reports failure. The tools that send
// fixed commands (drying time, counters) use it; decoding the reply is theirs.

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace ps {

struct AppContext;

std::optional<QByteArray> DriverQuery(AppContext& context, const QByteArray& command, std::int32_t replyLength);

}  // namespace ps
