#include "portlinq/connection.h"

#include "portlinq/command_table.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace portlinq {
namespace {

constexpr auto kAnswerPoll = std::chrono::milliseconds(2);
constexpr auto kReadWait = std::chrono::milliseconds(100);
constexpr size_t kReadSize = 1024;

bool IsStatusCode(uint16_t code)
{
    return code == CB_TRANSFER_RESULT || code == CB_LABEL_PRINTED || code == CB_PRINTER_STATE;
}

bool AnswerIs(const std::vector<uint8_t>& answer, const char* text)
{
    return answer.size() == std::strlen(text) && std::equal(answer.begin(), answer.end(), text);
}

std::unique_ptr<CommandJob> MakeJob(intptr_t tag, int code, int answerMode, int timeOutMs, const std::string& bytes)
{
    auto job = std::make_unique<CommandJob>();
    job->tag = tag;
    job->code = code;
    job->answerMode = answerMode;
    job->timeOutMs = timeOutMs;
    job->sendBuffer.assign(bytes.begin(), bytes.end());
    job->sendPtr = job->sendBuffer.data();
    job->sendLength = job->sendBuffer.size();
    return job;
}

} // namespace

Communication_Interface::Communication_Interface(
    ConnectionHandle handle, ConnectionCallback callback, intptr_t user, const Clock& clock)
    : m_handle(handle), m_receiver { callback, user }, m_clock(clock)
{
}

Communication_Interface::~Communication_Interface()
{
    Stop();
    Join();
}

void Communication_Interface::Start(std::unique_ptr<ByteChannel> channel)
{
    std::lock_guard threads(m_threadsMutex);
    {
        std::lock_guard lock(m_jobsMutex);
        if (m_stopped)
            return; // closed before it started: the channel goes with the object
        m_channel = std::move(channel);
        m_running = true;
    }
    m_sender = std::thread(&Communication_Interface::SenderLoop, this);
    m_reader = std::thread(&Communication_Interface::ReaderLoop, this);
    if (MonitorsLink())
        m_monitor = std::thread(&Communication_Interface::MonitorLoop, this);
}

void Communication_Interface::Stop()
{
    ByteChannel* channel;
    {
        std::lock_guard lock(m_jobsMutex);
        m_running = false;
        m_stopped = true;
        channel = m_channel.get();
        m_jobsChanged.notify_all();
    }
    if (channel)
        channel->Close();
}

void Communication_Interface::Join()
{
    std::lock_guard threads(m_threadsMutex);
    for (std::thread* thread : { &m_sender, &m_reader, &m_monitor }) {
        if (thread->joinable() && thread->get_id() != std::this_thread::get_id())
            thread->join();
    }
}

Communication_Interface::Receiver Communication_Interface::CurrentReceiver() const
{
    std::lock_guard lock(m_receiverMutex);
    return m_receiver;
}

intptr_t Communication_Interface::User() const
{
    return CurrentReceiver().user;
}

void Communication_Interface::SetReceiver(ConnectionCallback callback, intptr_t user)
{
    std::lock_guard lock(m_receiverMutex);
    m_receiver = { callback, user };
}

void Communication_Interface::Report(
    intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeOutMs, const uint8_t* data) const
{
    if (const ConnectionCallback callback = CurrentReceiver().callback)
        callback(m_handle, tagOrUser, codeAndLength, timeOutMs, data);
}

void Communication_Interface::ReportTimeOut(const CommandJob& job) const
{
    Report(job.tag, static_cast<uint32_t>(job.code) << 16, job.timeOutMs, nullptr);
}

void Communication_Interface::ReportDownloadDone(const CommandJob& job) const
{
    static const uint8_t ok[] = "OK";
    Report(job.tag, static_cast<uint32_t>(CB_DOWNLOAD_DONE) << 16, 0, ok);
}

// ---- job builders ----

void Communication_Interface::Append(std::unique_ptr<CommandJob> job)
{
    std::unique_lock lock(m_jobsMutex);
    if (m_linkLoss == LinkLoss::JobsEnded) {
        // Queued on a lost link after its jobs were ended: ended the same way.
        lock.unlock();
        if (job->answerMode != 0)
            ReportTimeOut(*job);
        return;
    }
    m_pendingJobs.push_back(std::move(job));
    m_jobsChanged.notify_all();
}

