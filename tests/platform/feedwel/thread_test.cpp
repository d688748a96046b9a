// The user-interface thread and the print thread use Feedwel at once: one
// evaluates and edits, the other steps counters and evaluates.
#include "platform/feedwel/feedwel.h"

#include "common/text/wide_field.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace pellanor;

TEST(FeedwelThreads, UserInterfaceAndPrintThreadEvaluateAtOnce)
{
    DataSource serial(DSKIND_SERIAL);
    // The serial source is first in the list and the time source second, so the printed content
    // begins with the counter.
    serial.Get<SerialStruct>()->KeepLength = 1;
    DataSource time(DSKIND_TIME);
    WriteWideField(time.Get<TimeStruct>()->TimeType, QStringLiteral("(24 hour format)|h:m 24"));
    const uint32_t printed = DS_CreateDataSourceManager(QString());
    DS_SetDataSourceList(printed, { serial, time });
    // The follower holds only a link to the printed manager, which ties this thread's evaluation
    // to the manager the other thread is stepping.
    DataSource link(DSKIND_OBJECT);
    link.Get<ObjectStruct>()->ManagerLink = printed;
    const uint32_t follower = DS_CreateDataSourceManager(QString());
    DS_SetDataSourceList(follower, { link });

    constexpr int kRounds = 2000;
    std::thread printThread([&] {
        // Only this thread steps the counter, so the total is exactly kRounds however the threads
        // interleave.
        for (int i = 0; i < kRounds; ++i) {
            DS_ParameterIncrease(printed);
            DS_UpdateContent(printed);
            (void)DS_GetObjectContent(printed);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        DS_UpdateContent(follower);
        (void)DS_GetObjectContent(follower);
        DataSourceList list;
        DS_GetTextDataSourceList(printed, &list);
        // Each round also creates and releases a manager while the other thread is evaluating.
        const uint32_t scratch = DS_CreateDataSourceManager(QStringLiteral("x"));
        DS_SetDataSourceList(scratch, list);
        DS_ReleaseDataSourceManager(scratch);
    }
    // The lambda captures locals by reference, and the final count holds only once the last step
    // is done.
    printThread.join();

    DS_UpdateContent(printed);
    const QString content = DS_GetObjectContent(printed);
    // Only the start is compared, because the time that follows varies from run to run.
    EXPECT_TRUE(content.startsWith(QStringLiteral("2001"))) << content.toStdString(); // 1 + 2000 steps
    DS_ReleaseDataSourceManager(follower);
    DS_ReleaseDataSourceManager(printed);
}

} // namespace
