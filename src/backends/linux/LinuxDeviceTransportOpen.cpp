/*
 * Opens the descriptors behind parsed ports: TCP connections, serial ttys in raw mode and paths
 * for output. Each opener returns an owning descriptor, so an early return closes whatever was
 * opened so far, and a failure is an invalid descriptor plus a message when the caller passed a
 * place for one. All are opened non-blocking, because the transfer functions do their waiting with
 * poll.
 */
#include "backends/linux/LinuxDeviceTransportOpen.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace ps {

namespace {

void SetError(QString* error, const QString& message) {
    if (error) *error = message;
}

QString SystemError(int code) {
    return qt_error_string(code);
}

// One address: connect without blocking, then wait for the outcome until the common deadline.
UniqueFd ConnectOne(const addrinfo& address, std::chrono::steady_clock::time_point end, int* errorCode) {
    UniqueFd fd(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol));
    if (!fd.Valid()) {
        *errorCode = errno;
        return {};
    }
    if (::connect(fd.Get(), address.ai_addr, address.ai_addrlen) != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect; any other error is final for
        // this address. The code is stored before the return, since closing the descriptor may
        // change errno.
        if (errno != EINPROGRESS) {
            *errorCode = errno;
            return {};
        }
        // The time left is worked out anew on each pass, so that signals (EINTR) cannot stretch
        // the wait. Past the deadline, poll still checks once with a time-out of 0.
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            pollfd pfd{fd.Get(), POLLOUT, 0};
            const int n = ::poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
            if (n > 0) break;
            if (n == 0) {
                *errorCode = ETIMEDOUT;
                return {};
            }
            if (errno != EINTR) {
                *errorCode = errno;
                return {};
            }
        }
        // A refused connection also makes the socket writable, so poll alone does not prove
        // success; SO_ERROR holds the real outcome.
        int soError = 0;
        socklen_t length = sizeof soError;
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &soError, &length) != 0 || soError != 0) {
            *errorCode = soError != 0 ? soError : errno;
            return {};
        }
    }
    // Commands and replies are small; waiting to fill a segment would only add delay.
    const int on = 1;
    ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

}  // namespace

// The result B0 serves as the mark for "not supported", so callers must test for it before using
// the speed.
speed_t SpeedFor(int baud) {
    switch (baud) {
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 1800: return B1800;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        default: return B0;
    }
}

namespace {

tcflag_t SizeFlag(int bits) {
    switch (bits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

}  // namespace

// Tries the addresses of the host, IPv4 or IPv6, in the order the resolver gives them and keeps
// the first that connects. The clock starts after the look-up: with 5000 ms, an address that uses
// up 3000 leaves 2000 for those after it.
UniqueFd ConnectTcp(const QString& host, quint16 port, int timeoutMs, QString* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int lookup = ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (lookup != 0) {
        SetError(error, QStringLiteral("Cannot find the network printer %1: %2")
                            .arg(host, QString::fromLocal8Bit(::gai_strerror(lookup))));
        return {};
    }
    // All addresses of the name share one time-out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int errorCode = 0;
    UniqueFd fd;
    for (const addrinfo* address = found; address && !fd.Valid(); address = address->ai_next)
        fd = ConnectOne(*address, end, &errorCode);
    ::freeaddrinfo(found);
    // Each failed address overwrites errorCode, so the message tells why the last one failed.
    if (!fd.Valid())
        SetError(error, QStringLiteral("Cannot connect to the network printer %1:%2: %3")
                            .arg(host)
                            .arg(port)
                            .arg(SystemError(errorCode)));
    return fd;
}

// cfmakeraw must come first: it sets 8 data bits and clears parity and IXON, and would undo the
// settings made below.
void ApplySerialSettings(termios* tio, const SerialSettings& settings, speed_t speed) {
    ::cfmakeraw(tio);
    ::cfsetispeed(tio, speed);
    ::cfsetospeed(tio, speed);
    // The old line bits are cleared before the new ones are set, so nothing is left from the tty's
    // previous user. CLOCAL ignores the carrier line and CREAD turns the receiver on. For 7 bits
    // with even parity the result has CS7 and PARENB, without PARODD.
    tio->c_cflag =
        (tio->c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS)) | SizeFlag(settings.dataBits) | CLOCAL | CREAD;
    if (settings.parity != SerialSettings::Parity::None) tio->c_cflag |= PARENB;
    if (settings.parity == SerialSettings::Parity::Odd) tio->c_cflag |= PARODD;
    if (settings.stopBits == 2) tio->c_cflag |= CSTOPB;
    if (settings.flow == SerialSettings::Flow::Hard) tio->c_cflag |= CRTSCTS;
    // cfmakeraw clears only IXON of these three, so IXOFF and IXANY could otherwise survive from
    // earlier use.
    tio->c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (settings.flow == SerialSettings::Flow::Soft) tio->c_iflag |= IXON | IXOFF;
    // Reads never block in the driver; the transport waits with poll and its own bound.
    tio->c_cc[VMIN] = 0;
    tio->c_cc[VTIME] = 0;
}

UniqueFd OpenSerialTty(const QString& path, const SerialSettings& settings, QString* error) {
    const speed_t speed = SpeedFor(settings.baud);
    // Tested before the open, so a bad rate leaves the device untouched; B0 set on a tty would
    // mean hanging up the line.
    if (speed == B0) {
        SetError(error, QStringLiteral("The serial port speed %1 is not supported.").arg(settings.baud));
        return {};
    }
    // O_NONBLOCK also keeps the open from waiting for a carrier, and O_NOCTTY keeps the tty from
    // becoming the controlling terminal of this process.
    UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        SetError(error, QStringLiteral("Cannot open the serial port %1: %2").arg(path, SystemError(errno)));
        return {};
    }
    // Starting from the current settings keeps the fields not set here; the call also fails for a
    // path that is no tty.
    termios tio{};
    if (::tcgetattr(fd.Get(), &tio) != 0) {
        SetError(error, QStringLiteral("%1 is not a serial port: %2").arg(path, SystemError(errno)));
        return {};
    }
    ApplySerialSettings(&tio, settings, speed);
    if (::tcsetattr(fd.Get(), TCSANOW, &tio) != 0) {
        SetError(error, QStringLiteral("Cannot set up the serial port %1: %2").arg(path, SystemError(errno)));
        return {};
    }
    return fd;
}

UniqueFd OpenOutputPath(const QString& path, OutputOpen mode, QString* error) {
    if (path.isEmpty()) {
        SetError(error, QStringLiteral("The port names no file or device."));
        return {};
    }
    int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    // Without O_CREAT, a missing device is an error instead of a new regular file under /dev.
    // Append mode on /tmp/out.prn adds O_CREAT and O_APPEND; on /dev/lp0 it adds neither.
    const bool device = mode == OutputOpen::ExistingOnly || path.startsWith(QLatin1String("/dev/"));
    if (!device) flags |= O_CREAT | (mode == OutputOpen::Append ? O_APPEND : O_TRUNC);
    // The mode 0666 matters only when a file is created, and the process's umask narrows it.
    UniqueFd fd(::open(QFile::encodeName(path).constData(), flags, 0666));
    if (!fd.Valid()) SetError(error, QStringLiteral("Cannot open the port %1: %2").arg(path, SystemError(errno)));
    return fd;
}

}  // namespace ps
