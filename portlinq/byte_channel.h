// The seam between a connection's job queue and its transport: a two-way
// byte channel. TCP sockets, serial lines and USB endpoints each implement
// it; the in-memory pair serves the tests.
#ifndef PORTLINQ_BYTE_CHANNEL_H
#define PORTLINQ_BYTE_CHANNEL_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace portlinq {

class ByteChannel {
public:
    virtual ~ByteChannel() = default;

    // Writes all bytes; false when the channel failed or was closed.
    virtual bool Write(const uint8_t* data, size_t size) = 0;

    struct ReadResult {
        enum Status { Data, TimedOut, Closed } status;
        size_t size = 0;
    };
    // Waits up to `timeout` for bytes and reads at most `capacity` of them.
    // Closed: the other side went away or Close was called.
    virtual ReadResult Read(uint8_t* buffer, size_t capacity, std::chrono::milliseconds timeout) = 0;

    // Ends the channel: blocked reads and writes return at once and every
    // later one fails. Safe from any thread, more than once.
    virtual void Close() = 0;
};

// Two connected in-memory ends. Each Write arrives at the other end as one
// piece: a read never returns bytes of two writes, so the writer decides how
// the reader sees the stream cut (as USB transfers do). Closing either end
// ends both directions once the bytes already written are read.
std::pair<std::unique_ptr<ByteChannel>, std::unique_ptr<ByteChannel>> MakeMemoryChannelPair();

} // namespace portlinq

#endif
