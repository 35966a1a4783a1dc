#pragma once

// printer-emulator as a separate process for the end-to-end tests: a network printer on a free
// loopback port, or printers exported over USB/IP, with its exchange log, stopped when the
// object goes.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

namespace ps {

inline const QString kBin = QStringLiteral(PS_BIN_DIR);
inline const QString kMenuV0 = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
inline const QString kMenuV1 = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings_v1.Dat");

class EmulatorProcess {
public:
    enum class Transport { Tcp, Usbip };
    explicit EmulatorProcess(Transport transport = Transport::Tcp) : m_transport(transport) {}

    bool Start(const QStringList& extra = {}, const QString& menu = kMenuV0) {
        const bool usbip = m_transport == Transport::Usbip;
        const QString listening = usbip ? QStringLiteral("usbip listening ") : QStringLiteral("listening ");
        m_process.setProgram(kBin + QStringLiteral("/printer-emulator"));
        m_process.setArguments(QStringList{usbip ? QStringLiteral("--usbip") : QStringLiteral("--tcp"),
                                           QStringLiteral("127.0.0.1:0"), QStringLiteral("--menu"), menu,
                                           QStringLiteral("--log"), LogPath()} +
                               extra);
        m_process.start();
        if (!m_process.waitForStarted(5000)) return false;
        for (int i = 0; i < 100 && !m_process.canReadLine(); ++i) m_process.waitForReadyRead(100);
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (!line.startsWith(listening)) return false;
        m_address = line.mid(listening.size());
        if (extra.contains(QStringLiteral("--pty"))) {
            // The pseudo-terminal's path follows: "pty PATH".
            for (int i = 0; i < 100 && !m_process.canReadLine(); ++i) m_process.waitForReadyRead(100);
            const QString pty = QString::fromUtf8(m_process.readLine()).trimmed();
            if (!pty.startsWith(QLatin1String("pty "))) return false;
            m_ptyPath = pty.mid(4);
        }
        return true;
    }
    ~EmulatorProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
    }
    QString Address() const { return m_address; }
    // With --pty: the pseudo-terminal's line, a printer on a serial port.
    QString PtyPath() const { return m_ptyPath; }
    std::uint16_t Port() const { return static_cast<std::uint16_t>(m_address.section(u':', -1).toUInt()); }
    // The exchange log of the emulator's first printer, or of printer N (from 0) of several.
    QString LogPath(int printer = 0) const {
        const QString path = m_dir.filePath(QStringLiteral("log.jsonl"));
        return printer == 0 ? path : path + QStringLiteral(".%1").arg(printer + 1);
    }
    QString Log(int printer = 0) const {
        QFile file(LogPath(printer));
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
    void ForgetLog() { QFile(LogPath()).resize(0); }

private:
    Transport m_transport;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
    QString m_ptyPath;
};

}  // namespace ps
