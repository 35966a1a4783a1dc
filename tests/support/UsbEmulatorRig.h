#pragma once

// Emulated USB printers on a fake clock, plugged into an EmulatedUsbBus, with the port library
// over them: the real parts of the USB route, without hardware and without real waits.

#include "backends/emulated/EmulatedUsbBus.h"
#include "platform/UsbPortLibrary.h"

#include "emulator/Clock.h"
#include "emulator/PrinterProfile.h"
#include "emulator/VirtualPrinter.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ps::test {

struct UsbEmulatorRig {
    // One printer per serial number, plugged in in that order.
    explicit UsbEmulatorRig(const QStringList& serials = {QStringLiteral("QY20240001")}) {
        for (const QString& serial : serials) {
            emu::PrinterProfile profile;
            profile.serial = serial;
            profile.AddBuiltInItems();
            printers.push_back(std::make_unique<emu::VirtualPrinter>(std::move(profile), printerClock));
            bus.AddPrinter(*printers.back());
        }
    }

    emu::FakeClock printerClock;
    std::vector<std::unique_ptr<emu::VirtualPrinter>> printers;
    EmulatedUsbBus bus;
    UsbPortLibrary ports{bus};
};

// The ink drying time query and the start of its reply.
inline QByteArray DryingTimeQuery() {
    return QByteArray::fromHex("1b1d1e12091b1d1f");
}
inline QByteArray DryingTimeReplyStart() {
    return QByteArray::fromHex("1b1d1e1209");
}

}  // namespace ps::test
