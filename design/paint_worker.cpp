/*
 * Passes work between the caller and one drawing thread through two single slots under m_mutex:
 * Render fills m_job and wakes Run, Run draws and fills m_done, TakeFrame empties it. The drawing
 * and the frameDone call both run with the mutex released, so frameDone may itself call TakeFrame
 * or Render.
 */
#include "design/paint_worker.h"

#include <QElapsedTimer>

namespace pellanor {

// Run starts during this initialization, so m_thread has to stay the last member declared, after
// all that Run uses.
PaintWorker::PaintWorker(std::function<void()> frameDone)
    : m_frameDone(std::move(frameDone)), m_thread([this] { Run(); })
{
}

PaintWorker::~PaintWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_job.reset();
    }
    m_wake.notify_one();
    m_thread.join();
}

void PaintWorker::Render(RenderSnapshot snapshot, std::uint64_t generation)
{
    {
        std::lock_guard lock(m_mutex);
        m_job = Job { std::move(snapshot), generation };
    }
    m_wake.notify_one();
}

std::optional<PaintWorker::Frame> PaintWorker::TakeFrame()
{
    std::lock_guard lock(m_mutex);
    std::optional<Frame> frame = std::move(m_done);
    m_done.reset();
    return frame;
}

void PaintWorker::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_job.has_value(); });
            if (m_stop)
                return;
            job = std::move(*m_job);
            m_job.reset();
        }
        QElapsedTimer timer;
        timer.start();
        Frame frame { m_renderer.Render(job.snapshot), job.generation, 0 };
        frame.milliseconds = static_cast<int>(timer.elapsed());
        {
            std::lock_guard lock(m_mutex);
            m_done = std::move(frame);
        }
        m_frameDone();
    }
}

} // namespace pellanor
