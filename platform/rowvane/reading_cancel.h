#pragma once
// Cancelling a load of many connections: the threads that read for it heed
// one flag, which the readers ask between rows, so that a cancelled reading
// stops soon instead of reading its source to the end.
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>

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

// Runs work and waits for it, but no longer than the load this thread reads
// for goes on: a driver call that waits (a server that accepts and never
// answers holds a connect for its whole time-out) must not hold up a Cancel.
// Under a cancel flag, work runs on a thread of its own; once the flag is
// set, this returns false at once and the work is left to end by itself,
// its own readings stopping at their next row. The work must therefore own
// everything it uses (copies, shared pointers): nothing of the caller's may
// be reached from it. Without a cancel flag it simply runs here.
bool RunUnlessCancelled(std::function<void()> work);
// Works left to end by themselves after a Cancel that have not ended yet.
std::size_t AbandonedWorks();

} // namespace rowvane
