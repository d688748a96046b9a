// USB printer discovery: one thread that lists the printers plugged in about
// every 100 ms, keeps the list of those found and reports it to the
// program's UsbDiscoveryCallback. The same list tells a USB connection
// whether its printer is still there.
#ifndef PORTLINQ_USB_DISCOVERY_H
#define PORTLINQ_USB_DISCOVERY_H

#include "portlinq/portlinq.h"
#include "portlinq/usb_host.h"
#include "portlinq/usb_models.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace portlinq {

class UsbDiscovery {
public:
    explicit UsbDiscovery(std::shared_ptr<UsbHost> host, std::span<const UsbModelRow> table = {},
        std::chrono::milliseconds period = std::chrono::milliseconds(100));
    // Ends the thread and waits for its end. The process's discovery is
    // never destroyed; tests make their own.
    ~UsbDiscovery();
    UsbDiscovery(const UsbDiscovery&) = delete;
    UsbDiscovery& operator=(const UsbDiscovery&) = delete;

    // Sets the callback and its user pointer (a null callback stops the
    // reports but not the scans); the first call starts the thread, later
    // ones only replace the pair, also after End.
    void Start(void* user, UsbDiscoveryCallback callback);
    // The thread ends after its current cycle and is never started again;
    // ended before the first Start, discovery never runs. The thread is
    // detached, so that it leaves nothing behind at exit. Returns at once
    // (it may be called from the callback, or by a thread the callback
    // waits for).
    void End();

    // One scan: updates the found list; the number of printers found.
    int ScanUsbPrinters();
    // Whether the found list holds the printer with exactly this path.
    bool IsListed(std::u16string_view devicePath) const;
    std::vector<UsbPrinterInfo> FoundList() const;

    UsbHost& Host() const { return *m_host; }
    // The model table: a copy of it, and its replacement (for the scans to
    // come; the printers found keep their records).
    std::vector<UsbModelRow> Table() const;
    void SetTable(std::vector<UsbModelRow> table);

private:
    void Run();
    bool IsListedLocked(std::u16string_view devicePath) const;

    const std::shared_ptr<UsbHost> m_host;
    const std::chrono::milliseconds m_period;

    mutable std::mutex m_mutex;
    std::vector<UsbModelRow> m_table;
    std::condition_variable m_stopWanted;
    bool m_stop = false;
    bool m_started = false;
    bool m_threadRunning = false;
    void* m_user = nullptr;
    UsbDiscoveryCallback m_callback = nullptr;
    std::vector<UsbPrinterInfo> m_found;

    // The discovery thread's own: the records last handed to the callback.
    std::vector<UsbPrinterInfo> m_deviceArray;
    UsbPrinterInfo* m_reported = nullptr;
};

// The process's USB host: the libusb back end, unless another was installed
// before the first use of USB (tests link the library's code statically and
// install a fake host; the shared library offers no way to).
void InstallUsbHost(std::shared_ptr<UsbHost> host);
// The process's discovery, made on first use and never destroyed.
UsbDiscovery& ProcessUsbDiscovery();
// Null while nothing made it yet.
UsbDiscovery* ExistingUsbDiscovery();

} // namespace portlinq

#endif
