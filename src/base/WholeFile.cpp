#include "base/WholeFile.h"

#include "base/OutputDescriptor.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ps {
namespace {

void (*g_beforeRename)() = nullptr;

// Long enough to start the reader of a FIFO in another terminal; a write never waits without end.
int g_fifoReaderWaitMs = 30000;
constexpr int kMaxLinks = 40;

// Where the bytes for a path go.
struct Target {
    enum Kind { Replace, InPlace, Refuse } kind = Replace;
    QString path;         // Replace, InPlace: the file itself, links followed
    bool append = false;  // InPlace: the caller's own stream, added to
    QString why;          // Refuse
};

Target TargetOf(const QString& path) {
    namespace fs = std::filesystem;
    std::error_code failure;
    fs::path at = fs::absolute(fs::path(path.toStdU16String()), failure);
    if (failure) return {Target::Refuse, {}, false, QString::fromStdString(failure.message())};
    const auto asQString = [](const fs::path& p) { return QString::fromStdU16String(p.u16string()); };
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        // The folders on the way resolved, so that a link's relative target starts from its
        // own folder, and /dev/fd shows where it leads.
        const fs::path folder = fs::weakly_canonical(at.parent_path(), failure);
        if (!failure) at = folder / at.filename();
        // /proc/PID/fd/N (behind /dev/stdout, /dev/fd/N): the stream of a process, which may
        // be a pipe or a terminal with no name to replace; it is written where it is.
        if (at.native().rfind("/proc/", 0) == 0) return {Target::InPlace, asQString(at), true, {}};
        const fs::file_status status = fs::symlink_status(at, failure);
        switch (status.type()) {
            case fs::file_type::symlink: {
                const fs::path target = fs::read_symlink(at, failure);
                if (failure) return {Target::Refuse, {}, false, QString::fromStdString(failure.message())};
                at = target.is_absolute() ? target : at.parent_path() / target;
                continue;
            }
            case fs::file_type::not_found:
            case fs::file_type::regular: return {Target::Replace, asQString(at), false, {}};
            case fs::file_type::directory: return {Target::Refuse, {}, false, QStringLiteral("a folder, not a file")};
            case fs::file_type::none:  // the status could not be read: the replacement says why
                return {Target::Replace, asQString(at), false, {}};
            default: return {Target::InPlace, asQString(at), false, {}};  // a device, FIFO or socket
        }
    }
    return {Target::Refuse, {}, false, QStringLiteral("too many levels of symbolic links")};
}

bool WriteInPlace(const Target& target, const QByteArray& data, QString* error) {
    OutputOpening opening;
    opening.append = target.append;
    opening.readerWaitMs = g_fifoReaderWaitMs;
    const std::unique_ptr<OutputDescriptor> out = OutputDescriptor::Open(target.path, opening, error);
    return out && out->WriteAll(data, error);
}

constexpr qint64 kStaleAfterSeconds = 60;

// Swaps two existing files' names in one step. ext4 writes a file renamed over another to disk
// at once (so that the rename does not outlive its data), which costs 0.1 ms per write and is
// the sync Skip is there to avoid; an exchange of names is left alone. False where the system
// cannot (no such file, a file system without the exchange): the caller renames instead.
bool ExchangeNames(const QString& first, const QString& second) {
    const QByteArray a = QFile::encodeName(QFileInfo(first).absoluteFilePath());
    const QByteArray b = QFile::encodeName(QFileInfo(second).absoluteFilePath());
    // Both paths are absolute, so the folder descriptors are not used.
    return ::renameat2(-1, a.constData(), -1, b.constData(), RENAME_EXCHANGE) == 0;
}

