/*
 * Keeps data in named POSIX shared-memory objects and hands each one out as a mapped block that
 * unmaps itself when destroyed. Opening and removing compute the object's name afresh from the
 * caller's process and thread, so both must run on the same thread to reach the same object.
 * Destroying a block leaves its name in place; that takes a separate removal. The cleanup reads
 * the process id back out of the names, so the name layout and its parser must change together.
 */
#include "backends/linux/PosixSharedMemory.h"

#include <QCryptographicHash>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>

namespace ps {
namespace {

// Owns the mapping and nothing else: the descriptor is already closed when this is built. The size
// must be the mapped length, since the destructor unmaps exactly that many bytes.
class PosixSharedBlock final : public SharedBlock {
public:
    PosixSharedBlock(void* data, qsizetype size) : m_data(data), m_size(size) {}
    ~PosixSharedBlock() override { ::munmap(m_data, static_cast<size_t>(m_size)); }
    char* Data() override { return static_cast<char*>(m_data); }
    qsizetype Size() const override { return m_size; }

private:
    void* m_data;
    qsizetype m_size;
};

// POSIX names are one component starting with '/': the block name (which holds backslashes)
// is hashed; the user id keeps users apart in the shared /dev/shm, and the process and thread
// ids keep concurrent exchanges apart.
QByteArray UserPrefix() {
    return "printer-settings-" + QByteArray::number(::getuid()) + "-";
}

// The hash gives a fixed 24 hex digits for a name of whatever length or characters. The hyphens
// matter: RemoveLeftovers splits on them.
QByteArray PosixName(const QString& name) {
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    return "/" + UserPrefix() + QByteArray::number(::getpid()) + "-" +
           QByteArray::number(static_cast<qint64>(::gettid())) + "-" + hash;
}

// Whether a process of that id runs (one of another user's counts: it cannot be signalled).
bool ProcessRuns(pid_t pid) {
    // Signal 0 delivers nothing and only checks that the process exists.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

std::unique_ptr<SharedBlock> PosixSharedMemory::Open(const QString& name, qsizetype size, QString* error) {
    const auto fail = [error](const QString& what) {
        if (error) *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    };
    if (size <= 0) return fail(QStringLiteral("invalid block size"));
    const QByteArray posixName = PosixName(name);
    // Without O_EXCL an object already there under this name is opened as it is, which is why its
    // owner and mode are checked next.
    const int fd = ::shm_open(posixName.constData(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(QStringLiteral("cannot open the shared block"));
    struct stat st {};
    // No group or other permission bit may be set: 0600 & 077 is 0 and passes, 0640 & 077 is 040
    // and is refused.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        // A successful fstat leaves no fitting errno, so one is set, after close, for the message.
        errno = EPERM;
        return fail(QStringLiteral("the shared block belongs to somebody else"));
    }
    // A new object has size 0 and must grow before use, as touching mapped pages beyond its end
    // raises SIGBUS. A larger one is not shrunk.
    if (st.st_size < size && ::ftruncate(fd, size) != 0) {
        ::close(fd);
        return fail(QStringLiteral("cannot size the shared block"));
    }
    // The mapping stays valid after the descriptor is closed.
    void* data = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) return fail(QStringLiteral("cannot map the shared block"));
    return std::make_unique<PosixSharedBlock>(data, size);
}

void PosixSharedMemory::Remove(const QString& name) {
    ::shm_unlink(PosixName(name).constData());
}

int PosixSharedMemory::RemoveLeftovers(const QString& folder) {
    const QByteArray prefix = UserPrefix();
    int removed = 0;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) return 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix)) continue;
        // printer-settings-UID-PID-TID-HASH
        bool ok = false;
        // With the prefix printer-settings-1000-, the name printer-settings-1000-4242-4250-HASH
        // leaves 4242-4250-HASH, whose first part is 4242.
        const qint64 pid = name.mid(prefix.size()).split('-').value(0).toLongLong(&ok);
        // Zero and negative ids would make kill address process groups, and a too large one would
        // change in the cast. Our own id is skipped because other threads may be using their
        // blocks.
        if (!ok || pid <= 0 || pid == ::getpid() || pid > std::numeric_limits<pid_t>::max()) continue;
        // If the id has since been reused by another process, the block stays for a later run.
        if (ProcessRuns(static_cast<pid_t>(pid))) continue;
        struct stat st {};
        // Anyone can create a file with this prefix in a shared folder, so the name alone does not
        // prove ownership.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

int PosixSharedMemory::SessionId() const {
    const pid_t sid = ::getsid(0);
    return sid < 0 ? -1 : static_cast<int>(sid);
}

}  // namespace ps
