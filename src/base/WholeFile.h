#pragma once

// Every file the programs write goes through here, and is treated as a Unix tool treats its
// output path: a symbolic link is followed to its target; a regular file there (or nothing)
// is replaced whole, as below; a device, a FIFO or a socket is opened and written in place and
// never replaced (a FIFO's reader is waited for a while, then the write fails); a path that
// names the caller's own stream (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is added to in
// place; a folder is refused.
//
// Files that must survive a crash, a pulled plug or a full disk are replaced whole: the bytes
// go to a temporary file beside the file ("<file>.XXXXXX"), which is flushed, synced to disk
// (unless asked not to) and then renamed over the file in one step. A failed write (a full disk, a folder that cannot
// be written) leaves the old file as it was, removes the temporary file and reports failure; a
// process killed in the middle leaves the old file and a temporary file, which the next write
// of the file, or the program's next start, removes.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ps {

// Whether the new contents reach the disk before they take the file's place. Skip keeps the
// replacement whole for a crash of the program, not for a power cut, which may leave the old
// contents or, on some file systems, an empty file: only for files that are cheap to lose and
// written so often that a sync would cost more than the work they record. Skip also leaves the
// sweep of stale temporary files to the program's start, which sweeps the files it is for.
enum class FileSync { ToDisk, Skip };

// Replaces a regular file (or makes a new one) whole, or writes a device or FIFO in place.
// False, with the reason in error, when the new contents could not be written completely; an
// old regular file is then unchanged.
bool ReplaceFileWhole(const QString& path, const QByteArray& data, QString* error = nullptr,
                      FileSync sync = FileSync::ToDisk);

// Removes the temporary files that interrupted replacements of the file left beside it. Only
// those older than a minute go: a younger one may belong to a write still in progress in
// another instance. Returns how many were removed.
int RemoveStaleTemporaries(const QString& path);
// The same for several files, listing each folder once.
int RemoveStaleTemporaries(const QStringList& paths);

namespace whole_file_testing {
// Called after the bytes are written and flushed, before the temporary file takes the file's
// place (tests stop a process there).
void SetBeforeRenameHook(void (*hook)());
// How long a FIFO without a reader is waited for (the default is half a minute).
void SetFifoReaderWaitMs(int ms);
}  // namespace whole_file_testing

}  // namespace ps
