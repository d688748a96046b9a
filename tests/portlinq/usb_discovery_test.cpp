// USB printer discovery on a fake bus: device paths, the model table, the
// found list, the records handed to the program and the report cycle.
#include "portlinq/libusb_host.h"
#include "portlinq/registry.h"
#include "portlinq/usb_discovery.h"
#include "tests/support/callback_recorder.h"
#include "tests/support/fake_usb_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace pellanor::testing;
using namespace portlinq;
using namespace std::chrono_literals;

namespace {

std::u16string Text(const char16_t* field)
{
    return field;
}

// Two rows of ids that the tests plug in, a row without a model name, and
// rows whose ids are not four hexadecimal digits, which name no device.
const UsbModelRow kTestTable[] = {
    { u"1A2B", u"0C3D", u"LP-200", u"Maker One", u"203", u"104", u"290" },
    { u"1a2b", u"0c3e", u"LP-300", u"Maker One", u"300", u"105", u"290" },
    { u"5E6F", u"0001", u"", u"Maker Two", u"600", u"110", u"290" },
    { u"00AA", u"USB", u"Any", u"Maker Three", u"200", u"104", u"290" },
    { u"1", u"2", u"One digit", u"Maker Four", u"200", u"104", u"290" },
    { u"2222", u"00001", u"Five digits", u"Maker Four", u"200", u"104", u"290" },
    { u"2222", u"0x01", u"Prefixed", u"Maker Four", u"200", u"104", u"290" },
};

// Records the reports of a discovery: the count and a copy of the records.
struct DiscoveryReports {
    struct One {
        int count;
        const UsbPrinterInfo* pointer;
        std::vector<UsbPrinterInfo> records;
    };

    static void Callback(void* user, int* count, UsbPrinterInfo* printers)
    {
        auto* self = static_cast<DiscoveryReports*>(user);
        One one { *count, printers, {} };
        if (*count > 0)
            one.records.assign(printers, printers + *count);
        std::lock_guard lock(self->mutex);
        self->reports.push_back(std::move(one));
        self->changed.notify_all();
    }

    size_t Count() const
    {
        std::lock_guard lock(mutex);
        return reports.size();
    }
    std::vector<One> Snapshot() const
    {
        std::lock_guard lock(mutex);
        return reports;
    }
    One Last() const
    {
        std::lock_guard lock(mutex);
        return reports.back();
    }
    // Waits for a report that `pick` accepts.
    bool WaitFor(const std::function<bool(const One&)>& pick, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(mutex);
        size_t seen = 0;
        return changed.wait_for(lock, timeout, [&] {
            for (; seen < reports.size(); ++seen) {
                if (pick(reports[seen]))
                    return true;
            }
            return false;
        });
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<One> reports;
};

const UsbPrinterPort kFirst = PrinterAt(0x1A2B, 0x0C3D, 1, { 4 });
const UsbPrinterPort kSecond = PrinterAt(0x1A2B, 0x0C3D, 1, { 2, 3 });
const UsbPrinterPort kOther = PrinterAt(0x1A2B, 0x0C3E, 3, { 1 });

} // namespace

TEST(UsbDevicePaths, PathsAndLocations)
{
    const struct {
        UsbPrinterPort printer;
        std::u16string path;
        std::u16string location;
    } cases[] = {
        { PrinterAt(0x1A2B, 0x0C3D, 1, { 4 }), u"USB#VID_1A2B&PID_0C3D#1-4", u"USBROOT(0)#USB(4)" },
        { PrinterAt(0xFFFF, 0x0001, 12, { 1, 2, 7 }), u"USB#VID_FFFF&PID_0001#12-1.2.7",
            u"USBROOT(11)#USB(1)#USB(2)#USB(7)" },
        { PrinterAt(0x0000, 0xabcd, 255, { 255, 255, 255, 255, 255, 255, 255 }),
            u"USB#VID_0000&PID_ABCD#255-255.255.255.255.255.255.255",
            u"USBROOT(254)#USB(255)#USB(255)#USB(255)#USB(255)#USB(255)#USB(255)#USB(255)" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DevicePathOf(c.printer), c.path);
        EXPECT_EQ(LocationPathOf(c.printer), c.location);
        const auto parsed = ParseDevicePath(c.path);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.printer);
    }
    for (std::u16string_view bad : { u"", u"USB#VID_1A2B&PID_0C3D#", u"USB#VID_1A2B&PID_0C3D#1",
             u"USB#VID_1A2B&PID_0C3D#1-", u"usb#vid_1a2b&pid_0c3d#1-4", u"USB#VID_1A2B&PID_0C3D#1-4.",
             u"USB#VID_1A2B&PID_0C3D#256-4", u"USB#VID_1A2B&PID_0C3D#1-4#X", u"USB#VID_1A2G&PID_0C3D#1-4",
             u"\\\\?\\USB#VID_1A2B&PID_0C3D#5&1A2B3C&0&4#{A5DCBF10}" })
        EXPECT_FALSE(ParseDevicePath(bad).has_value()) << std::string(bad.begin(), bad.end());
}

