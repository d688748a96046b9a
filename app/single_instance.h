#pragma once
// One running program per user: a lock on a file in the user's runtime
// folder. The system holds the lock for the process and gives it back when
// the process ends in any way (a crash, a kill), so a lock whose owner is
// gone never blocks the next start, whatever the file was left holding.
#include <QString>

#include <memory>

class QLockFile;

namespace pellanor {

// "com.gorvath.skelvane" in the user's runtime folder (the temporary folder
// when there is none).
QString SingleInstanceLockPath();

class SingleInstanceLock {
public:
    SingleInstanceLock();
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
    // True when this process now holds the lock at path.
    bool TryLock(const QString& path);
    void Unlock();

private:
    int m_file = -1; // the locked file (Unix)
    std::unique_ptr<QLockFile> m_lock; // elsewhere
};

} // namespace pellanor
