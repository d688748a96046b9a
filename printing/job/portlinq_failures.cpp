#include "printing/job/portlinq_failures.h"

#include "printing/job/portlinq_binding.h"
#include "printing/job/ui_mailbox.h"

#include <QLibrary>

#include <atomic>

namespace pellanor {
namespace {

// Where the reports go. Made on the user-interface thread by the first
// binding and kept for the life of the process: the library may call back
// at any time until it exits.
struct FailureSink {
    UiMailbox* mailbox = nullptr;
    PortlinqFailureHandler handler; // user-interface thread only
    std::atomic<bool> hasHandler = false; // read by the library's threads
};

thread_local unsigned t_failuresTold = 0;

FailureSink& Sink()
{
    static FailureSink* sink = new FailureSink;
    return *sink;
}

} // namespace

bool BindPortlinqFailures(PortlinqFailureHandler handler)
{
    FailureSink& sink = Sink();
    sink.hasHandler = static_cast<bool>(handler);
    sink.handler = std::move(handler);
    if (g_hPortlinq == nullptr)
        return false;
    const auto setReportCallback
        = reinterpret_cast<decltype(&QVZ_SetReportCallback)>(g_hPortlinq->resolve("QVZ_SetReportCallback"));
    if (setReportCallback == nullptr)
        return false;
    if (sink.mailbox == nullptr)
        sink.mailbox = new UiMailbox;
    setReportCallback(&sink, &PortlinqFailureCallback);
    return true;
}

unsigned PortlinqFailuresToldFromThisThread()
{
    return t_failuresTold;
}

} // namespace pellanor

extern "C" void PortlinqFailureCallback(void* user, void* owner, const char* port, const char* title, const char* text)
{
    using namespace pellanor;
    auto* sink = static_cast<FailureSink*>(user);
    if (sink == nullptr || owner == nullptr || sink->mailbox == nullptr || !sink->hasHandler)
        return;
    ++t_failuresTold;
    PortlinqFailure failure { QString::fromUtf8(port ? port : ""), QString::fromUtf8(title ? title : ""),
        QString::fromUtf8(text ? text : "") };
    sink->mailbox->Post([sink, failure = std::move(failure)] {
        if (sink->handler)
            sink->handler(failure);
    });
}
