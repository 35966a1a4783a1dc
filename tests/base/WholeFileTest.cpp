// Whole-file replacement under hard stops: a writer killed between writing and renaming, and a
// disk that fills up (a file-size limit in a child process). The old file stays intact and
// readable, the failure is reported, and no temporary file is left for long.

#include "../support/TempFiles.h"
#include "base/WholeFile.h"
#include "menu/IniFile.h"
#include "menu/IniWriter.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace ps {
namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The files beside path that are not path itself.
QStringList Leftovers(const QString& path) {
    const QFileInfo info(path);
    QStringList names = info.absoluteDir().entryList(QDir::Files | QDir::Hidden);
    names.removeAll(info.fileName());
    return names;
}

// Runs body in a child process and returns its wait status.
template <typename Body>
int InChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

void MakeOld(const QString& path, const QString& name) {
    ReplaceFileWhole(path, (QStringLiteral("old ") + name).toUtf8());
}

// With and without the sync to disk, a replacement is whole for every failure of the program.
class WholeFileBothWays : public ::testing::TestWithParam<FileSync> {};
INSTANTIATE_TEST_SUITE_P(Sync, WholeFileBothWays, ::testing::Values(FileSync::ToDisk, FileSync::Skip),
                         [](const auto& param) { return param.param == FileSync::ToDisk ? "ToDisk" : "Skip"; });

TEST_P(WholeFileBothWays, ReplacesTheFileKeepsItsPermissionsAndLeavesNothingBeside) {
    test::TempFiles dir;
    const QString path = dir.Path(QStringLiteral("TX-300.ini"));
    ASSERT_TRUE(ReplaceFileWhole(path, "first", nullptr, GetParam()));
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path, shared));
    ASSERT_TRUE(ReplaceFileWhole(path, "second", nullptr, GetParam()));
    EXPECT_EQ(Contents(path), "second");
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, shared);  // owner, group, others
    EXPECT_TRUE(Leftovers(path).isEmpty()) << Leftovers(path).join(u' ').toStdString();
}

TEST_P(WholeFileBothWays, AFolderInTheFilesPlaceStaysAndIsReported) {
    test::TempFiles dir;
    const QString path = dir.Path(QStringLiteral("TX-300.ini"));
    ASSERT_TRUE(QDir().mkpath(path));
    QString error;
    EXPECT_FALSE(ReplaceFileWhole(path, "values", &error, GetParam()));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(Leftovers(path).isEmpty()) << Leftovers(path).join(u' ').toStdString();
}

TEST_P(WholeFileBothWays, AFolderThatCannotBeWrittenIsReported) {
    test::TempFiles dir;
    QString error;
    EXPECT_FALSE(ReplaceFileWhole(dir.Path(QStringLiteral("missing/folder/file")), "x", &error, GetParam()));
    EXPECT_FALSE(error.isEmpty());
}

