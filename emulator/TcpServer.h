#pragma once

// The printer on the network: a TCP server (what a CUPS socket:// queue points at). Each
// accepted connection gets its own PrinterConnection on the one printer; several clients may
// be connected at once and are served in turn. A client that sends garbage, stops in the
// middle of a command or sends an oversized frame costs only its own connection; memory per
// connection is bounded. POSIX sockets and poll(); Run() serves until Stop(), which is safe to
// call from another thread or (through WakeFd) from a signal handler.

#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

namespace ps::emu {

class VirtualPrinter;

class TcpServer {
public:
    static constexpr int kMaxClients = 16;
    static constexpr qsizetype kReceiveChunk = 64 * 1024;
    static constexpr qsizetype kMaxSendBuffer = 1024 * 1024;

    explicit TcpServer(VirtualPrinter& printer);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Binds and listens; port 0 picks a free port.
    bool Listen(const QString& host, std::uint16_t port, QString* error = nullptr);
    QString Host() const { return m_host; }
    std::uint16_t Port() const { return m_port; }

    // Serves until Stop().
    void Run();
    // Run() on a thread of its own; Stop() ends it and joins.
    void Start();
    void Stop();
    // Writing one byte here stops Run() (for signal handlers).
    int WakeFd() const { return m_wakeWrite; }

    int AcceptedCount() const { return m_accepted.load(); }
    int ClosedCount() const { return m_closed.load(); }

private:
    struct Client;

    VirtualPrinter& m_printer;
    int m_listenFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    QString m_host;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_closed{0};
    std::thread m_thread;
};

}  // namespace ps::emu
