#pragma once

// A file descriptor that closes itself, and reads and writes on it that never wait longer than
// they are told to. The descriptor must be non-blocking.

#include <QByteArray>
#include <QByteArrayView>

namespace ps {

// Reads are taken in pieces of at most this size; a caller's larger limit is cut to it.
inline constexpr qint64 kMaxDeviceReadBytes = 16 * 1024 * 1024;

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release();

private:
    int m_fd = -1;
};

// Writes within timeoutMs; returns the bytes written (fewer on time-out), or -1 when the first
// write failed. Sockets are written without raising SIGPIPE; other descriptors with SIGPIPE
// held back for the call, so that a closed pipe is an error and not the end of the process.
qint64 WriteWithin(int fd, QByteArrayView data, int timeoutMs, bool isSocket);

// Waits up to timeoutMs for the first bytes, then takes what has arrived, at most maxBytes.
// Empty with ok true on time-out; ok false when the device failed or the peer closed before
// sending anything.
QByteArray ReadWithin(int fd, qint64 maxBytes, int timeoutMs, bool* ok);

// True when the peer has hung up or the descriptor has failed, and nothing is left to read.
bool PeerClosed(int fd);

}  // namespace ps
