// Millisecond tick source for time-outs. The sender reads it while it waits
// for an answer; tests put a clock of their own in its place.
#ifndef PORTLINQ_CLOCK_H
#define PORTLINQ_CLOCK_H

#include <chrono>
#include <cstdint>

namespace portlinq {

class Clock {
public:
    virtual ~Clock() = default;
    // Wraps around like a tick count; compare with unsigned differences.
    virtual uint32_t NowMs() const = 0;
};

class SteadyClock final : public Clock {
public:
    uint32_t NowMs() const override
    {
        using namespace std::chrono;
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    static const SteadyClock& Instance()
    {
        static const SteadyClock* clock = new SteadyClock; // outlives threads still running at exit
        return *clock;
    }
};

} // namespace portlinq

#endif
