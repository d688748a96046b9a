#include "portlinq/usb_discovery.h"

#include "portlinq/libusb_host.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <thread>

namespace portlinq {
namespace {

char16_t UpperPathChar(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Copies text into a fixed field, cut to leave room for the NUL.
template <size_t N>
void CopyText(char16_t (&field)[N], std::u16string_view text)
{
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field);
}

std::u16string_view TextOf(const char16_t* field)
{
    return std::u16string_view(field);
}

// UTF-8 text (as sysfs and device IDs give names) in UTF-16; a byte that
// starts no valid sequence stands for itself.
std::u16string Utf16Of(std::string_view text)
{
    std::u16string wide;
    for (size_t i = 0; i < text.size();) {
        const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned lead = byte(i);
        const size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        bool valid = length == 1 || i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            code = code << 6 | (byte(i + k) & 0x3F);
        }
        if (!valid || (length == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000)))
            || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
            wide += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            wide += static_cast<char16_t>(0xD800 + (code >> 10));
            wide += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            wide += static_cast<char16_t>(code);
        }
        i += length;
    }
    return wide;
}

// A model name kept clear of '^' and '_' (the program joins model names into
// keys with them) and of the spaces around it.
std::u16string ModelName(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::u16string model;
    for (char16_t c : Utf16Of(text))
        model += c == u'^' || c == u'_' ? u'-' : c;
    return model;
}

std::u16string ModelFromDeviceId(const std::string& deviceId)
{
    return ModelName(DeviceIdField(deviceId, { "MDL", "MODEL" }));
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start)
{
    return !start.empty() && text.size() >= start.size()
        && std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The name of a printer that no row names: its maker and product as its
// descriptors give them ("Maker LP 200"; the product alone when it starts
// with the maker's name), else its ids.
std::u16string ModelOfUnknownPrinter(const UsbDeviceNames& names, const UsbPrinterPort& port)
{
    std::string name = names.product;
    if (!StartsWithIgnoringCase(names.product, names.manufacturer))
        name = names.manufacturer + (names.manufacturer.empty() || names.product.empty() ? "" : " ") + names.product;
    std::u16string model = ModelName(name);
    if (model.empty()) {
        char ids[32];
        std::snprintf(ids, sizeof ids, "USB %04X:%04X", port.vendorId, port.productId);
        model = ModelName(ids);
    }
    return model;
}

// Cuts the location path at every '#' and keeps each piece in the field of
// the first kind it contains; a later piece of a kind replaces an earlier one.
void FillLocationPieces(UsbPrinterInfo& info, std::u16string_view location)
{
    size_t start = 0;
    while (start <= location.size()) {
        size_t end = location.find(u'#', start);
        if (end == std::u16string_view::npos)
            end = location.size();
        const std::u16string_view piece = location.substr(start, end - start);
        if (piece.find(u"PCIROOT") != std::u16string_view::npos)
            CopyText(info.pciRootPart, piece);
        else if (piece.find(u"PCI") != std::u16string_view::npos)
            CopyText(info.pciPart, piece);
        else if (piece.find(u"USBROOT") != std::u16string_view::npos)
            CopyText(info.usbRootPart, piece);
        else if (piece.find(u"USB") != std::u16string_view::npos)
            CopyText(info.usbPart, piece);
        start = end + 1;
    }
}

} // namespace

UsbDiscovery::UsbDiscovery(
    std::shared_ptr<UsbHost> host, std::span<const UsbModelRow> table, std::chrono::milliseconds period)
    : m_host(std::move(host)), m_period(period), m_table(table.begin(), table.end())
{
}

std::vector<UsbModelRow> UsbDiscovery::Table() const
{
    std::lock_guard lock(m_mutex);
    return m_table;
}

void UsbDiscovery::SetTable(std::vector<UsbModelRow> table)
{
    std::lock_guard lock(m_mutex);
    m_table = std::move(table);
}

UsbDiscovery::~UsbDiscovery()
{
    End();
    // The thread is detached: wait for its last step instead.
    std::unique_lock lock(m_mutex);
    m_stopWanted.wait(lock, [&] { return !m_threadRunning; });
}

void UsbDiscovery::Start(void* user, UsbDiscoveryCallback callback)
{
    std::lock_guard lock(m_mutex);
    m_user = user;
    m_callback = callback;
    if (m_started)
        return;
    m_started = true;
    if (m_stop)
        return; // ended before it ever started: nothing to run
    m_threadRunning = true;
    // Nobody joins the thread: End may run on it, or on a thread that its
    // callback waits for. Detached at once, it ends by itself after End and
    // is never left behind unjoined, whatever order Start, End and the
    // process's exit come in.
    std::thread(&UsbDiscovery::Run, this).detach();
}

void UsbDiscovery::End()
{
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_stopWanted.notify_all();
}

bool UsbDiscovery::IsListedLocked(std::u16string_view devicePath) const
{
    return std::any_of(m_found.begin(), m_found.end(),
        [&](const UsbPrinterInfo& info) { return TextOf(info.devicePath) == devicePath; });
}

bool UsbDiscovery::IsListed(std::u16string_view devicePath) const
{
    std::lock_guard lock(m_mutex);
    return IsListedLocked(devicePath);
}

std::vector<UsbPrinterInfo> UsbDiscovery::FoundList() const
{
    std::lock_guard lock(m_mutex);
    return m_found;
}

