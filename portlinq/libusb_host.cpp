/*
 * Finds USB printers through libusb and turns one of them into a byte channel. A device is
 * identified by its vendor and product ids, bus number and chain of hub ports. The host keeps no
 * table of devices: each lookup takes a fresh libusb list, picks a printer interface on each
 * device and compares positions until one matches. Opening then sets the configuration, claims the
 * interface and selects the alternate setting, in that order, and hands the open handle to the
 * channel. The channel moves data in short blocking transfers and gives the interface and handle
 * back when it is destroyed.
 */
#include "portlinq/libusb_host.h"

#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>

namespace portlinq {
namespace {

// Each bulk transfer waits at most this long, so that a closed channel is
// noticed soon by a writer or reader blocked in a transfer.
constexpr unsigned kTransferSliceMs = 200;
// Small enough for the int length that libusb takes, whatever size the caller passes to Write.
constexpr size_t kLargestTransfer = 64 * 1024;
constexpr unsigned kControlTimeOutMs = 5000;
constexpr int kMaxPortDepth = 7;
// The printer class's GET_DEVICE_ID: class request, device to host, to the interface.
constexpr uint8_t kGetDeviceIdRequestType = static_cast<uint8_t>(LIBUSB_REQUEST_TYPE_CLASS)
    | static_cast<uint8_t>(LIBUSB_ENDPOINT_IN) | static_cast<uint8_t>(LIBUSB_RECIPIENT_INTERFACE);

// The printer-class interface chosen on a device.
struct PrinterInterface {
    // Zero-based position of the configuration, as GET_DEVICE_ID wants it; configValue is the
    // device's own number for it, which libusb_set_configuration takes. The two usually differ, so
    // they must not be swapped.
    uint8_t configIndex = 0;
    uint8_t configValue = 0;
    uint8_t number = 0;
    uint8_t altSetting = 0;
    uint8_t protocol = 0;
    uint8_t endpointOut = 0;
    uint8_t endpointIn = 0; // 0: unidirectional, the printer sends nothing back
};

// The printer-class interface (class 7) with a bulk OUT endpoint, preferring
// the bidirectional protocol (2), whose bulk IN brings the printer's answers.
std::optional<PrinterInterface> FindPrinterInterface(libusb_device* device)
{
    // Empty when the descriptor cannot be read, the vendor id is 0 or no alternate setting
    // qualifies. All configurations are searched, not only the active one, so the result may need
    // a configuration change before use.
    libusb_device_descriptor descriptor {};
    if (libusb_get_device_descriptor(device, &descriptor) != 0 || descriptor.idVendor == 0)
        return std::nullopt;
    std::optional<PrinterInterface> best;
    for (uint8_t c = 0; c < descriptor.bNumConfigurations; ++c) {
        libusb_config_descriptor* config = nullptr;
        // A configuration that cannot be read is skipped; nothing was allocated for it, so there
        // is nothing to free.
        if (libusb_get_config_descriptor(device, c, &config) != 0)
            continue;
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            const libusb_interface& interface = config->interface[i];
            for (int a = 0; a < interface.num_altsetting; ++a) {
                const libusb_interface_descriptor& alt = interface.altsetting[a];
                if (alt.bInterfaceClass != LIBUSB_CLASS_PRINTER)
                    continue;
                PrinterInterface found;
                found.configIndex = c;
                found.configValue = config->bConfigurationValue;
                found.number = alt.bInterfaceNumber;
                found.altSetting = alt.bAlternateSetting;
                found.protocol = alt.bInterfaceProtocol;
                for (int e = 0; e < alt.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& endpoint = alt.endpoint[e];
                    if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                        continue;
                    const bool in = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
                    // The protocol must already be filled in here, because an IN endpoint counts
                    // only for protocol 2. Zero can stand for "none yet" since an IN address has
                    // its top bit set. The first bulk endpoint in each direction wins.
                    if (in && !found.endpointIn && found.protocol == 2)
                        found.endpointIn = endpoint.bEndpointAddress;
                    if (!in && !found.endpointOut)
                        found.endpointOut = endpoint.bEndpointAddress;
                }
                // The first usable setting is kept until one with protocol 2 turns up, and that
                // one is final. With protocols 1, 2, 3 in this order, 1 is taken, 2 replaces it
                // and 3 changes nothing.
                if (found.endpointOut && (!best || (found.protocol == 2 && best->protocol != 2)))
                    best = found;
            }
        }
        libusb_free_config_descriptor(config);
    }
    return best;
}

// Claims the printer interface; the kernel's printer driver (usblp) steps
// aside while it is held. libusb attaches that driver again when the
// interface is released; where libusb cannot detach by itself, the driver is
// detached here and `reattach` says to attach it again after the release.
bool ClaimPrinterInterface(libusb_device_handle* handle, uint8_t number, bool& reattach)
{
    // `reattach` can be true even when the claim below fails, so a caller must look at it on both
    // outcomes, or the kernel's driver stays detached.
    reattach = false;
    if (libusb_set_auto_detach_kernel_driver(handle, 1) != LIBUSB_SUCCESS
        && libusb_kernel_driver_active(handle, number) == 1)
        reattach = libusb_detach_kernel_driver(handle, number) == LIBUSB_SUCCESS;
    return libusb_claim_interface(handle, number) == LIBUSB_SUCCESS;
}

// Gives the interface back to the kernel's driver (also after a failed claim).
void ReleasePrinterInterface(libusb_device_handle* handle, uint8_t number, bool reattach)
{
    // The release comes first because the kernel's driver cannot bind to an interface that is
    // still claimed. After a failed claim the release only returns an error, which is ignored.
    libusb_release_interface(handle, number);
    if (reattach)
        libusb_attach_kernel_driver(handle, number);
}

// Builds the key by which a printer is found again. The device address is left out, as it changes
// each time the device is plugged in.
UsbPrinterPort PortOf(libusb_device* device)
{
    libusb_device_descriptor descriptor {};
    libusb_get_device_descriptor(device, &descriptor);
    UsbPrinterPort port;
    port.vendorId = descriptor.idVendor;
    port.productId = descriptor.idProduct;
    port.bus = libusb_get_bus_number(device);
    uint8_t numbers[kMaxPortDepth];
    const int depth = libusb_get_port_numbers(device, numbers, kMaxPortDepth);
    // A negative depth is an error code; it is treated as 0 and gives an empty port list instead
    // of a reversed range.
    port.ports.assign(numbers, numbers + std::max(depth, 0));
    return port;
}

// The printer's bulk endpoints. Transfers are synchronous and short, one
// reader and one writer at a time; Close makes both give up within a slice.
class LibusbChannel final : public ByteChannel {
public:
    // Takes ownership of an open handle whose interface is already claimed; `reattach` is what the
    // claim reported.
    LibusbChannel(libusb_device_handle* handle, const PrinterInterface& interface, bool reattach)
        : m_handle(handle), m_interface(interface), m_reattach(reattach)
    {
    }
    // The interface is released before its handle is closed. Nothing here waits for a running
    // transfer, so Read and Write must have returned before the channel is destroyed.
    ~LibusbChannel() override
    {
        Close();
        ReleasePrinterInterface(m_handle, m_interface.number, m_reattach);
        libusb_close(m_handle);
    }

