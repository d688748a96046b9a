#pragma once
// Where Portlinq's reports for one maintenance window go: the callback given
// to every open of that window copies each report and queues it to the
// window's controller on the user-interface thread, which takes only the
// reports of its own connection. Opening a printer that is open already
// hands its reports to the newest opener, so a print job's connection to the
// same printer does not take the window's answers while the window uses it.
#include "printing/job/portlinq_callbacks.h"

#include <QPointer>

#include <mutex>

namespace pellanor {

template <typename Receiver>
class ReportInbox {
public:
    // The receiver of later reports (null: none).
    static void SetReceiver(Receiver* receiver)
    {
        std::lock_guard lock(Mutex());
        Current() = receiver;
    }

    static void Callback(
        ConnectionHandle handle, intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeOutMs, const uint8_t* data)
    {
        ConnectionReport report = ConnectionReport::copy(handle, tagOrUser, codeAndLength, timeOutMs, data);
        QPointer<Receiver> receiver;
        {
            std::lock_guard lock(Mutex());
            receiver = Current();
        }
        PostToReceiver(receiver, [report = std::move(report)](Receiver& alive) { alive.OnReport(report); });
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static QPointer<Receiver>& Current()
    {
        static QPointer<Receiver> current;
        return current;
    }
};

} // namespace pellanor
