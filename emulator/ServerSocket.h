#pragma once

// What the emulator's servers (the plain TCP stream and USB/IP) do alike with their sockets:
// listen on an address, make a descriptor non-blocking, send what a socket takes now.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

namespace ps::emu {

struct ListeningSocket {
    int fd = -1;
    QString host;            // the address it is bound to, numeric
    std::uint16_t port = 0;  // the port it is bound to (a free one when 0 was asked for)
};

// A non-blocking socket listening on host:port (an empty host: every address); nullopt with the
// reason in error when nothing could be bound.
std::optional<ListeningSocket> OpenListeningSocket(const QString& host, std::uint16_t port, QString* error);

bool SetNonBlocking(int fd);

// "what: the system's text for errno".
QString ErrnoText(const char* what);

// Sends what the socket takes now and drops it from buffer; false when the peer is gone.
bool SendSome(int fd, QByteArray& buffer);

// The life of a server's poll loop, alike for every server: the listening socket, a wake-up pipe
// whose one byte ends the loop (from another thread or a signal handler), and the thread that
// runs it. A server serves in Run() until m_stopping; its destructor calls Stop() first.
class PollServer {
public:
    PollServer();
    virtual ~PollServer();
    PollServer(const PollServer&) = delete;
    PollServer& operator=(const PollServer&) = delete;

    // Binds and listens; port 0 picks a free port.
    bool Listen(const QString& host, std::uint16_t port, QString* error = nullptr);
    QString Host() const { return m_host; }
    std::uint16_t Port() const { return m_port; }

    // Serves until Stop().
    virtual void Run() = 0;
    // Run() on a thread of its own; Stop() ends it and joins.
    void Start();
    void Stop();
    // Writing one byte here stops Run() (for signal handlers).
    int WakeFd() const { return m_wakeWrite; }

protected:
    // After poll() saw the wake-up pipe readable: empties it and marks the server stopping.
    void TakeWakeUp();
    // The next waiting connection (non-blocking, no Nagle delay), or -1 when none waits. Past
    // `room` connections a caller has no room for more: those are accepted and closed at once.
    int AcceptClient(int clientCount, int room);

    int m_listenFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    QString m_host;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace ps::emu
