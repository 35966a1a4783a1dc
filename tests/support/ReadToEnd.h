#pragma once

// The bytes a reader of a descriptor gets until every writer has closed it (a FIFO's or a
// pipe's reader in the output-path tests).

#include <QByteArray>

#include <cerrno>

#include <unistd.h>

namespace ps::test {

inline QByteArray ReadToEnd(int fd) {
    QByteArray all;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        all.append(buffer, n);
    }
    return all;
}

}  // namespace ps::test
