/*
 * Looks the context's printer up in the spooler and reads a USB printer's status byte, so that a
 * dialog can stop early with a message. CheckPrinterReady runs the online check first because the
 * busy check needs the port name it fills in.
 */
#include "comm/PrinterChecks.h"

#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"
#include "protocol/MaintenanceCommands.h"
#include "comm/USBPrinterPort.h"
#include "platform/PortKind.h"
#include "platform/PortLibrary.h"
#include "platform/Ui.h"
#include "platform/UsbPortStatus.h"

namespace ps {

bool CheckPrinterOnline(AppContext& context, QString& portName) {
    QString port;
    bool online = false;
    // A known but offline printer still updates currentPortName; the caller's portName changes
    // only on success.
    if (GetPrinterPort(context, context.printerName, port, online)) context.currentPortName = port;
    if (!online) {
        context.ui.MessageBox(context.messages.PrinterNotFound, context.messages.HintTitle, MsgIcon::Error);
        return false;
    }
    portName = port;
    return true;
}

std::optional<std::uint8_t> UsbStatusByte(AppContext& context, const QString& portName) {
    if (!IsUsbPortName(portName) || context.ports == nullptr || context.usbStatus == nullptr) return std::nullopt;
    const ExchangeScope scope(context);
    const std::int32_t index = FindUSBPrinterIndex(*context.ports, portName);
    if (index < 0) return std::nullopt;
    return context.usbStatus->PortStatusOfDevice(context.ports->GetUSBPrintFileName(index));
}

bool CheckPrinterNotBusy(AppContext& context, const QString& portName) {
    // An empty optional never equals the busy value, so a non-USB port or a silent printer counts
    // as not busy.
    if (UsbStatusByte(context, portName) != maintenance::kStatusBusy) return true;
    context.ui.MessageBox(context.messages.WaitingForPrinterWork, context.messages.HintTitle, MsgIcon::Error);
    return false;
}

bool CheckPrinterReady(AppContext& context, QString& portName) {
    return CheckPrinterOnline(context, portName) && CheckPrinterNotBusy(context, portName);
}

}  // namespace ps
