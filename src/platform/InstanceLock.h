#pragma once

#include <QString>

namespace ps {

// Tells whether another instance of the program shows its main view. The main view holds an
// exclusive lock on a file in the user's private folder while it is open; any start of the
// program asks for it first. The lock goes with the process, so a crashed instance leaves
// nothing that stops the next start, and nobody else can plant the file in a folder of mode 0700.
class MainViewLock {
public:
    // path: the lock file, by full path (DefaultPath for the program's own).
    explicit MainViewLock(QString path);
    ~MainViewLock();
    MainViewLock(const MainViewLock&) = delete;
    MainViewLock& operator=(const MainViewLock&) = delete;

    // True when another instance holds the main view.
    bool HeldByAnotherInstance() const;
    // Claims it for this instance (false when another instance has it, or the file cannot be
    // made). Test and claim are one step, so two starts cannot both win.
    bool Claim();

    // The lock file in the user's private folder (which ends with '/'); empty without one.
    static QString DefaultPath(const QString& privateFolder);

private:
    QString m_path;
    int m_fd = -1;
};

}  // namespace ps
