/*
 * Tests the text form in which values are kept as groups in angle brackets. SplitTagList pulls the
 * groups out of a text, the TagListTo functions turn the first group into a number or string, and
 * the Group functions write a value back as one group. Malformed and out-of-range input has a
 * defined result throughout.
 */
#include "common/text/tag_list.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using pellanor::TagList;

TEST(SplitTagList, TakesTheContentOfEveryCompleteGroup)
{
    const struct {
        const char* text;
        TagList groups;
    } cases[] = {
        { "", {} },
        { "plain text", {} },
        { "<3>", { "3" } },
        { "<5><6>", { "5", "6" } },
        { "x<a>y<>z", { "a", "" } },
        { "<a", {} },
        { "<a><b", { "a" } },
        { "a>b<c>", { "c" } }, // a stray '>' before the '<' is outside every group
        { "<a<b>", { "a<b" } },
        { "<QUJD\r\nREVG>", { "QUJD\r\nREVG" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with an entry of its own to show that groups are appended and the list is not
        // cleared first.
        TagList list { "kept" };
        pellanor::SplitTagList(c.text, &list);
        TagList expected { "kept" };
        expected.insert(expected.end(), c.groups.begin(), c.groups.end());
        EXPECT_EQ(list, expected);
    }
    TagList list;
    // A null text is accepted and adds no group.
    pellanor::SplitTagList(nullptr, &list);
    EXPECT_TRUE(list.empty());
}

TEST(TagListConversions, FirstGroupOrDefault)
{
    EXPECT_EQ(pellanor::TagListToInt({}, 7), 7);
    EXPECT_EQ(pellanor::TagListToInt({ "5", "6" }, 7), 5);
    // The default stands in for a missing group only; a group that is there but empty reads as 0.
    EXPECT_EQ(pellanor::TagListToInt({ "" }, 7), 0);
    EXPECT_EQ(pellanor::TagListToUInt({}, 9u), 9u);
    std::string out = "before";
    // With no group the output string stays as it was. The return value is 0 in both calls here,
    // so it does not tell the two cases apart.
    EXPECT_EQ(pellanor::TagListToString({}, &out), 0);
    EXPECT_EQ(out, "before");
    EXPECT_EQ(pellanor::TagListToString({ "Net", "Usb" }, &out), 0);
    EXPECT_EQ(out, "Net");
}

TEST(TagListConversions, NumbersAsTheCRuntimeReadsThemButSaturated)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that is not
    // a digit. For the unsigned result a magnitude that fits is negated modulo 2^32, so -5 gives
    // 4294967296 - 5 = 4294967291; a magnitude that does not fit gives UINT_MAX, whatever the
    // sign.
    const struct {
        const char* text;
        int asInt;
        unsigned asUInt;
    } cases[] = {
        { "3", 3, 3u },
        { "-5", -5, 4294967291u },
        { "+8", 8, 8u },
        { " \t9x", 9, 9u },
        { "3.500000", 3, 3u },
        { "x", 0, 0u },
        { "-", 0, 0u },
        { "", 0, 0u },
        { "2147483647", INT_MAX, 2147483647u },
        { "2147483648", INT_MAX, 2147483648u },
        { "-2147483648", INT_MIN, 2147483648u },
        { "-2147483649", INT_MIN, 2147483647u },
        { "99999999999999999999999", INT_MAX, UINT_MAX },
        { "-99999999999999999999999", INT_MIN, UINT_MAX },
        { "4294967295", INT_MAX, UINT_MAX },
        { "4294967296", INT_MAX, UINT_MAX },
        { "-1", -1, UINT_MAX },
        { "00000000000000000000042", 42, 42u },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pellanor::ParseInt(c.text), c.asInt);
        EXPECT_EQ(pellanor::ParseUInt(c.text), c.asUInt);
    }
}

TEST(TagListConversions, GroupsAreWrittenInTheCLocaleForm)
{
    EXPECT_EQ(pellanor::IntGroup(-5), "<-5>");
    EXPECT_EQ(pellanor::IntGroup(INT_MIN), "<-2147483648>");
    EXPECT_EQ(pellanor::UIntGroup(4294967295u), "<4294967295>");
    EXPECT_EQ(pellanor::FloatGroup(72.0), "<72.000000>");
    EXPECT_EQ(pellanor::FloatGroup(-0.5), "<-0.500000>");
    // The nearest float to 72.9 is about 72.9000015, which six decimals round to 72.900002.
    EXPECT_EQ(pellanor::FloatGroup(72.9f), "<72.900002>");
    // The largest values still come out whole, every digit before the point.
    const std::string largest = pellanor::FloatGroup(-1.7976931348623157e308);
    // Bracket, minus sign, 309 digits, point, six decimals and bracket make 319 characters.
    ASSERT_EQ(largest.size(), 1 + 1 + 309 + 1 + 6 + 1);
    EXPECT_EQ(largest.substr(0, 6), "<-1797");
    EXPECT_EQ(largest.substr(largest.size() - 8), ".000000>");
}

} // namespace
