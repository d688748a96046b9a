// Records what Portlinq reports through a ConnectionCallback, from any
// thread, with a copy of the data, so tests can wait for reports and look
// at them afterwards. The callback is a plain function; the recorder it
// writes to is the one installed last (one per test).
#ifndef PELLANOR_TESTS_SUPPORT_CALLBACK_RECORDER_H
#define PELLANOR_TESTS_SUPPORT_CALLBACK_RECORDER_H

#include "portlinq/portlinq.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pellanor::testing {

struct Report {
    ConnectionHandle handle = 0;
    intptr_t tagOrUser = 0;
    uint32_t codeAndLength = 0;
    int32_t timeOutMs = 0;
    bool hasData = false;
    std::string data; // the bytes the report carried (see Record)

    uint32_t code() const { return codeAndLength >> 16; }
    uint32_t length() const { return codeAndLength & 0xFFFF; }
};

class CallbackRecorder {
public:
    CallbackRecorder();
    ~CallbackRecorder();

    // The ConnectionCallback to hand to Portlinq.
    static void Callback(
        ConnectionHandle handle, intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeOutMs, const uint8_t* data);

    // Runs inside the callback, after the report is recorded (to send from a
    // callback, block in it, ...).
    void SetReaction(std::function<void(const Report&)> reaction);

    std::vector<Report> Reports() const;
    bool WaitForCount(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Reports whose high 16 bits are `code`.
    std::vector<Report> WithCode(uint32_t code) const;

    // What the callback writes to; shared so that a report arriving while
    // the recorder goes away still has somewhere to go.
    struct State {
        void Record(const Report& report);
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        std::vector<Report> reports;
        std::function<void(const Report&)> reaction;
    };

private:
    std::shared_ptr<State> m_state;
};

} // namespace pellanor::testing

#endif
