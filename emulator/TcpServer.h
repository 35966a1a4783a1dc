#pragma once

// The printer on the network: a TCP server (what a CUPS socket:// queue points at). Each
// accepted connection gets its own PrinterConnection on the one printer; several clients may
// be connected at once and are served in turn. A client that sends garbage, stops in the
// middle of a command or sends an oversized frame costs only its own connection; memory per
// connection is bounded. POSIX sockets and poll(); Run() serves until Stop(), which is safe to
// call from another thread or (through WakeFd) from a signal handler.

#include "emulator/ServerSocket.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

namespace ps::emu {

class VirtualPrinter;

class TcpServer final : public PollServer {
public:
    static constexpr int kMaxClients = 16;
    static constexpr qsizetype kReceiveChunk = 64 * 1024;
    static constexpr qsizetype kMaxSendBuffer = 1024 * 1024;

    explicit TcpServer(VirtualPrinter& printer);
    ~TcpServer() override;

    void Run() override;
    // At most count hosts are served at once; one that connects beyond them waits (its
    // connection queues in the listening socket) until one leaves, as on a printer that takes
    // one connection at a time (count 1). Without it, hosts beyond kMaxClients are closed at once.
    void SetMaxClients(int count) { m_queueBeyond = count; }

    int AcceptedCount() const { return m_accepted.load(); }
    int ClosedCount() const { return m_closed.load(); }

private:
    struct Client;

    VirtualPrinter& m_printer;
    int m_queueBeyond = 0;  // 0: no queue, kMaxClients
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_closed{0};
};

}  // namespace ps::emu