    // Returns true only when all bytes were handed over; on false, part of them may already have
    // gone out. A printer that accepts nothing for a while does not make it fail: it retries until
    // the data is taken, the channel is closed or the transfer breaks.
    bool Write(const uint8_t* data, size_t size) override
    {
        while (size > 0) {
            if (m_closed)
                return false;
            int done = 0;
            const int result = libusb_bulk_transfer(m_handle, m_interface.endpointOut, const_cast<uint8_t*>(data),
                static_cast<int>(std::min(size, kLargestTransfer)), &done, kTransferSliceMs);
            // A transfer that timed out may still have moved some bytes, so progress is counted
            // before the result is judged; otherwise those bytes would be sent twice. Without
            // time-outs, 150000 bytes go as 65536, 65536 and 18928.
            data += done;
            size -= static_cast<size_t>(done);
            if (result != 0 && result != LIBUSB_ERROR_TIMEOUT && result != LIBUSB_ERROR_INTERRUPTED)
                return false; // gone, stalled or broken
        }
        return true;
    }

    ReadResult Read(uint8_t* buffer, size_t capacity, std::chrono::milliseconds timeout) override
    {
        // With no endpoint to read from, the reader sleeps for the whole time-out and Close wakes
        // it early. Returning at once would make a polling caller spin.
        if (!m_interface.endpointIn) {
            std::unique_lock lock(m_mutex);
            m_closedChanged.wait_for(lock, timeout, [&] { return m_closed.load(); });
            return { m_closed ? ReadResult::Closed : ReadResult::TimedOut, 0 };
        }
        if (m_closed)
            return { ReadResult::Closed, 0 };
        int got = 0;
        // libusb takes 0 as "wait without limit", hence the lower bound of 1. A time-out of 0
        // becomes 1 ms and 1000 becomes 200, so TimedOut can come back before the caller's time is
        // up.
        const auto waitMs = static_cast<unsigned>(std::clamp<long long>(timeout.count(), 1, kTransferSliceMs));
        const int result
            = libusb_bulk_transfer(m_handle, m_interface.endpointIn, buffer, static_cast<int>(capacity), &got, waitMs);
        // Bytes that arrived are delivered even if the transfer ended with an error; a lasting
        // error shows up on the next call.
        if (got > 0)
            return { ReadResult::Data, static_cast<size_t>(got) };
        // A successful transfer with no bytes (a zero-length packet) counts as nothing received,
        // not as the end of the link.
        if (result == 0 || result == LIBUSB_ERROR_TIMEOUT || result == LIBUSB_ERROR_INTERRUPTED
            || result == LIBUSB_ERROR_OVERFLOW)
            return { m_closed ? ReadResult::Closed : ReadResult::TimedOut, 0 };
        return { ReadResult::Closed, 0 };
    }

