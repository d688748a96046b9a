#include "printing/job/portlinq_callbacks.h"

#include <algorithm>

namespace {

// More printers than anyone plugs in; a bad count must not become a huge copy.
constexpr int kMaxReportedPrinters = 128;

}  // namespace

UsbDiscoveryLink::UsbDiscoveryLink(QObject* receiver, Handler handler)
    : receiver_(receiver), handler_(std::move(handler))
{
}

void UsbDiscoveryLink::deliver(UsbPrinterList printers) const
{
    PostToReceiver(receiver_, [handler = handler_, printers = std::move(printers)](QObject& receiver) {
        handler(receiver, printers);
    });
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

ConnectionReport ConnectionReport::copy(ConnectionHandle handle, intptr_t tagOrUser,
                                        uint32_t codeAndLength, int32_t timeoutMs,
                                        const uint8_t* data)
{
    ConnectionReport report{handle, tagOrUser, codeAndLength, timeoutMs, {}};
    if (data != nullptr && report.code() != CB_UNMATCHED_FRAME)
        report.data = QByteArray(reinterpret_cast<const char*>(data), report.length());
    return report;
}
