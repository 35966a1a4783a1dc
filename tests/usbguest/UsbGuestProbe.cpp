// usbguest-probe: the parts of the USB route that only the windows use, run on the real
// backends inside the USB guest (usbguest_test.sh): the cleaning wait that asks the printer's
// status byte, and the device list with each printer's IEEE 1284 id as GET_DEVICE_ID gave it.
//
//   usbguest-probe devices          one line per USB printer: PORT<TAB>DEVICE-ID<TAB>"opened" or
//                                   why it cannot be opened
//   usbguest-probe clean QUEUE      sends a cleaning to the queue's printer, then waits while it
//                                   reports the cleaning byte; prints each status byte read
//                                   ("status 2A at 812 ms") and the outcome
//
// Exit 0 when the step ran (the guest script judges what it printed), 1 when it could not.

#include "backends/Backends.h"
#include "backends/linux/LinuxEnvironment.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"
#include "comm/StatusWait.h"
#include "comm/USBPrinterPort.h"
#include "menu/GlobalString.h"
#include "platform/Clock.h"
#include "platform/ConsoleUi.h"
#include "platform/Spooler.h"
#include "platform/UsbBus.h"
#include "protocol/MaintenanceCommands.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

QString Hex(std::uint8_t byte) {
    return QString::number(byte, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

void Say(const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

int Devices(ps::Backends& backends) {
    const std::vector<ps::UsbDeviceInfo> devices = backends.usb->Refresh();
    for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
        // Whether the id came from the device itself: only a device the bus can open is asked.
        QString error;
        const bool opened = backends.usb->Open(i, &error) != nullptr;
        Say(devices[static_cast<std::size_t>(i)].portName + QLatin1Char('\t') +
            QString::fromLatin1(devices[static_cast<std::size_t>(i)].deviceId) + QLatin1Char('\t') +
            (opened ? QStringLiteral("opened") : error));
    }
    return 0;
}

int Clean(ps::AppContext& context, const QString& queue) {
    const std::optional<ps::SpoolerPrinter> printer = context.spooler->GetPrinter(queue);
    if (!printer) {
        Say(QStringLiteral("no queue %1").arg(queue));
        return 1;
    }
    context.printerName = queue;
    std::int32_t replyLength = 0;
    QByteArray reply;
    {
        const ps::ExchangeScope scope(context);
        if (!ps::DriverWriteAndRead(context, queue, ps::maintenance::Cleaning(), replyLength, reply)) {
            Say(QStringLiteral("the cleaning command did not go out"));
            return 1;
        }
    }
    ps::TUSBPrinterPort port(*context.ports, *context.usbStatus, context.clock, true);
    const std::int64_t start = context.clock.NowMs();
    const ps::StatusWait::StatusSource status = [&](std::uint8_t& byte) {
        const bool read = port.GetPrinterStatusByte(printer->portName, byte);
        Say(read ? QStringLiteral("status %1 at %2 ms").arg(Hex(byte)).arg(context.clock.NowMs() - start)
                 : QStringLiteral("status unreadable at %1 ms").arg(context.clock.NowMs() - start));
        return read;
    };
    ps::StatusWait wait(context.clock, context.ui, status, [] { return false; });
    const ps::StatusWaitOutcome outcome = wait.WaitWhileBusy(0, ps::maintenance::kStatusCleaning);
    Say(QStringLiteral("outcome last %1 still-busy %2 after %3 ms")
            .arg(Hex(outcome.lastStatus))
            .arg(outcome.stillBusy ? 1 : 0)
            .arg(context.clock.NowMs() - start));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty() || (arguments[0] == QLatin1String("clean") && arguments.size() != 2)) {
        std::fputs("usage: usbguest-probe devices | clean QUEUE\n", stderr);
        return 2;
    }
    ps::LinuxEnvironment env;
    ps::SystemClock clock;
    const std::unique_ptr<ps::Backends> backends = ps::MakeBackendsSayingWhy(
        QStringLiteral("usbguest-probe"), QCoreApplication::applicationDirPath(), env.TempPath());
    if (!backends) return 1;
    if (arguments[0] == QLatin1String("devices")) return Devices(*backends);
    ps::ConsoleUi ui;
    ps::AppContext context(ps::TGlobalString::Load(env.SystemLanguageId()), ui, env, clock);
    ps::ConnectBackends(context, *backends);
    return Clean(context, arguments[1]);
}