    void Close() override
    {
        // The flag changes under the mutex so that a reader about to sleep in Read cannot miss the
        // wake-up. The handle stays open, because a transfer may still be using it.
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_closedChanged.notify_all();
    }

private:
    libusb_device_handle* const m_handle;
    const PrinterInterface m_interface;
    const bool m_reattach;
    // Atomic because Write and the bulk path of Read check it without taking the mutex.
    std::atomic<bool> m_closed { false };
    std::mutex m_mutex;
    std::condition_variable m_closedChanged;
};

class LibusbHost final : public UsbHost {
public:
    // Appends every USB device, printer or not, with a flag telling which have a usable printer
    // interface. On false, `devices` is unchanged.
    bool ListDevices(std::vector<UsbDevicePresent>& devices) override
    {
        libusb_context* context = Context();
        if (!context)
            return false;
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(context, &list);
        if (count < 0)
            return false;
        for (ssize_t i = 0; i < count; ++i)
            devices.push_back({ PortOf(list[i]), FindPrinterInterface(list[i]).has_value() });
        // The 1 also drops the list's reference to each device, so the pointers in it must not be
        // used afterwards.
        libusb_free_device_list(list, 1);
        return true;
    }

    // From sysfs, which anybody may read; else from the device itself, which
    // needs access to it.
    UsbDeviceNames ReadNames(const UsbPrinterPort& device) override
    {
        // Builds the kernel's name for the device: bus 1 with ports 2 and 4 gives "1-2.4".
        std::string sysfsName = std::to_string(device.bus) + "-";
        for (size_t i = 0; i < device.ports.size(); ++i)
            sysfsName += (i ? "." : "") + std::to_string(device.ports[i]);
        const std::string folder = "/sys/bus/usb/devices/" + sysfsName + "/";
        UsbDeviceNames names { ReadLine(folder + "manufacturer"), ReadLine(folder + "product") };
        // One name is enough; the device itself is asked only when sysfs gave neither.
        if (!names.manufacturer.empty() || !names.product.empty())
            return names;
        WithPrinter(device, [&](libusb_device* found, const PrinterInterface&) {
            libusb_device_descriptor descriptor {};
            libusb_device_handle* handle = nullptr;
            if (libusb_get_device_descriptor(found, &descriptor) != 0 || libusb_open(found, &handle) != 0)
                return;
            names.manufacturer = StringDescriptor(handle, descriptor.iManufacturer);
            names.product = StringDescriptor(handle, descriptor.iProduct);
            libusb_close(handle);
        });
        return names;
    }

    std::string ReadDeviceId(const UsbPrinterPort& printer) override
    {
        std::string id;
        WithPrinter(printer, [&](libusb_device* device, const PrinterInterface& interface) {
            libusb_device_handle* handle = nullptr;
            if (libusb_open(device, &handle) != 0)
                return;
            // A request to the interface needs it claimed.
            bool reattach = false;
            const bool claimed = ClaimPrinterInterface(handle, interface.number, reattach);
            uint8_t reply[1024];
            // The index carries the interface in its high byte and the alternate setting in the
            // low one: interface 1, setting 0 gives 0x0100. The request is sent even if the claim
            // failed; an error or empty reply leaves the id empty.
            const int got = libusb_control_transfer(handle, kGetDeviceIdRequestType, 0, interface.configIndex,
                static_cast<uint16_t>(interface.number << 8 | interface.altSetting), reply, sizeof reply,
                kControlTimeOutMs);
            if (got > 0)
                id = DeviceIdFromReply(reply, static_cast<size_t>(got));
            // A failed claim may still have detached the kernel's driver, which has to be attached
            // again.
            if (claimed || reattach)
                ReleasePrinterInterface(handle, interface.number, reattach);
            libusb_close(handle);
        });
        return id;
    }

