/*
 * Builds a two-way in-memory byte channel out of two ends that share one locked link. A write
 * queues a copy of its bytes for the opposite end and wakes waiting readers; a read waits on its
 * own queue and takes from one piece at a time. Closing or destroying either end sets the single
 * closed flag for both, after which writes fail and reads drain what is queued before they report
 * Closed.
 */
#include "portlinq/byte_channel.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace portlinq {
namespace {

// Shared state of one in-memory pair: one queue of written pieces per
// direction.
struct MemoryLink {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<uint8_t>> pieces[2];
    // Bytes of each direction's front piece already handed out; goes back to 0 whenever that piece
    // is popped.
    size_t frontOffset[2] = { 0, 0 };
    bool closed = false;
};

class MemoryEnd final : public ByteChannel {
public:
    MemoryEnd(std::shared_ptr<MemoryLink> link, int side) : m_link(std::move(link)), m_side(side) { }
    ~MemoryEnd() override { Close(); }

    bool Write(const uint8_t* data, size_t size) override
    {
        std::lock_guard lock(m_link->mutex);
        if (m_link->closed)
            return false;
        // An empty write queues nothing, since an empty piece would make Read return Data with
        // size 0.
        if (size > 0)
            m_link->pieces[1 - m_side].emplace_back(data, data + size);
        m_link->changed.notify_all();
        return true;
    }

    ReadResult Read(uint8_t* buffer, size_t capacity, std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(m_link->mutex);
        auto& queue = m_link->pieces[m_side];
        m_link->changed.wait_for(lock, timeout, [&] { return !queue.empty() || m_link->closed; });
        if (queue.empty())
            return { m_link->closed ? ReadResult::Closed : ReadResult::TimedOut, 0 };
        std::vector<uint8_t>& front = queue.front();
        size_t& offset = m_link->frontOffset[m_side];
        // A 10-byte piece read with capacity 4 comes out as 4, 4 and 2 bytes, never joined with
        // the next piece.
        const size_t count = std::min(capacity, front.size() - offset);
        std::copy_n(front.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer);
        offset += count;
        if (offset == front.size()) {
            queue.pop_front();
            offset = 0;
        }
        return { ReadResult::Data, count };
    }

    void Close() override
    {
        std::lock_guard lock(m_link->mutex);
        m_link->closed = true;
        m_link->changed.notify_all();
    }

private:
    std::shared_ptr<MemoryLink> m_link;
    int m_side;
};

} // namespace

std::pair<std::unique_ptr<ByteChannel>, std::unique_ptr<ByteChannel>> MakeMemoryChannelPair()
{
    auto link = std::make_shared<MemoryLink>();
    return { std::make_unique<MemoryEnd>(link, 0), std::make_unique<MemoryEnd>(link, 1) };
}

} // namespace portlinq
