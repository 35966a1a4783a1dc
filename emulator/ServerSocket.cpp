#include "emulator/ServerSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ps::emu {

std::optional<ListeningSocket> OpenListeningSocket(const QString& host, std::uint16_t port, QString* error) {
    const auto fail = [&](const QString& text) -> std::optional<ListeningSocket> {
        if (error) *error = text;
        return std::nullopt;
    };
    ListeningSocket listening;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray hostBytes = host.toUtf8();
    const QByteArray portText = QByteArray::number(port);
    const int rc =
        ::getaddrinfo(hostBytes.isEmpty() ? nullptr : hostBytes.constData(), portText.constData(), &hints, &found);
    if (rc != 0)
        return fail(QStringLiteral("cannot resolve %1: %2").arg(host, QString::fromLocal8Bit(gai_strerror(rc))));
    QString lastError = QStringLiteral("no address to listen on");
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = ErrnoText("socket");
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 16) != 0 || !SetNonBlocking(fd)) {
            lastError = ErrnoText("bind/listen");
            ::close(fd);
            continue;
        }
        listening.fd = fd;
        break;
    }
    ::freeaddrinfo(found);
    if (listening.fd < 0) return fail(lastError);

    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listening.fd, reinterpret_cast<sockaddr*>(&bound), &length);
    char text[INET6_ADDRSTRLEN] = {};
    if (bound.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&bound);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        listening.port = ntohs(a->sin6_port);
    } else {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&bound);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        listening.port = ntohs(a->sin_port);
    }
    listening.host = QString::fromLatin1(text);
    return listening;
}

bool SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

QString ErrnoText(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool SendSome(int fd, QByteArray& buffer) {
    while (!buffer.isEmpty()) {
        const ssize_t n =
            ::send(fd, buffer.constData(), static_cast<std::size_t>(buffer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            buffer.remove(0, static_cast<qsizetype>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        } else {
            return false;
        }
    }
    return true;
}

PollServer::PollServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
}

PollServer::~PollServer() {
    // Run is virtual, so a derived destructor must already have stopped the thread; this call
    // alone would come after the derived part is gone.
    Stop();
    if (m_listenFd >= 0) ::close(m_listenFd);
    if (m_wakeRead >= 0) ::close(m_wakeRead);
    if (m_wakeWrite >= 0) ::close(m_wakeWrite);
}

bool PollServer::Listen(const QString& host, std::uint16_t port, QString* error) {
    if (m_wakeRead < 0) {
        if (error) *error = QStringLiteral("cannot create the wake-up pipe");
        return false;
    }
    const std::optional<ListeningSocket> listening = OpenListeningSocket(host, port, error);
    if (!listening) return false;
    m_listenFd = listening->fd;
    m_host = listening->host;
    m_port = listening->port;
    return true;
}

void PollServer::Start() {
    if (m_thread.joinable()) return;
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
}

void PollServer::TakeWakeUp() {
    char drain[64];
    while (::read(m_wakeRead, drain, sizeof drain) > 0) {
    }
    m_stopping = true;  // a byte in the wake-up pipe is a stop request
}

int PollServer::AcceptClient(int clientCount, int room) {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return -1;
        // With room 4 and 4 clients the next one is closed. Left in the queue, it would keep the
        // listening socket readable and poll would not wait.
        if (clientCount >= room) {
            ::close(fd);
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        return fd;
    }
}

void PollServer::Stop() {
    m_stopping = true;
    if (m_wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &byte, 1);
    }
    // A thread cannot join itself, so a Stop called from within Run only requests the end.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

}  // namespace ps::emu
