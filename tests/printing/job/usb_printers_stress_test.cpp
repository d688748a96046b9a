// The printer count read by a worker thread while discovery reports reach the
// list on the user-interface thread.
#include "printing/job/portlinq_callbacks.h"
#include "printing/job/usb_printers.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

struct ListOwner : QObject {
    UsbPrinterArray printers;
    int reports = 0;
};

TEST(UsbPrinterListThreads, WorkerReadsTheCountWhileReportsArrive)
{
    ListOwner owner;
    UsbDiscoveryLink link(
        &owner,
        [](QObject& receiver, const UsbPrinterList& printers) {
            auto& list = static_cast<ListOwner&>(receiver);
            list.printers.Update(printers);
            ++list.reports;
        },
        UsbDiscoveryLink::Delivery::LatestOnly);

    std::atomic<bool> done{false};
    std::thread discovery([&] {
        for (int round = 0; round < 2000; ++round) {
            int count = round % 4;
            std::vector<UsbPrinterInfo> printers(4);
            for (int i = 0; i < 4; ++i)
                printers[static_cast<size_t>(i)].devicePath[0] = static_cast<char16_t>(u'a' + i);
            UsbListCallback(&link, &count, printers.data());
        }
        done = true;
    });
    std::thread worker([&] {
        while (!done) {
            const int size = owner.printers.GetSize();
            ASSERT_GE(size, 0);
            ASSERT_LE(size, 3);
        }
    });
    while (!done)
        QCoreApplication::processEvents();
    discovery.join();
    worker.join();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    link.close();
    EXPECT_GT(owner.reports, 0);
    EXPECT_EQ(owner.printers.GetSize(), 1999 % 4);
}

}  // namespace
