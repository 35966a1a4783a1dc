#pragma once

// What a CUPS filter gives the shared exchange code as its spooler and its device: the one
// queue it runs for, online, on a port of its own ("CUPS-JOB:"), whose "device" is the job's
// printer line. A "RAW job" (a nozzle-check print file) is written to the same line, so it
// reaches the printer inside the running job instead of queueing behind it.

#include "platform/DeviceTransport.h"
#include "platform/Spooler.h"

#include <QString>
#include <QStringList>

namespace ps {

class PrinterLine;

inline const QString kJobPortName = QStringLiteral("CUPS-JOB:");

class JobSpooler final : public Spooler {
public:
    // driverName: the queue's make and model ("Quillory TX-300"); driverFolders: where the
    // drivers' menu files are looked for, first first.
    JobSpooler(QString printerName, QString driverName, QStringList driverFolders, PrinterLine& line)
        : m_printer(std::move(printerName)),
          m_driverName(std::move(driverName)),
          m_driverFolders(std::move(driverFolders)),
          m_line(line) {}

    bool OpenPrinter(const QString& printerName) override;
    std::optional<SpoolerPrinter> GetPrinter(const QString& printerName) override;
    int ActiveJobCount(const QString&) override { return 0; }
    bool SendRawJob(const QString& printerName, const QByteArray& data, const QString& documentName) override;
    QString DriverDirectory() override { return m_driverFolders.value(0); }
    QStringList DriverDirectories() override { return m_driverFolders; }
    // The clean record belongs to the program's own per-user store; a job keeps none.
    std::optional<QByteArray> GetTimeData(const QString&) override { return std::nullopt; }
    bool SetTimeData(const QString&, const QByteArray&) override { return false; }
    std::optional<QStringList> PrinterNames() override { return QStringList{m_printer}; }

private:
    QString m_printer;
    QString m_driverName;
    QStringList m_driverFolders;
    PrinterLine& m_line;
};

class JobLineTransport final : public DeviceTransport {
public:
    explicit JobLineTransport(PrinterLine& line) : m_line(line) {}
    std::unique_ptr<DeviceConnection> Connect(const QString& portName, QString* error) override;

private:
    PrinterLine& m_line;
};

}  // namespace ps
