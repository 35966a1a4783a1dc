/*
 * Opens an output through the system's calls, writes to it and turns failures into reason texts.
 * Open retries while a FIFO has no reader, then hands the descriptor to an OutputDescriptor, which
 * owns it and closes it on destruction. WriteAll keeps a SigpipeHold for the length of the call,
 * so the signal mask is changed only while bytes are written.
 */
#include "base/OutputDescriptor.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ps {

namespace {

// How often a FIFO is tried again while a reader is waited for.
constexpr int kReaderPollMs = 10;

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

struct SigpipeHold::Masks {
    sigset_t pipe{};
    sigset_t old{};
    bool wasPending = false;
};

// The pending set is read after blocking, when no new SIGPIPE can be delivered to this thread. One
// found here was raised before the hold and must not be swallowed by the destructor.
SigpipeHold::SigpipeHold() : m_masks(std::make_unique<Masks>()) {
    sigemptyset(&m_masks->pipe);
    sigaddset(&m_masks->pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &m_masks->pipe, &m_masks->old);
    sigset_t pending;
    sigpending(&pending);
    m_masks->wasPending = sigismember(&pending, SIGPIPE) == 1;
}

// The signal has to be consumed before the old mask returns, since unblocking a pending SIGPIPE
// would deliver it. The zero timeout makes sigtimedwait poll instead of wait.
SigpipeHold::~SigpipeHold() {
    sigset_t pending;
    if (!m_masks->wasPending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        const timespec now{0, 0};
        while (sigtimedwait(&m_masks->pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_masks->old, nullptr);
}

std::unique_ptr<OutputDescriptor> OutputDescriptor::Open(const QString& path, const OutputOpening& opening,
                                                         QString* error) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK makes the open of a FIFO without a reader fail (ENXIO) instead of waiting
    // for one without end; it is the only wait an open of a file can make.
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (opening.append) flags |= O_APPEND;
    if (opening.create) flags |= O_CREAT;
    if (opening.truncate) flags |= O_TRUNC;
    const QDeadlineTimer deadline(opening.readerWaitMs);
    int fd = -1;
    for (;;) {
        fd = ::open(name.constData(), flags, S_IRUSR | S_IWUSR);
        if (fd >= 0 || errno == EINTR) {
            if (fd >= 0) break;
            continue;
        }
        // Saved at once because the stat below may overwrite errno.
        const int failure = errno;
        struct stat info {};
        const bool fifo = ::stat(name.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
        // With readerWaitMs at 25, tries come at about 0, 10, 20 and 30 ms, and the last one is
        // refused.
        if (failure == ENXIO && fifo && !deadline.hasExpired()) {
            QThread::msleep(kReaderPollMs);
            continue;
        }
        if (error) {
            if (failure == ENXIO && fifo)
                *error = QStringLiteral("no process reads the FIFO");
            else if (failure == ENXIO && ::stat(name.constData(), &info) == 0 && S_ISSOCK(info.st_mode))
                *error = QStringLiteral("a socket, which cannot be opened as a file");
            else
                *error = SystemReason(failure);
        }
        return nullptr;
    }
    // O_NONBLOCK has done its work once the file is open. Left on, a full pipe fails the write
    // with EAGAIN; cleared, the write waits for the reader.
    if (!opening.nonBlockingWrites) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    }
    return std::unique_ptr<OutputDescriptor>(new OutputDescriptor(fd));
}

OutputDescriptor::~OutputDescriptor() {
    ::close(m_fd);
}

bool OutputDescriptor::WriteAll(QByteArrayView bytes, QString* error) {
    const SigpipeHold hold;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered: if 4 of 10 are taken, the next starts at
        // offset 4 with 6 left. After a failure the earlier bytes stay written.
        const ssize_t n = ::write(m_fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (error) {
            if (n == 0)
                *error = QStringLiteral("nothing could be written");
            else if (errno == EAGAIN)
                *error = QStringLiteral("the reader does not keep up");
            else if (errno == EPIPE)
                *error = QStringLiteral("the reader went away");
            else
                *error = SystemReason(errno);
        }
        return false;
    }
    return true;
}

bool OutputDescriptor::NarrowToOwner(QString* error) {
    struct stat info {};
    // Works on the open descriptor, so a rename of the path cannot redirect it. Mode 0644 has
    // group and other bits and becomes 0600; 0700 has none and stays.
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & (S_IRWXG | S_IRWXO)) == 0) return true;
    if (::fchmod(m_fd, S_IRUSR | S_IWUSR) == 0) return true;
    if (error) *error = SystemReason(errno);
    return false;
}

}  // namespace ps