int UsbDiscovery::ScanUsbPrinters()
{
    std::vector<UsbDevicePresent> present;
    if (!m_host->ListDevices(present))
        return 0; // the bus cannot be listed: the found list stays as it is

    const std::vector<UsbModelRow> table = Table();
    std::vector<UsbPrinterInfo> scan;
    for (const UsbDevicePresent& device : present) {
        if (!device.printerInterface)
            continue; // not a printer
        const UsbPrinterPort& port = device.port;
        std::u16string path = DevicePathOf(port);
        std::transform(path.begin(), path.end(), path.begin(), UpperPathChar);
        // A printer's names are read only when it is new: a listed one keeps
        // the record it was found with.
        const bool isNew = !IsListed(path);
        UsbPrinterInfo info {};
        CopyText(info.devicePath, path);
        FillLocationPieces(info, LocationPathOf(port));
        if (const UsbModelRow* row = FindUsbModelByIds(port.vendorId, port.productId, table)) {
            info.dpi = DecimalValue(row->dpi);
            info.printWidth = DecimalValue(row->printWidth);
            info.modelValue = DecimalValue(row->modelValue);
            CopyText(info.model, row->model);
            // A row without a model name lets the printer name itself.
            if (row->model.empty() && isNew)
                CopyText(info.model, ModelFromDeviceId(m_host->ReadDeviceId(port)));
        } else {
            info.dpi = kUnknownPrinterDpi;
            info.printWidth = kUnknownPrinterWidth;
            info.modelValue = kUnknownPrinterModelValue;
            if (isNew)
                CopyText(info.model, ModelOfUnknownPrinter(m_host->ReadNames(port), port));
        }
        scan.push_back(info);
    }

    std::lock_guard lock(m_mutex);
    for (const UsbPrinterInfo& info : scan) {
        if (IsListedLocked(TextOf(info.devicePath)))
            continue;
        UsbPrinterInfo kept = info;
        kept.reserved = 0;
        std::fill(std::begin(kept.pciRootPart), std::end(kept.pciRootPart), u'\0');
        std::fill(std::begin(kept.pciPart), std::end(kept.pciPart), u'\0');
        std::fill(std::begin(kept.usbRootPart), std::end(kept.usbRootPart), u'\0');
        m_found.push_back(kept);
    }
    std::erase_if(m_found, [&](const UsbPrinterInfo& found) {
        return std::none_of(scan.begin(), scan.end(),
            [&](const UsbPrinterInfo& info) { return TextOf(info.devicePath) == TextOf(found.devicePath); });
    });
    return static_cast<int>(scan.size());
}

void UsbDiscovery::Run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        lock.unlock();
        const int count = ScanUsbPrinters();
        lock.lock();
        const UsbDiscoveryCallback callback = m_callback;
        void* const user = m_user;
        if (callback) {
            int reported = 0;
            if (count > 0) {
                // Only the records that carry a model name are reported.
                m_deviceArray.clear();
                for (const UsbPrinterInfo& found : m_found) {
                    if (found.model[0] == u'\0')
                        continue;
                    UsbPrinterInfo& record = m_deviceArray.emplace_back();
                    std::memset(&record, 0, sizeof record);
                    record.reserved = found.reserved;
                    record.dpi = found.dpi;
                    record.printWidth = found.printWidth;
                    record.modelValue = found.modelValue;
                    std::copy(std::begin(found.model), std::end(found.model), record.model);
                    std::copy(std::begin(found.devicePath), std::end(found.devicePath), record.devicePath);
                    std::copy(std::begin(found.usbPart), std::end(found.usbPart), record.usbPart);
                }
                reported = static_cast<int>(m_deviceArray.size());
                m_reported = reported > 0 ? m_deviceArray.data() : nullptr;
            }
            // With no printer the array of the last cycle that had printers
            // goes out again: it stays valid until printers are found.
            UsbPrinterInfo* const array = m_reported;
            lock.unlock();
            callback(user, &reported, array);
            lock.lock();
        }
        m_stopWanted.wait_for(lock, m_period, [&] { return m_stop; });
    }
    // The last use of the object by this thread.
    m_threadRunning = false;
    m_stopWanted.notify_all();
}

namespace {
std::mutex g_processUsbMutex;
std::shared_ptr<UsbHost> g_installedHost;
std::atomic<UsbDiscovery*> g_processDiscovery { nullptr };
} // namespace

void InstallUsbHost(std::shared_ptr<UsbHost> host)
{
    std::lock_guard lock(g_processUsbMutex);
    g_installedHost = std::move(host);
}

UsbDiscovery& ProcessUsbDiscovery()
{
    if (UsbDiscovery* existing = g_processDiscovery.load())
        return *existing;
    std::lock_guard lock(g_processUsbMutex);
    if (UsbDiscovery* existing = g_processDiscovery.load())
        return *existing;
    std::shared_ptr<UsbHost> host = g_installedHost ? g_installedHost : MakeLibusbHost();
    auto* discovery = new UsbDiscovery(std::move(host)); // never destroyed: its thread may run at exit
    g_processDiscovery = discovery;
    return *discovery;
}

UsbDiscovery* ExistingUsbDiscovery()
{
    return g_processDiscovery.load();
}

} // namespace portlinq
