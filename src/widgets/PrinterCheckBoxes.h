#pragma once

// The checks every dialog makes before it talks to the printer, each with its message: the
// printer check (the spooler knows the printer and it is online) and the busy check (a USB
// printer's status byte says it is still working).

#include "comm/PrinterChecks.h"

#include <QString>

namespace ps {

struct AppContext;

// The context's printer is known to the spooler and online: portName (and the context's current
// port name) get its port. Otherwise says PrinterNotFound (HintTitle, error icon).
bool CheckPrinterOnline(AppContext& context, QString& portName);

// False, after saying WaitingForPrinterWork (HintTitle, error icon), when the status byte says
// the printer is busy (1F).
bool CheckPrinterNotBusy(AppContext& context, const QString& portName);

// Both checks, in that order.
bool CheckPrinterReady(AppContext& context, QString& portName);

}  // namespace ps
