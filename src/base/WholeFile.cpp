#include "base/WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace ps {
namespace {

void (*g_beforeRename)() = nullptr;

constexpr qint64 kStaleAfterSeconds = 60;

}  // namespace

namespace whole_file_testing {
void SetBeforeRenameHook(void (*hook)()) { g_beforeRename = hook; }
}  // namespace whole_file_testing

bool ReplaceFileWhole(const QString& path, const QByteArray& data, QString* error) {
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

int RemoveStaleTemporaries(const QString& path) {
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    if (!folder.exists()) return 0;
    // QSaveFile names its temporary file after the file with a dot and six letters or digits.
    static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    const QString prefix = target.fileName();
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-kStaleAfterSeconds);
    int removed = 0;
    for (const QFileInfo& candidate : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = candidate.fileName();
        if (!name.startsWith(prefix) || !suffix.match(QStringView(name).sliced(prefix.size())).hasMatch()) continue;
        if (candidate.lastModified().toUTC() > staleBefore) continue;
        if (QFile::remove(candidate.absoluteFilePath())) ++removed;
    }
    return removed;
}

}  // namespace ps
