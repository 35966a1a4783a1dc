#pragma once

// A blocking TCP client for the server tests, with bounded waits.

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace ps::emu::test {

constexpr int kWaitMs = 5000;  // upper bound for a reply; never reached when things work

class Client {
public:
    explicit Client(std::uint16_t port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Client() { Close(); }
    bool Connected() const { return m_connected; }
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    bool Send(const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::send(m_fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }
    // Reads until n bytes arrived, the peer closed, or the wait ran out.
    QByteArray Read(qsizetype n) {
        QByteArray out;
        while (out.size() < n) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, kWaitMs) <= 0) break;
            char buf[4096];
            const ssize_t got = ::recv(m_fd, buf, sizeof buf, 0);
            if (got <= 0) {
                m_peerClosed = true;
                break;
            }
            out.append(buf, got);
        }
        return out;
    }
    void ShutdownSending() { ::shutdown(m_fd, SHUT_WR); }
    bool PeerClosed() {
        if (!m_peerClosed) Read(1 << 20);
        return m_peerClosed;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_peerClosed = false;
};

}  // namespace ps::emu::test
