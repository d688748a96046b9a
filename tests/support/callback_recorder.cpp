/*
 * Collects the reports that a plain callback function receives on whatever thread calls it. The
 * constructor makes its State the current one; Callback copies the report's data, looks up the
 * current State and lets it record the report, wake the waiting tests and run the reaction.
 * g_currentMutex guards which State is current, and each State's own mutex guards its reports and
 * reaction.
 */
#include "tests/support/callback_recorder.h"

#include <algorithm>
#include <cstring>

namespace pellanor::testing {
namespace {

std::mutex g_currentMutex;
std::shared_ptr<CallbackRecorder::State> g_current;

// How many bytes a report's data holds, by its kind.
size_t DataSize(uint32_t codeAndLength, const uint8_t* data)
{
    // The high half is the code and the low half the length: 0x00030010 is code 3 with length 16.
    const uint32_t code = codeAndLength >> 16;
    const size_t length = codeAndLength & 0xFFFF;
    // Compared as a whole value and before the codes, since its size does not come from its low
    // half.
    if (codeAndLength == LINK_LOST_REPORT)
        return 12;
    // This data is read as text up to its terminating zero, whatever the length says.
    if (code == CB_DOWNLOAD_DONE)
        return std::strlen(reinterpret_cast<const char*>(data));
    // At least 20 bytes are copied even when the length is smaller: 8 gives 20, and 32 stays 32.
    if (code == CB_TRANSFER_RESULT || code == CB_LABEL_PRINTED || code == CB_PRINTER_STATE)
        return std::max<size_t>(length, 20);
    return length; // answers; unmatched frames (their whole frame plus one byte)
}

} // namespace

CallbackRecorder::CallbackRecorder() : m_state(std::make_shared<State>())
{
    std::lock_guard lock(g_currentMutex);
    g_current = m_state;
}

CallbackRecorder::~CallbackRecorder()
{
    std::lock_guard lock(g_currentMutex);
    // A recorder made later may already be current; it must stay installed when this one goes.
    if (g_current == m_state)
        g_current.reset();
    std::lock_guard stateLock(m_state->mutex);
    // The reaction may refer to objects of the test that end with the recorder, so later reports
    // must not start it.
    m_state->reaction = nullptr;
}

void CallbackRecorder::Callback(
    ConnectionHandle handle, intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeOutMs, const uint8_t* data)
{
    Report report { handle, tagOrUser, codeAndLength, timeOutMs, data != nullptr, {} };
    if (data)
        report.data.assign(reinterpret_cast<const char*>(data), DataSize(codeAndLength, data));
    // The shared pointer keeps the State alive after the lock is released, so a slow reaction does
    // not hold up other recorders.
    std::shared_ptr<State> state;
    {
        std::lock_guard lock(g_currentMutex);
        state = g_current;
    }
    if (state)
        state->Record(report);
}

void CallbackRecorder::SetReaction(std::function<void(const Report&)> reaction)
{
    std::lock_guard lock(m_state->mutex);
    m_state->reaction = std::move(reaction);
}

void CallbackRecorder::State::Record(const Report& report)
{
    std::function<void(const Report&)> react;
    {
        std::lock_guard lock(mutex);
        reports.push_back(report);
        // Copied under the lock but run after it, so a reaction can call Reports or SetReaction
        // without deadlocking on this mutex.
        react = reaction;
        changed.notify_all();
    }
    if (react)
        react(report);
}

std::vector<Report> CallbackRecorder::Reports() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->reports;
}

bool CallbackRecorder::WaitForCount(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_state->mutex);
    // The predicate is checked before waiting, so reports that came earlier count too; false means
    // the timeout passed first.
    return m_state->changed.wait_for(lock, timeout, [&] { return m_state->reports.size() >= count; });
}

std::vector<Report> CallbackRecorder::WithCode(uint32_t code) const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<Report> matching;
    std::copy_if(m_state->reports.begin(), m_state->reports.end(), std::back_inserter(matching),
        [&](const Report& report) { return report.code() == code; });
    return matching;
}

} // namespace pellanor::testing
