#include "platform/LoggedSpooler.h"

#include "base/ExchangeLog.h"
#include "platform/Clock.h"

namespace ps {

bool LoggedSpooler::SendRawJob(const QString& printerName, const QByteArray& data, const QString& documentName) {
    if (!m_log.IsOpen()) return m_spooler->SendRawJob(printerName, data, documentName);
    const std::int64_t startMs = m_clock.NowMs();
    const bool taken = m_spooler->SendRawJob(printerName, data, documentName);
    ExchangeRecord record;
    record.printer = printerName;
    if (const std::optional<SpoolerPrinter> printer = m_spooler->GetPrinter(printerName))
        record.port = printer->portName;
    record.route = QStringLiteral("raw");
    record.sent.Append(data);
    record.ms = m_clock.NowMs() - startMs;
    record.outcome = taken ? ExchangeOutcome::NoReply : ExchangeOutcome::Refused;
    if (!taken) record.note = QStringLiteral("the spooler did not take the job \"%1\"").arg(documentName);
    m_log.Write(record);
    return taken;
}

}  // namespace ps
