/*
 * Exercises the emulated USB bus through its public calls, with virtual printers in place of
 * hardware. Refresh takes a snapshot of the printers, and Open and PortStatus take an index into
 * it, so a test refreshes before it expects either to succeed. Faults are set on the printers the
 * rig holds, and read time-outs run on the rig's printer clock. One test also compares the names
 * with those the libusb backend gives the same device.
 */
#include "backends/emulated/EmulatedUsbBus.h"

#include "backends/linux/LibusbBus.h"
#include "comm/USBPrinterPort.h"
#include "support/FakeLibusbApi.h"
#include "support/UsbEmulatorRig.h"

#include "emulator/FaultPlan.h"

#include <gtest/gtest.h>

namespace ps::test {
namespace {

TEST(EmulatedUsbBusTest, NamesEachPrinterFromItsDeviceId) {
    UsbEmulatorRig rig({QStringLiteral("QY20240001"), QStringLiteral("QY20240002")});
    const std::vector<UsbDeviceInfo> devices = rig.bus.Refresh();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].portName, QStringLiteral("USB://Quillory/TX-300?serial=QY20240001"));
    EXPECT_EQ(devices[1].portName, QStringLiteral("USB://Quillory/TX-300?serial=QY20240002"));
    // The list keeps the order in which the rig was given its serials, so index 1 is QY20240002,
    // and that serial has to be recoverable from the path alone.
    EXPECT_EQ(SerialFromDevicePath(devices[1].devicePath), QStringLiteral("QY20240002"));
    EXPECT_NE(devices[0].devicePath, devices[1].devicePath);
    EXPECT_TRUE(devices[0].deviceId.startsWith("MFG:Quillory;MDL:TX-300;"));
}

TEST(EmulatedUsbBusTest, NamesAPrinterAsTheLibusbBackendNamesTheSameDevice) {
    UsbEmulatorRig rig;
    const std::vector<UsbDeviceInfo> emulated = rig.bus.Refresh();

    auto usb = std::make_shared<FakeUsbState>();
    // The same device on a real bus: its id, and its serial number in its iSerialNumber string.
    usb->devices.push_back(FakePrinter(4, {}, rig.printers[0]->Profile().serial.toLatin1()));
    // The fake answers with the emulated printer's own id, so a difference in the names can only
    // come from the two buses and not from their input.
    usb->devices.back().deviceIdReply = rig.printers[0]->DeviceId();
    LibusbBus libusb(std::make_unique<FakeLibusbApi>(usb));
    const std::vector<UsbDeviceInfo> real = libusb.Refresh();

    ASSERT_EQ(emulated.size(), 1u);
    ASSERT_EQ(real.size(), 1u);
    EXPECT_EQ(emulated[0].portName, real[0].portName);
    EXPECT_EQ(emulated[0].deviceId, real[0].deviceId);
    // Only the serial inside the paths has to agree; the paths as a whole are not compared.
    EXPECT_EQ(SerialFromDevicePath(emulated[0].devicePath), SerialFromDevicePath(real[0].devicePath));
}

TEST(EmulatedUsbBusTest, AnOpenedDeviceTalksToThePrinter) {
    UsbEmulatorRig rig;
    rig.bus.Refresh();
    std::unique_ptr<UsbDevice> device = rig.bus.Open(0, nullptr);
    ASSERT_NE(device, nullptr);
    const QByteArray query = DryingTimeQuery();
    EXPECT_EQ(device->Write(query, 1000).count, query.size());
    char reply[64] = {};
    const UsbTransfer read = device->Read(reply, sizeof reply, 1000);
    EXPECT_EQ(read.status, UsbStatus::Ok);
    // Only the read.count bytes received are compared, and only their start, which leaves the
    // value that follows it open.
    EXPECT_TRUE(QByteArray(reply, read.count).startsWith(DryingTimeReplyStart()));
}

TEST(EmulatedUsbBusTest, ReadsTimeOutOnThePrintersClock) {
    UsbEmulatorRig rig;
    rig.bus.Refresh();
    std::unique_ptr<UsbDevice> device = rig.bus.Open(0, nullptr);
    ASSERT_NE(device, nullptr);
    const std::int64_t before = rig.printerClock.NowMs();
    char reply[8];
    // Nothing was written, so no reply is pending and the read has to use up its 750 ms, measured
    // on the printer's clock.
    const UsbTransfer read = device->Read(reply, sizeof reply, 750);
    EXPECT_EQ(read.status, UsbStatus::TimedOut);
    EXPECT_EQ(read.count, 0);
    EXPECT_GE(rig.printerClock.NowMs() - before, 750);
}

TEST(EmulatedUsbBusTest, ADroppedConnectionFailsTheRead) {
    UsbEmulatorRig rig;
    emu::FaultPlan faults;
    faults.disconnectAfter = 2;
    rig.printers[0]->SetFaults(faults);
    rig.bus.Refresh();
    std::unique_ptr<UsbDevice> device = rig.bus.Open(0, nullptr);
    ASSERT_NE(device, nullptr);
    device->Write(DryingTimeQuery(), 1000);
    char reply[64];
    UsbTransfer read = device->Read(reply, sizeof reply, 1000);
    // The bytes sent before the drop may arrive as a successful read, and then the failure shows
    // on the next one. If the first read fails already, no second one is made.
    if (read.status == UsbStatus::Ok) read = device->Read(reply, sizeof reply, 1000);  // the two bytes before the drop
    EXPECT_EQ(read.status, UsbStatus::Failed);
}

TEST(EmulatedUsbBusTest, PortStatusIsThePrintersStatusByte) {
    UsbEmulatorRig rig;
    rig.bus.Refresh();
    EXPECT_EQ(rig.bus.PortStatus(0), std::optional<std::uint8_t>(rig.printers[0]->StatusByte()));
    emu::FaultPlan busy;
    busy.busy = true;
    rig.printers[0]->SetFaults(busy);
    // There is no Refresh after the fault is set, so the status must be asked of the printer at
    // the time of the call and not kept from the snapshot.
    EXPECT_EQ(rig.bus.PortStatus(0), std::optional<std::uint8_t>(0x1F));
    // An index outside the list gives no value at all, which keeps it apart from a real status
    // byte of 0.
    EXPECT_EQ(rig.bus.PortStatus(1), std::nullopt);
}

TEST(EmulatedUsbBusTest, APrinterShowsUpFromTheNextRefreshOn) {
    UsbEmulatorRig rig;
    EXPECT_EQ(rig.bus.Open(0, nullptr), nullptr);  // not enumerated yet
    EXPECT_EQ(rig.bus.Refresh().size(), 1u);
    emu::PrinterProfile profile;
    profile.serial = QStringLiteral("OWNED1");
    // The bus takes ownership of this printer, but its list still has one entry, so index 1 stays
    // invalid until the next Refresh.
    rig.bus.AddPrinter(std::make_unique<emu::VirtualPrinter>(std::move(profile), rig.printerClock));
    QString error;
    EXPECT_EQ(rig.bus.Open(1, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    const std::vector<UsbDeviceInfo> devices = rig.bus.Refresh();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1].portName, QStringLiteral("USB://Quillory/TX-300?serial=OWNED1"));
    EXPECT_NE(rig.bus.Open(1, nullptr), nullptr);
}

}  // namespace
}  // namespace ps::test
