#pragma once
// Calls handed from any thread to the thread that made the mailbox (the
// user-interface thread), run there in the order they were posted. The calls
// wait in a queue under a mutex, and only an argument-free wake-up goes
// through Qt's event queue, so everything a call carries is handed over
// under the mutex (which thread checkers see) rather than inside Qt's queue.
// Calls still waiting when the mailbox is destroyed are dropped.
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace pellanor {

class UiMailbox : public QObject {
    Q_OBJECT

public:
    using Call = std::function<void()>;

    UiMailbox() = default;

    // Any thread: queues call; it runs on the mailbox's thread.
    void Post(Call call);

private:
    Q_INVOKABLE void RunWaiting();

    std::mutex m_mutex;
    std::deque<Call> m_waiting;
};

} // namespace pellanor
