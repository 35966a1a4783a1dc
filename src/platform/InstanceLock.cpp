/*
 * The instance that shows the main view listens on a local socket named after the user id; another
 * start finds it by connecting to that name.
 */
#include "platform/InstanceLock.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace ps {

MainViewLock::MainViewLock(QString name) : m_name(std::move(name)) {}

MainViewLock::~MainViewLock() = default;

QString MainViewLock::DefaultName() {
    return QStringLiteral("printer-settings-main-view-%1").arg(::getuid());
}

bool MainViewLock::HeldByAnotherInstance() const {
    // This instance's own server would answer the probe, so it is ruled out first.
    if (m_server && m_server->isListening()) return false;
    QLocalSocket probe;
    probe.connectToServer(m_name);
    const bool connected = probe.waitForConnected(500);
    probe.abort();
    return connected;
}

bool MainViewLock::Claim() {
    if (m_server && m_server->isListening()) return true;
    if (HeldByAnotherInstance()) return false;
    m_server = std::make_unique<QLocalServer>();
    // Must be set before listen, which creates the socket with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(m_name)) return true;
    // A socket file left behind by an instance that crashed: nobody answers on it.
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

}  // namespace ps