TEST_P(WholeFileBothWays, AWriterKilledBeforeTheRenameLeavesTheOldFile) {
    test::TempFiles dir;
    const QString path = dir.Path(QStringLiteral("TX-300.DAT"));
    MakeOld(path, QStringLiteral("menu"));
    const QByteArray fresh(200000, 'n');
    const FileSync sync = GetParam();

    const int status = InChild([&] {
        whole_file_testing::SetBeforeRenameHook([] { kill(getpid(), SIGKILL); });
        ReplaceFileWhole(path, fresh, nullptr, sync);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(Contents(path), "old menu");
    // Where the file system has unnamed temporary files, nothing is left at all; elsewhere the
    // killed writer's temporary file stays until it is old enough to be taken for stale.
    const QStringList left = Leftovers(path);
    ASSERT_LE(left.size(), 1) << left.join(u' ').toStdString();
    if (!left.isEmpty()) {
        const QString temporary = dir.Path(left.front());
        EXPECT_EQ(RemoveStaleTemporaries(path), 0);  // young: maybe another instance's write
        QFile aged(temporary);
        ASSERT_TRUE(aged.open(QIODevice::ReadWrite));
        ASSERT_TRUE(aged.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        aged.close();
        EXPECT_EQ(RemoveStaleTemporaries(path), 1);
        EXPECT_TRUE(Leftovers(path).isEmpty());
    }
    ASSERT_TRUE(ReplaceFileWhole(path, "next menu"));
    EXPECT_EQ(Contents(path), "next menu");
}

// What a writer killed after naming its temporary file and before renaming it leaves behind.
TEST(WholeFile, TheNextWriteRemovesAStaleTemporaryFile) {
    test::TempFiles dir;
    const QString path = dir.Path(QStringLiteral("TX-300"));
    MakeOld(path, QStringLiteral("values"));
    const QString stale = dir.Write(QStringLiteral("TX-300.aB3xYz"), "half");
    const QString other = dir.Write(QStringLiteral("TX-300.ini"), "not ours");  // another file's name
    const QString young = dir.Write(QStringLiteral("TX-300.Qw3456"), "in progress elsewhere");
    QFile aged(stale);
    ASSERT_TRUE(aged.open(QIODevice::ReadWrite));
    ASSERT_TRUE(aged.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    aged.close();

    ASSERT_TRUE(ReplaceFileWhole(path, "new values"));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(young));
    EXPECT_EQ(Contents(other), "not ours");
    EXPECT_EQ(Contents(path), "new values");
}

// Start-up sweeps the files of a printer at once: each folder is listed once, and only names
// that are a file's name, a dot and six letters or digits are temporaries.
TEST(WholeFile, OneSweepRemovesTheStaleTemporariesOfSeveralFiles) {
    test::TempFiles dir;
    ASSERT_TRUE(QDir().mkpath(dir.Path(QStringLiteral("other"))));
    const auto aged = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    };
    const QStringList stale = {dir.Write(QStringLiteral("TX-300.aB3xYz"), "x"),
                               dir.Write(QStringLiteral("TX-300.ini.Q1w2E3"), "x"),
                               dir.Write(QStringLiteral("other/TX-300.DAT.000000"), "x")};
    const QStringList kept = {
        dir.Write(QStringLiteral("TX-300.aB3xY"), "x"),      dir.Write(QStringLiteral("TX-300.aB3xYzQ"), "x"),
        dir.Write(QStringLiteral("TX-300.aB3-Yz"), "x"),     dir.Write(QStringLiteral("TX-310.aB3xYz"), "x"),
        dir.Write(QStringLiteral("TX-300.DAT.000000"), "x"), dir.Write(QStringLiteral("TX-300.ini"), "x")};
    for (const QString& path : stale + kept) ASSERT_TRUE(aged(path)) << path.toStdString();
    EXPECT_EQ(RemoveStaleTemporaries({dir.Path(QStringLiteral("TX-300")), dir.Path(QStringLiteral("TX-300.ini")),
                                      dir.Path(QStringLiteral("other/TX-300.DAT"))}),
              3);
    for (const QString& path : stale) EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString& path : kept) EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

TEST_P(WholeFileBothWays, AFullDiskLeavesTheOldFileAndReportsTheFailure) {
    test::TempFiles dir;
    const QString path = dir.Path(QStringLiteral("TX-300.ini"));
    const QString ini = dir.Path(QStringLiteral("printer.ini"));
    MakeOld(path, QStringLiteral("file"));
    ASSERT_TRUE(WriteIniString(ini, QStringLiteral("ReadPrinter"), QStringLiteral("Count"), QStringLiteral("3")));
    const QByteArray oldIni = Contents(ini);
    const FileSync sync = GetParam();

    // The child may write files of at most 4 KiB: every larger write fails as on a full disk.
    const int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        QString error;
        const bool replaced = ReplaceFileWhole(path, QByteArray(64 * 1024, 'x'), &error, sync);
        const bool written = WriteIniStrings(ini, QStringLiteral("PrinterInfo"),
                                             {{QStringLiteral("PrinterName"), QString(8192, QLatin1Char('N'))}}, sync);
        _exit((replaced ? 1 : 0) | (written ? 2 : 0) | (error.isEmpty() ? 4 : 0));
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replace reported success, 2: INI write reported success, "
                                         "4: no reason given, 10: no limit could be set";
    EXPECT_EQ(Contents(path), "old file");
    EXPECT_EQ(Contents(ini), oldIni);
    EXPECT_EQ(IniFile::Open(ini)->ReadInteger(QStringLiteral("ReadPrinter"), QStringLiteral("Count"), 0), 3);
    EXPECT_TRUE(Leftovers(path).filter(QStringLiteral("TX-300.ini.")).isEmpty());
    EXPECT_TRUE(Leftovers(ini).filter(QStringLiteral("printer.ini.")).isEmpty());
}

}  // namespace
}  // namespace ps
