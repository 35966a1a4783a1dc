#pragma once

// The line to the printer that a CUPS filter has: what it sends goes to the printer through the
// queue's backend (the filter's standard output), and what the printer answers comes back on the
// backend's back channel. Every wait on it is bounded.

#include <QByteArray>
#include <QByteArrayView>

namespace ps {

class PrinterLine {
public:
    virtual ~PrinterLine() = default;
    // Writes all bytes and waits up to timeoutMs for the backend to have passed them on; false
    // when they could not be written (a backend that cannot tell when they are out is no failure).
    virtual bool Send(QByteArrayView data, int timeoutMs) = 0;
    // Waits up to timeoutMs for the printer's first bytes, then takes what has come, at most
    // maxBytes; empty when nothing came. *ok false: the back channel itself failed.
    virtual QByteArray Receive(qint64 maxBytes, int timeoutMs, bool* ok) = 0;
};

}  // namespace ps
