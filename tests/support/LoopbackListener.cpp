/*
 * Plays the server end of one TCP connection at a time, polling before each accept and receive so
 * that a silent peer ends in a time-out. The constructor already listens, so a client can connect
 * before Accept is called. Accept then sets the client descriptor that the reads and Send use; -1
 * stands for none.
 */
#include "LoopbackListener.h"

#include <QDeadlineTimer>

#include <cerrno>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ps::test {

namespace {

bool WaitReadable(int fd, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        // The time left is taken anew each round, so interrupting signals don't lengthen the wait:
        // 300 ms into a 1000 ms deadline, 700 remain.
        const int n = ::poll(&pfd, 1, static_cast<int>(deadline.remainingTime()));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

}  // namespace

LoopbackListener::LoopbackListener() {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, so the kernel picks a free one, which getsockname reads
    // back.
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 8) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_listenFd >= 0) ::close(m_listenFd);
        m_listenFd = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    CloseClient();
    if (m_listenFd >= 0) ::close(m_listenFd);
}

bool LoopbackListener::Accept(int timeoutMs) {
    CloseClient();
    if (m_listenFd < 0 || !WaitReadable(m_listenFd, QDeadlineTimer(timeoutMs))) return false;
    m_clientFd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    return m_clientFd >= 0;
}

QByteArray LoopbackListener::ReadUntilClosed(int timeoutMs) {
    return ReadAtLeast(-1, timeoutMs);
}

QByteArray LoopbackListener::ReadAtLeast(qsizetype count, int timeoutMs) {
    QByteArray received;
    const QDeadlineTimer deadline(timeoutMs);
    char buffer[65536];
    // One deadline spans all rounds. A negative count lifts the size limit; chunks are appended
    // whole, so more than count bytes may return.
    while (m_clientFd >= 0 && (count < 0 || received.size() < count) && WaitReadable(m_clientFd, deadline)) {
        const ssize_t n = ::recv(m_clientFd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        received.append(buffer, n);
    }
    return received;
}

bool LoopbackListener::Send(const QByteArray& bytes) {
    qsizetype done = 0;
    while (m_clientFd >= 0 && done < bytes.size()) {
        const ssize_t n =
            ::send(m_clientFd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    // Without a client the loop is skipped, and only empty bytes count as sent.
    return done == bytes.size();
}

void LoopbackListener::CloseClient() {
    if (m_clientFd >= 0) ::close(m_clientFd);
    m_clientFd = -1;
}

}  // namespace ps::test
