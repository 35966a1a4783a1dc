#pragma once

#include <QString>

#include <memory>

namespace ps {

// A named block of memory shared between the program and the printer driver.
class SharedBlock {
public:
    virtual ~SharedBlock() = default;
    virtual char* Data() = 0;
    virtual qsizetype Size() const = 0;
};

// Where the blocks come from. Only this user can open a block; one of that name made by
// somebody else is refused. The driver that answers the channel is our own stand-in, which runs
// inside the program on the thread that asks, so a block is private to the calling process and
// thread: two exchanges in flight (two programs of one session, or two threads) never share one,
// whatever name the channel gives it.
class SharedMemory {
public:
    virtual ~SharedMemory() = default;
    // Creates the block, or opens it when it exists already; nullptr with a message on failure.
    virtual std::unique_ptr<SharedBlock> Open(const QString& name, qsizetype size, QString* error) = 0;
    // Removes the block of that name; mappings still open stay valid until they are closed.
    virtual void Remove(const QString& name) = 0;
    // The id of the login session the program runs in, or -1.
    virtual int SessionId() const = 0;
};

}  // namespace ps
