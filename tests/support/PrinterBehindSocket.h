#pragma once

// The emulated printer behind a port without "USB" in its name (a socket, a spooler queue): a
// device transport whose every port is that printer, in-process. Replies are read back only when
// the test asks for it; the write-only form is a port that a RAW job or the driver writes to.

#include "emulator/InProcessPort.h"
#include "emulator/VirtualPrinter.h"
#include "platform/DeviceTransport.h"

#include <memory>

namespace ps::test {

class PrinterBehindSocket final : public DeviceTransport {
public:
    enum class Replies { Read, Ignored };

    explicit PrinterBehindSocket(emu::VirtualPrinter& printer, Replies replies = Replies::Ignored)
        : m_port(printer, QStringLiteral("socket")), m_replies(replies) {}
    std::unique_ptr<DeviceConnection> Connect(const QString&, QString*) override {
        return std::make_unique<Connection>(m_port, m_replies == Replies::Read);
    }

private:
    class Connection final : public DeviceConnection {
    public:
        Connection(emu::InProcessPort& port, bool readable) : m_port(port), m_readable(readable) {}
        qint64 Write(QByteArrayView data, int) override { return m_port.Write(data) ? data.size() : -1; }
        QByteArray Read(qint64 maxBytes, int timeoutMs, bool* ok) override {
            if (!m_readable) {
                if (ok) *ok = true;
                return {};
            }
            const emu::ReadResult read = m_port.Read(maxBytes, timeoutMs);
            if (ok) *ok = read.status != emu::ReadStatus::Disconnected;
            return read.bytes;
        }
        bool CanRead() const override { return m_readable; }

    private:
        emu::InProcessPort& m_port;
        bool m_readable;
    };
    emu::InProcessPort m_port;
    Replies m_replies;
};

}  // namespace ps::test
