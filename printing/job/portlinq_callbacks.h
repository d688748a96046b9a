// How the library's callbacks reach the user interface. They arrive on the
// library's own threads with data that is valid only during the call, so a
// callback copies what it needs and queues the rest of the work on the
// user-interface thread, where it is dropped when the receiver is gone by then.
#pragma once

#include "printing/job/portlinq_types.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// Any thread: queues call(*receiver) on the application's thread, where the
// receiver lives. Nothing runs when the receiver is destroyed before the call
// comes up, or when there is no application. Returns whether it was queued.
// Only the guard is copied here; the receiver is touched on its own thread.
template <typename Receiver, typename Call>
bool PostToReceiver(const QPointer<Receiver>& receiver, Call&& call)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return false;
    return QMetaObject::invokeMethod(
        application,
        [receiver, call = std::forward<Call>(call)]() mutable {
            if (Receiver* alive = receiver.data())
                call(*alive);
        },
        Qt::QueuedConnection);
}

using UsbPrinterList = std::vector<UsbPrinterInfo>;

// The user value handed to QVZ_FindActiveUsb with UsbListCallback: where the
// reported printers go. Made on the user-interface thread; it must outlive
// the discovery thread's use of it (the program keeps it for the life of the
// process, since discovery never forgets its user value).
//
// EachReport queues one call per report. LatestOnly keeps the newest report
// and queues a call only when none is waiting: reports that come faster than
// the receiver's thread takes them are replaced, never piled up, and the
// discovery thread never waits for the receiver.
class UsbDiscoveryLink {
public:
    using Handler = std::function<void(QObject& receiver, const UsbPrinterList& printers)>;
    enum class Delivery { EachReport, LatestOnly };
    UsbDiscoveryLink(QObject* receiver, Handler handler, Delivery delivery = Delivery::EachReport);

    // Any thread: hands a copy of the printers to the handler on the receiver's thread.
    void deliver(UsbPrinterList printers) const;
    // From now on no report is queued, and with LatestOnly none that waits
    // reaches the handler; a report being queued meanwhile is finished first.
    void close();

private:
    void handleLatest(QObject& receiver) const;

    QPointer<QObject> receiver_;
    Handler handler_;
    Delivery delivery_;
    mutable std::mutex latestMutex_;
    mutable std::optional<UsbPrinterList> latest_;
    bool closed_ = false;
};

// The program's discovery callback: copies the records of the printers
// present now (none for a count of 0 or less) and delivers them through the
// UsbDiscoveryLink given as user.
extern "C" void UsbListCallback(void* user, int* count, UsbPrinterInfo* devices);

// A copy of one connection callback, to be handled on the user-interface thread.
struct ConnectionReport {
    ConnectionHandle handle = -1;
    intptr_t tagOrUser = 0;
    uint32_t codeAndLength = 0;
    int32_t timeoutMs = 0;
    QByteArray data;

    uint16_t code() const { return static_cast<uint16_t>(codeAndLength >> 16); }
    uint16_t length() const { return static_cast<uint16_t>(codeAndLength & 0xFFFF); }

    // Copies the callback's arguments. data holds the length's bytes, except
    // for a frame that found no job: its length counts past the frame, and its
    // bytes are not kept.
    static ConnectionReport copy(
        ConnectionHandle handle, intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeoutMs, const uint8_t* data);
};
