/*
 * Reaches the printer through the context's spooler, driver and shared memory, any of which may be
 * null and then makes the call fail. The simple calls look the printer up or open it first and
 * pass the result on. The data channel exchange fills a shared block with the command, has the
 * driver work on it by name, and takes the reply from the same block. The lengths that go in and
 * come out are bounded by the block's data area, since both sides use the one area for command and
 * reply.
 */
#include "comm/DriverChannel.h"

#include "comm/AppContext.h"
#include "platform/PrinterDriver.h"
#include "platform/SharedBlock.h"
#include "platform/Spooler.h"

#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace ps {

// Session 2 gives Session\2\QYPRW_APP1.
QString DriverChannelName(int sessionId) {
    return QStringLiteral("Session\\%1\\QYPRW_APP1").arg(sessionId);
}

bool GetPrinterPort(AppContext& context, const QString& printerName, QString& portName, bool& online) {
    if (context.spooler == nullptr) return false;
    const std::optional<SpoolerPrinter> printer = context.spooler->GetPrinter(printerName);
    if (!printer) return false;
    portName = printer->portName;
    online = printer->online;
    return true;
}

// Only the first blank splits the name: "Maker Model 12" gives "Model 12".
QString DriverModel(const QString& driverName) {
    const qsizetype blank = driverName.indexOf(QLatin1Char(' '));
    return blank < 0 ? driverName : driverName.mid(blank + 1);
}

QString MenuFileNameOfModel(QString model) {
    // The model comes from the spooler or the printer: it names a file in a folder, never a path.
    model.replace(QLatin1Char('/'), QLatin1Char('_'));
    // With both separators replaced, a model "A/B\C" names the file A_B_C_Settings.Dat.
    model.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return model + QStringLiteral("_Settings.Dat");
}

bool GetDriverMenuFileName(AppContext& context, const QString& printerName, QString& menuFile) {
    if (context.spooler == nullptr) return false;
    const std::optional<SpoolerPrinter> printer = context.spooler->GetPrinter(printerName);
    if (!printer) return false;
    menuFile = DriverMenuFileName(*context.spooler, printer->driverName);
    return true;
}

QString DriverMenuFileName(Spooler& spooler, const QString& driverName) {
    // For a driver named "Maker M5" this is /3/M5_Settings.Dat, to be put behind each driver
    // folder in turn.
    const QString name = QStringLiteral("/3/") + MenuFileNameOfModel(DriverModel(driverName));
    // The first driver folder that holds the model's file; when none does, the first folder's
    // path, which the loader then reports as missing.
    for (const QString& folder : spooler.DriverDirectories())
        if (QFileInfo(folder + name).isFile()) return folder + name;
    return spooler.DriverDirectory() + name;
}

