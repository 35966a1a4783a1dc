#pragma once

#include <QString>

#include <memory>

namespace ps {

// A named block of memory shared between the program and the printer driver. Only this user
// can open it; a block of that name made by somebody else is refused.
class SharedBlock {
public:
    virtual ~SharedBlock() = default;
    virtual char* Data() = 0;
    virtual qsizetype Size() const = 0;
};

// Creates the block, or opens it when it exists already; nullptr with a message on failure.
std::unique_ptr<SharedBlock> OpenSharedBlock(const QString& name, qsizetype size, QString* error);

// The id of the login session the program runs in, or -1.
int CurrentSessionId();

}  // namespace ps
