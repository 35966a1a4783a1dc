/*
 * Opens a non-blocking TCP connection and moves bytes over it, reducing socket errors to a few
 * outcomes. Connect tries the resolved addresses in turn and hands out the first that answers;
 * Send and Receive then call the kernel first and turn to WaitFor only when the call would block.
 * Deadlines are absolute clock times, so partial transfers and interrupted calls do not extend
 * them. The clock is held by reference and must outlive the socket.
 */
#include "backends/usbip/UsbipSocket.h"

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

namespace ps {

namespace {

QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

// Host ::1 with port 3240 gives [::1]:3240; a colon in the host is what marks it as IPv6.
QString UsbipServerAddress::Text() const {
    return (host.contains(u':') ? QStringLiteral("[%1]").arg(host) : host) + QStringLiteral(":%1").arg(port);
}

const char* WaitText(UsbipSocket::Wait wait) {
    switch (wait) {
        case UsbipSocket::Wait::Done: return "done";
        case UsbipSocket::Wait::TimedOut: return "no answer in time";
        case UsbipSocket::Wait::Closed: return "the server closed the connection";
        case UsbipSocket::Wait::Failed: break;
    }
    return "the connection failed";
}

UsbipSocket::~UsbipSocket() {
    if (m_fd >= 0) ::close(m_fd);
}

UsbipSocket::Wait UsbipSocket::WaitFor(short events, std::int64_t deadlineMs) {
    for (;;) {
        const std::int64_t before = m_clock.NowMs();
        // Tested before polling, so a deadline that has passed gives TimedOut even when the socket
        // is ready.
        if (before >= deadlineMs) return Wait::TimedOut;
        const std::int64_t step = std::min(deadlineMs - before, kPollStepMs);
        pollfd fd{m_fd, events, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(step));
        if (ready < 0 && errno != EINTR) return Wait::Failed;
        // An error with nothing to read is Failed. With POLLIN set, or on a bare POLLHUP, the
        // result is Done, so that the caller's next recv reads what is left or sees the end of the
        // stream.
        if (ready > 0) return (fd.revents & (POLLERR | POLLNVAL)) && !(fd.revents & POLLIN) ? Wait::Failed : Wait::Done;
        // With a fake clock at 100 and a deadline of 125, the steps are 10, 10 and 5, and the next
        // pass returns TimedOut.
        if (m_clock.NowMs() == before) m_clock.SleepMs(step);
    }
}

std::unique_ptr<UsbipSocket> UsbipSocket::Connect(const UsbipServerAddress& server, Clock& clock, int timeoutMs,
                                                  QString* error) {
    const auto fail = [&](const QString& why) -> std::unique_ptr<UsbipSocket> {
        if (error) *error = QStringLiteral("The USB/IP server %1 cannot be reached: %2.").arg(server.Text(), why);
        return nullptr;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray host = server.host.toUtf8();
    const QByteArray port = QByteArray::number(server.port);
    if (const int rc = ::getaddrinfo(host.constData(), port.constData(), &hints, &found); rc != 0)
        return fail(QString::fromLocal8Bit(gai_strerror(rc)));
    // One deadline is shared by all addresses: a first address that never answers can use up the
    // time of the later ones.
    const std::int64_t deadline = clock.NowMs() + std::max(timeoutMs, 1);
    QString why = QStringLiteral("no address");
    std::unique_ptr<UsbipSocket> connected;
    for (addrinfo* ai = found; ai && !connected; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0) {
            why = ErrnoText();
            continue;
        }
        // The object owns fd from here on, so each continue below also closes it.
        std::unique_ptr<UsbipSocket> socket(new UsbipSocket(fd, server, clock));
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                why = ErrnoText();
                continue;
            }
            const Wait waited = socket->WaitFor(POLLOUT, deadline);
            // Being writable only means that the connect has ended; SO_ERROR tells whether it
            // succeeded, and if not, why.
            int code = 0;
            socklen_t length = sizeof code;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length);
            if (waited != Wait::Done || code != 0) {
                why = waited == Wait::TimedOut ? QStringLiteral("no answer in time")
                                               : QString::fromLocal8Bit(std::strerror(code ? code : EIO));
                continue;
            }
        }
        // Requests are small and each waits for its answer, so they must not be held back to be
        // merged with later data.
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        connected = std::move(socket);
    }
    ::freeaddrinfo(found);
    return connected ? std::move(connected) : fail(why);
}

UsbipSocket::Wait UsbipSocket::Send(QByteArrayView bytes, std::int64_t deadlineMs) {
    while (!bytes.isEmpty()) {
        const ssize_t n =
            ::send(m_fd, bytes.data(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // The kernel may take only a part: of 100 bytes with 60 taken, the next pass sends the
            // remaining 40.
            bytes = bytes.sliced(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (const Wait w = WaitFor(POLLOUT, deadlineMs); w != Wait::Done) return w;
            continue;
        }
        return errno == EPIPE || errno == ECONNRESET ? Wait::Closed : Wait::Failed;
    }
    return Wait::Done;
}

// Bytes that arrived before a time-out or failure stay in into, so a caller can go on later by
// asking for just the rest.
UsbipSocket::Wait UsbipSocket::Receive(qsizetype n, QByteArray& into, std::int64_t deadlineMs) {
    const qsizetype target = into.size() + n;
    while (into.size() < target) {
        const qsizetype start = into.size();
        // Grown to the full target for recv, then cut back to what came: with 8 bytes held and 4
        // wanted, a read of 3 leaves 11 and the next pass asks for 1.
        into.resize(target);
        const ssize_t got = ::recv(m_fd, into.data() + start, static_cast<std::size_t>(target - start), MSG_DONTWAIT);
        into.resize(start + std::max<qsizetype>(got, 0));
        if (got > 0) continue;
        if (got == 0) return Wait::Closed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno == ECONNRESET ? Wait::Closed : Wait::Failed;
        if (const Wait w = WaitFor(POLLIN, deadlineMs); w != Wait::Done) return w;
    }
    return Wait::Done;
}

}  // namespace ps
