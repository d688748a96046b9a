// A clock that moves only when the test says so, for time-outs of seconds
// or minutes tested in milliseconds.
#ifndef PELLANOR_TESTS_SUPPORT_MANUAL_CLOCK_H
#define PELLANOR_TESTS_SUPPORT_MANUAL_CLOCK_H

#include "portlinq/clock.h"

#include <atomic>

namespace pellanor::testing {

class ManualClock final : public portlinq::Clock {
public:
    explicit ManualClock(uint32_t startMs = 0xFFFFF000u) : m_now(startMs) { } // starts near a wrap-around
    uint32_t NowMs() const override { return m_now.load(); }
    void Advance(uint32_t ms) { m_now += ms; }

private:
    std::atomic<uint32_t> m_now;
};

} // namespace pellanor::testing

#endif