// Returns made before the driver is asked leave replyLength and reply as they were; after that
// replyLength is overwritten, even when the exchange failed. The command is copied into the block
// before reply is touched, which is what lets both be one object.
Delivery DriverWriteAndRead(AppContext& context, const QString& printerName, const QByteArray& command,
                            std::int32_t& replyLength, QByteArray& reply) {
    namespace b = driver_block;
    if (context.spooler == nullptr) return NoAnswer::NoSpooler;
    if (!context.spooler->OpenPrinter(printerName))
        // A spooler that cannot list its printers is not there to ask.
        return context.spooler->PrinterNames() ? NoAnswer::Offline : NoAnswer::NoSpooler;
    if (context.driver == nullptr || context.sharedMemory == nullptr) return NoAnswer::NotDelivered;
    SharedMemory& memory = *context.sharedMemory;
    const int session = memory.SessionId();
    if (session < 0) return NoAnswer::NotDelivered;
    const QString name = DriverChannelName(session);
    // This test bounds the copy of the command into the data area further down.
    if (command.size() > b::kDataSize) return NoAnswer::BadCommand;
    const std::unique_ptr<SharedBlock> block = memory.Open(name, b::kSize, nullptr);
    if (!block) return NoAnswer::NotDelivered;
    // The block lives for this exchange only: nothing is left behind in /dev/shm.
    const struct RemoveOnExit {
        SharedMemory& memory;
        const QString& name;
        // Runs on every way out from here on. It is declared after block, so the name is removed
        // first and the block released afterwards.
        ~RemoveOnExit() { memory.Remove(name); }
    } removeOnExit{memory, name};

    char* data = block->Data();
    const auto put32 = [data](qsizetype offset, std::uint32_t value) { qToLittleEndian(value, data + offset); };
    // A negative wish is stored as 0 and one beyond the data area as kDataSize. The caller's
    // replyLength itself is not changed here.
    put32(b::kReplyLength, static_cast<std::uint32_t>(std::clamp<std::int64_t>(replyLength, 0, b::kDataSize)));
    // The name area holds 31 characters and the terminating zero.
    const QString shownName = printerName.left(b::kPrinterNameBytes / 2 - 1);
    // Clearing the whole area first supplies the terminating zero, whatever the length of the name
    // written over it.
    std::memset(data + b::kPrinterName, 0, b::kPrinterNameBytes);
    for (qsizetype i = 0; i < shownName.size(); ++i)
        qToLittleEndian(static_cast<std::uint16_t>(shownName[i].unicode()), data + b::kPrinterName + 2 * i);
    put32(b::kWriteLength, static_cast<std::uint32_t>(command.size()));
    put32(b::kBlockSize, static_cast<std::uint32_t>(b::kSize));
    if (!command.isEmpty()) std::memcpy(data + b::kData, command.constData(), static_cast<size_t>(command.size()));

    // Kept aside because replyLength is replaced by the copied count before the last case below
    // needs the wanted one.
    const std::int32_t wanted = replyLength;
    // The driver gets the full printer name; only the copy inside the block is shortened.
    const std::optional<std::uint32_t> answer = context.driver->QueryValue(printerName, name);
    const std::uint32_t delivered = qFromLittleEndian<std::uint32_t>(data + b::kReplyLength);
    // The driver's count is bounded by the data area and by the caller's buffer.
    const auto copy = static_cast<std::int32_t>(
        std::min<std::int64_t>({static_cast<std::int64_t>(delivered), b::kDataSize, reply.size()}));
    // If the driver reports 40 bytes and reply holds 32, then 32 are copied and replyLength
    // becomes 32. An empty reply takes nothing, however much the driver reports.
    if (copy > 0) std::memcpy(reply.data(), data + b::kData, static_cast<size_t>(copy));
    replyLength = copy;
    if (!answer) return NoAnswer::NotDelivered;
    // A low byte other than zero means success, even if no reply bytes came: 0x0101 is Delivered,
    // while 0x0100 goes on to the reason.
    if ((*answer & 0xFF) != 0) return Delivered{};
    switch (driver_answer::ReasonOf(*answer)) {
        case driver_answer::kNotDelivered: return NoAnswer::NotDelivered;
        case driver_answer::kNoReply: return NoAnswer::TimedOut;
        // Without a stated reason the wish decides: 16 bytes wanted give TimedOut, 0 wanted give
        // NotDelivered.
        default: return wanted > 0 ? NoAnswer::TimedOut : NoAnswer::NotDelivered;  // a driver that does not say
    }
}

void EndDriverWork(AppContext& context, const QString& printerName) {
    if (context.driver != nullptr) context.driver->EndWork(printerName);
}

bool SetPrinterTimeData(AppContext& context, const QString& printerName, const QByteArray& data) {
    if (context.spooler == nullptr || !context.spooler->OpenPrinter(printerName)) return false;
    return context.spooler->SetTimeData(printerName, data);
}

// A stored value that is empty still returns true; false means there was no spooler, printer or
// value, and data is then unchanged. A negative maxBytes counts as 0.
bool GetPrinterTimeData(AppContext& context, const QString& printerName, QByteArray& data, qsizetype maxBytes) {
    if (context.spooler == nullptr || !context.spooler->OpenPrinter(printerName)) return false;
    const std::optional<QByteArray> stored = context.spooler->GetTimeData(printerName);
    if (!stored) return false;
    data = stored->left(std::max<qsizetype>(maxBytes, 0));
    return true;
}

bool SendPrintTestJob(AppContext& context, const QString& printerName, const QByteArray& data) {
    if (context.spooler == nullptr || !context.spooler->OpenPrinter(printerName)) return false;
    // A job the spooler refuses is reported, not taken for printed.
    return context.spooler->SendRawJob(printerName, data, QStringLiteral("Print test"));
}

bool SendRawJob(AppContext& context, const QString& printerName, const QByteArray& data, const QString& documentName) {
    if (context.spooler == nullptr || !context.spooler->OpenPrinter(printerName)) return false;
    return context.spooler->SendRawJob(printerName, data, documentName);
}

}  // namespace ps
