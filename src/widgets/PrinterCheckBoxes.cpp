/*
 * Turns the printer checks' results into a yes or no, showing the error box here so that a caller
 * only has to stop on false.
 */
#include "widgets/PrinterCheckBoxes.h"

#include "comm/AppContext.h"
#include "platform/Ui.h"

namespace ps {

bool CheckPrinterOnline(AppContext& context, QString& portName) {
    const PrinterAnswer<QString> port = OnlinePrinterPort(context);
    if (!port) {
        context.ui.MessageBox(context.messages.PrinterNotFound, context.messages.HintTitle, MsgIcon::Error);
        return false;
    }
    // Reached only on success; a failed check leaves the caller's portName untouched.
    portName = *port;
    return true;
}

bool CheckPrinterNotBusy(AppContext& context, const QString& portName) {
    if (!PrinterIsBusy(context, portName)) return true;
    context.ui.MessageBox(context.messages.WaitingForPrinterWork, context.messages.HintTitle, MsgIcon::Error);
    return false;
}

bool CheckPrinterReady(AppContext& context, QString& portName) {
    // The order matters: the busy check uses the port the online check fills in, and && skips it
    // after a failure, so at most one box appears.
    return CheckPrinterOnline(context, portName) && CheckPrinterNotBusy(context, portName);
}

}  // namespace ps