// A job whose line cannot go out is never sent, but its caller may wait for
// the answer: it is queued already timed out, and the sender reports it in
// the time-out form when it comes to it, without waiting.
void Communication_Interface::AppendRefused(intptr_t tag, int code, int answerMode, int timeOutMs)
{
    if (answerMode == 0)
        return; // nobody waits for it
    auto job = MakeJob(tag, code, answerMode, timeOutMs, std::string());
    job->state = JOB_TIMED_OUT;
    Append(std::move(job));
}

bool Communication_Interface::QueueCommand(intptr_t tag, int code, const char* param, int answerMode)
{
    bool tooLong = false;
    const std::optional<std::string> line = BuildCommandLine(code, param, &tooLong);
    const CommandJobSettings settings = JobSettingsFor(code, answerMode);
    if (!line) {
        if (tooLong)
            AppendRefused(tag, code, settings.answerMode, settings.timeOutMs);
        return false;
    }
    auto job = MakeJob(tag, code, settings.answerMode, settings.timeOutMs, *line);
    job->listFlag = settings.listFlag;
    Append(std::move(job));
    return true;
}

bool Communication_Interface::QueueDelete(intptr_t tag, const char* type, const char* name, int answerMode)
{
    bool tooLong = false;
    const std::optional<std::string> line = BuildDeleteLine(type, name, &tooLong);
    if (!line) {
        if (tooLong)
            AppendRefused(tag, CMD_DELETE_FILE, answerMode, kDeleteTimeOutMs);
        return false;
    }
    Append(MakeJob(tag, CMD_DELETE_FILE, answerMode, kDeleteTimeOutMs, *line));
    return true;
}

// A download always waits for the printer, so every refused one is reported.
bool Communication_Interface::QueueDownload(
    intptr_t tag, char* name, const void* data, int size, int chunkSize, int fontFlag)
{
    RewriteDownloadName(name);
    const std::optional<std::string> header
        = size < 0 || (size > 0 && !data) ? std::nullopt : BuildDownloadHeader(name, size, fontFlag);
    if (!header) {
        AppendRefused(tag, CMD_DOWNLOAD, 1, kDownloadTimeOutMs);
        return false;
    }
    auto job = MakeJob(tag, CMD_DOWNLOAD, 1, kDownloadTimeOutMs, *header);
    const auto* bytes = static_cast<const uint8_t*>(data);
    job->dataCopy.assign(bytes, bytes + size);
    job->chunkSize = static_cast<size_t>(chunkSize > 0 ? chunkSize : kDefaultChunkSize);
    Append(std::move(job));
    return true;
}

bool Communication_Interface::QueueRaw(const void* data, int size)
{
    if (!data || size <= 0)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    Append(MakeJob(0, CMD_RAW_DATA, 0, 0, std::string(bytes, bytes + size)));
    return true;
}

size_t Communication_Interface::JobCount() const
{
    std::lock_guard lock(m_jobsMutex);
    return m_pendingJobs.size() + m_activeJobs.size();
}

bool Communication_Interface::AwaitingAnswer() const
{
    std::lock_guard lock(m_jobsMutex);
    return m_awaitingAnswer;
}

// ---- sender ----

bool Communication_Interface::WriteSlices(const uint8_t* data, size_t size)
{
    for (size_t done = 0; done < size; done += kWriteSlice) {
        if (!m_running || !m_channel->Write(data + done, std::min(kWriteSlice, size - done)))
            return false;
    }
    return true;
}

bool Communication_Interface::HasAnsweredJob() const
{
    return std::any_of(
        m_activeJobs.begin(), m_activeJobs.end(), [](const auto& job) { return job->state == JOB_ANSWERED; });
}

