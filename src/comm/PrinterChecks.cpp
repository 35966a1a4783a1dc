/*
 * Asks the driver channel for the printer's port and online state, and turns a USB port name into
 * a device index whose status byte the busy test compares.
 */
#include "comm/PrinterChecks.h"

#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"
#include "comm/USBPrinterPort.h"
#include "platform/PortKind.h"
#include "platform/PortLibrary.h"
#include "platform/UsbPortStatus.h"
#include "protocol/MaintenanceCommands.h"

namespace ps {

PrinterAnswer<QString> OnlinePrinterPort(AppContext& context) {
    QString port;
    bool online = false;
    // Kept as soon as the port lookup succeeds, so also for an offline printer.
    if (GetPrinterPort(context, context.printerName, port, online)) context.currentPortName = port;
    if (!online) return NoAnswer::Offline;
    return port;
}

std::optional<std::uint8_t> UsbStatusByte(AppContext& context, const QString& portName) {
    if (!IsUsbPortName(portName) || context.ports == nullptr || context.usbStatus == nullptr) return std::nullopt;
    const ExchangeScope scope(context);
    const std::int32_t index = FindUSBPrinterIndex(*context.ports, portName);
    if (index < 0) return std::nullopt;
    return context.usbStatus->PortStatusOfDevice(context.ports->GetUSBPrintFileName(index));
}

bool PrinterIsBusy(AppContext& context, const QString& portName) {
    // nullopt equals no value, so a printer without a status byte counts as not busy.
    return UsbStatusByte(context, portName) == maintenance::kStatusBusy;
}

}  // namespace ps
