#pragma once

// What every dialog asks before it talks to the printer: whether the spooler knows the printer
// and it is online (its port), and whether a USB printer's status byte says it is still
// working. The answers only; the windows say what they mean (widgets/PrinterCheckBoxes).

#include "comm/PrinterAnswer.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace ps {

struct AppContext;

// The context's printer's port (also made the context's current port name) when the spooler
// knows it and it is online; Offline otherwise.
PrinterAnswer<QString> OnlinePrinterPort(AppContext& context);

// The status byte of the USB printer on that port (ports whose name has "USB", found among the
// devices the port library lists); nullopt on other ports or when the printer does not answer.
std::optional<std::uint8_t> UsbStatusByte(AppContext& context, const QString& portName);

// Whether the status byte says the printer is busy (1F).
bool PrinterIsBusy(AppContext& context, const QString& portName);

}  // namespace ps
