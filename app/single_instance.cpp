#include "app/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace pellanor {

QString SingleInstanceLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/com.gorvath.skelvane");
}

SingleInstanceLock::SingleInstanceLock() = default;

SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::TryLock(const QString& path)
{
    Unlock();
    auto lock = std::make_unique<QLockFile>(path);
    // Stale only when its process is gone: a program that runs for days keeps
    // its lock.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    return true;
}

void SingleInstanceLock::Unlock()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

} // namespace pellanor
