/*
 * Turns a server setting into a host and port, and opens one HTTP connection to such an address
 * for the object's lifetime. Both steps take the library's functions from Cups(), which may yield
 * null: parsing then falls back to fixed defaults, while the constructor logs a warning and
 * returns without connecting.
 */
#include "backends/linux/CupsConnection.h"

#include "base/Diag.h"

namespace ps {

CupsServerAddress ParseCupsServer(const QString& server) {
    QString text = server.trimmed();
    // The first source that is not blank wins: the argument, then CUPS_SERVER, then the default
    // below.
    if (text.isEmpty()) text = qEnvironmentVariable("CUPS_SERVER").trimmed();
    const CupsCalls* cups = Cups();
    if (text.isEmpty()) text = cups ? QString::fromUtf8(cups->cupsServer()) : QStringLiteral("localhost");

    CupsServerAddress address;
    address.port = cups ? cups->ippPort() : 631;
    if (text.startsWith(QLatin1Char('/'))) {
        address.host = text;  // a domain socket; the port is not used
        return address;
    }
    const qsizetype version = text.indexOf(QLatin1String("/version="));
    // "[::1]:8631/version=1.1" loses its tail here; left in, it would make toInt fail and the port
    // be ignored. Host "::1" and port 8631 remain.
    if (version >= 0) text.truncate(version);

    qsizetype portColon = -1;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        address.host = close < 0 ? text.mid(1) : text.mid(1, close - 1);
        if (close >= 0 && close + 1 < text.size() && text.at(close + 1) == QLatin1Char(':')) portColon = close + 1;
    } else if (text.count(QLatin1Char(':')) == 1) {
        portColon = text.indexOf(QLatin1Char(':'));
        address.host = text.left(portColon);
    } else {
        address.host = text;  // a name, or an IPv6 address without brackets
    }
    if (portColon >= 0) {
        bool ok = false;
        const int port = text.mid(portColon + 1).toInt(&ok);
        // A port such as 0 or 70000 is ignored and the default set above stays.
        if (ok && port > 0 && port <= 65535) address.port = port;
    }
    return address;
}

// timeoutMs bounds the connect in milliseconds and later waits in seconds: 2500 becomes 2.5, which
// dividing by an integer 1000 would cut to 2.
CupsConnection::CupsConnection(const CupsServerAddress& address, int timeoutMs) {
    QString error;
    m_cups = Cups(&error);
    if (!m_cups) {
        DiagWarning(QStringLiteral("CUPS server %1 not reachable: %2").arg(address.host, error));
        return;
    }
    const QByteArray host = address.host.toUtf8();
    m_http = m_cups->httpConnect2(host.constData(), address.port, nullptr, AF_UNSPEC, m_cups->cupsEncryption(), 1,
                                  timeoutMs, nullptr);
    if (!m_http) {
        DiagWarning(QStringLiteral("CUPS server %1 not reachable: %2")
                        .arg(address.host, QString::fromUtf8(m_cups->cupsLastErrorString())));
        return;
    }
    // Without a time-out callback a wait longer than this fails instead of retrying.
    m_cups->httpSetTimeout(m_http, timeoutMs / 1000.0, nullptr, nullptr);
}

CupsConnection::~CupsConnection() {
    if (m_http) m_cups->httpClose(m_http);
}

}  // namespace ps