    std::unique_ptr<ByteChannel> Open(const UsbPrinterPort& printer) override
    {
        std::unique_ptr<ByteChannel> channel;
        WithPrinter(printer, [&](libusb_device* device, const PrinterInterface& interface) {
            libusb_device_handle* handle = nullptr;
            if (libusb_open(device, &handle) != 0)
                return;
            // The configuration is set only when it differs: setting it again
            // resets some printers, which then lose the next job.
            int current = 0;
            // This comes before the claim, since a configuration cannot be changed while an
            // interface is claimed.
            if (libusb_get_configuration(handle, &current) != 0
                || (current != interface.configValue && libusb_set_configuration(handle, interface.configValue) != 0)) {
                libusb_close(handle);
                return;
            }
            bool reattach = false;
            // An alternate setting can be selected only on a claimed interface. Setting 0 is the
            // one an interface starts with, so it is not requested.
            if (!ClaimPrinterInterface(handle, interface.number, reattach)
                || (interface.altSetting != 0
                    && libusb_set_interface_alt_setting(handle, interface.number, interface.altSetting) != 0)) {
                ReleasePrinterInterface(handle, interface.number, reattach);
                libusb_close(handle);
                return;
            }
            // From here the channel owns the handle and the claim. An open handle holds its own
            // reference to the device, so it outlives the device list freed after this visit.
            channel = std::make_unique<LibusbChannel>(handle, interface, reattach);
        });
        return channel;
    }

private:
    // First line of a file without its line ending, at most 255 characters; empty if the file
    // cannot be opened or read.
    static std::string ReadLine(const std::string& path)
    {
        std::string line;
        if (std::FILE* file = std::fopen(path.c_str(), "r")) {
            char buffer[256];
            if (std::fgets(buffer, sizeof buffer, file))
                line = buffer;
            std::fclose(file);
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line;
    }

    static std::string StringDescriptor(libusb_device_handle* handle, uint8_t index)
    {
        unsigned char text[256];
        // Index 0 in a descriptor means the device has no such string, so no request is made.
        // Errors come back negative and give an empty text too.
        const int length = index ? libusb_get_string_descriptor_ascii(handle, index, text, sizeof text) : 0;
        return length > 0 ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length))
                          : std::string();
    }

    // One context per process, made on first use and never ended: transfers
    // may still run when the process exits.
    static libusb_context* Context()
    {
        // Initialisation of a function-local static runs once even when threads race for it. A
        // failure is kept as well: later calls get null without another attempt or message.
        static libusb_context* const context = [] {
            libusb_context* made = nullptr;
            const int result = libusb_init(&made);
            if (result != 0) {
                std::fprintf(stderr, "Portlinq: USB is not available: %s\n", libusb_error_name(result));
                return static_cast<libusb_context*>(nullptr);
            }
            return made;
        }();
        return context;
    }

    // Calls `visit` for each device with a printer interface until it says
    // true; false when the devices cannot be listed.
    template <typename Visit>
    bool ForEachPrinter(Visit visit)
    {
        libusb_context* context = Context();
        if (!context)
            return false;
        libusb_device** devices = nullptr;
        const ssize_t count = libusb_get_device_list(context, &devices);
        if (count < 0)
            return false;
        for (ssize_t i = 0; i < count; ++i) {
            const std::optional<PrinterInterface> interface = FindPrinterInterface(devices[i]);
            // The device pointer is valid only during the visit, unless `visit` opens the device,
            // because the list is freed after the loop.
            if (interface && visit(devices[i], *interface))
                break;
        }
        libusb_free_device_list(devices, 1);
        return true;
    }

    template <typename Use>
    void WithPrinter(const UsbPrinterPort& printer, Use use)
    {
        // `use` runs at most once, for the first match, and not at all when the printer is gone or
        // listing fails. Nothing reports that, so callers start with an empty result and return it
        // unchanged.
        ForEachPrinter([&](libusb_device* device, const PrinterInterface& interface) {
            if (!(PortOf(device) == printer))
                return false;
            use(device, interface);
            return true;
        });
    }
};

} // namespace

// Creating a host does not touch libusb yet, and several hosts would share the one context.
std::shared_ptr<UsbHost> MakeLibusbHost()
{
    return std::make_shared<LibusbHost>();
}

} // namespace portlinq
