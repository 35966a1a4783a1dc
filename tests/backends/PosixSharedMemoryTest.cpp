// The driver channel's shared blocks in /dev/shm: a block lives for one exchange, and one that a
// killed process left is removed by the next start, never one of a running process or of another
// user.

#include "backends/linux/PosixSharedMemory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace ps {
namespace {

// The id of a process that has ended.
qint64 EndedProcess() {
    QProcess process;
    process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    if (!process.waitForStarted(5000)) return -1;
    const qint64 pid = process.processId();
    process.kill();
    process.waitForFinished(5000);
    return pid;
}

TEST(PosixSharedMemory, LeftoversOfEndedProcessesAreRemovedOthersKept) {
    QTemporaryDir dir;
    const qint64 ended = EndedProcess();
    ASSERT_GT(ended, 0);
    const QString user = QString::number(::getuid());
    const auto block = [&](const QString& uid, qint64 pid) {
        return QStringLiteral("printer-settings-%1-%2-%2-0123456789abcdef01234567").arg(uid).arg(pid);
    };
    const QString dead = block(user, ended);
    const QStringList kept = {
        block(user, ::getpid()),                        // this process's own
        block(user, ::getppid()),                       // a running process's
        block(QString::number(::getuid() + 1), ended),  // another user's
        QStringLiteral("printer-settings-%1-x-1-hash").arg(user),
        QStringLiteral("other-%1-%2").arg(user).arg(ended),
    };
    const QStringList made = QStringList(kept) << dead;
    for (const QString& name : made) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString folderNamedLikeABlock = block(user, ended + 1000000);
    ASSERT_TRUE(QDir(dir.path()).mkdir(folderNamedLikeABlock));

    PosixSharedMemory memory;
    EXPECT_EQ(memory.RemoveLeftovers(dir.path()), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(dead)));
    for (const QString& name : kept) EXPECT_TRUE(QFile::exists(dir.filePath(name))) << qPrintable(name);
    EXPECT_TRUE(QFileInfo(dir.filePath(folderNamedLikeABlock)).isDir());
    EXPECT_EQ(memory.RemoveLeftovers(QStringLiteral("/nonexistent-folder")), 0);
}

// A real block in /dev/shm: made for an exchange, found by name, removed after it.
TEST(PosixSharedMemory, ABlockIsTheUsersAloneAndGoesWhenRemoved) {
    PosixSharedMemory memory;
    const QString name = QStringLiteral("Session\\\\1\\\\QYPRW_APP1");
    const auto before = QDir(QStringLiteral("/dev/shm")).entryList(QDir::Files);
    {
        const std::unique_ptr<SharedBlock> block = memory.Open(name, 65536, nullptr);
        ASSERT_TRUE(block);
        block->Data()[0] = 'x';
    }
    // Other test programs may be making blocks of their own meanwhile.
    const QString ours = QStringLiteral("printer-settings-%1-%2-").arg(::getuid()).arg(::getpid());
    QStringList made;
    for (const QString& entry : QDir(QStringLiteral("/dev/shm")).entryList(QDir::Files))
        if (!before.contains(entry) && entry.startsWith(ours)) made << entry;
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(QFileInfo(QStringLiteral("/dev/shm/") + made[0]).permissions() & 0x0077, 0);
    // This process runs: its block is not a leftover.
    memory.RemoveLeftovers();
    EXPECT_TRUE(QFile::exists(QStringLiteral("/dev/shm/") + made[0]));
    memory.Remove(name);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/dev/shm/") + made[0]));
}

}  // namespace
}  // namespace ps
