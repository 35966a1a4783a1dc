#pragma once

// A TCP connection to a USB/IP server with every wait bounded: connect, send and receive take
// a deadline on the program's Clock. Waiting polls the socket in short steps; a clock that did
// not move during a step (a test's fake clock) is moved by the step, so deadlines hold on
// either kind of clock.

#include "platform/Clock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>

namespace ps {

struct UsbipServerAddress {
    QString host;
    std::uint16_t port = 3240;
    // "HOST:PORT", with brackets around an IPv6 address.
    QString Text() const;
    bool operator==(const UsbipServerAddress&) const = default;
};

class UsbipSocket {
public:
    static constexpr std::int64_t kPollStepMs = 10;

    enum class Wait { Done, TimedOut, Closed, Failed };

    // nullptr with a message in *error when the server cannot be reached within timeoutMs.
    static std::unique_ptr<UsbipSocket> Connect(const UsbipServerAddress& server, Clock& clock, int timeoutMs,
                                                QString* error);
    ~UsbipSocket();
    UsbipSocket(const UsbipSocket&) = delete;
    UsbipSocket& operator=(const UsbipSocket&) = delete;

    // Everything, by the deadline (Clock milliseconds).
    Wait Send(QByteArrayView bytes, std::int64_t deadlineMs);
    // Exactly n bytes appended to into, by the deadline.
    Wait Receive(qsizetype n, QByteArray& into, std::int64_t deadlineMs);

    Clock& GetClock() const { return m_clock; }
    const UsbipServerAddress& Server() const { return m_server; }

private:
    UsbipSocket(int fd, UsbipServerAddress server, Clock& clock)
        : m_fd(fd), m_server(std::move(server)), m_clock(clock) {}
    // Waits until the socket is ready for events; Done, TimedOut or Failed.
    Wait WaitFor(short events, std::int64_t deadlineMs);

    int m_fd = -1;
    UsbipServerAddress m_server;
    Clock& m_clock;
};

const char* WaitText(UsbipSocket::Wait wait);

}  // namespace ps
