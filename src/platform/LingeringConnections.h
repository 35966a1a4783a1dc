#pragma once

// Device connections kept open for a while after an exchange. A socket or serial printer may
// send part of an answer after the exchange that asked for it has ended (a menu image a moment
// after its header); closing the connection would throw those bytes away, while kept open they
// wait in it for the next exchange on the port, as they do in a USB printer. A connection idle
// for the linger time is closed by a thread of its own, so that a printer that takes one
// connection at a time is not held while the program sits idle. At most so many are kept (the
// longest idle closed first), so that work over many printers holds a bounded number of
// descriptors, and a printer whose work is done can have its connection closed at once.

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace ps {

class Clock;
class DeviceConnection;

class LingeringConnections {
public:
    // As many as the printers a program works on at once (its --jobs), far fewer than the
    // descriptors a process may open; the program's own limit comes from how many it may open.
    static constexpr int kMostKept = 64;

    // lingerMs 0: nothing is kept; at most mostKept connections are.
    LingeringConnections(Clock& clock, int lingerMs, int mostKept = kMostKept);
    ~LingeringConnections();
    LingeringConnections(const LingeringConnections&) = delete;
    LingeringConnections& operator=(const LingeringConnections&) = delete;

    // The connection the last exchange on the port left, while it is still open; else nullptr.
    std::unique_ptr<DeviceConnection> Take(const QString& portName);
    // Keeps the connection for the next exchange on the port.
    void Keep(const QString& portName, std::unique_ptr<DeviceConnection> connection);
    // Closes the connections idle for the linger time (the closing thread calls it too).
    void CloseIdle();
    // Closes the port's kept connection now (the work on its printer is done).
    void Close(const QString& portName);
    int Count() const;

private:
    struct Kept {
        std::unique_ptr<DeviceConnection> connection;
        std::int64_t sinceMs = 0;
    };
    void CloseIdleLocked();
    void CloserLoop();

    Clock& m_clock;
    const int m_lingerMs;
    const int m_mostKept;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<QString, Kept> m_kept;
    bool m_stopping = false;
    std::thread m_closer;  // started when the first connection is kept
};

}  // namespace ps
