#pragma once

#include <QString>

#include <memory>

namespace ps {

// A named block of memory shared between the program and the printer driver. Only this user
// can open it; a block of that name made by somebody else is refused. The driver that answers
// the channel is our own stand-in, which runs inside the program on the thread that asks, so a
// block is private to the calling process and thread: two exchanges in flight (two programs of
// one session, or two threads) never share one, whatever name the channel gives it.
class SharedBlock {
public:
    virtual ~SharedBlock() = default;
    virtual char* Data() = 0;
    virtual qsizetype Size() const = 0;
};

// Creates the block, or opens it when it exists already; nullptr with a message on failure.
std::unique_ptr<SharedBlock> OpenSharedBlock(const QString& name, qsizetype size, QString* error);

// Removes the block of that name (for the calling process and thread); mappings still open stay
// valid until they are closed.
void RemoveSharedBlock(const QString& name);

// The id of the login session the program runs in, or -1.
int CurrentSessionId();

}  // namespace ps
