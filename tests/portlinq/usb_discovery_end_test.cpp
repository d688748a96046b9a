// USB discovery started and ended in every order, then the process exits.
// Each order runs in a process of its own (the process's discovery is never
// restarted), and ThreadSanitizer fails that process at exit when a
// discovery thread was left neither joined nor detached.
#include "tests/portlinq/library_fixture.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace pellanor::testing;
using namespace std::chrono_literals;

namespace {

enum class Step {
    Touch, // a use of USB that makes the discovery without starting it
    Start,
    End,
};

struct Order {
    const char* name;
    std::vector<Step> steps;
    bool reportsAtExit; // discovery still reports when the process exits
};

void PrintTo(const Order& order, std::ostream* out)
{
    *out << order.name;
}

std::atomic<int> g_reports { 0 };

void CountReports(void*, int*, UsbPrinterInfo*)
{
    ++g_reports;
}

// Whether the reports keep coming (one more arrives) or have stopped (none
// for several periods).
bool Reporting()
{
    const int before = g_reports;
    return Eventually([&] { return g_reports > before; }, 3s);
}

bool Quiet()
{
    int seen = -1;
    return Eventually(
        [&] {
            const int now = g_reports;
            const bool quiet = now == seen;
            seen = now;
            std::this_thread::sleep_for(300ms);
            return quiet;
        },
        10s);
}

// Runs the steps on the loaded library, checks whether discovery reports as
// the order says and exits; the exit code says what went wrong.
[[noreturn]] void RunAndExit(const Order& order)
{
    if (!Library().AllBound()) {
        std::fprintf(stderr, "library not bound: %s\n", Library().error.c_str());
        std::exit(2);
    }
    for (const Step step : order.steps) {
        switch (step) {
        case Step::Touch: Library().GetManufacturer(0, 0); break;
        case Step::Start: Library().FindActiveUsb(nullptr, &CountReports); break;
        case Step::End: Library().EndFindActiveUsb(); break;
        }
    }
    if (order.reportsAtExit ? !Reporting() : !Quiet()) {
        std::fprintf(stderr, "discovery %s at exit\n", order.reportsAtExit ? "silent" : "still reporting");
        std::exit(3);
    }
    std::exit(0);
}

const Order kOrders[] = {
    { "StartEnd", { Step::Start, Step::End }, false },
    { "StartExitWithoutEnd", { Step::Start }, true },
    { "EndBeforeAnyUseThenStart", { Step::End, Step::Start }, true },
    { "EndBeforeStartThenStart", { Step::Touch, Step::End, Step::Start }, false },
    { "EndBeforeStartThenStartEnd", { Step::Touch, Step::End, Step::Start, Step::End }, false },
    { "StartEndStartEnd", { Step::Start, Step::End, Step::Start, Step::End }, false },
    { "StartEndStart", { Step::Start, Step::End, Step::Start }, false },
    { "EndEnd", { Step::Touch, Step::End, Step::End }, false },
    { "StartStart", { Step::Start, Step::Start }, true },
    { "StartStartEndEnd", { Step::Start, Step::Start, Step::End, Step::End }, false },
};

class PortlinqUsbEnd : public ::testing::TestWithParam<Order> { };

TEST_P(PortlinqUsbEnd, LeavesNoThreadBehindAtExit)
{
    // The order runs in a freshly started copy of this program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndExit(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Orders, PortlinqUsbEnd, ::testing::ValuesIn(kOrders),
    [](const ::testing::TestParamInfo<Order>& info) { return std::string(info.param.name); });

} // namespace
