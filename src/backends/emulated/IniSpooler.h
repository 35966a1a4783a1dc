#pragma once

// The built-in spooler: printers declared in a small INI file, for running without a CUPS
// server (with the emulator, for example). One section per printer (names match without regard
// to case):
//
//   [Printer TX-300]
//   Port=SOCKET://127.0.0.1:9100
//   Driver=Quillory TX-300
//   Offline=0
//   Jobs=0
//
// Port is spelled like a CUPS port name (USB://..., SOCKET://..., SERIAL:..., PARALLEL:..., a
// path); Driver is the driver name; Offline=1 makes the printer work offline; Jobs is the number
// of active jobs the queue claims to hold (0 when missing). Lines starting with ';' are comments.
//
// The file is read again on every call. RAW jobs go straight to the port's device: USB ports
// (the name contains "USB") through the USB job sink, all others through the device transport.

#include "backends/common/TimeDataStore.h"
#include "platform/DeviceTransport.h"
#include "platform/Spooler.h"

#include <functional>
#include <memory>

namespace ps {

// Writes a job's bytes to the USB device behind the port name; false when that failed.
using UsbJobSink = std::function<bool(const QString& portName, const QByteArray& data)>;

struct IniSpoolerOptions {
    QString iniPath;
    std::shared_ptr<DeviceTransport> transport;  // for every port but USB
    UsbJobSink usbJobSink;                       // may be empty: jobs to USB ports then fail
    QString driverDirectory;                     // empty: DefaultDriverDirectory()
    QString stateDirectory;                      // empty: DefaultSpoolerStateDirectory()
    int writeTimeoutMs = 10000;                  // a device that takes longer fails the job
    QStringList laterDriverDirectories = {};     // searched after driverDirectory for a driver's menu file
};

class IniSpooler : public Spooler {
public:
    explicit IniSpooler(IniSpoolerOptions options);

    bool OpenPrinter(const QString& printerName) override;
    std::optional<SpoolerPrinter> GetPrinter(const QString& printerName) override;
    int ActiveJobCount(const QString& printerName) override;
    // Fails for a printer that works offline: there is no queue to hold the job.
    bool SendRawJob(const QString& printerName, const QByteArray& data, const QString& documentName) override;
    QString DriverDirectory() override;
    QStringList DriverDirectories() override;
    std::optional<QByteArray> GetTimeData(const QString& printerName) override;
    bool SetTimeData(const QString& printerName, const QByteArray& data) override;
    std::optional<QStringList> PrinterNames() override;

private:
    struct Declared {
        SpoolerPrinter printer;
        int jobs = 0;
    };
    std::optional<Declared> Find(const QString& printerName) const;

    IniSpoolerOptions m_options;
    TimeDataStore m_timeData;
};

}  // namespace ps
