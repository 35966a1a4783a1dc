#include "platform/InstanceLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace ps {

namespace {

// Opens the lock file of this user (made when missing); -1 when that is not possible or the
// file belongs to somebody else.
int OpenLockFile(const QString& path) {
    if (path.isEmpty()) return -1;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

MainViewLock::MainViewLock(QString path) : m_path(std::move(path)) {}

MainViewLock::~MainViewLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing gives the lock back
}

QString MainViewLock::DefaultPath(const QString& privateFolder) {
    return privateFolder.isEmpty() ? QString() : privateFolder + QStringLiteral("printer-settings-main-view.lock");
}

bool MainViewLock::HeldByAnotherInstance() const {
    if (m_fd >= 0) return false;
    const int fd = OpenLockFile(m_path);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool MainViewLock::Claim() {
    if (m_fd >= 0) return true;
    const int fd = OpenLockFile(m_path);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

}  // namespace ps
