#pragma once

// The spooler on a CUPS server through libcups. Each call connects, asks and disconnects;
// nothing is cached, so a queue paused a moment ago reads as offline now. A queue's facts are
// asked of that queue by name, so that a question costs the same on a print server of
// hundreds of queues as on a desk.

#include "backends/common/TimeDataStore.h"
#include "backends/linux/CupsConnection.h"
#include "platform/Spooler.h"

namespace ps {

struct CupsSpoolerOptions {
    // "host:port", a domain socket path, or empty for CUPS_SERVER / the client configuration.
    QString server;
    // Empty: DefaultDriverDirectory().
    QString driverDirectory;
    // Where "TimeData" files are kept. Empty: DefaultSpoolerStateDirectory().
    QString stateDirectory;
    // Bounds connecting to the server and every wait for its answer.
    int timeoutMs = 10000;
    // Searched after driverDirectory for a driver's menu file.
    QStringList laterDriverDirectories = {};
};

class CupsSpooler : public Spooler {
public:
    explicit CupsSpooler(CupsSpoolerOptions options = {});

    bool OpenPrinter(const QString& printerName) override;
    std::optional<SpoolerPrinter> GetPrinter(const QString& printerName) override;
    int ActiveJobCount(const QString& printerName) override;
    bool SendRawJob(const QString& printerName, const QByteArray& data, const QString& documentName) override;
    QString DriverDirectory() override;
    QStringList DriverDirectories() override;
    std::optional<QByteArray> GetTimeData(const QString& printerName) override;
    bool SetTimeData(const QString& printerName, const QByteArray& data) override;
    std::optional<QStringList> PrinterNames() override;
    std::optional<std::vector<NamedSpoolerPrinter>> Printers() override;

private:
    CupsServerAddress m_server;
    QString m_driverDirectory;
    QStringList m_laterDriverDirectories;
    TimeDataStore m_timeData;
    int m_timeoutMs;
};

}  // namespace ps
