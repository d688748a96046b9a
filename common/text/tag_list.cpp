/*
 * Turns a setting value into a list of group contents, converts the first content to a number or
 * string, and builds groups from numbers. SplitTagList fills the list, then a TagListTo function
 * takes its front element. The numeric ones hand it to ParseInt or ParseUInt, which share
 * LeadingMagnitude. No state outlives a call.
 */
#include "common/text/tag_list.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace pellanor {

namespace {

// The six characters isspace accepts in the C locale, but defined for negative char values too.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips blanks and a sign; returns the magnitude of the leading digits,
// stopping (with *overflow) once it passes limit.
std::uint64_t LeadingMagnitude(std::string_view text, std::uint64_t limit, bool* negative, bool* overflow)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    *negative = false;
    *overflow = false;
    // At most one sign is taken, so "+-5" reaches no digit and gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        *negative = text[i++] == '-';
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // value is at most limit before this step and both callers' limits fit 32 bits, so the
        // product cannot wrap 64 bits.
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > limit) {
            *overflow = true;
            return limit;
        }
    }
    return value;
}

} // namespace

void SplitTagList(const char* text, TagList* list)
{
    if (!text || !list)
        return;
    const std::string_view rest(text);
    std::size_t cursor = 0;
    for (;;) {
        // A '<' inside a group is content: "<a<b>c>" yields "a<b", and the rest "c>" has no group.
        const std::size_t open = rest.find('<', cursor);
        if (open == std::string_view::npos)
            return;
        // The group ends at the first '>' after its '<'; a stray '>' before
        // the '<' is outside every group.
        const std::size_t close = rest.find('>', open + 1);
        if (close == std::string_view::npos)
            return;
        list->emplace_back(rest.substr(open + 1, close - open - 1));
        cursor = close + 1;
    }
}

int ParseInt(std::string_view text)
{
    bool negative = false;
    bool overflow = false;
    // The limit is one above INT_MAX so that "-2147483648" comes through whole; any magnitude
    // above INT_MAX then saturates by its sign.
    const std::uint64_t magnitude = LeadingMagnitude(text, std::uint64_t { INT_MAX } + 1, &negative, &overflow);
    if (negative)
        return magnitude > INT_MAX ? INT_MIN : -static_cast<int>(magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

unsigned ParseUInt(std::string_view text)
{
    bool negative = false;
    bool overflow = false;
    const std::uint64_t magnitude = LeadingMagnitude(text, UINT_MAX, &negative, &overflow);
    if (overflow)
        return UINT_MAX;
    const auto value = static_cast<unsigned>(magnitude);
    // "-1" gives 4294967295; overflow was handled first, so "-5000000000" gives that value too.
    return negative ? 0u - value : value;
}

int TagListToInt(const TagList& list, int deflt)
{
    return list.empty() ? deflt : ParseInt(list.front());
}

unsigned TagListToUInt(const TagList& list, unsigned deflt)
{
    return list.empty() ? deflt : ParseUInt(list.front());
}

int TagListToString(const TagList& list, std::string* out)
{
    if (!list.empty() && out)
        *out = list.front();
    return 0;
}

namespace {

// "<" + the text that write puts after it + ">", made in one buffer.
template <std::size_t Size, class Write>
std::string Grouped(Write write)
{
    // Size covers the number alone, the 2 extra bytes the brackets. An int needs at most 11
    // characters and the largest double 317 with sign, point and six decimals, so 16 and 400
    // suffice.
    char buffer[Size + 2];
    buffer[0] = '<';
    char* end = write(buffer + 1, buffer + Size + 1);
    *end++ = '>';
    return std::string(buffer, end);
}

} // namespace

std::string IntGroup(int value)
{
    return Grouped<16>([value](char* first, char* last) { return std::to_chars(first, last, value).ptr; });
}

std::string UIntGroup(unsigned value)
{
    return Grouped<16>([value](char* first, char* last) { return std::to_chars(first, last, value).ptr; });
}

std::string FloatGroup(double value)
{
    return Grouped<400>([value](char* first, char* last) {
        return std::to_chars(first, last, value, std::chars_format::fixed, 6).ptr;
    });
}

} // namespace pellanor