TEST(UsbDevicePaths, DeviceIdReplies)
{
    const std::string id = "MFG:Maker;MDL:LP 200;CMD:X;";
    auto reply = [&](bool bigEndian, size_t length) {
        std::vector<uint8_t> bytes(2);
        bytes[bigEndian ? 0 : 1] = static_cast<uint8_t>(length >> 8);
        bytes[bigEndian ? 1 : 0] = static_cast<uint8_t>(length);
        bytes.insert(bytes.end(), id.begin(), id.end());
        return bytes;
    };
    const auto big = reply(true, id.size() + 2);
    EXPECT_EQ(DeviceIdFromReply(big.data(), big.size()), id);
    const auto little = reply(false, id.size() + 2); // a printer that sends its length the wrong way round
    EXPECT_EQ(DeviceIdFromReply(little.data(), little.size()), id);
    const auto cut = reply(true, 10);
    EXPECT_EQ(DeviceIdFromReply(cut.data(), cut.size()), id.substr(0, 8));
    const auto overlong = reply(true, 5000);
    EXPECT_EQ(DeviceIdFromReply(overlong.data(), overlong.size()), "");
    EXPECT_EQ(DeviceIdFromReply(big.data(), 1), "");

    EXPECT_EQ(DeviceIdField(id, { "MDL", "MODEL" }), "LP 200");
    EXPECT_EQ(DeviceIdField("MANUFACTURER:M; MODEL:Long;", { "MDL", "MODEL" }), "Long");
    EXPECT_EQ(DeviceIdField("MFG:M;", { "MDL", "MODEL" }), "");
}