void Communication_Interface::SenderLoop()
{
    std::unique_lock lock(m_jobsMutex);
    while (m_running) {
        m_jobsChanged.wait(lock, [&] { return !m_running || !m_pendingJobs.empty() || HasAnsweredJob(); });
        m_activeJobs.splice(m_activeJobs.end(), m_pendingJobs);

        // Only this thread unlinks active jobs, so `it` stays valid while the
        // lock is let go for writing, waiting and calling back.
        for (auto it = m_activeJobs.begin(); it != m_activeJobs.end() && m_running;) {
            if ((*it)->state == JOB_TIMED_OUT) {
                // Refused when it was queued: nothing to send or wait for.
                std::unique_ptr<CommandJob> refused = std::move(*it);
                it = m_activeJobs.erase(it);
                lock.unlock();
                ReportTimeOut(*refused);
                lock.lock();
                continue;
            }
            if ((*it)->answerMode == 0 && (*it)->state == JOB_NEW) {
                // Waits for nothing: out of the list before its bytes leave,
                // so that the printer's answer finds no job to be held by.
                std::unique_ptr<CommandJob> sent = std::move(*it);
                it = m_activeJobs.erase(it);
                lock.unlock();
                WriteSlices(sent->sendPtr, sent->sendLength);
                sent.reset();
                lock.lock();
                continue;
            }
            CommandJob& job = **it;
            RunJob(lock, job);
            if (job.answerMode != 0 && job.state == JOB_SENT) {
                ++it; // gathering without waiting, or the connection stopped
                continue;
            }
            it = m_activeJobs.erase(it);
        }
    }

    // A lost link: once its report is made, the jobs left end here.
    m_jobsChanged.wait(lock, [&] { return m_linkLoss != LinkLoss::Reporting; });
    if (m_linkLoss == LinkLoss::Reported)
        EndJobsAfterLinkLoss(lock);
}

// Sends the job (a download: slice after slice, as the printer asks) and
// waits for its answer or its time-out, as its answer mode says.
void Communication_Interface::RunJob(std::unique_lock<std::mutex>& lock, CommandJob& job)
{
    bool again = true;
    while (again) {
        again = false;
        if (job.state == JOB_NEW) {
            job.answer.clear();
            // Marked sent before the bytes leave, so that an answer
            // quicker than our return from the write still finds it.
            job.state = JOB_SENT;
            lock.unlock();
            WriteSlices(job.sendPtr, job.sendLength);
            lock.lock();
            if (job.answerMode > 0)
                AwaitAnswer(lock, job);
        }
        if (job.state == JOB_ANSWERED && job.code == CMD_DOWNLOAD) {
            if (AnswerIs(job.answer, "NEXT")) {
                const size_t length = std::min(job.chunkSize, job.dataCopy.size() - job.offset);
                job.sendPtr = job.dataCopy.data() + job.offset;
                job.sendLength = length;
                job.offset += length;
                job.state = JOB_NEW;
                again = true;
            } else if (AnswerIs(job.answer, "OK")) {
                lock.unlock();
                ReportDownloadDone(job);
                lock.lock();
            }
        }
    }
}

void Communication_Interface::AwaitAnswer(std::unique_lock<std::mutex>& lock, CommandJob& job)
{
    job.startTick = m_clock.NowMs();
    m_awaitingAnswer = true;
    while (job.state == JOB_SENT && m_running) {
        if (m_clock.NowMs() - job.startTick > static_cast<uint32_t>(job.timeOutMs)) {
            job.state = JOB_TIMED_OUT;
            m_awaitingAnswer = false;
            lock.unlock();
            ReportTimeOut(job);
            lock.lock();
            break;
        }
        m_jobsChanged.wait_for(lock, kAnswerPoll);
    }
    m_awaitingAnswer = false;
}

// Every job still queued or waiting when the link was lost ends in its
// time-out form, in queue order; jobs nobody waits for end silently, and a
// download the printer had taken whole still ends as done.
void Communication_Interface::EndJobsAfterLinkLoss(std::unique_lock<std::mutex>& lock)
{
    std::list<std::unique_ptr<CommandJob>> jobs;
    jobs.splice(jobs.end(), m_activeJobs);
    jobs.splice(jobs.end(), m_pendingJobs);
    m_linkLoss = LinkLoss::JobsEnded;
    lock.unlock();
    for (const auto& job : jobs) {
        if (job->answerMode == 0)
            continue;
        const bool download = job->code == CMD_DOWNLOAD;
        if (job->state != JOB_ANSWERED || (download && AnswerIs(job->answer, "NEXT")))
            ReportTimeOut(*job);
        else if (download && AnswerIs(job->answer, "OK"))
            ReportDownloadDone(*job);
    }
    lock.lock();
}

// ---- reader ----

