// The USB label printers connected now, as discovery last reported them. The
// list is changed only on the user-interface thread, where its readers (the
// printer line, the USB print page, firmware upgrade, template download) read
// it; its size may be read from any thread.
#pragma once

#include "printing/job/portlinq_types.h"

#include <atomic>
#include <span>
#include <vector>

// The list after a report: entries whose device path the report no longer
// holds are dropped, reported paths not listed yet are appended in report
// order (a path twice in one report counts once). A listed printer keeps the
// values of the report that added it. Paths compare exactly.
std::vector<UsbPrinterInfo> UpdatedUsbPrinters(
    const std::vector<UsbPrinterInfo>& listed, std::span<const UsbPrinterInfo> reported);

class UsbPrinterArray {
public:
    // User-interface thread.
    void Update(std::span<const UsbPrinterInfo> reported);
    void RemoveAll();
    const std::vector<UsbPrinterInfo>& Entries() const { return m_entries; }
    const UsbPrinterInfo& GetAt(int index) const { return m_entries.at(static_cast<size_t>(index)); }

    // Any thread: the number of printers now.
    int GetSize() const { return m_size.load(std::memory_order_acquire); }

private:
    std::vector<UsbPrinterInfo> m_entries;
    std::atomic<int> m_size { 0 };
};

// The program's list; empty until the first report.
extern UsbPrinterArray g_UsbPrinters;
