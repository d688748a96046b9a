#include "printing/job/ui_mailbox.h"

#include <QMetaObject>

namespace pellanor {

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
            call = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        call();
    }
}

} // namespace pellanor
