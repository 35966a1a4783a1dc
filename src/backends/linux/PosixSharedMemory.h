#pragma once

// Shared blocks as POSIX shared-memory objects in /dev/shm, mode 0600, named per user, process
// and thread; the session is the process's POSIX session. A block lives for one exchange; one
// whose process was killed during it stays until RemoveLeftovers (at the next start).

#include "platform/SharedBlock.h"

namespace ps {

class PosixSharedMemory final : public SharedMemory {
public:
    std::unique_ptr<SharedBlock> Open(const QString& name, qsizetype size, QString* error) override;
    void Remove(const QString& name) override;
    int SessionId() const override;

    // Removes this user's blocks whose process has ended (killed in an exchange); the number
    // removed. folder: where the system keeps the objects (tests give their own).
    int RemoveLeftovers(const QString& folder = QStringLiteral("/dev/shm"));
};

}  // namespace ps
