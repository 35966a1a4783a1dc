/*
 * Writes a job's bytes to standard output and reads the printer's answer from the back channel.
 * Send passes on all the bytes first and then asks the backend to drain them; Receive does its own
 * wait on the back channel and then reads without waiting. Both take their libcups functions from
 * one table filled on first use, and both clear the last error on entry and set it on failure.
 */
#include "backends/linux/CupsFilterLine.h"

#include "backends/linux/LazyLibrary.h"

#include <QLibrary>

#include <cups/sidechannel.h>

#include <poll.h>
#include <unistd.h>
#include <cerrno>

namespace ps {

namespace {

// cupsBackChannelRead reads this same descriptor, so the poll in Receive tells when it has
// something.
constexpr int kBackChannelFd = 3;

struct FilterCalls {
    decltype(&::cupsBackChannelRead) cupsBackChannelRead = nullptr;
    decltype(&::cupsSideChannelDoRequest) cupsSideChannelDoRequest = nullptr;
};

const FilterCalls* Calls(QString* error) {
    // The outcome of the first call is kept, a failure included: later calls repeat the error and
    // do not load again.
    static const LoadedCalls<FilterCalls> loaded =
        LoadCalls<FilterCalls>(QStringLiteral("cups"), 2, [](QLibrary& library, FilterCalls& c) {
            return ResolveFunction(library, "cupsBackChannelRead", c.cupsBackChannelRead) &&
                   ResolveFunction(library, "cupsSideChannelDoRequest", c.cupsSideChannelDoRequest);
        });
    if (!loaded.error.isEmpty()) {
        *error = loaded.error;
        return nullptr;
    }
    return &loaded.calls;
}

// write may take only part of the data, so the rest goes in further rounds; empty data succeeds
// without a write.
bool WriteAll(QByteArrayView data) {
    const char* next = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        left -= written;
    }
    return true;
}

}  // namespace

bool CupsFilterLine::Send(QByteArrayView data, int timeoutMs) {
    m_error.clear();
    if (!WriteAll(data)) {
        m_error = QStringLiteral("the job's output to the backend is closed");
        return false;
    }
    const FilterCalls* calls = Calls(&m_error);
    if (calls == nullptr) return false;
    // The backend sends what it has to the printer before it answers; one that cannot drain
    // (or a program not run by CUPS) still has the bytes.
    char answer[1];
    int answerLength = 0;
    calls->cupsSideChannelDoRequest(CUPS_SC_CMD_DRAIN_OUTPUT, answer, &answerLength, timeoutMs / 1000.0);
    return true;
}

QByteArray CupsFilterLine::Receive(qint64 maxBytes, int timeoutMs, bool* ok) {
    m_error.clear();
    *ok = true;
    const FilterCalls* calls = Calls(&m_error);
    if (calls == nullptr) {
        *ok = false;
        return {};
    }
    // libcups' own wait reads on after a time-out, which blocks on a quiet channel: wait here.
    pollfd ready{kBackChannelFd, POLLIN, 0};
    int status = 0;
    do {
        status = ::poll(&ready, 1, timeoutMs);
    } while (status < 0 && errno == EINTR);
    if (status == 0) return {};
    // A hang-up counts as ready, so that the read below can report the end as empty bytes with *ok
    // still true.
    if (status < 0 || (ready.revents & (POLLIN | POLLHUP)) == 0) {
        m_error = QStringLiteral("the backend gives no back channel");
        *ok = false;
        return {};
    }
    QByteArray bytes(maxBytes, '\0');
    const ssize_t got = calls->cupsBackChannelRead(bytes.data(), static_cast<size_t>(maxBytes), 0.0);
    if (got < 0) {
        // Nothing to read yet is the same quiet result as a time-out, not a failure.
        if (errno == EAGAIN) return {};
        m_error = QStringLiteral("the back channel failed");
        *ok = false;
        return {};
    }
    bytes.truncate(got);
    return bytes;
}

}  // namespace ps
