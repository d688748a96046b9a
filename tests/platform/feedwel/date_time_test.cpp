/*
 * Checks how date and time entries are rendered, shifted by an offset and joined into the content
 * of a data source list. The first tests pass fixed dates and times straight to the rendering and
 * shifting functions, so they need no clock. The later ones go through the DS_ calls, which take
 * the current time from a clock that the fixture replaces with a fixed one. The two entry tables
 * are shared by both groups, which pick entries by index, so their order must not change without
 * the expectations.
 */
#include "platform/feedwel/evaluation.h"
#include "platform/feedwel/feedwel.h"

#include "common/text/wide_field.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using namespace pellanor;

// The format entries exactly as the date and time pages store them.
const char16_t* const kDateEntries[] = {
    u"(month/day/year)|mm/dd/yyyy",
    u"(month/day/year)|mm/dd/yy",
    u"(month/day/year)|m/d/yy",
    u"(month/day/year)|m/d/yyyy",
    u"(month-day-year)|mm-dd-yyyy",
    u"(month-day-year)|mm-dd-yy",
    u"(month-day-year)|m-d-yy",
    u"(month-day-year)|m-d-yyyy",
    u"(year/month/day)|yyyy/mm/dd",
    u"(year/month/day)|yyyy/m/d",
    u"(year/month/day)|yy/mm/dd",
    u"(year/month/day)|yy/m/d",
    u"(year-month-day)|yyyy-mm-dd",
    u"(year-month-day)|yyyy-m-d",
    u"(year-month-day)|yy-mm-dd",
    u"(year-month-day)|yy-m-d",
    u"(year年month月day日|yyyy年mm月dd日",
    u"(year年month月day日|yy年mm月dd日",
    u"(year年month月day日|yyyy年m月d日",
    u"(year年month月day日|yy年m月d日",
};

// The part after the bar is the pattern: 12 or 24 selects the hour count, and PM asks for a
// marker, which reads AM before noon. The marker is independent of the hour count, so a 24 hour
// entry can carry it too.
const char16_t* const kTimeEntries[] = {
    u"(12 hour format)|h:m 12 PM",
    u"(12 hour format)|h:m 12",
    u"(12 hour format)|h:m:s 12",
    u"(12 hour format)|hh:mm:ss 12",
    u"(12 hour format)|hh:mm:ss 12 PM",
    u"(24 hour format)|h:m 24 PM",
    u"(24 hour format)|h:m:s 24 PM",
    u"(24 hour format)|hh:mm:ss 24 PM",
    u"(24 hour format)|h:m 24",
};

QString Q(const char16_t* text)
{
    return QString::fromUtf16(text);
}

TEST(FeedwelDate, EveryFormatEntryRenders)
{
    // Two dates, so that leading zeros and two-digit years are both seen.
    const QDate march5(2024, 3, 5);
    const QDate nov23(2009, 11, 23);
    // Row i belongs to kDateEntries[i]; the first column is for march5, the second for nov23. Only
    // march5 tells m from mm and d from dd, since November 23 has two digits in both.
    const char16_t* const expected[][2] = {
        { u"03/05/2024", u"11/23/2009" },
        { u"03/05/24", u"11/23/09" },
        { u"3/5/24", u"11/23/09" },
        { u"3/5/2024", u"11/23/2009" },
        { u"03-05-2024", u"11-23-2009" },
        { u"03-05-24", u"11-23-09" },
        { u"3-5-24", u"11-23-09" },
        { u"3-5-2024", u"11-23-2009" },
        { u"2024/03/05", u"2009/11/23" },
        { u"2024/3/5", u"2009/11/23" },
        { u"24/03/05", u"09/11/23" },
        { u"24/3/5", u"09/11/23" },
        { u"2024-03-05", u"2009-11-23" },
        { u"2024-3-5", u"2009-11-23" },
        { u"24-03-05", u"09-11-23" },
        { u"24-3-5", u"09-11-23" },
        { u"2024年03月05日", u"2009年11月23日" },
        { u"24年03月05日", u"09年11月23日" },
        { u"2024年3月5日", u"2009年11月23日" },
        { u"24年3月5日", u"09年11月23日" },
    };
    // Stops the build when an entry is added without its expected row. It does not notice rows in
    // the wrong order.
    static_assert(std::size(expected) == std::size(kDateEntries));
    for (std::size_t i = 0; i < std::size(kDateEntries); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(feedwel::RenderDate(Q(kDateEntries[i]), march5), Q(expected[i][0]));
        EXPECT_EQ(feedwel::RenderDate(Q(kDateEntries[i]), nov23), Q(expected[i][1]));
    }
}

