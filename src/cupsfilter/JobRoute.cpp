/*
 * Adapts one printer line to the spooler and device interfaces. JobSpooler and JobLineTransport
 * hold only a reference to the line, which must outlive them and every connection made from it.
 */
#include "cupsfilter/JobRoute.h"

#include "platform/PrinterLine.h"

namespace ps {

namespace {

// Print files are megabytes: the backend may take a while to pass them on.
constexpr int kPrintDrainMs = 60000;

class LineConnection final : public DeviceConnection {
public:
    explicit LineConnection(PrinterLine& line) : m_line(line) {}
    qint64 Write(QByteArrayView data, int timeoutMs) override {
        // All or nothing: Send reports no partial count, so the result is the full size or -1.
        return m_line.Send(data, timeoutMs) ? data.size() : -1;
    }
    QByteArray Read(qint64 maxBytes, int timeoutMs, bool* ok) override {
        return m_line.Receive(maxBytes, timeoutMs, ok);
    }
    bool CanRead() const override { return true; }

private:
    PrinterLine& m_line;
};

}  // namespace

bool JobSpooler::OpenPrinter(const QString& printerName) {
    // An empty name is taken as the job's own queue; GetPrinter and SendRawJob need the exact
    // name.
    return printerName.isEmpty() || printerName == m_printer;
}

std::optional<SpoolerPrinter> JobSpooler::GetPrinter(const QString& printerName) {
    if (printerName != m_printer) return std::nullopt;
    return SpoolerPrinter{kJobPortName, m_driverName, true};
}

bool JobSpooler::SendRawJob(const QString& printerName, const QByteArray& data, const QString&) {
    return printerName == m_printer && m_line.Send(data, kPrintDrainMs);
}

std::unique_ptr<DeviceConnection> JobLineTransport::Connect(const QString& portName, QString* error) {
    if (portName != kJobPortName) {
        if (error) *error = QStringLiteral("a job reaches only its own printer");
        return nullptr;
    }
    // Each call makes a new connection over the same line, and destroying one leaves the line as
    // it is.
    return std::make_unique<LineConnection>(m_line);
}

}  // namespace ps
