#pragma once
// The paint worker of one label view: a thread that draws the snapshots it is
// given into frames and hands each finished frame to a callback on its own
// thread. At most one snapshot waits; a newer one replaces it. Destroying
// the worker waits for the frame being drawn and drops any that waits.
#include "design/label_render.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace pellanor {

class PaintWorker {
public:
    // frameReady(frame, generation, milliseconds the drawing took)
    using FrameReady = std::function<void(QImage, std::uint64_t, int)>;

    explicit PaintWorker(FrameReady frameReady);
    ~PaintWorker();
    PaintWorker(const PaintWorker&) = delete;
    PaintWorker& operator=(const PaintWorker&) = delete;

    void Render(RenderSnapshot snapshot, std::uint64_t generation);

private:
    struct Job {
        RenderSnapshot snapshot;
        std::uint64_t generation = 0;
    };
    void Run();

    FrameReady m_frameReady;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_job;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace pellanor
