/*
 * Runs single values through feedwel::PostProcess and compares the text that comes out, then
 * checks the same processing inside a manager. A table drives most of it: each case starts from a
 * zeroed record, switches on the options it needs and names the expected result. The combined
 * cases fix the order of the steps, which is trim, cut, upper case, maximum, fill, then prefix and
 * suffix. Lengths are counted in code points, and a lone surrogate half is replaced even when no
 * option is set.
 */
#include "platform/feedwel/evaluation.h"
#include "platform/feedwel/feedwel.h"

#include "common/text/wide_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using namespace pellanor;

// set changes a zeroed record, so a case states only the options that differ from "off". name
// appears in the trace of a failure.
struct Case {
    const char* name;
    QString value;
    std::function<void(DataSourceRecord&)> set;
    QString expected;
};

// Zeroing the bytes turns all flags off, sets counts and capacities to 0 and makes the wide text
// fields empty, which is what the cases rely on for fields they do not set.
DataSourceRecord ZeroRecord()
{
    DataSourceRecord record;
    std::memset(&record, 0, sizeof record);
    return record;
}

TEST(FeedwelPostProcessing, EachOptionAloneAndCombined)
{
    // This character lies outside the basic plane and takes two UTF-16 units, 0xD834 and 0xDD1E.
    // The cases with a lone half use one of these units alone.
    const QString clef = QString::fromUtf16(u"\U0001D11E");
    const Case cases[] = {
        { "nothing set", "  ab  ", [](auto&) {}, "  ab  " },
        { "nothing set keeps pairs", QStringLiteral("a") + clef, [](auto&) {}, QStringLiteral("a") + clef },
        { "nothing set mends a lone half", QStringLiteral("a") + QChar(0xD834) + QStringLiteral("b"), [](auto&) {},
            QStringLiteral("a") + QChar(QChar::ReplacementCharacter) + QStringLiteral("b") },
        { "lone half with a prefix", QString(QChar(0xDD1E)),
            [](auto& r) { WriteWideField(r.Prefix, QStringLiteral("[")); },
            QStringLiteral("[") + QChar(QChar::ReplacementCharacter) },
        { "trim left", "  ab  ", [](auto& r) { r.TrimLeftSpace = 1; }, "ab  " },
        { "trim right", "  ab  ", [](auto& r) { r.TrimRightSpace = 1; }, "  ab" },
        { "trim both", "  ab  ", [](auto& r) { r.TrimLeftSpace = r.TrimRightSpace = 1; }, "ab" },
        { "trim ideographic space", QString::fromUtf16(u"\u3000ab\u3000"),
            [](auto& r) { r.TrimLeftSpace = r.TrimRightSpace = 1; }, "ab" },
        { "trim keeps tabs", "\tab", [](auto& r) { r.TrimLeftSpace = 1; }, "\tab" },
        { "cut left", "abcdef",
            [](auto& r) {
                // The flag and the count belong together; a count without its flag changes
                // nothing, as a later case shows.
                r.CutLeftChar = 1;
                r.CutLeftCharCount = 2;
            },
            "cdef" },
        { "cut right", "abcdef",
            [](auto& r) {
                r.CutRightChar = 1;
                r.CutRightCharCount = 2;
            },
            "abcd" },
        { "cut more than all", "abc",
            [](auto& r) {
                // A count of 10 on three characters leaves an empty text.
                r.CutLeftChar = 1;
                r.CutLeftCharCount = 10;
            },
            "" },
        { "cut negative count", "abc",
            [](auto& r) {
                // A negative count cuts nothing, even with its flag set.
                r.CutRightChar = 1;
                r.CutRightCharCount = -4;
            },
            "abc" },
        { "count without its flag", "abc", [](auto& r) { r.CutLeftCharCount = 2; }, "abc" },
        { "keep left", "abcdef",
            [](auto& r) {
                r.ReserveLeftChar = 1;
                r.ReserveLeftCharCount = 3;
            },
            "abc" },
        { "keep right", "abcdef",
            [](auto& r) {
                r.ReserveRightChar = 1;
                r.ReserveRightCharCount = 3;
            },
            "def" },
        { "keep left then right", "abcdef",
            [](auto& r) {
                // Shows the order: the left 4 of "abcdef" are "abcd", and the right 2 of those are
                // "cd". Keeping the right part first would give "ef".
                r.ReserveLeftChar = r.ReserveRightChar = 1;
                r.ReserveLeftCharCount = 4;
                r.ReserveRightCharCount = 2;
            },
            "cd" },
        { "keep zero", "abc", [](auto& r) { r.ReserveLeftChar = 1; }, "" },
        { "upper", "aBc", [](auto& r) { r.Upper = 1; }, "ABC" },
        { "lower", "aBc", [](auto& r) { r.Lower = 1; }, "abc" },
        { "lower wins over upper", "aBc", [](auto& r) { r.Upper = r.Lower = 1; }, "abc" },
        { "max keeps left", "abcdef",
            [](auto& r) {
                // ReserveModeWhenMax stays 0 here, which keeps the left part of a text that is too
                // long.
                r.MaxCapacityCtl = 1;
                r.MaxCapacity = 3;
            },
            "abc" },
        { "max keeps right", "abcdef",
            [](auto& r) {
                r.MaxCapacityCtl = 1;
                r.MaxCapacity = 3;
                // Mode 1 keeps the right part instead, so "abcdef" becomes "def".
                r.ReserveModeWhenMax = 1;
            },
            "def" },
        { "max not reached", "ab",
            [](auto& r) {
                r.MaxCapacityCtl = 1;
                r.MaxCapacity = 3;
            },
            "ab" },
        { "max without its flag", "abcdef", [](auto& r) { r.MaxCapacity = 3; }, "abcdef" },
        { "min fills left", "42",
            [](auto& r) {
                // FillModeWhenMin stays 0, so the fill goes to the left: 6 - 2 = 4 zeros before
                // "42".
                r.MinCapacityCtl = 1;
                r.MinCapacity = 6;
                WriteWideField(r.FillChar, QStringLiteral("0"));
            },
            "000042" },
        { "min fills right", "42",
            [](auto& r) {
                r.MinCapacityCtl = 1;
                r.MinCapacity = 6;
                // Mode 1 puts the same four zeros after the value.
                r.FillModeWhenMin = 1;
                WriteWideField(r.FillChar, QStringLiteral("0"));
            },
            "420000" },
        { "fill text repeats and is cut", "xyz",
            [](auto& r) {
                // Five characters are missing (8 - 3), so "ab" is repeated and cut in the middle
                // of a pair to "ababa".
                r.MinCapacityCtl = 1;
                r.MinCapacity = 8;
                WriteWideField(r.FillChar, QStringLiteral("ab"));
            },
            "ababaxyz" },
        { "empty fill fills nothing", "xyz",
            [](auto& r) {
                // FillChar is left empty, so there is nothing to repeat and the value stays
                // shorter than the minimum.
                r.MinCapacityCtl = 1;
                r.MinCapacity = 8;
            },
            "xyz" },
        { "min already reached", "abcdef",
            [](auto& r) {
                r.MinCapacityCtl = 1;
                r.MinCapacity = 3;
                WriteWideField(r.FillChar, QStringLiteral("0"));
            },
            "abcdef" },
        { "prefix and suffix", "abc",
            [](auto& r) {
                WriteWideField(r.Prefix, QStringLiteral("["));
                WriteWideField(r.Suffix, QStringLiteral("]"));
            },
            "[abc]" },
        { "prefix outside the maximum", "abcdef",
            [](auto& r) {
                // The maximum applies to the value before the prefix is added: "ab" plus "P" makes
                // three characters although the maximum is 2.
                r.MaxCapacityCtl = 1;
                r.MaxCapacity = 2;
                WriteWideField(r.Prefix, QStringLiteral("P"));
            },
            "Pab" },
        { "characters are code points", QStringLiteral("a") + clef + QStringLiteral("b"),
            [](auto& r) {
                // Cutting one character removes "a", and keeping one then keeps the whole clef.
                // Counting UTF-16 units would leave half of it.
                r.CutLeftChar = 1;
                r.CutLeftCharCount = 1;
                r.ReserveLeftChar = 1;
                r.ReserveLeftCharCount = 1;
            },
            clef },
        { "all combined", "  hello world  ",
            [](auto& r) {
                // Step by step: trimmed to "hello world", cut to "ello world", raised to "ELLO
                // WORLD", limited to its right 5 "WORLD", filled on the left to 8 as "***WORLD",
                // and last put between "<" and ">".
                r.TrimLeftSpace = r.TrimRightSpace = 1;
                r.CutLeftChar = 1;
                r.CutLeftCharCount = 1;
                r.Upper = 1;
                r.MaxCapacityCtl = 1;
                r.MaxCapacity = 5;
                r.ReserveModeWhenMax = 1;
                r.MinCapacityCtl = 1;
                r.MinCapacity = 8;
                WriteWideField(r.FillChar, QStringLiteral("*"));
                WriteWideField(r.Prefix, QStringLiteral("<"));
                WriteWideField(r.Suffix, QStringLiteral(">"));
            },
            "<***WORLD>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so that no option carries over from the one before.
        DataSourceRecord record = ZeroRecord();
        c.set(record);
        EXPECT_EQ(feedwel::PostProcess(record, c.value), c.expected);
    }
}

TEST(FeedwelPostProcessing, FillIsBoundedByTheLongestValueARecordKeeps)
{
    DataSourceRecord record = ZeroRecord();
    record.MinCapacityCtl = 1;
    // Far more than a record can hold: the result stops at 4095 characters, the value included,
    // rather than growing to the requested length.
    record.MinCapacity = 2000000000;
    WriteWideField(record.FillChar, QStringLiteral("0"));
    EXPECT_EQ(feedwel::PostProcess(record, "7").size(), 4095);
}

TEST(FeedwelPostProcessing, AppliedToEverySourceOfAManager)
{
    DataSource first(DSKIND_SCREEN);
    WriteWideField(first.Get<ScreenStruct>()->String, QStringLiteral("  abc  "));
    first.Record().TrimLeftSpace = first.Record().TrimRightSpace = 1;
    first.Record().Upper = 1;
    DataSource second(DSKIND_SERIAL);
    // The serial's starting value 0001 is filled to 000001 before the prefix is added, so the
    // source yields "-000001".
    second.Record().MinCapacityCtl = 1;
    second.Record().MinCapacity = 6;
    WriteWideField(second.Record().FillChar, QStringLiteral("0"));
    WriteWideField(second.Record().Prefix, QStringLiteral("-"));

    const uint32_t handle = DS_CreateDataSourceManager(QString());
    DS_SetDataSourceList(handle, { first, second });
    DS_UpdateContent(handle);
    // The options act on each source before joining: trimming and upper case touch only the first,
    // fill and prefix only the second.
    EXPECT_EQ(DS_GetObjectContent(handle), QStringLiteral("ABC-000001"));

    // Each source keeps its own processed value.
    DataSourceList pulled;
    DS_GetTextDataSourceList(handle, &pulled);
    ASSERT_EQ(pulled.size(), 2u);
    EXPECT_EQ(ReadWideField(pulled[0].Record().ObjContent), QStringLiteral("ABC"));
    EXPECT_EQ(ReadWideField(pulled[1].Record().ObjContent), QStringLiteral("-000001"));
    DS_ReleaseDataSourceManager(handle);
}

} // namespace
