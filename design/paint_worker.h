#pragma once
// The paint worker of one label view: a thread that draws the snapshots it is
// given into frames. It keeps the newest finished frame for TakeFrame and
// calls frameDone on its own thread after each one. At most one snapshot
// waits; a newer one replaces it. Destroying the worker waits for the frame
// being drawn and drops any that waits.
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
    struct Frame {
        QImage image;
        std::uint64_t generation = 0;
        int milliseconds = 0; // the drawing took
    };

    explicit PaintWorker(std::function<void()> frameDone);
    ~PaintWorker();
    PaintWorker(const PaintWorker&) = delete;
    PaintWorker& operator=(const PaintWorker&) = delete;

    void Render(RenderSnapshot snapshot, std::uint64_t generation);
    // The newest finished frame, once.
    std::optional<Frame> TakeFrame();

private:
    struct Job {
        RenderSnapshot snapshot;
        std::uint64_t generation = 0;
    };
    void Run();

    std::function<void()> m_frameDone;
    LabelFrameRenderer m_renderer; // the worker thread's own
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_job;
    std::optional<Frame> m_done;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace pellanor