TEST(FeedwelTime, EveryFormatEntryRenders)
{
    const QTime afternoon(15, 5, 9);
    // Hour 0 must become 12 AM on the 12 hour clock but stay 0 or 00 on the 24 hour one. Noon is
    // the opposite trap: 12 stays 12 and takes PM.
    const QTime afterMidnight(0, 7, 3);
    const QTime noon(12, 30, 0);
    const char16_t* const expected[][3] = {
        { u"3:5 PM", u"12:7 AM", u"12:30 PM" },
        { u"3:5", u"12:7", u"12:30" },
        { u"3:5:9", u"12:7:3", u"12:30:0" },
        { u"03:05:09", u"12:07:03", u"12:30:00" },
        { u"03:05:09 PM", u"12:07:03 AM", u"12:30:00 PM" },
        { u"15:5 PM", u"0:7 AM", u"12:30 PM" },
        { u"15:5:9 PM", u"0:7:3 AM", u"12:30:0 PM" },
        { u"15:05:09 PM", u"00:07:03 AM", u"12:30:00 PM" },
        { u"15:5", u"0:7", u"12:30" },
    };
    static_assert(std::size(expected) == std::size(kTimeEntries));
    for (std::size_t i = 0; i < std::size(kTimeEntries); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(feedwel::RenderTime(Q(kTimeEntries[i]), afternoon), Q(expected[i][0]));
        EXPECT_EQ(feedwel::RenderTime(Q(kTimeEntries[i]), afterMidnight), Q(expected[i][1]));
        EXPECT_EQ(feedwel::RenderTime(Q(kTimeEntries[i]), noon), Q(expected[i][2]));
    }
}

TEST(FeedwelDate, OffsetsStopAtMonthEndsAndGoBackwards)
{
    struct Case {
        QDate today;
        int unit;
        int shift;
        QDate expected;
    };
    // Units are 0 for years, 1 for months and 2 for days. A day the target month lacks falls back
    // to that month's last day: May 31 less 3 months is February 29, 2024. Month shifts also carry
    // into the year, so January 15, 2024 less 13 months is December 15, 2022.
    const Case cases[] = {
        { { 2024, 1, 31 }, 1, 1, { 2024, 2, 29 } }, // leap February
        { { 2023, 1, 31 }, 1, 1, { 2023, 2, 28 } }, { { 2024, 3, 31 }, 1, -1, { 2024, 2, 29 } },
        { { 2024, 5, 31 }, 1, -3, { 2024, 2, 29 } }, { { 2024, 1, 15 }, 1, -13, { 2022, 12, 15 } },
        { { 2024, 2, 29 }, 0, 1, { 2025, 2, 28 } }, { { 2024, 2, 29 }, 0, -1, { 2023, 2, 28 } },
        { { 2024, 3, 1 }, 2, -1, { 2024, 2, 29 } }, { { 2024, 12, 31 }, 2, 1, { 2025, 1, 1 } },
        { { 2024, 3, 5 }, 2, -65535, { 1844, 9, 30 } },
        { { 2024, 3, 5 }, 0, 20000, { 2024, 3, 5 } }, // beyond year 9999: no offset
        { { 2024, 3, 5 }, 1, 2147483647, { 2024, 3, 5 } }, { { 2024, 3, 5 }, 3, 5, { 2024, 3, 5 } }, // unknown unit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " unit " + std::to_string(c.unit) + " shift "
            + std::to_string(c.shift));
        DateStruct date {};
        date.EnShift = 1;
        date.ShiftUnit = c.unit;
        date.Shift = c.shift;
        EXPECT_EQ(feedwel::ShiftedDate(date, c.today), c.expected);
        // The shift and unit stay filled in, so this shows that EnShift alone turns the offset
        // off.
        date.EnShift = 0;
        EXPECT_EQ(feedwel::ShiftedDate(date, c.today), c.today);
    }
}

