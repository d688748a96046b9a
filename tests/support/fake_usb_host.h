// A USB bus for tests: printers are plugged in and pulled out by the test,
// and each opened printer is an in-memory channel whose other end the test
// hands to a PrinterPeer. The library's code reaches it through the USB
// host seam (portlinq::InstallUsbHost, or a UsbDiscovery of the test's own).
#ifndef PELLANOR_TESTS_SUPPORT_FAKE_USB_HOST_H
#define PELLANOR_TESTS_SUPPORT_FAKE_USB_HOST_H

#include "portlinq/usb_host.h"
#include "tests/support/printer_peer.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pellanor::testing {

class FakeUsbHost final : public portlinq::UsbHost {
public:
    // What a device tells of itself.
    struct Descriptors {
        bool printerInterface = true; // false: some other device (a keyboard, a disk)
        portlinq::UsbDeviceNames names;
        std::string deviceId;
    };

    // Plugs a printer in; it is listed from the next scan on. Its device path.
    std::u16string Plug(const portlinq::UsbPrinterPort& printer, std::string deviceId = {});
    // Plugs in a device as it describes itself.
    std::u16string Plug(const portlinq::UsbPrinterPort& device, Descriptors descriptors);
    // Pulls it out. With `endTransfers` its open channels end at once, as
    // transfers do when a device is gone; without, only the next scan
    // misses it.
    void Unplug(const portlinq::UsbPrinterPort& printer, bool endTransfers = true);
    // The bus cannot be listed while this is set.
    void SetListingFails(bool fails);
    // Opening this printer fails (it stays listed).
    void RefuseOpen(const portlinq::UsbPrinterPort& printer);

    // The printer's end of the channel that the next (or last) open of the
    // printer made; null when none comes within `timeout`.
    std::unique_ptr<PeerLink> TakePrinterLink(
        const portlinq::UsbPrinterPort& printer, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    int DeviceIdReads() const;
    int NameReads() const;

    bool ListDevices(std::vector<portlinq::UsbDevicePresent>& devices) override;
    portlinq::UsbDeviceNames ReadNames(const portlinq::UsbPrinterPort& device) override;
    std::string ReadDeviceId(const portlinq::UsbPrinterPort& printer) override;
    std::unique_ptr<portlinq::ByteChannel> Open(const portlinq::UsbPrinterPort& printer) override;

private:
    struct Device {
        portlinq::UsbPrinterPort port;
        Descriptors descriptors;
        bool refuseOpen = false;
        std::vector<std::weak_ptr<portlinq::ByteChannel>> openChannels;
        std::deque<std::unique_ptr<portlinq::ByteChannel>> printerEnds;
    };
    Device* Find(const portlinq::UsbPrinterPort& printer);

    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    std::list<Device> m_devices;
    bool m_listingFails = false;
    int m_deviceIdReads = 0;
    int m_nameReads = 0;
};

// Printers at made-up places: bus `bus`, ports `ports`.
portlinq::UsbPrinterPort PrinterAt(uint16_t vendorId, uint16_t productId, uint8_t bus, std::vector<uint8_t> ports);

} // namespace pellanor::testing

#endif
