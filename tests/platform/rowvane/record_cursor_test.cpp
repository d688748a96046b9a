/*
 * Checks which record each printed label falls on and what a cursor answers for a field on, before
 * and past its rows. The counter test plays a table of starting counters through CountPrintedLabel
 * and compares the whole sequence of record numbers. The cursor test moves one cursor through a
 * fixed order of steps, so each expectation rests on the calls above it.
 */
#include "platform/rowvane/record_cursor.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using rowvane::RecordCounter;

// ChangeCount is not set here, so each case starts from the value RecordCounter gives it by
// default.
RecordCounter Counter(int cur, int dir, int step, int freq, int limit, int reset, int autoReset)
{
    RecordCounter counter;
    counter.CurRecord = cur;
    counter.IncreaseDir = dir;
    counter.IncreaseStep = step;
    counter.ChangeFreq = freq;
    counter.MaxLimit = limit;
    counter.ResetVal = reset;
    counter.AutoReset = autoReset;
    return counter;
}

TEST(RecordCounter, CountsPrintedLabelsIntoRecordNumbers)
{
    struct Case {
        const char* what;
        RecordCounter start;
        std::vector<int> records; // CurRecord before each printed label
    };
    // A step past the limit resets too: with step 2 and limit 3, record 2 would become 4 and goes
    // to 0 instead. With frequency 2 and limit 2 the record moves on every second label, so 0, 0,
    // 1, 1 is followed by 0 and not by 2.
    const Case cases[] = {
        { "forward by one", Counter(0, 1, 1, 1, 100000, 0, 0), { 0, 1, 2, 3, 4 } },
        { "step two", Counter(1, 1, 2, 1, 100000, 0, 0), { 1, 3, 5, 7 } },
        { "two labels per record", Counter(0, 1, 1, 2, 100000, 0, 0), { 0, 0, 1, 1, 2, 2 } },
        { "backward", Counter(3, -1, 1, 1, 100000, 0, 0), { 3, 2, 1, 0, -1, -2 } },
        { "reset on reaching the limit", Counter(0, 1, 1, 1, 3, 1, 1), { 0, 1, 2, 1, 2, 1 } },
        { "limit passed by a large step", Counter(0, 1, 2, 1, 3, 0, 1), { 0, 2, 0, 2 } },
        { "limit without reset keeps going", Counter(0, 1, 1, 1, 2, 0, 0), { 0, 1, 2, 3 } },
        { "backward reset below the first record", Counter(1, -1, 1, 1, 100000, 2, 1), { 1, 0, 2, 1, 0, 2 } },
        { "frequency and reset together", Counter(0, 1, 1, 2, 2, 0, 1), { 0, 0, 1, 1, 0, 0 } },
        { "a zero frequency counts as one", Counter(0, 1, 1, 0, 100000, 0, 0), { 0, 1, 2 } },
        { "no overflow at the top",
            Counter(std::numeric_limits<int>::max() - 1, 1, 5, 1, std::numeric_limits<int>::max(), 0, 0),
            { std::numeric_limits<int>::max() - 1, std::numeric_limits<int>::max(), std::numeric_limits<int>::max() } },
    };
    for (const Case& c : cases) {
        RecordCounter counter = c.start;
        std::vector<int> seen;
        // The number is taken before the label is counted, so the first entry is the starting
        // record itself.
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            seen.push_back(counter.CurRecord);
            rowvane::CountPrintedLabel(counter);
        }
        EXPECT_EQ(seen, c.records) << c.what;
    }
}

TEST(RecordCursor, ValuesOfTheCurrentRecordOrNoValue)
{
    auto records = std::make_shared<rowvane::RecordSet>();
    records->fieldNames = { u"Name", u"Qty" };
    records->rows.AddRow({ u"bolt", u"3" });
    records->rows.AddRow({ u"nut", u"" });
    rowvane::RecordCursor cursor;
    EXPECT_EQ(cursor.FieldValue(u"Name"), rowvane::kNoValue); // nothing read yet
    cursor.SetRecords(records);
    cursor.UpdateRecord();
    EXPECT_EQ(cursor.FieldValue(u"Name"), u"bolt");
    EXPECT_EQ(cursor.FieldValue(u"qty"), u"3"); // names compare without ASCII case
    // The explicit std::size_t picks the lookup by column, counted from zero: 1 is Qty, and 2
    // below is one past the last column.
    EXPECT_EQ(cursor.FieldValue(std::size_t { 1 }), u"3");
    EXPECT_EQ(cursor.FieldValue(u"Missing"), rowvane::kNoValue);
    EXPECT_EQ(cursor.FieldValue(std::size_t { 2 }), rowvane::kNoValue);
    cursor.Step();
    EXPECT_EQ(cursor.FieldValue(u"Qty"), u""); // an empty cell is empty, not missing
    cursor.Step();
    EXPECT_EQ(cursor.FieldValue(u"Name"), rowvane::kNoValue); // past the end
    // The counter here is a copy, so the change reaches the cursor only through SetCounter.
    auto counter = cursor.Counter();
    counter.CurRecord = -1;
    cursor.SetCounter(counter);
    cursor.UpdateRecord();
    EXPECT_EQ(cursor.FieldValue(u"Name"), rowvane::kNoValue); // before the start
}

} // namespace
