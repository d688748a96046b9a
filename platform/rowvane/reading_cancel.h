#pragma once
// Cancelling a load of many connections: the threads that read for it heed
// one flag, which the readers ask between rows, so that a cancelled reading
// stops soon instead of reading its source to the end.
#include <QString>

#include <atomic>

namespace rowvane {

// While it lives, readings on this thread stop (with ReadingCancelledMessage)
// once *flag is set; a null flag never stops them.
class CancelScope {
public:
    explicit CancelScope(const std::atomic<bool>* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

// Whether the load this thread reads for was cancelled.
bool ReadingCancelled();
QString ReadingCancelledMessage();

} // namespace rowvane
