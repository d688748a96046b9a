#include "platform/rowvane/reading_cancel.h"

namespace rowvane {

namespace {

thread_local const std::atomic<bool>* t_cancel = nullptr;

} // namespace

CancelScope::CancelScope(const std::atomic<bool>* flag) : previous_(t_cancel)
{
    t_cancel = flag;
}

CancelScope::~CancelScope()
{
    t_cancel = previous_;
}

bool ReadingCancelled()
{
    return t_cancel && t_cancel->load(std::memory_order_relaxed);
}

QString ReadingCancelledMessage()
{
    return QStringLiteral("The reading was cancelled.");
}

} // namespace rowvane
