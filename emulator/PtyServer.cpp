#include "emulator/PtyServer.h"

#include "emulator/PrinterConnection.h"
#include "emulator/VirtualPrinter.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ps::emu {

namespace {

constexpr qsizetype kReceiveChunk = 64 * 1024;

bool MakeRaw(int fd) {
    termios t{};
    // The current settings are read first because cfmakeraw changes only some of the fields.
    if (::tcgetattr(fd, &t) != 0) return false;
    ::cfmakeraw(&t);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

PtyServer::PtyServer(VirtualPrinter& printer) : m_printer(printer) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
}

PtyServer::~PtyServer() {
    Stop();
    // m_linkPath is set only after Open made the link, so a path it failed to link is not removed
    // here.
    if (!m_linkPath.isEmpty()) QFile::remove(m_linkPath);
    for (const int fd : {m_master, m_slaveKeepAlive, m_wakeRead, m_wakeWrite})
        if (fd >= 0) ::close(fd);
}

bool PtyServer::Open(const QString& linkPath, QString* error) {
    const auto fail = [&](const QString& text) {
        if (error) *error = text + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    };
    if (m_wakeRead < 0) return fail(QStringLiteral("cannot create the wake-up pipe"));
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) return fail(QStringLiteral("cannot open a pseudo-terminal"));
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail(QStringLiteral("cannot unlock the pseudo-terminal"));
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0) return fail(QStringLiteral("cannot name the pseudo-terminal"));
    m_slavePath = QString::fromLocal8Bit(name);
    m_slaveKeepAlive = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeepAlive < 0 || !MakeRaw(m_slaveKeepAlive))
        return fail(QStringLiteral("cannot set up %1").arg(m_slavePath));
    const int flags = ::fcntl(m_master, F_GETFL, 0);
    ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
    if (!linkPath.isEmpty()) {
        QFile::remove(linkPath);
        if (!QFile::link(m_slavePath, linkPath)) {
            errno = EEXIST;
            return fail(QStringLiteral("cannot create the link %1").arg(linkPath));
        }
        m_linkPath = linkPath;
    }
    return true;
}

void PtyServer::Start() {
    if (m_master < 0 || m_thread.joinable()) return;
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
}

void PtyServer::Stop() {
    m_stopping = true;
    // The flag alone would go unseen until poll times out, up to a second later; the byte ends the
    // wait at once.
    if (m_wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &byte, 1);
    }
    if (m_thread.joinable()) m_thread.join();
}

void PtyServer::Run() {
    auto connection = std::make_unique<PrinterConnection>(m_printer, QStringLiteral("pty ") + m_slavePath);
    Clock& clock = m_printer.GetClock();
    QByteArray sendBuffer;
    while (!m_stopping) {
        pollfd fds[2] = {{m_wakeRead, POLLIN, 0}, {m_master, POLLIN, 0}};
        // POLLOUT is asked for only with something to send; an idle line is nearly always writable
        // and poll would return at once each time.
        if (!sendBuffer.isEmpty() || connection->HasReadyOutput()) fds[1].events |= POLLOUT;
        int timeoutMs = 1000;
        const std::int64_t now = clock.NowMs();
        // Wakes when a delayed reply falls due: one due in 250 ms gives a timeout of 250, one due
        // in 5000 ms gives 1000 and another round.
        if (const auto next = connection->NextReadyAt(); next && *next > now)
            timeoutMs = static_cast<int>(std::clamp<std::int64_t>(*next - now, 1, timeoutMs));
        if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) break;
        if (fds[1].revents & POLLIN) {
            QByteArray chunk(kReceiveChunk, Qt::Uninitialized);
            const ssize_t n = ::read(m_master, chunk.data(), static_cast<std::size_t>(chunk.size()));
            if (n > 0) connection->Write(QByteArrayView(chunk.constData(), static_cast<qsizetype>(n)));
        }
        // Topped up only below 64 KiB, so the buffer stays under 128 KiB and the remaining replies
        // wait in the connection.
        if (sendBuffer.size() < kReceiveChunk) sendBuffer.append(connection->ReadStream(kReceiveChunk));
        while (!sendBuffer.isEmpty()) {
            const ssize_t n = ::write(m_master, sendBuffer.constData(), static_cast<std::size_t>(sendBuffer.size()));
            if (n <= 0) break;
            sendBuffer.remove(0, static_cast<qsizetype>(n));
        }
        // Waits for the send buffer too, since Closed() only says the bytes left the connection,
        // not that they were written to the line.
        if (connection->Closed() && sendBuffer.isEmpty()) {
            // The printer dropped the line (a fault); it comes back clean for the next command.
            ::tcflush(m_slaveKeepAlive, TCIOFLUSH);
            // The new connection is opened before the assignment destroys the old one; it starts
            // with an empty parser and queue.
            connection = std::make_unique<PrinterConnection>(m_printer, QStringLiteral("pty ") + m_slavePath);
        }
    }
}

}  // namespace ps::emu
