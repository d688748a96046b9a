// One printer connection: its job queue, the sender that writes jobs to the
// byte channel and waits for their answers, and the reader that reassembles
// the printer's frames and completes jobs or reports status.
//
// Every job goes through one queue in the order it was queued, whatever its
// kind, so a command queued before raw data reaches the printer before it.
// The job lists are guarded by one mutex that no thread holds while it
// writes to the channel, waits for an answer or calls back into the program;
// a callback may therefore queue on (or stop) any connection.
#ifndef PORTLINQ_CONNECTION_H
#define PORTLINQ_CONNECTION_H

#include "portlinq/answer_frames.h"
#include "portlinq/byte_channel.h"
#include "portlinq/clock.h"
#include "portlinq/portlinq.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace portlinq {

enum JobState : int32_t { JOB_NEW = 0, JOB_SENT = 1, JOB_ANSWERED = 2, JOB_TIMED_OUT = 20 };

// Answers longer than this are cut: the callback reports the length in 16 bits.
inline constexpr size_t kMaxAnswerBytes = 0xFFFF;
// Status payloads are handed over in at least this many bytes (zero-padded).
inline constexpr size_t kStatusCopyBytes = 20;
// Largest single transport write.
inline constexpr size_t kWriteSlice = 1024;
// A frame left incomplete for this long is dropped.
inline constexpr uint32_t kPartialFrameGapMs = 500;

// One queued job: a command line, a file deletion, a download or raw bytes.
struct CommandJob {
    intptr_t tag = 0;
    int32_t code = 0;
    int32_t answerMode = 0; // 0 no wait; 1 first frame; >1 gather to an empty frame; <0 gather, no wait
    int32_t timeOutMs = 0;
    uint32_t startTick = 0;
    std::vector<uint8_t> sendBuffer; // command text, download header or raw bytes
    const uint8_t* sendPtr = nullptr;
    size_t sendLength = 0;
    std::vector<uint8_t> dataCopy; // a download's data
    size_t chunkSize = 0;
    size_t offset = 0; // bytes of dataCopy already handed to slices
    JobState state = JOB_NEW;
    std::vector<uint8_t> answer; // payloads gathered for the job
    bool listFlag = false;
};

class Communication_Interface {
public:
    Communication_Interface(ConnectionHandle handle, ConnectionCallback callback, intptr_t user,
        const Clock& clock = SteadyClock::Instance());
    virtual ~Communication_Interface();

    Communication_Interface(const Communication_Interface&) = delete;
    Communication_Interface& operator=(const Communication_Interface&) = delete;

    // Starts the sender and the reader (and the link monitor) on the channel;
    // does nothing once Stop was called.
    void Start(std::unique_ptr<ByteChannel> channel);
    // Asks both threads to end and closes the channel; returns at once. Safe
    // from any thread, callbacks included, and more than once.
    void Stop();
    // Waits for the connection's threads; never from one of them.
    void Join();

    bool IsRunning() const { return m_running.load(); }
    ConnectionHandle Handle() const { return m_handle; }
    intptr_t User() const;
    // Hands the connection's reports to another receiver (a second opener of
    // the same printer); reports already under way go to the old one.
    void SetReceiver(ConnectionCallback callback, intptr_t user);

    // The job builders. Each returns whether a job was queued for the
    // printer; none waits for the sender. A job refused because its line
    // would be too long (any refused download) is still reported to a
    // caller that waits for it: in the time-out form, without the wait.
    bool QueueCommand(intptr_t tag, int code, const char* param, int answerMode);
    bool QueueDelete(intptr_t tag, const char* type, const char* name, int answerMode);
    // Rewrites name's inner dots in place before it builds the header.
    bool QueueDownload(intptr_t tag, char* name, const void* data, int size, int chunkSize, int fontFlag);
    bool QueueRaw(const void* data, int size);

    // Jobs queued or in progress, and whether the sender now waits for an
    // answer with its time-out running (tests and diagnostics).
    size_t JobCount() const;
    bool AwaitingAnswer() const;

protected:
    // Transports whose link can vanish without the channel noticing (a USB
    // printer unplugged) answer true; Start then runs a link monitor that
    // asks CheckLink every 100 ms.
    virtual bool MonitorsLink() const { return false; }
    virtual bool CheckLink() { return true; }
    // Called once, on the reader or monitor thread, when the link is lost
    // while the connection runs (the channel ended, or CheckLink said no);
    // the default makes the link-lost report.
    virtual void OnLinkLost();
    void Report(intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeOutMs, const uint8_t* data) const;

private:
    void Append(std::unique_ptr<CommandJob> job);
    void AppendRefused(intptr_t tag, int code, int answerMode, int timeOutMs);
    void ReportTimeOut(const CommandJob& job) const;
    void ReportDownloadDone(const CommandJob& job) const;
    void SenderLoop();
    void RunJob(std::unique_lock<std::mutex>& lock, CommandJob& job);
    void AwaitAnswer(std::unique_lock<std::mutex>& lock, CommandJob& job);
    void EndJobsAfterLinkLoss(std::unique_lock<std::mutex>& lock);
    void ReaderLoop();
    void MonitorLoop();
    void LinkLost();
    void Dispatch(const AnswerFrame& frame);
    bool WriteSlices(const uint8_t* data, size_t size);
    bool HasAnsweredJob() const;

    struct Receiver {
        ConnectionCallback callback;
        intptr_t user;
    };
    Receiver CurrentReceiver() const;

    const ConnectionHandle m_handle;
    mutable std::mutex m_receiverMutex;
    Receiver m_receiver; // guarded by m_receiverMutex
    const Clock& m_clock;

    std::unique_ptr<ByteChannel> m_channel; // set once by Start, under m_jobsMutex
    std::atomic<bool> m_running { false };
    bool m_stopped = false; // guarded by m_jobsMutex; a stopped connection never starts
    std::mutex m_threadsMutex; // Start against Join
    std::thread m_sender;
    std::thread m_reader;
    std::thread m_monitor;

    mutable std::mutex m_jobsMutex;
    std::condition_variable m_jobsChanged;
    std::list<std::unique_ptr<CommandJob>> m_pendingJobs; // queued, not yet taken by the sender
    std::list<std::unique_ptr<CommandJob>> m_activeJobs; // the sender's, in order
    bool m_awaitingAnswer = false;
    // A lost link is reported first; then the sender ends the jobs left.
    enum class LinkLoss { None, Reporting, Reported, JobsEnded };
    LinkLoss m_linkLoss = LinkLoss::None; // guarded by m_jobsMutex

    FrameAssembler m_assembler; // reader thread only
};

} // namespace portlinq

#endif
