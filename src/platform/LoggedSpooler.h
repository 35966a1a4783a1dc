#pragma once

// A spooler that writes each RAW job to the exchange log (route raw: the bytes sent, no reply,
// refused when the spooler would not take the job) and hands everything else to the spooler
// it wraps.

#include "platform/Spooler.h"

#include <memory>

namespace ps {

class Clock;
class ExchangeLog;

class LoggedSpooler final : public Spooler {
public:
    LoggedSpooler(std::unique_ptr<Spooler> spooler, ExchangeLog& log, Clock& clock)
        : m_spooler(std::move(spooler)), m_log(log), m_clock(clock) {}

    bool OpenPrinter(const QString& printerName) override { return m_spooler->OpenPrinter(printerName); }
    std::optional<SpoolerPrinter> GetPrinter(const QString& printerName) override {
        return m_spooler->GetPrinter(printerName);
    }
    int ActiveJobCount(const QString& printerName) override { return m_spooler->ActiveJobCount(printerName); }
    bool SendRawJob(const QString& printerName, const QByteArray& data, const QString& documentName) override;
    QString DriverDirectory() override { return m_spooler->DriverDirectory(); }
    QStringList DriverDirectories() override { return m_spooler->DriverDirectories(); }
    std::optional<QByteArray> GetTimeData(const QString& printerName) override {
        return m_spooler->GetTimeData(printerName);
    }
    bool SetTimeData(const QString& printerName, const QByteArray& data) override {
        return m_spooler->SetTimeData(printerName, data);
    }
    std::optional<QStringList> PrinterNames() override { return m_spooler->PrinterNames(); }
    std::optional<std::vector<NamedSpoolerPrinter>> Printers() override { return m_spooler->Printers(); }

private:
    std::unique_ptr<Spooler> m_spooler;
    ExchangeLog& m_log;
    Clock& m_clock;
};

}  // namespace ps