// The same replacement without the sync, in as few calls to the system as it takes: a new
// temporary file beside the file (the name the stale-file sweep knows), created only if no
// file has its name, put in the file's place in one step. It takes the old file's permissions,
// as QSaveFile does.
bool ReplaceWithoutSync(const QString& path, const QByteArray& data, QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString temporary;
    QFile file;
    for (int attempt = 0; attempt < 16 && !file.isOpen(); ++attempt) {
        temporary = path + QLatin1Char('.');
        for (int i = 0; i < 6; ++i) temporary += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        file.setFileName(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.error() != QFileDevice::OpenError)
            return fail(file.errorString());
    }
    if (!file.isOpen()) return fail(file.errorString());
    const auto discard = [&file, &fail, &temporary](const QString& reason) {
        file.close();  // a failing flush on closing must not keep the file (QFile::remove would)
        QFile::remove(temporary);
        return fail(reason);
    };
    if (file.write(data) != data.size() || !file.flush()) return discard(file.errorString());
    std::error_code failure;
    const std::filesystem::path target(path.toStdU16String());
    const std::filesystem::file_status old = std::filesystem::status(target, failure);
    if (!failure && std::filesystem::exists(old))
        std::filesystem::permissions(temporary.toStdU16String(), old.permissions(), failure);
    if (g_beforeRename) g_beforeRename();
    file.close();
    if (file.error() != QFileDevice::NoError) return discard(file.errorString());
    // Only a regular file swaps names: anything else in the file's place (a folder) makes the
    // rename below fail, as it should.
    if (std::filesystem::is_regular_file(old) && ExchangeNames(temporary, path)) {
        QFile::remove(temporary);  // now the old contents
        return true;
    }
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()), target, failure);
    if (failure) return discard(QString::fromStdString(failure.message()));
    return true;
}

}  // namespace

namespace whole_file_testing {
void SetBeforeRenameHook(void (*hook)()) {
    g_beforeRename = hook;
}
void SetFifoReaderWaitMs(int ms) {
    g_fifoReaderWaitMs = ms;
}
}  // namespace whole_file_testing

bool ReplaceFileWhole(const QString& given, const QByteArray& data, QString* error, FileSync sync) {
    const Target target = TargetOf(given);
    if (target.kind == Target::Refuse) {
        if (error) *error = target.why;
        return false;
    }
    if (target.kind == Target::InPlace) return WriteInPlace(target, data, error);
    const QString& path = target.path;
    if (sync == FileSync::Skip) return ReplaceWithoutSync(path, data, error);
    RemoveStaleTemporaries(path);
    // QSaveFile writes to a temporary file in the same folder and, on commit, flushes it, syncs
    // it to disk and renames it over the file; on any failure it removes the temporary file.
    QSaveFile file(path);
    const auto fail = [&file, error] {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail();
    if (file.write(data) != data.size() || !file.flush()) return fail();
    if (g_beforeRename) g_beforeRename();
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

namespace {

// QSaveFile and the unsynced replacement name a temporary file after the file, a dot and six
// letters or digits.
bool IsTemporaryOf(QStringView name, QStringView file) {
    if (name.size() != file.size() + 7 || !name.startsWith(file) || name[file.size()] != u'.') return false;
    for (const QChar c : name.sliced(file.size() + 1))
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return false;
    return true;
}

}  // namespace

int RemoveStaleTemporaries(const QString& path) {
    return RemoveStaleTemporaries(QStringList{path});
}

int RemoveStaleTemporaries(const QStringList& paths) {
    // Each folder is listed once, by name; only the temporary files' times are asked for.
    QHash<QString, QStringList> filesOfFolder;
    for (const QString& path : paths) {
        const QFileInfo target(path);
        filesOfFolder[target.absolutePath()] << target.fileName();
    }
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-kStaleAfterSeconds);
    int removed = 0;
    for (auto folder = filesOfFolder.cbegin(); folder != filesOfFolder.cend(); ++folder) {
        const QDir dir(folder.key());
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const bool temporary = std::any_of(folder->cbegin(), folder->cend(),
                                               [&name](const QString& file) { return IsTemporaryOf(name, file); });
            if (!temporary) continue;
            const QString candidate = dir.filePath(name);
            if (QFileInfo(candidate).lastModified().toUTC() > staleBefore) continue;
            if (QFile::remove(candidate)) ++removed;
        }
    }
    return removed;
}

}  // namespace ps
