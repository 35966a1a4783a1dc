#pragma once

// A file opened for writing in place, as a Unix tool opens its output: a device, a FIFO, a
// file the caller's stream names (/dev/stdout), an exchange log that is appended to. Opening
// never blocks: a FIFO without a reader is waited for only as long as asked (and then
// refused), and a write to a FIFO whose reader has gone fails instead of ending the program
// with SIGPIPE. (The only file of base/ that uses the system's calls directly.)

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace ps {

struct OutputOpening {
    // Writes go to the end of the file (an exchange log, the caller's own stream).
    bool append = false;
    // A missing file is made, with mode 0600.
    bool create = false;
    // A regular file is emptied first (a log that starts afresh).
    bool truncate = false;
    // How long a FIFO without a reader is waited for; 0: refused at once.
    int readerWaitMs = 0;
    // Writes never wait either: a FIFO whose reader does not keep up fails the write.
    bool nonBlockingWrites = false;
};

// Holds SIGPIPE back on this thread while alive and swallows one that the writes raised, so
// that a reader that went away fails the write (EPIPE) instead of ending the program.
class SigpipeHold {
public:
    SigpipeHold();
    ~SigpipeHold();
    SigpipeHold(const SigpipeHold&) = delete;
    SigpipeHold& operator=(const SigpipeHold&) = delete;

private:
    struct Masks;  // the signal sets, kept out of this header
    std::unique_ptr<Masks> m_masks;
};

class OutputDescriptor {
public:
    // nullptr with the reason in error ("no process reads the FIFO", the system's reason).
    static std::unique_ptr<OutputDescriptor> Open(const QString& path, const OutputOpening& opening, QString* error);
    ~OutputDescriptor();
    OutputDescriptor(const OutputDescriptor&) = delete;
    OutputDescriptor& operator=(const OutputDescriptor&) = delete;

    // All the bytes, or false with the reason.
    bool WriteAll(QByteArrayView bytes, QString* error);
    // A regular file readable or writable by others becomes its owner's alone; anything else
    // is left as it is. False when that was needed and failed.
    bool NarrowToOwner(QString* error);

private:
    explicit OutputDescriptor(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace ps
