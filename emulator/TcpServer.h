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

    int AcceptedCount() const { return m_accepted.load(); }
    int ClosedCount() const { return m_closed.load(); }

private:
    struct Client;

    VirtualPrinter& m_printer;
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_closed{0};
};

}  // namespace ps::emu
