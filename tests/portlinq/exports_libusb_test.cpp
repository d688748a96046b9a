// The loaded library with its libusb back end on this machine, which has no
// USB bus: discovery runs and reports no printer, nothing opens, End stops
// the reports for good. Its own program: discovery starts once per process.
#include "tests/portlinq/library_fixture.h"

#include <atomic>

using namespace pellanor::testing;
using namespace std::chrono_literals;

namespace {

std::atomic<int> g_reports { 0 };
std::atomic<int> g_reportsWithPrinters { 0 };
std::atomic<int> g_reportsWithArray { 0 };

void CountReports(void*, int* count, UsbPrinterInfo* printers)
{
    ++g_reports;
    g_reportsWithPrinters += *count != 0;
    g_reportsWithArray += printers != nullptr;
}

} // namespace

TEST(PortlinqLibusb, DiscoveryReportsNoPrinterAndEnds)
{
    ASSERT_TRUE(Library().AllBound()) << Library().error;
    EXPECT_EQ(Library().EndFindActiveUsb(), 0); // nothing to end yet: does nothing

    EXPECT_EQ(Library().FindActiveUsb(nullptr, &CountReports), 0);
    ASSERT_TRUE(Eventually([] { return g_reports >= 3; }));
    EXPECT_EQ(g_reportsWithPrinters, 0);
    EXPECT_EQ(g_reportsWithArray, 0);

    EXPECT_EQ(Library().OpenUsb(u"USB#VID_F0E1&PID_1001#1-1", &CallbackRecorder::Callback), -1);
    EXPECT_EQ(Library().CheckUsbLink(u"USB#VID_F0E1&PID_1001#1-1"), 0);
    EXPECT_TRUE(RegistryEmpty());

    EXPECT_EQ(Library().EndFindActiveUsb(), 0);
    std::this_thread::sleep_for(250ms); // the cycle under way may still report
    const int afterEnd = g_reports;
    EXPECT_EQ(Library().FindActiveUsb(nullptr, &CountReports), 0); // no second thread
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(g_reports, afterEnd);
}