// Ids are four hexadecimal digits in either case, compared as numbers: a
// row with fewer or more digits, or other characters, names no device.
TEST(UsbModels, MatchingByIdsAsNumbers)
{
    const struct {
        int vid, pid;
        const UsbModelRow* row;
    } cases[] = {
        { 0x1A2B, 0x0C3D, &kTestTable[0] },
        { 0x1A2B, 0x0C3E, &kTestTable[1] }, // the row's text in lower case
        { 0x5E6F, 0x0001, &kTestTable[2] },
        { 0x0C3D, 0x1A2B, nullptr }, // the ids swapped
        { 0x00AA, 0x9999, nullptr }, // "USB" is no number
        { 0x0001, 0x0002, nullptr }, // one digit each
        { 0x2222, 0x0001, nullptr }, // five digits, "0x01"
        { -1, -1, nullptr },
        { 0x1A2B, 0x9999, nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindUsbModelByIds(c.vid, c.pid, kTestTable), c.row) << std::hex << c.vid << ":" << c.pid;
}

TEST(UsbDiscoveryScan, FoundListFollowsTheBus)
{
    auto host = std::make_shared<FakeUsbHost>();
    UsbDiscovery discovery(host, kTestTable);
    EXPECT_EQ(discovery.ScanUsbPrinters(), 0);

    const std::u16string first = host->Plug(kFirst);
    const std::u16string second = host->Plug(kSecond);
    FakeUsbHost::Descriptors notAPrinter;
    notAPrinter.printerInterface = false;
    host->Plug(PrinterAt(0x1A2B, 0x0C3D, 1, { 5 }), notAPrinter); // a known model's ids, but no printer
    EXPECT_EQ(discovery.ScanUsbPrinters(), 2);
    std::vector<UsbPrinterInfo> found = discovery.FoundList();
    ASSERT_EQ(found.size(), 2u);
    // Two printers of one model: two records, told apart by their paths.
    EXPECT_EQ(Text(found[0].devicePath), u"USB#VID_1A2B&PID_0C3D#1-4");
    EXPECT_EQ(Text(found[1].devicePath), u"USB#VID_1A2B&PID_0C3D#1-2.3");
    for (const UsbPrinterInfo& info : found) {
        EXPECT_EQ(Text(info.model), u"LP-200");
        EXPECT_EQ(info.dpi, 203);
        EXPECT_EQ(info.printWidth, 104);
        EXPECT_EQ(info.modelValue, 290);
        EXPECT_EQ(Text(info.usbRootPart), u"");
    }
    EXPECT_EQ(Text(found[0].usbPart), u"USB(4)");
    EXPECT_EQ(Text(found[1].usbPart), u"USB(3)"); // the last port of the chain
    EXPECT_TRUE(discovery.IsListed(first));
    EXPECT_FALSE(discovery.IsListed(u"USB#VID_1A2B&PID_0C3D#1-4.1"));

    // A bus that cannot be listed changes nothing.
    host->SetListingFails(true);
    EXPECT_EQ(discovery.ScanUsbPrinters(), 0);
    EXPECT_EQ(discovery.FoundList().size(), 2u);
    host->SetListingFails(false);

    host->Unplug(kFirst);
    host->Plug(kOther);
    EXPECT_EQ(discovery.ScanUsbPrinters(), 2);
    found = discovery.FoundList();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(Text(found[0].devicePath), second); // kept in the order found
    EXPECT_EQ(Text(found[1].model), u"LP-300");
    EXPECT_FALSE(discovery.IsListed(first));
}

// Every device with a printer interface is listed: one the table knows as
// its model, any other under the names its descriptors give, as a 203-dpi
// printer. Devices without a printer interface never are, whatever their ids.
TEST(UsbDiscoveryScan, UnknownPrintersGoByTheirOwnNames)
{
    auto host = std::make_shared<FakeUsbHost>();
    UsbDiscovery discovery(host, kTestTable);
    auto printer = [](std::string manufacturer, std::string product) {
        FakeUsbHost::Descriptors descriptors;
        descriptors.names = { std::move(manufacturer), std::move(product) };
        return descriptors;
    };
    const struct {
        UsbPrinterPort port;
        FakeUsbHost::Descriptors descriptors;
        std::u16string model; // empty: not listed
    } cases[] = {
        { PrinterAt(0x1A2B, 0x0C3E, 1, { 1 }), printer("Other", "Name"), u"LP-300" }, // the table's name wins
        { PrinterAt(0x2222, 0x0001, 1, { 2 }), printer("Acme Labels", "AL 42"), u"Acme Labels AL 42" },
        { PrinterAt(0x2222, 0x0002, 1, { 3 }), printer("ACME", "Acme AL_43^x"), u"Acme AL-43-x" },
        { PrinterAt(0x2222, 0x0003, 1, { 4 }), printer("", " Bare "), u"Bare" },
        { PrinterAt(0x2222, 0x0004, 1, { 5 }), printer("Only Maker", ""), u"Only Maker" },
        { PrinterAt(0x2222, 0x00AB, 1, { 6 }), printer("", ""), u"USB 2222:00AB" },
        { PrinterAt(0x2222, 0x0005, 1, { 7 }), printer("厦门标签", "LP\xF0\x9F\x96\xA8 \xFF"),
            u"厦门标签 LP🖨 \u00FF" },
        { PrinterAt(0x1A2B, 0x0C3D, 2, { 1 }), FakeUsbHost::Descriptors { false, { "Maker One", "Disk" }, {} }, u"" },
        { PrinterAt(0x3333, 0x0001, 2, { 2 }), FakeUsbHost::Descriptors { false, { "Keys", "Board" }, {} }, u"" },
    };
    size_t printers = 0;
    for (const auto& c : cases) {
        host->Plug(c.port, c.descriptors);
        printers += c.model.empty() ? 0 : 1;
    }
    for (int scan = 0; scan < 3; ++scan)
        EXPECT_EQ(discovery.ScanUsbPrinters(), static_cast<int>(printers));
    const std::vector<UsbPrinterInfo> found = discovery.FoundList();
    ASSERT_EQ(found.size(), printers);
    size_t next = 0;
    for (const auto& c : cases) {
        const std::u16string path = DevicePathOf(c.port);
        const std::string what(path.begin(), path.end());
        if (c.model.empty()) {
            EXPECT_FALSE(discovery.IsListed(path)) << what;
            continue;
        }
        const UsbPrinterInfo& info = found[next++];
        EXPECT_EQ(Text(info.devicePath), path) << what;
        EXPECT_EQ(Text(info.model), c.model) << what;
        const bool known = c.model == u"LP-300";
        EXPECT_EQ(info.dpi, known ? 300 : 203) << what;
        EXPECT_EQ(info.printWidth, known ? 105 : 104) << what;
        EXPECT_EQ(info.modelValue, 290) << what;
    }
    // Names are read once, when an unknown printer appears.
    EXPECT_EQ(host->NameReads(), 6);
}

// A new table counts from the next scan: a printer plugged in afterwards is
// found as the table's model.
TEST(UsbDiscoveryScan, ReplacedTableNamesLaterPrinters)
{
    auto host = std::make_shared<FakeUsbHost>();
    UsbDiscovery discovery(host); // no table: every printer is unknown
    const UsbPrinterPort port = PrinterAt(0x1A2B, 0x0C3D, 4, { 1 });
    host->Plug(port, FakeUsbHost::Descriptors { true, { "Maker One", "LP 200" }, {} });
    ASSERT_EQ(discovery.ScanUsbPrinters(), 1);
    EXPECT_EQ(Text(discovery.FoundList().at(0).model), u"Maker One LP 200");

    discovery.SetTable({ std::begin(kTestTable), std::end(kTestTable) });
    EXPECT_EQ(FindUsbModelByIds(0x1A2B, 0x0C3D, discovery.Table())->model, u"LP-200");
    host->Unplug(port);
    discovery.ScanUsbPrinters();
    host->Plug(port);
    ASSERT_EQ(discovery.ScanUsbPrinters(), 1);
    EXPECT_EQ(Text(discovery.FoundList().at(0).model), u"LP-200");
}

TEST(UsbDiscoveryScan, PrinterNamesItselfWhereTheTableHasNoName)
{
    auto host = std::make_shared<FakeUsbHost>();
    UsbDiscovery discovery(host, kTestTable);
    host->Plug(PrinterAt(0x5E6F, 0x0001, 2, { 1 }), "MFG:Maker Two;MDL:LX_9^B;CMD:X;");
    host->Plug(kFirst, "MFG:Other;MDL:Not read;");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(discovery.ScanUsbPrinters(), 2);
    const std::vector<UsbPrinterInfo> found = discovery.FoundList();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(Text(found[0].model), u"LX-9-B");
    EXPECT_EQ(Text(found[1].model), u"LP-200");
    EXPECT_EQ(host->DeviceIdReads(), 1); // once, when it was new; never for named rows
}

TEST(UsbDiscoveryReports, RecordLayoutAtItsOffsets)
{
    auto host = std::make_shared<FakeUsbHost>();
    UsbDiscovery discovery(host, kTestTable);
    DiscoveryReports reports;
    host->Plug(PrinterAt(0x1A2B, 0x0C3E, 7, { 9, 11 }));
    discovery.Start(&reports, &DiscoveryReports::Callback);
    ASSERT_TRUE(reports.WaitFor([](const auto& r) { return r.count == 1; }));
    discovery.End();
    const UsbPrinterInfo record = reports.Last().records.at(0);

    uint8_t bytes[sizeof(UsbPrinterInfo)];
    std::memcpy(bytes, &record, sizeof bytes);
    auto int32At = [&](size_t offset) {
        return static_cast<int32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16
            | static_cast<uint32_t>(bytes[offset + 3]) << 24);
    };
    auto textAt = [&](size_t offset, size_t units) {
        std::u16string text;
        for (size_t i = 0; i < units; ++i) {
            const char16_t c = static_cast<char16_t>(bytes[offset + 2 * i] | bytes[offset + 2 * i + 1] << 8);
            if (c == 0) {
                // Everything after the NUL is zero too.
                for (size_t j = offset + 2 * i; j < offset + 2 * units; ++j)
                    EXPECT_EQ(bytes[j], 0) << "byte " << j;
                break;
            }
            text += c;
        }
        return text;
    };
    EXPECT_EQ(int32At(0), 0);
    EXPECT_EQ(int32At(4), 300);
    EXPECT_EQ(int32At(8), 105);
    EXPECT_EQ(int32At(12), 290);
    EXPECT_EQ(textAt(16, 256), u"LP-300");
    EXPECT_EQ(textAt(528, 256), u"USB#VID_1A2B&PID_0C3E#7-9.11");
    EXPECT_EQ(textAt(1040, 16), u"");
    EXPECT_EQ(textAt(1072, 16), u"");
    EXPECT_EQ(textAt(1104, 16), u"");
    EXPECT_EQ(textAt(1136, 16), u"USB(11)");
    for (size_t i = 1168; i < 1180; ++i)
        EXPECT_EQ(bytes[i], 0);
}

