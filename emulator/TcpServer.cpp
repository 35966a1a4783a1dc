/*
 * Serves the network hosts from one poll() loop on the thread that calls Run(). Entry 0 of the
 * poll list is the wake-up descriptor, entry 1 the listening socket, and entry i + 2 belongs to
 * client i. Received bytes go into the client's PrinterConnection, and its replies pass through
 * sendBuffer to the socket. Clients are marked done while the loop walks them and erased after it,
 * so the indexes hold during a pass.
 */
#include "emulator/TcpServer.h"

#include "emulator/ServerSocket.h"

#include "emulator/PrinterConnection.h"
#include "emulator/VirtualPrinter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace ps::emu {

struct TcpServer::Client {
    int fd = -1;
    std::unique_ptr<PrinterConnection> connection;
    QByteArray sendBuffer;
    bool inputClosed = false;  // the host shut its side; replies still go out
    bool done = false;
    QString reason;
};

TcpServer::TcpServer(VirtualPrinter& printer) : m_printer(printer) {}

TcpServer::~TcpServer() {
    Stop();
}  // before the members Run() uses go

void TcpServer::Run() {
    if (m_listenFd < 0) return;
    std::vector<std::unique_ptr<Client>> clients;
    Clock& clock = m_printer.GetClock();
    // The first reason wins: a recv error is not overwritten by a send error later in the same
    // pass.
    const auto finish = [&](Client& c, const QString& reason) {
        if (c.done) return;
        c.done = true;
        c.reason = reason;
    };

    while (!m_stopping) {
        std::vector<pollfd> fds;
        fds.push_back({m_wakeRead, POLLIN, 0});
        // A host beyond the ones served waits in the listening socket's queue.
        const bool full = m_queueBeyond > 0 && static_cast<int>(clients.size()) >= m_queueBeyond;
        // With no events requested, a host left in the queue does not wake poll(), which would
        // otherwise return at once on every pass while the server is full.
        fds.push_back({m_listenFd, static_cast<short>(full ? 0 : POLLIN), 0});
        int timeoutMs = 1000;
        const std::int64_t now = clock.NowMs();
        for (const auto& c : clients) {
            short events = c->inputClosed ? 0 : POLLIN;
            if (!c->sendBuffer.isEmpty() || c->connection->HasReadyOutput()) events |= POLLOUT;
            fds.push_back({c->fd, events, 0});
            // The nearest reply sets the timeout: with replies due in 300 and 40 ms it drops from
            // 1000 to 300 and then to 40. Output that is ready already is covered by POLLOUT
            // above.
            if (const auto next = c->connection->NextReadyAt(); next && *next > now)
                timeoutMs = static_cast<int>(std::clamp<std::int64_t>(*next - now, 1, timeoutMs));
        }
        const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
        if (ready < 0 && errno != EINTR) break;

        if (fds[0].revents & POLLIN) TakeWakeUp();
        if (m_stopping) break;

        if (fds[1].revents & POLLIN) {
            const int room = m_queueBeyond > 0 ? m_queueBeyond : kMaxClients;
            // With a queue the client count is checked before accepting, so a host beyond the
            // limit stays in the listening socket instead of being taken and closed.
            for (int fd = -1; (m_queueBeyond == 0 || static_cast<int>(clients.size()) < room) &&
                              (fd = AcceptClient(static_cast<int>(clients.size()), room)) >= 0;) {
                auto client = std::make_unique<Client>();
                client->fd = fd;
                client->connection = std::make_unique<PrinterConnection>(m_printer, QStringLiteral("tcp"));
                clients.push_back(std::move(client));
                ++m_accepted;
            }
        }

        for (std::size_t i = 0; i < clients.size(); ++i) {
            Client& c = *clients[i];
            // Clients accepted in this pass have no poll entry yet and get no events until the
            // next one.
            const short revents = i + 2 < fds.size() && fds[i + 2].fd == c.fd ? fds[i + 2].revents : 0;
            if (revents & (POLLIN | POLLHUP | POLLERR)) {
                QByteArray chunk(kReceiveChunk, Qt::Uninitialized);
                const ssize_t n = ::recv(c.fd, chunk.data(), static_cast<std::size_t>(chunk.size()), MSG_DONTWAIT);
                if (n > 0) {
                    c.connection->Write(QByteArrayView(chunk.constData(), static_cast<qsizetype>(n)));
                } else if (n == 0) {
                    c.inputClosed = true;
                } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    finish(c, ErrnoText("recv"));
                }
            }
            if (c.sendBuffer.size() < kMaxSendBuffer)
                c.sendBuffer.append(c.connection->ReadStream(kMaxSendBuffer - c.sendBuffer.size()));
            if (!c.done && !SendSome(c.fd, c.sendBuffer)) finish(c, ErrnoText("send"));
            if (c.connection->Closed() && c.sendBuffer.isEmpty()) finish(c, QStringLiteral("dropped by printer"));
            // A host that only shut its sending side stays until nothing is buffered and no reply
            // is queued for later.
            if (c.inputClosed && c.sendBuffer.isEmpty() && !c.connection->NextReadyAt())
                finish(c, QStringLiteral("closed by host"));
            if (revents & (POLLERR | POLLNVAL)) finish(c, QStringLiteral("socket error"));
        }

        for (auto it = clients.begin(); it != clients.end();) {
            if ((*it)->done) {
                (*it)->connection->SetCloseReason((*it)->reason);
                ::shutdown((*it)->fd, SHUT_RDWR);
                ::close((*it)->fd);
                it = clients.erase(it);
                ++m_closed;
            } else {
                ++it;
            }
        }
    }
    // Each accepted client is closed once, here or in the loop above, so both counts agree when
    // Run() returns.
    for (auto& c : clients) {
        c->connection->SetCloseReason(QStringLiteral("server stopped"));
        ::close(c->fd);
        ++m_closed;
    }
}

}  // namespace ps::emu
