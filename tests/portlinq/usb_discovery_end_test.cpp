// The program's last steps with USB: discovery started, then ended, then the
// process exits. Its own program, run under ThreadSanitizer, which fails the
// run at exit when the ended discovery thread was left neither joined nor
// detached.
#include "tests/portlinq/library_fixture.h"

#include <atomic>

using namespace pellanor::testing;
using namespace std::chrono_literals;

namespace {

std::atomic<int> g_reports { 0 };

void CountReports(void*, int*, UsbPrinterInfo*)
{
    ++g_reports;
}

} // namespace

TEST(PortlinqUsbEnd, DiscoveryEndedBeforeExitLeavesNoThreadBehind)
{
    ASSERT_TRUE(Library().AllBound()) << Library().error;
    EXPECT_EQ(Library().FindActiveUsb(nullptr, &CountReports), 0);
    ASSERT_TRUE(Eventually([] { return g_reports >= 1; }));
    EXPECT_EQ(Library().EndFindActiveUsb(), 0);
    // The thread ends after the cycle under way; once the reports have
    // stopped for several periods it is gone, and the process exits.
    int seen = -1;
    ASSERT_TRUE(Eventually(
        [&] {
            const int now = g_reports;
            const bool quiet = now == seen;
            seen = now;
            std::this_thread::sleep_for(300ms);
            return quiet;
        },
        10s));
}
