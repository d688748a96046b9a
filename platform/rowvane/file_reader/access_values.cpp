/*
 * Turns the raw numbers, dates and text bytes of Access values into UTF-16 text. Numbers end in
 * GeneralText, which sets the digits and drops the sign of zero; DateText takes the same path for
 * a value it cannot show as a date. Texts come from the file's own encoding through StoredText or
 * from UTF-8 through Utf8ToUtf16. The functions share no state, may be called in any order and
 * report no errors: malformed input still gives some text.
 */
#include "platform/rowvane/file_reader/access_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace rowvane::access {

namespace {

std::u16string Widen(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string GeneralText(double value, int digits)
{
    if (value == 0)
        return u"0"; // never "-0"
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits).ptr;
    return Widen(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// The day of the proleptic Gregorian calendar that is `days` days after
// 1970-01-01 (the civil-from-days method of counting eras of 400 years).
void CivilDate(std::int64_t days, std::int64_t* year, unsigned* month, unsigned* day)
{
    // Counts from 0000-03-01 instead, so that a leap day is the last day of its year. Access's day
    // 0 arrives as -25569 and becomes 693899: era 4, day of era 109511, year of era 299, day of
    // year 304, month index 9, hence 1899-12-30.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    *month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    *year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (*month <= 2 ? 1 : 0);
}

// Access's day 0, 1899-12-30, counted from 1970-01-01.
constexpr std::int64_t kDayZeroFromUnixDays = -25569;
// The days of 0100-01-01 and 9999-12-31, counted from 1899-12-30.
constexpr double kFirstDay = -657434;
constexpr double kLastDay = 2958465;

} // namespace

std::u16string SingleText(float value)
{
    // Its 7 digits, written as every other number is (up to 15 digits before
    // an exponent): 12345678 reads 12345680, not 1.234568e+07.
    char text[64];
    // Widened directly, 0.1f would print as 0.100000001490116; going through 7 digits and back
    // gives the double nearest 0.1, which prints as 0.1.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 7).ptr;
    double rounded = 0;
    std::from_chars(text, end, rounded);
    return GeneralText(rounded, 15);
}

std::u16string DoubleText(double value)
{
    return GeneralText(value, 15);
}

std::u16string DateText(double value)
{
    // Tested before the casts below, since converting NaN, an infinity or a huge value to an
    // integer is undefined.
    if (!std::isfinite(value) || value <= kFirstDay - 1 || value >= kLastDay + 1)
        return DoubleText(value);
    // Cutting toward zero leaves the time as the fraction's size: -1.25 is day -1 and a quarter of
    // a day, 1899-12-29 06:00:00.
    const double whole = std::trunc(value);
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * 86400.0));
    auto days = static_cast<std::int64_t>(whole);
    if (seconds >= 86400) { // rounded up to the next midnight
        seconds -= 86400;
        ++days;
    }
    // Only the upper limit can be crossed here, by the rounding: 2958465.999999 becomes midnight
    // of day 2958466, in year 10000, and is written as a number.
    if (days < kFirstDay || days > kLastDay)
        return DoubleText(value);
    std::int64_t year;
    unsigned month, day;
    CivilDate(days + kDayZeroFromUnixDays, &year, &month, &day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(year), month, day,
        static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return Widen(text);
}

std::u16string StoredText(const unsigned char* bytes, std::size_t size)
{
    std::u16string text;
    // FF FE 41 42 00 AC 20 gives "AB" from single bytes, then 00 switches and AC 20 gives U+20AC.
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bool compressed = true;
        for (std::size_t at = 2; at < size;) {
            if (bytes[at] == 0) {
                compressed = !compressed;
                ++at;
            } else if (compressed) {
                text += static_cast<char16_t>(bytes[at++]);
            } else if (at + 1 < size) {
                text += static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
                at += 2;
            } else {
                break;
            }
        }
        return text;
    }
    text.reserve(size / 2);
    // An odd last byte is half a character and is dropped.
    for (std::size_t at = 0; at + 1 < size; at += 2)
        text += static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
    return text;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string text;
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const int extra = lead < 0x80 ? 0 : lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
        char32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        // The length is checked first, so the loop never reads past the end of a sequence cut
        // short.
        bool ok = extra >= 0 && at + static_cast<std::size_t>(extra) < utf8.size();
        for (int i = 1; ok && i <= extra; ++i) {
            const auto next = static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(i)]);
            ok = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // Skips one byte only, so that what follows is read afresh: C3 41 gives U+FFFD, then "A".
        if (!ok) {
            text += u'\uFFFD';
            ++at;
            continue;
        }
        at += static_cast<std::size_t>(extra) + 1;
        // Beyond 16 bits a character takes a surrogate pair: U+1F600 leaves 0xF600, written as
        // D83D DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (code >> 10));
            text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            text += static_cast<char16_t>(code);
        }
    }
    return text;
}

} // namespace rowvane::access
