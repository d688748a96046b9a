// The print thread steps and reads while the user-interface thread hands the
// connection new rows and counters.
#include "platform/rowvane/record_cursor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Each row holds the mark and its index modulo 10, so row 12 of mark 'a' reads "a2" and a value
// shows which set it came from.
std::shared_ptr<rowvane::RecordSet> Rows(char16_t mark, int count)
{
    auto records = std::make_shared<rowvane::RecordSet>();
    records->fieldNames = { u"A" };
    for (int i = 0; i < count; ++i)
        records->rows.AddRow({ std::u16string(1, mark) + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) });
    return records;
}

TEST(RecordCursorThreads, StepsAndReadsWhileRowsAreReplaced)
{
    rowvane::RecordCursor cursor;
    cursor.SetRecords(Rows(u'a', 50));
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };
    std::thread printer([&] {
        while (!stop) {
            cursor.Step();
            const std::u16string value = cursor.FieldValue(u"A");
            // A read may fall between two sets, but it must give no value or one whole value of
            // either set, not a mixture.
            EXPECT_TRUE(value == rowvane::kNoValue || (value.size() == 2 && (value[0] == u'a' || value[0] == u'b')));
            ++reads;
        }
    });
    for (int round = 0; round < 2000; ++round) {
        // 1 + round % 40 gives 1 to 40 rows, so a set is not empty and its size often differs from
        // the one before.
        cursor.SetRecords(Rows(round % 2 ? u'a' : u'b', 1 + round % 40));
        rowvane::RecordCounter counter;
        counter.AutoReset = 1;
        counter.MaxLimit = 30;
        cursor.SetCounter(counter);
        cursor.UpdateRecord();
        (void)cursor.FieldNames();
    }
    // The replacing loop may end before the printer has had much time, so wait until it has read
    // at least 100 values.
    while (reads < 100)
        std::this_thread::yield();
    // The thread uses cursor, stop and reads by reference, so it must be joined before they go out
    // of scope.
    stop = true;
    printer.join();
}

} // namespace
