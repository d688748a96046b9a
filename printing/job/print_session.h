#pragma once
// A running print job as its work area sees it. The work area keeps at most
// one; closing the work area cancels it and waits until its thread has ended.
namespace pellanor {

class PrintSession {
public:
    virtual ~PrintSession() = default;
    // True until the job's thread has ended.
    virtual bool IsRunning() const = 0;
    // Asks the job to stop at the next safe point; returns at once.
    virtual void Cancel() = 0;
    // Runs an event loop (never a blocking join) until the job has ended.
    virtual void WaitFinished() = 0;
};

} // namespace pellanor
