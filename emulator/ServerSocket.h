#pragma once

// What the emulator's servers (the plain TCP stream and USB/IP) do alike with their sockets:
// listen on an address, make a descriptor non-blocking, send what a socket takes now.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace ps::emu {

struct ListeningSocket {
    int fd = -1;
    QString host;            // the address it is bound to, numeric
    std::uint16_t port = 0;  // the port it is bound to (a free one when 0 was asked for)
};

// A non-blocking socket listening on host:port (an empty host: every address); nullopt with the
// reason in error when nothing could be bound.
std::optional<ListeningSocket> OpenListeningSocket(const QString& host, std::uint16_t port, QString* error);

bool SetNonBlocking(int fd);

// "what: the system's text for errno".
QString ErrnoText(const char* what);

// Sends what the socket takes now and drops it from buffer; false when the peer is gone.
bool SendSome(int fd, QByteArray& buffer);

}  // namespace ps::emu
