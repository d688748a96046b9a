#pragma once
// Calls handed from any thread to the thread that made the mailbox (the
// user-interface thread), run there in the order they were posted. The calls
// wait in a queue under a mutex; the mailbox's thread is woken through an
// event descriptor that its event loop watches, so nothing a call carries,
// nor the wake-up itself, passes through Qt's cross-thread event queue (whose
// locks thread checkers do not see). Calls still waiting when the mailbox is
// destroyed are dropped.
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class QSocketNotifier;

namespace pellanor {

class UiMailbox : public QObject {
    Q_OBJECT

public:
    using Call = std::function<void()>;

    UiMailbox();
    ~UiMailbox() override;
    UiMailbox(const UiMailbox&) = delete;
    UiMailbox& operator=(const UiMailbox&) = delete;

    // Any thread: queues call; it runs on the mailbox's thread.
    void Post(Call call);
    // The mailbox's thread: runs the calls waiting now, in order, without
    // waiting for their wake-up (which then finds nothing left).
    Q_INVOKABLE void RunWaiting();

private:
    void Wake();

    std::mutex m_mutex;
    std::deque<Call> m_waiting;
    int m_wakeFd = -1; // an event descriptor, where the system has them
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace pellanor
