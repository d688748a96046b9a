/*
 * Checks how a serial number advances, first by calling feedwel::StepSerial on a bare sub-record
 * and then through a manager. The table cases compare CurValue after each step, covering
 * direction, width, reset thresholds and change frequency. The manager test follows the order used
 * for labels, which is update, read, then increase, so the starting value is printed before it
 * moves.
 */
#include "platform/feedwel/evaluation.h"
#include "platform/feedwel/feedwel.h"

#include "common/text/wide_field.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace pellanor;

// The length of expected sets how many steps a case runs.
struct SerialCase {
    const char* name;
    QString start;
    std::function<void(SerialStruct&)> set;
    std::vector<QString> expected; // CurValue after each step
};

// A serial number as a new source starts: step 1, counting up, no reset.
SerialStruct NewSerial(const QString& start)
{
    // The starting values come from constructing a serial source. The sub-record is copied out
    // because the source ends with this function.
    DataSource source(DSKIND_SERIAL);
    SerialStruct serial = *source.Get<SerialStruct>();
    WriteWideField(serial.CurValue, start);
    return serial;
}

TEST(FeedwelSerial, StepsCountsAndResets)
{
    // With ChangeFreq 3 the number moves on every third step: two steps leave 0001 and the third
    // gives 0002. Digits keep their leading zeros, and only the last run of digits in the text
    // counts.
    const SerialCase cases[] = {
        { "up by one", "0001", [](auto&) {}, { "0002", "0003", "0004" } },
        { "up by a step", "0001", [](auto& s) { s.IncreaseStep = 5; }, { "0006", "0011" } },
        { "a negative step counts as its size", "0001", [](auto& s) { s.IncreaseStep = -2; }, { "0003" } },
        { "down stops at zero", "0010",
            [](auto& s) {
                // Direction 0 counts down: 10, 7, 4, 1. The next step would go below zero, so it
                // stops at 0000 and stays there.
                s.IncreaseDir = 0;
                s.IncreaseStep = 3;
            },
            { "0007", "0004", "0001", "0000", "0000" } },
        { "text around the counter stays", "A-0098-X", [](auto&) {}, { "A-0099-X", "A-0100-X" } },
        { "the last digits count", "LOT7-009", [](auto&) {}, { "LOT7-010" } },
        { "grows without keep-length", "9999", [](auto&) {}, { "10000", "10001" } },
        { "wraps with keep-length", "9998", [](auto& s) { s.KeepLength = 1; }, { "9999", "0000", "0001" } },
        { "wraps down with keep-length", "0001",
            [](auto& s) {
                // With the length kept, counting down from 0000 goes round to the largest
                // four-digit number, 9999, instead of stopping.
                s.KeepLength = 1;
                s.IncreaseDir = 0;
            },
            { "0000", "9999" } },
        { "reset above the number threshold", "0998",
            [](auto& s) {
                // The threshold itself is still used: 1000 appears, and only the step that would
                // pass it goes back to 1, written with four digits as 0001.
                s.AutoReset = 1;
                s.ResetTh = 1000;
                s.ResetOrginVal = 1;
            },
            { "0999", "1000", "0001", "0002" } },
        { "text threshold and reset text", "0004",
            [](auto& s) {
                // The threshold and the reset value are given as text here. After 0005 the whole
                // text becomes X001, and counting goes on from its digits to X002.
                s.AutoReset = 1;
                WriteWideField(s.ResetThStr, QStringLiteral("0005"));
                WriteWideField(s.ResetValue, QStringLiteral("X001"));
            },
            { "0005", "X001", "X002" } },
        { "reset counting down", "0005",
            [](auto& s) {
                // Counting down, the test is reversed: 3 is still used, and the step that would
                // fall below it resets to 9.
                s.AutoReset = 1;
                s.IncreaseDir = 0;
                s.ResetTh = 3;
                s.ResetOrginVal = 9;
            },
            { "0004", "0003", "0009", "0008" } },
        { "threshold without auto-reset", "0999", [](auto& s) { s.ResetTh = 1000; }, { "1000", "1001" } },
        { "change frequency 3", "0001", [](auto& s) { s.ChangeFreq = 3; },
            { "0001", "0001", "0002", "0002", "0002", "0003" } },
        { "a zero change count still steps at frequency 1", "0001", [](auto& s) { s.ChangeCount = 0; }, { "0002" } },
        { "no digits", "ABC", [](auto&) {}, { "ABC", "ABC" } },
        { "step 0", "0001", [](auto& s) { s.IncreaseStep = 0; }, { "0001" } },
        { "long numbers count in their last 18 digits", "12345678901234567890", [](auto&) {},
            { "12345678901234567891" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SerialStruct serial = NewSerial(c.start);
        c.set(serial);
        for (const QString& expected : c.expected) {
            feedwel::StepSerial(serial);
            EXPECT_EQ(ReadWideField(serial.CurValue), expected);
        }
    }
}

TEST(FeedwelSerial, ParameterIncreaseStepsTheManagersCopyOnly)
{
    DataSource serial(DSKIND_SERIAL);
    serial.Get<SerialStruct>()->ChangeFreq = 2;
    DataSource fixed(DSKIND_SCREEN);
    WriteWideField(fixed.Get<ScreenStruct>()->String, QStringLiteral("#"));
    // Held as const and compared at the end, since the counter must advance in the manager's copy
    // alone.
    const DataSourceList mine = { fixed, serial };

    const uint32_t handle = DS_CreateDataSourceManager(QString());
    DS_SetDataSourceList(handle, mine);
    std::vector<QString> printed;
    // Increasing comes after reading, so the first label shows 0001. With ChangeFreq 2 each number
    // then serves two labels.
    for (int label = 0; label < 5; ++label) {
        DS_UpdateContent(handle);
        printed.push_back(DS_GetObjectContent(handle));
        DS_ParameterIncrease(handle);
    }
    EXPECT_EQ(printed, (std::vector<QString> { "#0001", "#0001", "#0002", "#0002", "#0003" }));

    // Updating alone never counts.
    DS_UpdateContent(handle);
    // Two updates in a row without an increase must give the same text.
    DS_UpdateContent(handle);
    EXPECT_EQ(DS_GetObjectContent(handle), QStringLiteral("#0003"));

    // The pulled list carries the advanced state; the caller's list does not move.
    DataSourceList pulled;
    DS_GetTextDataSourceList(handle, &pulled);
    ASSERT_EQ(pulled.size(), 2u);
    EXPECT_EQ(ReadWideField(pulled[1].Get<SerialStruct>()->CurValue), QStringLiteral("0003"));
    // The state within a number is pulled too: 0003 has been printed once, and the count stands at
    // 2 for its second label.
    EXPECT_EQ(pulled[1].Get<SerialStruct>()->ChangeCount, 2);
    EXPECT_EQ(ReadWideField(mine[1].Get<SerialStruct>()->CurValue), QStringLiteral("0001"));
    DS_ReleaseDataSourceManager(handle);
}

} // namespace
