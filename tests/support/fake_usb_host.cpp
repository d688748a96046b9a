/*
 * Keeps the plugged-in devices in one list behind m_mutex, which the test changes while the
 * library's code lists, reads and opens them. Open makes a pair of memory channel ends: the
 * library gets one wrapped in a DeviceChannel, the other is queued on the device and m_opened is
 * signalled. TakePrinterLink waits for that signal and turns the queued end into a link for the
 * test. The device keeps only weak references to the library's ends, which Unplug uses to close
 * those still in use.
 */
#include "tests/support/fake_usb_host.h"

#include <algorithm>

namespace pellanor::testing {
namespace {

// The library's end of a printer's channel. The host keeps a share of the
// inner end, to end it when the printer is pulled out.
class DeviceChannel final : public portlinq::ByteChannel {
public:
    explicit DeviceChannel(std::shared_ptr<portlinq::ByteChannel> inner) : m_inner(std::move(inner)) { }
    // Closes explicitly, because Unplug may hold a strong share at this moment and dropping
    // m_inner would then not destroy the inner end.
    ~DeviceChannel() override { m_inner->Close(); }
    bool Write(const uint8_t* data, size_t size) override { return m_inner->Write(data, size); }
    ReadResult Read(uint8_t* buffer, size_t capacity, std::chrono::milliseconds timeout) override
    {
        return m_inner->Read(buffer, capacity, timeout);
    }
    void Close() override { m_inner->Close(); }

private:
    std::shared_ptr<portlinq::ByteChannel> m_inner;
};

} // namespace

portlinq::UsbPrinterPort PrinterAt(uint16_t vendorId, uint16_t productId, uint8_t bus, std::vector<uint8_t> ports)
{
    return { vendorId, productId, bus, std::move(ports) };
}

// Takes no lock: the caller holds m_mutex, and uses the pointer only while holding it, since
// Unplug erases the entry.
FakeUsbHost::Device* FakeUsbHost::Find(const portlinq::UsbPrinterPort& printer)
{
    auto it = std::find_if(m_devices.begin(), m_devices.end(), [&](const Device& d) { return d.port == printer; });
    return it == m_devices.end() ? nullptr : &*it;
}

std::u16string FakeUsbHost::Plug(const portlinq::UsbPrinterPort& printer, std::string deviceId)
{
    Descriptors descriptors;
    descriptors.deviceId = std::move(deviceId);
    return Plug(printer, std::move(descriptors));
}

std::u16string FakeUsbHost::Plug(const portlinq::UsbPrinterPort& device, Descriptors descriptors)
{
    std::lock_guard lock(m_mutex);
    // Plugging in at an occupied place keeps the first device and its descriptors; the path is
    // returned either way. Unplug first to change what a device tells.
    if (!Find(device))
        m_devices.push_back({ device, std::move(descriptors), false, {}, {} });
    return portlinq::DevicePathOf(device);
}

void FakeUsbHost::Unplug(const portlinq::UsbPrinterPort& printer, bool endTransfers)
{
    // Strong shares are gathered under the lock but closed after it is released, so no channel
    // code runs while m_mutex is held. Ends the library has already dropped fail to lock and are
    // skipped.
    std::vector<std::shared_ptr<portlinq::ByteChannel>> toEnd;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_devices.begin(), m_devices.end(), [&](const Device& d) { return d.port == printer; });
        if (it == m_devices.end())
            return;
        for (auto& weak : it->openChannels) {
            if (auto channel = weak.lock())
                toEnd.push_back(channel);
        }
        // Printer ends nobody has taken go with the entry, and so does a refusal to open: plugging
        // in again starts afresh.
        m_devices.erase(it);
    }
    if (endTransfers) {
        for (auto& channel : toEnd)
            channel->Close();
    }
}

void FakeUsbHost::SetListingFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_listingFails = fails;
}

void FakeUsbHost::RefuseOpen(const portlinq::UsbPrinterPort& printer)
{
    std::lock_guard lock(m_mutex);
    if (Device* device = Find(printer))
        device->refuseOpen = true;
}

std::unique_ptr<PeerLink> FakeUsbHost::TakePrinterLink(
    const portlinq::UsbPrinterPort& printer, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    std::unique_ptr<portlinq::ByteChannel> end;
    // The lock is released while waiting, so each check looks the device up anew. The wait may
    // therefore begin before the printer is plugged in.
    m_opened.wait_for(lock, timeout, [&] {
        Device* device = Find(printer);
        return device && !device->printerEnds.empty();
    });
    Device* device = Find(printer);
    if (!device || device->printerEnds.empty())
        return nullptr;
    // Oldest first: after two opens, the first call gets the end of the first open.
    end = std::move(device->printerEnds.front());
    device->printerEnds.pop_front();
    return MakeChannelLink(std::move(end));
}

int FakeUsbHost::DeviceIdReads() const
{
    std::lock_guard lock(m_mutex);
    return m_deviceIdReads;
}

int FakeUsbHost::NameReads() const
{
    std::lock_guard lock(m_mutex);
    return m_nameReads;
}

// Appends to the caller's list without clearing it, and leaves it untouched on failure. Devices
// without a printer interface are listed too, marked as such.
bool FakeUsbHost::ListDevices(std::vector<portlinq::UsbDevicePresent>& devices)
{
    std::lock_guard lock(m_mutex);
    if (m_listingFails)
        return false;
    for (const Device& device : m_devices)
        devices.push_back({ device.port, device.descriptors.printerInterface });
    return true;
}

portlinq::UsbDeviceNames FakeUsbHost::ReadNames(const portlinq::UsbPrinterPort& device)
{
    std::lock_guard lock(m_mutex);
    ++m_nameReads;
    const Device* found = Find(device);
    return found ? found->descriptors.names : portlinq::UsbDeviceNames();
}

std::string FakeUsbHost::ReadDeviceId(const portlinq::UsbPrinterPort& printer)
{
    std::lock_guard lock(m_mutex);
    ++m_deviceIdReads;
    const Device* device = Find(printer);
    return device ? device->descriptors.deviceId : std::string();
}

std::unique_ptr<portlinq::ByteChannel> FakeUsbHost::Open(const portlinq::UsbPrinterPort& printer)
{
    std::lock_guard lock(m_mutex);
    Device* device = Find(printer);
    if (!device || device->refuseOpen || !device->descriptors.printerInterface)
        return nullptr;
    auto [ours, theirs] = portlinq::MakeMemoryChannelPair();
    std::shared_ptr<portlinq::ByteChannel> inner = std::move(ours);
    device->openChannels.push_back(inner);
    device->printerEnds.push_back(std::move(theirs));
    // Wakes all waiters, since they may be waiting for different printers and each checks its own
    // queue.
    m_opened.notify_all();
    return std::make_unique<DeviceChannel>(inner);
}

} // namespace pellanor::testing
