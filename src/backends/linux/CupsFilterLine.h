#pragma once

// The printer line of a program that CUPS runs as a filter: standard output to the backend, the
// side channel (descriptor 4) to have the backend drain it, the back channel (descriptor 3) for
// the printer's answer. libcups is loaded on first use (LazyLibrary.h).

#include "platform/PrinterLine.h"

#include <QString>

namespace ps {

class CupsFilterLine final : public PrinterLine {
public:
    bool Send(QByteArrayView data, int timeoutMs) override;
    QByteArray Receive(qint64 maxBytes, int timeoutMs, bool* ok) override;

    // Why the last call failed, for the job's log.
    const QString& LastError() const { return m_error; }

private:
    QString m_error;
};

}  // namespace ps
