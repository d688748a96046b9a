#include "design/paint_worker.h"

#include <QElapsedTimer>

namespace pellanor {

PaintWorker::PaintWorker(FrameReady frameReady) : m_frameReady(std::move(frameReady)), m_thread([this] { Run(); })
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
        QImage frame = RenderLabelFrame(job.snapshot);
        m_frameReady(std::move(frame), job.generation, static_cast<int>(timer.elapsed()));
    }
}

} // namespace pellanor
