/*
 * Carries reports from the library's threads to a handler on the receiver's thread. The C callback
 * turns its raw array into a list for the link, which either queues that list or parks it in a
 * single slot that a queued call empties later. One mutex guards the slot and the closed flag.
 */
#include "printing/job/portlinq_callbacks.h"

#include <algorithm>

namespace {

// More printers than anyone plugs in; a bad count must not become a huge copy.
constexpr int kMaxReportedPrinters = 128;

} // namespace

UsbDiscoveryLink::UsbDiscoveryLink(QObject* receiver, Handler handler, Delivery delivery)
    : receiver_(receiver), handler_(std::move(handler)), delivery_(delivery)
{
}

void UsbDiscoveryLink::deliver(UsbPrinterList printers) const
{
    std::unique_lock lock(latestMutex_);
    if (closed_)
        return;
    if (delivery_ == Delivery::EachReport) {
        PostToReceiver(receiver_,
            [handler = handler_, printers = std::move(printers)](QObject& receiver) { handler(receiver, printers); });
        return;
    }
    // A call already waiting takes the newest report when it comes up.
    const bool waiting = latest_.has_value();
    latest_ = std::move(printers);
    // When nothing could be queued the slot is emptied again: a list left there would pass for a
    // waiting call, and no later report would be queued.
    if (!waiting && !PostToReceiver(receiver_, [this](QObject& receiver) { handleLatest(receiver); }))
        latest_.reset();
}

void UsbDiscoveryLink::close()
{
    std::lock_guard lock(latestMutex_);
    closed_ = true;
    latest_.reset();
}

void UsbDiscoveryLink::handleLatest(QObject& receiver) const
{
    std::unique_lock lock(latestMutex_);
    if (!latest_ || closed_)
        return;
    const UsbPrinterList printers = std::move(*latest_);
    latest_.reset();
    // Unlocked before the handler runs, so that new reports can be parked meanwhile and a handler
    // may itself call close().
    lock.unlock();
    handler_(receiver, printers);
}

extern "C" void UsbListCallback(void* user, int* count, UsbPrinterInfo* devices)
{
    const auto* link = static_cast<const UsbDiscoveryLink*>(user);
    if (link == nullptr)
        return;
    UsbPrinterList printers;
    if (count != nullptr && *count > 0 && devices != nullptr)
        printers.assign(devices, devices + std::min(*count, kMaxReportedPrinters));
    link->deliver(std::move(printers));
}

ConnectionReport ConnectionReport::copy(
    ConnectionHandle handle, intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeoutMs, const uint8_t* data)
{
    ConnectionReport report { handle, tagOrUser, codeAndLength, timeoutMs, {} };
    // The length is the low 16 bits, so at most 65535 bytes are copied: 0x00030010 means code 3,
    // length 16.
    if (data != nullptr && report.code() != CB_UNMATCHED_FRAME)
        report.data = QByteArray(reinterpret_cast<const char*>(data), report.length());
    return report;
}
