#pragma once

#include <QString>

#include <memory>

class QLocalServer;

namespace ps {

// Tells whether another instance of the program shows its main view. The main view claims a
// per-user local socket while it is open; any start of the program asks for it first.
class MainViewLock {
public:
    explicit MainViewLock(QString name = DefaultName());
    ~MainViewLock();

    // True when another instance holds the main view.
    bool HeldByAnotherInstance() const;
    // Claims it for this instance (false when another instance has it).
    bool Claim();

    static QString DefaultName();

private:
    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
};

}  // namespace ps