TEST(FeedwelTime, OffsetsWrapOverMidnight)
{
    struct Case {
        QTime now;
        int unit;
        int shift;
        QTime expected;
    };
    // Units are 0 for hours, 1 for minutes and 2 for seconds; unit 7 leaves the time as it is.
    // Whole days drop out: 8:00 less 32 hours is 24 hours before midnight, which reads 0:00.
    const Case cases[] = {
        { { 23, 30, 0 }, 0, 1, { 0, 30, 0 } },
        { { 0, 10, 0 }, 1, -15, { 23, 55, 0 } },
        { { 12, 0, 5 }, 2, -10, { 11, 59, 55 } },
        { { 8, 0, 0 }, 0, -32, { 0, 0, 0 } },
        { { 8, 0, 0 }, 0, 2147483647, { 15, 0, 0 } }, // 2^31-1 hours = 89478485 days + 7 hours
        { { 8, 0, 0 }, 7, 3, { 8, 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString() + " unit " + std::to_string(c.unit));
        TimeStruct time {};
        time.EnShift = 1;
        time.ShiftUnit = c.unit;
        time.Shift = c.shift;
        // Clocks go forward on this date in much of Europe. The expected times are plain clock
        // arithmetic, so they must hold whatever the local time zone: counting elapsed hours there
        // would turn 8:00 less 32 hours into 23:00.
        EXPECT_EQ(feedwel::ShiftedTime(time, QDateTime(QDate(2024, 3, 31), c.now)), c.expected);
    }
}

class FeedwelClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetFeedwelClock([] { return QDateTime(QDate(2024, 3, 5), QTime(15, 5, 9)); });
    }
    // The clock is set through a free function and would outlive the fixture object, so the fixed
    // time is taken out again after each test, even one that failed.
    void TearDown() override { SetFeedwelClock({}); }
};

TEST_F(FeedwelClockTest, GetDateAndGetTimeRenderTheClock)
{
    EXPECT_EQ(DS_GetDate(Q(kDateEntries[16])), QStringLiteral("2024年03月05日"));
    EXPECT_EQ(DS_GetTime(Q(kTimeEntries[0])), QStringLiteral("3:5 PM"));

    // The other overloads write into an array of the caller's, which must hold
    // kDateTimeTextCapacity characters.
    char16_t out[kDateTimeTextCapacity];
    DS_GetDate(kDateEntries[0], out);
    EXPECT_EQ(ReadWideField(out, std::size(out)), QStringLiteral("03/05/2024"));
    DS_GetTime(kTimeEntries[7], out);
    EXPECT_EQ(ReadWideField(out, std::size(out)), QStringLiteral("15:05:09 PM"));
}

TEST_F(FeedwelClockTest, DateAndTimeSourcesEvaluateAtTheClockWithTheirOffsets)
{
    DataSource date(DSKIND_DATE);
    WriteWideField(date.Get<DateStruct>()->DateType, Q(kDateEntries[12]));
    date.Get<DateStruct>()->EnShift = 1;
    // Six days back from March 5 crosses the leap day: February 28, 2024.
    date.Get<DateStruct>()->Shift = -6;
    date.Get<DateStruct>()->ShiftUnit = 2;
    DataSource time(DSKIND_TIME);
    WriteWideField(time.Get<TimeStruct>()->TimeType, Q(kTimeEntries[3]));
    time.Get<TimeStruct>()->EnShift = 1;
    // 15:05:09 plus 10 hours is 01:05:09 on the next day. The date source does not see that carry,
    // as each source applies only its own offset.
    time.Get<TimeStruct>()->Shift = 10;
    time.Get<TimeStruct>()->ShiftUnit = 0;

    const uint32_t handle = DS_CreateDataSourceManager(QString());
    ASSERT_EQ(DS_SetDataSourceList(handle, { date, time }), 0);
    // The sources are evaluated here, before the content is read. The two texts are joined in list
    // order with nothing between them, hence 2024-02-28 running straight into 01:05:09.
    DS_UpdateContent(handle);
    EXPECT_EQ(DS_GetObjectContent(handle), QStringLiteral("2024-02-2801:05:09"));
    DS_ReleaseDataSourceManager(handle);
}

} // namespace
