#pragma once

// printer-emulator as a network printer for the end-to-end tests: on a free loopback port, with
// its exchange log, stopped when the object goes.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace ps {

inline const QString kBin = QStringLiteral(PS_BIN_DIR);
inline const QString kMenuV0 = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
inline const QString kMenuV1 = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings_v1.Dat");

// printer-emulator on a free loopback port, stopped when the object goes.
class EmulatorProcess {
public:
    bool Start(const QStringList& extra = {}, const QString& menu = kMenuV0) {
        m_process.setProgram(kBin + QStringLiteral("/printer-emulator"));
        m_process.setArguments(QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--menu"),
                                           menu, QStringLiteral("--log"), m_dir.filePath(QStringLiteral("log.jsonl"))} +
                               extra);
        m_process.start();
        if (!m_process.waitForStarted(5000)) return false;
        for (int i = 0; i < 100 && !m_process.canReadLine(); ++i) m_process.waitForReadyRead(100);
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (!line.startsWith(QStringLiteral("listening "))) return false;
        m_address = line.mid(10);
        return true;
    }
    ~EmulatorProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
    }
    QString Address() const { return m_address; }
    QString Log() const {
        QFile file(m_dir.filePath(QStringLiteral("log.jsonl")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The command (first two bytes of the frame body) of every frame received, in order.
    QStringList Commands() const {
        QStringList commands;
        for (const QString& line : Log().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject entry = QJsonDocument::fromJson(line.toUtf8()).object();
            if (entry.value(QStringLiteral("type")).toString() != QLatin1String("frame")) continue;
            commands.append(entry.value(QStringLiteral("hex")).toString().simplified().mid(9, 5).toUpper());
        }
        return commands;
    }
    void ForgetLog() { QFile(m_dir.filePath(QStringLiteral("log.jsonl"))).resize(0); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
};

}  // namespace ps
