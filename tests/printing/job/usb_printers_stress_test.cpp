// The printer count read by a worker thread (a print job polling whether a
// printer is there) while reports update the list on the user-interface
// thread.
#include "printing/job/usb_printers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(UsbPrinterListThreads, WorkerReadsTheCountWhileReportsArrive)
{
    UsbPrinterArray printers;
    std::vector<UsbPrinterInfo> report(4);
    for (int i = 0; i < 4; ++i)
        report[static_cast<size_t>(i)].devicePath[0] = static_cast<char16_t>(u'a' + i);

    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 };
    std::thread worker([&] {
        while (!done) {
            const int size = printers.GetSize();
            EXPECT_GE(size, 0);
            EXPECT_LE(size, 3);
            ++reads;
        }
    });
    // Updates go on until the worker has read a while: on a busy machine it
    // may not run at all during a fixed number of them.
    int round = 0;
    for (; round < 20000 || reads.load() < 1000; ++round)
        printers.Update(std::span(report).first(static_cast<size_t>(round % 4)));
    done = true;
    worker.join();
    EXPECT_EQ(printers.GetSize(), (round - 1) % 4);
}

} // namespace
