#pragma once
// One running program per user: a lock file in the user's runtime folder.
// The lock of a program that ended without giving it back (a crash, a kill)
// is taken over by the next start.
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
    // True when this process now holds the lock at path.
    bool TryLock(const QString& path);
    void Unlock();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace pellanor