void Communication_Interface::ReaderLoop()
{
    uint8_t buffer[kReadSize];
    uint32_t lastByteTick = m_clock.NowMs();
    std::vector<AnswerFrame> frames;
    while (m_running) {
        const ByteChannel::ReadResult result = m_channel->Read(buffer, sizeof buffer, kReadWait);
        frames.clear();
        if (result.status == ByteChannel::ReadResult::Closed) {
            LinkLost();
            break;
        }
        if (result.status == ByteChannel::ReadResult::TimedOut) {
            if (m_assembler.HasPartial() && m_clock.NowMs() - lastByteTick > kPartialFrameGapMs)
                m_assembler.DiscardPartial(frames);
        } else {
            lastByteTick = m_clock.NowMs();
            m_assembler.Feed(buffer, result.size, frames);
        }
        for (const AnswerFrame& frame : frames)
            Dispatch(frame);
    }
}

void Communication_Interface::Dispatch(const AnswerFrame& frame)
{
    const size_t length = frame.payload.size();
    if (IsStatusCode(frame.code)) {
        std::vector<uint8_t> copy(std::max(length, kStatusCopyBytes) + 1, 0);
        std::copy(frame.payload.begin(), frame.payload.end(), copy.begin());
        const Receiver receiver = CurrentReceiver(); // callback and user value of one opener
        if (receiver.callback)
            receiver.callback(m_handle, receiver.user,
                static_cast<uint32_t>(frame.code) << 16 | static_cast<uint32_t>(length), 0, copy.data());
        return;
    }

    std::unique_lock lock(m_jobsMutex);
    if (m_activeJobs.empty()) {
        lock.unlock();
        std::vector<uint8_t> bytes = frame.bytes;
        bytes.push_back(0);
        const uint32_t reported = static_cast<uint32_t>(frame.headerLength + length + 3) & 0xFFFF;
        Report(CB_UNMATCHED_FRAME, static_cast<uint32_t>(CB_UNMATCHED_FRAME) << 16 | reported, 0, bytes.data());
        return;
    }
    auto match = std::find_if(m_activeJobs.begin(), m_activeJobs.end(),
        [&](const auto& job) { return job->state == JOB_SENT && job->code == static_cast<int32_t>(frame.code); });
    if (match == m_activeJobs.end())
        return; // an answer nobody waits for
    CommandJob& job = **match;
    const size_t room = kMaxAnswerBytes - job.answer.size();
    job.answer.insert(job.answer.end(), frame.payload.begin(),
        frame.payload.begin() + static_cast<std::ptrdiff_t>(std::min(room, length)));
    if (job.listFlag && job.answer.size() < kMaxAnswerBytes)
        job.answer.push_back('%');
    if (job.answerMode != 1 && length != 0)
        return;
    job.state = JOB_ANSWERED;
    const intptr_t tag = job.tag;
    const uint32_t codeAndLength = static_cast<uint32_t>(job.code) << 16 | static_cast<uint32_t>(job.answer.size());
    std::vector<uint8_t> answer = job.answer;
    answer.push_back(0);
    m_jobsChanged.notify_all();
    lock.unlock();
    Report(tag, codeAndLength, 0, answer.data());
}

void Communication_Interface::MonitorLoop()
{
    std::unique_lock lock(m_jobsMutex);
    while (m_running) {
        lock.unlock();
        const bool linked = CheckLink();
        lock.lock();
        if (!linked) {
            lock.unlock();
            LinkLost();
            return;
        }
        m_jobsChanged.wait_for(lock, std::chrono::milliseconds(100), [&] { return !m_running; });
    }
}

// Whoever sees the loss first while the connection runs reports it; a
// connection we stop ourselves reports nothing.
void Communication_Interface::LinkLost()
{
    {
        std::lock_guard lock(m_jobsMutex);
        if (!m_running)
            return;
        m_running = false;
        m_linkLoss = LinkLoss::Reporting; // the sender waits for the report
    }
    Stop();
    OnLinkLost();
    std::lock_guard lock(m_jobsMutex);
    m_linkLoss = LinkLoss::Reported;
    m_jobsChanged.notify_all();
}

void Communication_Interface::OnLinkLost()
{
    // Twelve bytes of report, zero-padded to the size of a status copy: a
    // receiver that reads it as a printer-state frame stays in bounds.
    static const uint8_t lost[kStatusCopyBytes] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    Report(0, LINK_LOST_REPORT, 0, lost);
}

} // namespace portlinq
