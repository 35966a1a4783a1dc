#pragma once

// A TCP listener on 127.0.0.1 with a free port, standing in for a network printer in tests.
// Every wait is bounded; the bounds are never reached when things work.

#include <QByteArray>

namespace ps::test {

class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool Valid() const { return m_listenFd >= 0; }
    quint16 Port() const { return m_port; }

    // Takes the next connection (closing an earlier one).
    bool Accept(int timeoutMs);
    // Everything the client sends until it closes its side.
    QByteArray ReadUntilClosed(int timeoutMs);
    // At least count bytes, or what came before the time-out.
    QByteArray ReadAtLeast(qsizetype count, int timeoutMs);
    bool Send(const QByteArray& bytes);
    void CloseClient();

private:
    int m_listenFd = -1;
    int m_clientFd = -1;
    quint16 m_port = 0;
};

}  // namespace ps::test
