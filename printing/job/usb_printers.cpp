/*
 * Maintains the list of USB printers, matched by device path, from successive reports. Each update
 * merges the report into the previous list, then stores the new count after the entries have
 * changed.
 */
#include "printing/job/usb_printers.h"

#include <algorithm>
#include <cstring>

UsbPrinterArray g_UsbPrinters;

namespace {

bool SamePath(const UsbPrinterInfo& a, const UsbPrinterInfo& b)
{
    // Both fields are read only up to their end, terminated or not.
    constexpr size_t kLength = std::size(UsbPrinterInfo {}.devicePath);
    for (size_t i = 0; i < kLength; ++i) {
        if (a.devicePath[i] != b.devicePath[i])
            return false;
        if (a.devicePath[i] == 0)
            return true;
    }
    return true;
}

// A fresh record holding only what the list keeps of a report.
UsbPrinterInfo ListedCopy(const UsbPrinterInfo& reported)
{
    UsbPrinterInfo entry {};
    std::memcpy(entry.devicePath, reported.devicePath, sizeof entry.devicePath);
    std::memcpy(entry.model, reported.model, sizeof entry.model);
    std::memcpy(entry.usbPart, reported.usbPart, sizeof entry.usbPart);
    // The last element of each text is overwritten with 0, so a field that arrives full loses its
    // final character but is always terminated.
    entry.devicePath[std::size(entry.devicePath) - 1] = 0;
    entry.model[std::size(entry.model) - 1] = 0;
    entry.usbPart[std::size(entry.usbPart) - 1] = 0;
    entry.dpi = reported.dpi;
    entry.printWidth = reported.printWidth;
    entry.modelValue = reported.modelValue;
    return entry;
}

} // namespace

// Printers still reported keep their place and their earlier record, so a changed dpi or model for
// the same path is not taken over; new ones follow in report order. Listed A, B and reported C, B,
// B give B, C: A is dropped, B stays, C is appended.
std::vector<UsbPrinterInfo> UpdatedUsbPrinters(
    const std::vector<UsbPrinterInfo>& listed, std::span<const UsbPrinterInfo> reported)
{
    std::vector<UsbPrinterInfo> updated;
    for (const UsbPrinterInfo& entry : listed) {
        if (std::any_of(
                reported.begin(), reported.end(), [&](const UsbPrinterInfo& each) { return SamePath(each, entry); }))
            updated.push_back(entry);
    }
    for (const UsbPrinterInfo& each : reported) {
        const UsbPrinterInfo copy = ListedCopy(each);
        // Checked against the growing result, so a path reported twice is added once.
        if (std::none_of(
                updated.begin(), updated.end(), [&](const UsbPrinterInfo& entry) { return SamePath(entry, copy); }))
            updated.push_back(copy);
    }
    return updated;
}

void UsbPrinterArray::Update(std::span<const UsbPrinterInfo> reported)
{
    m_entries = UpdatedUsbPrinters(m_entries, reported);
    m_size.store(static_cast<int>(m_entries.size()), std::memory_order_release);
}

void UsbPrinterArray::RemoveAll()
{
    m_entries.clear();
    m_size.store(0, std::memory_order_release);
}
