/*
 * Writes test input into a temporary folder that goes away with the object, so the paths it
 * returns are good only while it lives.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace ps::test {

// A private folder for one test, removed afterwards.
class TempFiles {
public:
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // A null path means the file could not be opened; a file already there is overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        file.write(bytes);
        return path;
    }
    QString WriteUtf8(const QString& name, const QString& text) { return Write(name, text.toUtf8()); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString Dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

}  // namespace ps::test
