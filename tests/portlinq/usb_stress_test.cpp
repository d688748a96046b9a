// USB under load on the fake bus: printers plugged in and pulled out while
// several threads open, re-open, queue and check links and the program's
// discovery callback is replaced. Run under ThreadSanitizer.
#include "portlinq/portlinq.h"
#include "portlinq/usb_discovery.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_usb_host.h"
#include "tests/support/printer_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using namespace pellanor::testing;
using namespace portlinq;
using namespace std::chrono_literals;

namespace {

std::mutex g_mutex;
std::map<ConnectionHandle, int> g_linkLost;
std::vector<std::u16string> g_plugged;

void CountLinkLost(ConnectionHandle handle, intptr_t, uint32_t codeAndLength, int32_t, const uint8_t*)
{
    if (codeAndLength == LINK_LOST_REPORT) {
        std::lock_guard lock(g_mutex);
        ++g_linkLost[handle];
    }
}

std::atomic<int> g_discoveryReports { 0 };
void CountDiscovery(void*, int*, UsbPrinterInfo*)
{
    ++g_discoveryReports;
}

} // namespace

TEST(UsbStress, PlugOpenQueueAndUnplugFromSeveralThreads)
{
    auto bus = std::make_shared<FakeUsbHost>();
    InstallUsbHost(bus);
    QVZ_FindActiveUsb(nullptr, &CountDiscovery);

    constexpr int kWorkers = 3;
    constexpr int kRounds = 12;
    std::atomic<bool> done { false };
    std::atomic<int> failures { 0 };
    std::vector<ConnectionHandle> opened[kWorkers];

    auto worker = [&](int index) {
        for (int round = 0; round < kRounds; ++round) {
            const UsbPrinterPort port
                = PrinterAt(0xF0E1, 0x1003, static_cast<uint8_t>(10 + index), { static_cast<uint8_t>(round + 1) });
            const std::u16string path = bus->Plug(port);
            if (!Eventually([&] { return ProcessUsbDiscovery().IsListed(path); })) {
                ++failures;
                continue;
            }
            {
                // Offered to the meddlers once listed: a printer opened
                // before discovery lists it is closed at once.
                std::lock_guard lock(g_mutex);
                g_plugged.push_back(path);
            }
            const ConnectionHandle handle = QVZ_OpenUsbEx(nullptr, path.c_str(), &CountLinkLost);
            if (handle < 0) {
                ++failures;
                continue;
            }
            opened[index].push_back(handle);
            PrinterPeer peer(bus->TakePrinterLink(port));
            const std::string bytes(3000, static_cast<char>(index));
            QVZ_SendBuffer(handle, 0, bytes.data(), static_cast<int>(bytes.size()));
            QVZ_SendCmd(handle, round, CMD_REPORT_DPI, nullptr, 0);
            peer.Send(BinaryFrame(CB_LABEL_PRINTED, ""));
            if (!peer.WaitForBytes(bytes.size()))
                ++failures;
            bus->Unplug(port, round % 2 == 0);
            if (!Eventually([&] { return QVZ_CheckUsbLink(path.c_str()) == 0; }))
                ++failures;
        }
    };
    // Opens whatever is plugged in (joining the workers' connections or
    // failing on printers just pulled out), checks links, swaps the
    // discovery callback.
    auto meddler = [&] {
        for (int i = 0; !done; ++i) {
            std::u16string path;
            {
                std::lock_guard lock(g_mutex);
                if (!g_plugged.empty())
                    path = g_plugged[static_cast<size_t>(i) % g_plugged.size()];
            }
            if (!path.empty()) {
                QVZ_OpenUsb(path.c_str(), &CountLinkLost);
                QVZ_CheckUsbLink(path.c_str());
            }
            QVZ_FindActiveUsb(nullptr, i % 2 ? &CountDiscovery : nullptr);
            // The table replaced while discovery scans with it.
            const UsbModelEntry model { u"F0E1", u"1003", u"GL-303", u"Gorvath", u"300", u"105", u"290" };
            QVZ_SetUsbModels(&model, i % 2);
            QVZ_GetManufacturer(0x1003, 0xF0E1);
            std::this_thread::sleep_for(1ms);
        }
    };

    std::thread meddlers[] = { std::thread(meddler), std::thread(meddler) };
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back(worker, i);
    for (auto& thread : workers)
        thread.join();
    done = true;
    for (auto& thread : meddlers)
        thread.join();

    EXPECT_EQ(failures, 0);
    EXPECT_GT(g_discoveryReports, 0);
    // A connection that a meddler opened on a printer after a worker's was
    // lost is lost in its turn: every connection reports its loss once.
    ASSERT_TRUE(Eventually([] {
        std::lock_guard lock(g_mutex);
        for (const std::u16string& path : g_plugged) {
            if (QVZ_CheckUsbLink(path.c_str()) != 0)
                return false;
        }
        return true;
    }));
    std::this_thread::sleep_for(200ms);
    std::lock_guard lock(g_mutex);
    for (const auto& handles : opened) {
        for (ConnectionHandle handle : handles)
            EXPECT_EQ(g_linkLost[handle], 1) << "handle " << handle;
    }
    for (const auto& [handle, count] : g_linkLost)
        EXPECT_EQ(count, 1) << "handle " << handle;
}
