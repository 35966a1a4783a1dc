#include "backends/linux/LinuxDeviceTransportFd.h"

#include "base/OutputDescriptor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <optional>

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ps {

namespace {

using SteadyClock = std::chrono::steady_clock;

class Deadline {
public:
    explicit Deadline(int timeoutMs)
        : m_end(SteadyClock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs)) {}
    int RemainingMs() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_end - SteadyClock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

private:
    SteadyClock::time_point m_end;
};

// True when the descriptor became ready for events before the deadline.
bool WaitFor(int fd, short events, const Deadline& deadline) {
    for (;;) {
        pollfd pfd{fd, events, 0};
        const int n = ::poll(&pfd, 1, deadline.RemainingMs());
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

ssize_t WriteOnce(int fd, const char* data, std::size_t size, bool isSocket) {
    if (isSocket) return ::send(fd, data, size, MSG_NOSIGNAL);
    return ::write(fd, data, size);
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.Release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (m_fd >= 0) ::close(m_fd);
}

int UniqueFd::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

qint64 WriteWithin(int fd, QByteArrayView data, int timeoutMs, bool isSocket) {
    std::optional<SigpipeHold> hold;
    if (!isSocket) hold.emplace();
    const Deadline deadline(timeoutMs);
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = WriteOnce(fd, data.data() + done, static_cast<std::size_t>(data.size() - done), isSocket);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitFor(fd, POLLOUT, deadline)) continue;
            break;  // time-out: report what went out
        }
        return done > 0 ? done : -1;
    }
    return done;
}

QByteArray ReadWithin(int fd, qint64 maxBytes, int timeoutMs, bool* ok) {
    if (ok) *ok = true;
    QByteArray result;
    if (maxBytes <= 0) return result;
    const qint64 limit = maxBytes < kMaxDeviceReadBytes ? maxBytes : kMaxDeviceReadBytes;
    if (!WaitFor(fd, POLLIN, Deadline(timeoutMs))) return result;

    // Grown piece by piece, so that a generous limit costs nothing when a few bytes arrive.
    constexpr qint64 kPiece = 64 * 1024;
    qint64 got = 0;
    bool failed = false;
    while (got < limit) {
        const qint64 piece = limit - got < kPiece ? limit - got : kPiece;
        result.resize(got + piece);
        const ssize_t n = ::read(fd, result.data() + got, static_cast<std::size_t>(piece));
        if (n > 0) {
            got += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // EAGAIN: all that has arrived is taken. End of stream or an error counts as a
            // failure only when nothing came before it.
            failed = got == 0 && !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
            break;
        }
    }
    result.truncate(got);
    if (failed && ok) *ok = false;
    return result;
}

bool PeerClosed(int fd) {
    pollfd watch{fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    int ready = 0;
    do {
        ready = ::poll(&watch, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0 || (watch.revents & (POLLERR | POLLNVAL)) != 0) return true;
    if ((watch.revents & (POLLHUP | POLLRDHUP)) == 0) return false;
    // Hung up: still worth reading while bytes are left (a socket's; a tty's are not counted).
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

}  // namespace ps