TEST(UsbDiscoveryReports, PlugUnplugAndNone)
{
    auto host = std::make_shared<FakeUsbHost>();
    UsbDiscovery discovery(host, kTestTable, 10ms);
    DiscoveryReports reports;
    discovery.Start(&reports, &DiscoveryReports::Callback);

    // None plugged in: every report says 0, with no array.
    ASSERT_TRUE(reports.WaitFor([&](const auto&) { return reports.reports.size() >= 3; }));
    for (const auto& report : reports.Snapshot()) {
        EXPECT_EQ(report.count, 0);
        EXPECT_EQ(report.pointer, nullptr);
    }

    host->Plug(kFirst);
    host->Plug(kSecond);
    ASSERT_TRUE(reports.WaitFor([](const auto& r) { return r.count == 2; }));
    const UsbPrinterInfo* array = reports.Last().pointer;
    ASSERT_NE(array, nullptr);

    host->Unplug(kFirst);
    ASSERT_TRUE(reports.WaitFor(
        [](const auto& r) { return r.count == 1 && Text(r.records[0].devicePath) == u"USB#VID_1A2B&PID_0C3D#1-2.3"; }));
    const UsbPrinterInfo* single = reports.Last().pointer;

    // All gone: count 0 with the array of the last cycle that had printers,
    // still readable.
    host->Unplug(kSecond);
    ASSERT_TRUE(reports.WaitFor([](const auto& r) { return r.count == 0; }));
    const auto last = reports.Last();
    EXPECT_EQ(last.pointer, single);
    EXPECT_EQ(Text(last.pointer->devicePath), u"USB#VID_1A2B&PID_0C3D#1-2.3");
    discovery.End();
}

