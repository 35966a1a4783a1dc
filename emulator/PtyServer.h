#pragma once

// The printer on a serial line: a pseudo-terminal whose other end (SlavePath, for example
// /dev/pts/3) a host opens like a serial port. The line is raw (no echo, no line editing) and
// stays one PrinterConnection for the life of the server; a host that closes and reopens the
// line finds the printer still there. Serves on a thread of its own until Stop().

#include <QString>

#include <atomic>
#include <thread>

namespace ps::emu {

class VirtualPrinter;

class PtyServer {
public:
    explicit PtyServer(VirtualPrinter& printer);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal; linkPath, when given, becomes a symbolic link to its line.
    bool Open(const QString& linkPath = {}, QString* error = nullptr);
    QString SlavePath() const { return m_slavePath; }

    void Start();
    void Stop();

private:
    void Run();

    VirtualPrinter& m_printer;
    int m_master = -1;
    int m_slaveKeepAlive = -1;  // keeps the line open so the master never sees a hang-up
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    QString m_slavePath;
    QString m_linkPath;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace ps::emu
