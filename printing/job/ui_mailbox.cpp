/*
 * Queues calls from any thread and runs them on the mailbox's own. Post wakes that thread only
 * when the queue was empty, and RunWaiting then empties it, including calls added while it runs.
 */
#include "printing/job/ui_mailbox.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <cstdint>

#if defined(Q_OS_LINUX)
#include <sys/eventfd.h>
#include <unistd.h>
#endif

namespace pellanor {

UiMailbox::UiMailbox()
{
#if defined(Q_OS_LINUX)
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd >= 0) {
        m_notifier = new QSocketNotifier(m_wakeFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t count = 0;
            // Reading resets the event counter; left unread, the descriptor would stay readable
            // and the notifier would keep firing.
            [[maybe_unused]] const ssize_t taken = ::read(m_wakeFd, &count, sizeof count);
            RunWaiting();
        });
    }
#endif
}

UiMailbox::~UiMailbox()
{
    // The notifier goes first, so it never watches a closed descriptor.
    delete m_notifier;
#if defined(Q_OS_LINUX)
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
#endif
}

void UiMailbox::Post(Call call)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        wake = m_waiting.empty();
        m_waiting.push_back(std::move(call));
    }
    // One wake-up for the calls that gather meanwhile.
    if (wake)
        Wake();
}

void UiMailbox::Wake()
{
#if defined(Q_OS_LINUX)
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
        return;
    }
#endif
    QMetaObject::invokeMethod(this, "RunWaiting", Qt::QueuedConnection);
}

void UiMailbox::RunWaiting()
{
    for (;;) {
        Call call;
        {
            std::lock_guard lock(m_mutex);
            if (m_waiting.empty())
                return;
            // Taken off the queue before it runs, and run unlocked, so a call may post further
            // calls or enter RunWaiting itself without being run twice.
            call = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        call();
    }
}

} // namespace pellanor
