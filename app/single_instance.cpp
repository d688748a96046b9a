#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace pellanor {

QString SingleInstanceLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/com.gorvath.skelvane");
}

SingleInstanceLock::SingleInstanceLock() = default;

SingleInstanceLock::~SingleInstanceLock()
{
    Unlock();
}

bool SingleInstanceLock::TryLock(const QString& path)
{
    Unlock();
#ifdef Q_OS_UNIX
    // The lock, not the file's text, tells whether the owner runs: a file
    // left by a process that is gone (or naming a process id now used by
    // another one, or this one) is simply locked again. Programs this one
    // starts do not inherit it.
    const int file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
        return false;
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        ::close(file);
        return false;
    }
    // The owner's process id, for a person looking.
    const QByteArray owner = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    if (::ftruncate(file, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::write(file, owner.constData(), static_cast<size_t>(owner.size()));
    }
    m_file = file;
    return true;
#else
    auto lock = std::make_unique<QLockFile>(path);
    // Stale only when its process is gone: a program that runs for days keeps
    // its lock.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    return true;
#endif
}

void SingleInstanceLock::Unlock()
{
#ifdef Q_OS_UNIX
    // The file stays: removing it could let two starts lock two files.
    if (m_file >= 0) {
        ::flock(m_file, LOCK_UN);
        ::close(m_file);
    }
    m_file = -1;
#endif
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

} // namespace pellanor