TEST(UsbDiscoveryReports, CadenceAndEnd)
{
    auto host = std::make_shared<FakeUsbHost>();
    UsbDiscovery discovery(host, kTestTable); // a report about every 100 ms
    DiscoveryReports reports;
    discovery.Start(&reports, &DiscoveryReports::Callback);
    std::this_thread::sleep_for(1s);
    const size_t inOneSecond = reports.Count();
    EXPECT_GE(inOneSecond, 3u); // loose: a loaded machine is slow
    EXPECT_LE(inOneSecond, 12u); // never faster than one per 100 ms

    // End: at most the cycle under way still reports, then none.
    discovery.End();
    std::this_thread::sleep_for(150ms);
    const size_t afterEnd = reports.Count();
    EXPECT_LE(afterEnd, inOneSecond + 3);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(reports.Count(), afterEnd);

    // Starting again only replaces the callback: no thread, no reports; the
    // found list keeps answering.
    DiscoveryReports later;
    discovery.Start(&later, &DiscoveryReports::Callback);
    host->Plug(kFirst);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(later.Count(), 0u);
    EXPECT_FALSE(discovery.IsListed(DevicePathOf(kFirst)));
}

TEST(UsbDiscoveryReports, EndBeforeStartReportsNothing)
{
    auto host = std::make_shared<FakeUsbHost>();
    UsbDiscovery discovery(host, kTestTable, 10ms);
    discovery.End();
    DiscoveryReports reports;
    discovery.Start(&reports, &DiscoveryReports::Callback);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(reports.Count(), 0u);
}

