#pragma once

// A tool's fixed command through the driver data channel, to the context's printer, as one
// exchange with the printer (ExchangeScope): sent alone, or sent with its reply read into a buffer
// of the reply's own size. Every tool that sends fixed commands uses it; decoding is the tool's.

#include "comm/PrinterAnswer.h"

#include <QByteArray>

namespace ps {

struct AppContext;

// No reply wanted: whether the driver sent the command.
Delivery SendDriverCommand(AppContext& context, const QByteArray& command);

// The reply bytes the driver delivered (at most replyLength), or why there are none.
PrinterAnswer<QByteArray> RequestThroughDriver(AppContext& context, const QByteArray& command, qsizetype replyLength);

}  // namespace ps
