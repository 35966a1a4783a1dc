#pragma once

// Shared blocks as POSIX shared-memory objects in /dev/shm, mode 0600, named per user, process
// and thread; the session is the process's POSIX session.

#include "platform/SharedBlock.h"

namespace ps {

class PosixSharedMemory final : public SharedMemory {
public:
    std::unique_ptr<SharedBlock> Open(const QString& name, qsizetype size, QString* error) override;
    void Remove(const QString& name) override;
    int SessionId() const override;
};

}  // namespace ps
