#pragma once

// The print spooler as the program needs it: printer facts (port name, driver name, online),
// the active job count, RAW jobs, the driver data folder, and the per-printer "TimeData" value.
// Backends: CUPS (libcups) and a built-in spooler whose printers are declared in an INI file.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ps {

struct SpoolerPrinter {
    // The queue's device URI with its scheme in capitals: "USB://Quillory/TX-300?serial=A1",
    // "SOCKET://127.0.0.1:9100", "SERIAL:/dev/ttyS0?baud=9600", "PARALLEL:/dev/lp0".
    QString portName;
    // "printer-make-and-model", for example "Quillory TX-300".
    QString driverName;
    // False when the queue is stopped (paused), like a printer set to work offline.
    bool online = false;
};

struct NamedSpoolerPrinter {
    QString name;
    SpoolerPrinter printer;
};

class Spooler {
public:
    virtual ~Spooler() = default;
    // True when the spooler knows the printer. The empty name opens the local server: true.
    virtual bool OpenPrinter(const QString& printerName) = 0;
    // nullopt for a printer the spooler does not know.
    virtual std::optional<SpoolerPrinter> GetPrinter(const QString& printerName) = 0;
    // Number of the printer's active (pending, held or processing) jobs; 0 for the local server.
    virtual int ActiveJobCount(const QString& printerName) = 0;
    // Prints the bytes unchanged as one RAW job under the document name.
    virtual bool SendRawJob(const QString& printerName, const QByteArray& data, const QString& documentName) = 0;
    // The folder whose subfolder "3" holds the drivers' menu files.
    virtual QString DriverDirectory() = 0;
    // The folders a driver's menu file is looked for in, in order (the first that holds it
    // wins); DriverDirectory() is the first.
    virtual QStringList DriverDirectories() { return {DriverDirectory()}; }
    // The printer's "TimeData" bytes; nullopt when none are stored.
    virtual std::optional<QByteArray> GetTimeData(const QString& printerName) = 0;
    virtual bool SetTimeData(const QString& printerName, const QByteArray& data) = 0;
    // The names of every printer the spooler knows; nullopt when the spooler cannot be asked.
    virtual std::optional<QStringList> PrinterNames() { return std::nullopt; }
    // Every printer with its facts as they are now, for a listing: one question where the
    // spooler can answer so (a print server of hundreds of queues), else a question a printer.
    // nullopt when the spooler cannot be asked.
    virtual std::optional<std::vector<NamedSpoolerPrinter>> Printers() {
        const std::optional<QStringList> names = PrinterNames();
        if (!names) return std::nullopt;
        std::vector<NamedSpoolerPrinter> printers;
        for (const QString& name : *names)
            if (std::optional<SpoolerPrinter> printer = GetPrinter(name))
                printers.push_back({name, std::move(*printer)});
        return printers;
    }
};

}  // namespace ps
