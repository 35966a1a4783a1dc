/*
 * Stamps a trace line with the local time, its kind, the text and an optional tag, then appends it
 * to a file named by the environment or writes it to stderr.
 */
#include "Diag.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QThread>

#include <cstdio>

namespace ps::diag_detail {

void Write(const char* kind, const QString& text, const QString& tag) {
    // Called from the user-interface thread and from the read/write worker.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz")) +
                   QStringLiteral(" [%1] %2").arg(QLatin1String(kind), text);
    if (!tag.isEmpty()) line += QStringLiteral(" {%1}").arg(tag);
    line += QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();

    const QByteArray path = qgetenv("PS_TRACE_FILE");
    if (!path.isEmpty()) {
        QFile file(QString::fromLocal8Bit(path));
        if (file.open(QIODevice::Append | QIODevice::Text)) {
            file.write(bytes);
            return;
        }
    }
    // Reached when no file is named, and also when the named one cannot be opened.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

}  // namespace ps::diag_detail
