/*
 * Turns a port name into a DevicePort without opening or checking the device itself. DOS names are
 * tried first, then the scheme before the colon picks a parser, and a name without a scheme is
 * taken as a plain output path. Serial options start from the defaults of SerialSettings and are
 * accepted only when both key and value are known. A refused name yields nullopt and, when the
 * caller gave a place for it, a message.
 */
#include "backends/linux/LinuxDeviceTransportPort.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace ps {

namespace {

constexpr quint16 kDefaultRawTcpPort = 9100;

void SetError(QString* error, const QString& message) {
    if (error) *error = message;
}

// "SCHEME:rest" -> scheme in capitals; empty when the name has no scheme (a plain path, or a
// single letter such as a drive).
QString SchemeOf(const QString& portName) {
    // At least two characters must stand before the colon, so "C:/out.prn" has no scheme and stays
    // a path.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const auto match = scheme.match(portName);
    return match.hasMatch() ? match.captured(1).toUpper() : QString();
}

// "/dev/ttyS0?baud=9600+bits=8" -> the path, and the options split at '+' or '&'.
std::optional<SerialSettings> ParseSerialOptions(const QString& query, QString* error) {
    // Options not named keep their defaults, and a repeated one takes its last value:
    // "baud=9600+baud=19200" gives 19200.
    SerialSettings settings;
    static const QRegularExpression separators(QStringLiteral("[+&]"));
    for (const QString& option : query.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        // Without a '=', eq is -1 and left() returns the whole option; the value is then empty,
        // which no branch accepts, so a bare "baud" ends in the error below.
        const QString key = option.left(eq).toLower();
        const QString value = eq < 0 ? QString() : option.mid(eq + 1).toLower();
        bool numeric = false;
        const int number = value.toInt(&numeric);
        // Any positive rate passes here; whether the tty layer offers it is decided by SpeedFor
        // when the port is opened.
        if (key == QLatin1String("baud") && numeric && number > 0) {
            settings.baud = number;
        } else if (key == QLatin1String("bits") && numeric && number >= 5 && number <= 8) {
            settings.dataBits = number;
        } else if (key == QLatin1String("stop") && numeric && (number == 1 || number == 2)) {
            settings.stopBits = number;
        } else if (key == QLatin1String("parity") && value == QLatin1String("none")) {
            settings.parity = SerialSettings::Parity::None;
        } else if (key == QLatin1String("parity") && value == QLatin1String("even")) {
            settings.parity = SerialSettings::Parity::Even;
        } else if (key == QLatin1String("parity") && value == QLatin1String("odd")) {
            settings.parity = SerialSettings::Parity::Odd;
        } else if (key == QLatin1String("flow") && value == QLatin1String("none")) {
            settings.flow = SerialSettings::Flow::None;
        } else if (key == QLatin1String("flow") &&
                   (value == QLatin1String("soft") || value == QLatin1String("xonxoff"))) {
            settings.flow = SerialSettings::Flow::Soft;
        } else if (key == QLatin1String("flow") &&
                   (value == QLatin1String("hard") || value == QLatin1String("rtscts"))) {
            settings.flow = SerialSettings::Flow::Hard;
        } else {
            // One unknown option refuses the whole port, rather than printing with line settings
            // other than those asked for.
            SetError(error, QStringLiteral("Unsupported serial port option \"%1\".").arg(option));
            return std::nullopt;
        }
    }
    return settings;
}

std::optional<DevicePort> ParseSocket(const QString& portName, QString* error) {
    const QUrl url(portName, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        SetError(error, QStringLiteral("The network port \"%1\" has no valid host.").arg(portName));
        return std::nullopt;
    }
    const int port = url.port(kDefaultRawTcpPort);
    if (port <= 0 || port > 65535) {
        SetError(error, QStringLiteral("The network port \"%1\" has no valid TCP port.").arg(portName));
        return std::nullopt;
    }
    DevicePort result;
    result.kind = DevicePort::Kind::Socket;
    result.host = url.host();
    result.tcpPort = static_cast<quint16>(port);
    return result;
}

// Takes what follows the scheme, or the path made from a COMn name; the latter has no '?', so it
// gets the default settings (9600 baud, 8 bits, no parity, 1 stop bit).
std::optional<DevicePort> ParseSerial(const QString& rest, QString* error) {
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    DevicePort result;
    result.kind = DevicePort::Kind::Serial;
    result.path = question < 0 ? rest : rest.left(question);
    // Only an absolute path is accepted: "SERIAL:ttyS0" is refused, "SERIAL:/dev/ttyS0" is not.
    if (!result.path.startsWith(QLatin1Char('/'))) {
        SetError(error, QStringLiteral("The serial port \"%1\" names no device path.").arg(rest));
        return std::nullopt;
    }
    const auto settings = ParseSerialOptions(question < 0 ? QString() : rest.mid(question + 1), error);
    if (!settings) return std::nullopt;
    result.serial = *settings;
    return result;
}

// The path is not checked here; an empty one, as from "PARALLEL:", is refused by OpenOutputPath.
DevicePort WriteOnly(const QString& path) {
    DevicePort result;
    result.kind = DevicePort::Kind::WriteOnly;
    result.path = path;
    return result;
}

}  // namespace

QString DosDeviceToPath(const QString& portName) {
    // One digit from 1 to 9 and an optional colon must make up the whole name, so LPT0 and COM10
    // do not match.
    static const QRegularExpression dos(QStringLiteral("^(LPT|COM)([1-9]):?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = dos.match(portName);
    if (!match.hasMatch()) return {};
    // DOS counts from 1 and the Linux devices from 0: COM3 becomes /dev/ttyS2.
    const int index = match.captured(2).toInt() - 1;
    const bool parallel = match.captured(1).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0;
    return (parallel ? QStringLiteral("/dev/lp%1") : QStringLiteral("/dev/ttyS%1")).arg(index);
}

std::optional<DevicePort> ParseDevicePort(const QString& portName, QString* error) {
    if (portName.isEmpty()) {
        SetError(error, QStringLiteral("The printer has no port."));
        return std::nullopt;
    }
    // This must come before the scheme test, which would read "LPT1:" as an unknown scheme and
    // "LPT1" as a file name.
    const QString dosPath = DosDeviceToPath(portName);
    if (!dosPath.isEmpty()) {
        if (dosPath.startsWith(QLatin1String("/dev/ttyS"))) return ParseSerial(dosPath, error);
        return WriteOnly(dosPath);
    }
    const QString scheme = SchemeOf(portName);
    // Skips the scheme and its colon: for "SERIAL:/dev/ttyS1" that is 7 characters. Without a
    // scheme the value is meaningless, and the next line returns before it is used.
    const QString rest = portName.mid(scheme.size() + 1);
    if (scheme.isEmpty()) return WriteOnly(portName);
    if (scheme == QLatin1String("SOCKET")) return ParseSocket(portName, error);
    if (scheme == QLatin1String("SERIAL")) return ParseSerial(rest, error);
    if (scheme == QLatin1String("PARALLEL")) return WriteOnly(rest);
    if (scheme == QLatin1String("FILE")) {
        const QUrl url(portName);
        const QString path = url.isLocalFile() ? url.toLocalFile() : rest;
        if (!path.isEmpty()) return WriteOnly(path);
    }
    SetError(error, QStringLiteral("The port \"%1\" cannot be reached directly as a device.").arg(portName));
    return std::nullopt;
}

}  // namespace ps
