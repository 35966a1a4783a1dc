#include "platform/LingeringConnections.h"

#include "platform/Clock.h"
#include "platform/DeviceTransport.h"

#include <algorithm>
#include <chrono>

namespace ps {

LingeringConnections::LingeringConnections(Clock& clock, int lingerMs, int mostKept)
    : m_clock(clock), m_lingerMs(std::max(lingerMs, 0)), m_mostKept(std::max(mostKept, 1)) {}

LingeringConnections::~LingeringConnections() {
    {
        // Set under the mutex, so the closer cannot miss it between testing the flag and starting
        // to wait.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_closer.joinable()) m_closer.join();
}

std::unique_ptr<DeviceConnection> LingeringConnections::Take(const QString& portName) {
    std::unique_ptr<DeviceConnection> connection;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_kept.find(portName);
        if (found == m_kept.end()) return nullptr;
        connection = std::move(found->second.connection);
        m_kept.erase(found);
    }
    // The entry has already left the map, so a connection that is no longer open is destroyed
    // here, outside the lock.
    if (!connection->StillOpen()) return nullptr;
    return connection;
}

void LingeringConnections::Keep(const QString& portName, std::unique_ptr<DeviceConnection> connection) {
    if (m_lingerMs == 0 || !connection) return;
    std::unique_ptr<DeviceConnection> replaced;  // closed outside the lock
    std::unique_ptr<DeviceConnection> oldest;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_kept.count(portName) && static_cast<int>(m_kept.size()) >= m_mostKept) {
            const auto longestIdle = std::min_element(m_kept.begin(), m_kept.end(), [](const auto& a, const auto& b) {
                return a.second.sinceMs < b.second.sinceMs;
            });
            oldest = std::move(longestIdle->second.connection);
            m_kept.erase(longestIdle);
        }
        Kept& kept = m_kept[portName];
        replaced = std::move(kept.connection);
        kept.connection = std::move(connection);
        kept.sinceMs = m_clock.NowMs();
        if (!m_closer.joinable()) m_closer = std::thread([this] { CloserLoop(); });
    }
    m_wake.notify_all();
}

void LingeringConnections::Close(const QString& portName) {
    std::unique_ptr<DeviceConnection> closing;  // closed outside the lock
    const std::lock_guard lock(m_mutex);
    const auto found = m_kept.find(portName);
    if (found == m_kept.end()) return;
    closing = std::move(found->second.connection);
    m_kept.erase(found);
}

void LingeringConnections::CloseIdle() {
    const std::lock_guard lock(m_mutex);
    CloseIdleLocked();
}

int LingeringConnections::Count() const {
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_kept.size());
}

void LingeringConnections::CloseIdleLocked() {
    const std::int64_t now = m_clock.NowMs();
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (now - it->second.sinceMs >= m_lingerMs)
            it = m_kept.erase(it);
        else
            ++it;
    }
}

void LingeringConnections::CloserLoop() {
    // Looks a few times per linger time, so that a connection is closed at most a quarter of it late.
    const auto period = std::chrono::milliseconds(m_lingerMs / 4 + 1);
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_kept.empty())
            m_wake.wait(lock);
        else
            m_wake.wait_for(lock, period);
        // Both waits return with the mutex held again, as CloseIdleLocked needs. An early wake
        // does no harm, since age alone decides what is closed.
        CloseIdleLocked();
    }
}

}  // namespace ps