// A USB connection runs while discovery lists its printer: one that
// discovery does not list (discovery not running) ends at the first check.
TEST(UsbConnection, EndsWhenDiscoveryDoesNotListItsPrinter)
{
    CallbackRecorder recorder;
    auto host = std::make_shared<FakeUsbHost>();
    UsbDiscovery discovery(host, kTestTable, 10ms);
    host->Plug(kFirst);
    const std::u16string path = DevicePathOf(kFirst);

    auto notListed = std::make_shared<Interface_Usb>(7, &CallbackRecorder::Callback, 0, path, discovery);
    notListed->Start(host->Open(kFirst));
    ASSERT_TRUE(recorder.WaitForCount(1));
    EXPECT_EQ(recorder.Reports()[0].handle, 7);
    EXPECT_EQ(recorder.Reports()[0].codeAndLength, LINK_LOST_REPORT);
    EXPECT_FALSE(notListed->IsRunning());

    discovery.ScanUsbPrinters();
    auto listed = std::make_shared<Interface_Usb>(8, &CallbackRecorder::Callback, 0, path, discovery);
    listed->Start(host->Open(kFirst));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(listed->IsRunning());
    host->Unplug(kFirst, /*endTransfers=*/false);
    discovery.ScanUsbPrinters();
    ASSERT_TRUE(recorder.WaitForCount(2));
    EXPECT_EQ(recorder.Reports()[1].handle, 8);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(recorder.Reports().size(), 2u);
}

// This machine has no USB bus: the libusb back end lists nothing, and says
// so without failing.
TEST(LibusbHost, ListsNothingHereWithoutError)
{
    auto host = MakeLibusbHost();
    std::vector<UsbDevicePresent> devices;
    EXPECT_TRUE(host->ListDevices(devices));
    EXPECT_TRUE(std::none_of(devices.begin(), devices.end(), [](const auto& d) { return d.printerInterface; }));
    EXPECT_EQ(host->Open(kFirst), nullptr);
    EXPECT_EQ(host->ReadDeviceId(kFirst), "");

    UsbDiscovery discovery(host, {}, 20ms);
    DiscoveryReports reports;
    discovery.Start(&reports, &DiscoveryReports::Callback);
    ASSERT_TRUE(reports.WaitFor([&](const auto&) { return reports.reports.size() >= 3; }));
    discovery.End();
    for (const auto& report : reports.Snapshot()) {
        EXPECT_EQ(report.count, 0);
        EXPECT_EQ(report.pointer, nullptr);
    }
}
