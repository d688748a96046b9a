/*
 * Turns the settings of one data source into text and steps serial numbers; nothing is remembered
 * here between calls. A date or time is first moved by ShiftedDate or ShiftedTime and then written
 * out by RenderDate or RenderTime, which scan the pattern once from left to right. PostProcess
 * reshapes a finished value in a fixed order of steps, and that order decides the result.
 * StepSerial works apart from these: it edits the serial record in place, so its outcome is seen
 * when CurValue is next read.
 */
#include "platform/feedwel/evaluation.h"

#include "common/text/wide_field.h"

#include <QTimeZone>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellanor::feedwel {

namespace {

constexpr int kMaxFillLength = 4095; // the longest value a record keeps
// Eighteen nines are about a ninth of the int64 maximum, and the wrap modulus of 10^18 in
// StepSerial fits as well.
constexpr int kMaxCounterDigits = 18; // what fits an int64 with room for a step

QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Tabs and no-break spaces are not trimmed.
bool IsSpace(char32_t c)
{
    return c == U' ' || c == U'\u3000';
}

// Without the test a count of -1 would turn into a huge unsigned number and cut the whole value.
std::size_t Count(int32_t n)
{
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

struct Counter {
    qsizetype start = -1; // index of the first digit, -1 without digits
    qsizetype width = 0;
    int64_t value = 0;
};

// Scans backwards twice: first over the tail without digits, then over the digits. "AB0099-X"
// gives start 2, width 4 and value 99; the width remembers the leading zeros that the value loses.
Counter FindCounter(const QString& text)
{
    Counter counter;
    qsizetype end = text.size();
    while (end > 0 && !(text[end - 1] >= u'0' && text[end - 1] <= u'9'))
        --end;
    if (end == 0)
        return counter;
    qsizetype start = end;
    while (start > 0 && end - start < kMaxCounterDigits && text[start - 1] >= u'0' && text[start - 1] <= u'9')
        --start;
    counter.start = start;
    counter.width = end - start;
    for (qsizetype i = start; i < end; ++i)
        counter.value = counter.value * 10 + (text[i].unicode() - u'0');
    return counter;
}

// Takes int64 so that a sum of year and shift can be tested before it is narrowed to int.
bool YearInRange(int64_t year)
{
    return year >= 1 && year <= 9999;
}

} // namespace

// Later bars belong to the pattern: "a|b|c" gives "b|c".
QString FormatPattern(const QString& entry)
{
    const qsizetype bar = entry.indexOf(u'|');
    return bar < 0 ? entry : entry.mid(bar + 1);
}

// Inserted text is not scanned again. The pattern "yyyy-m-dd" on 5 March 2024 gives "2024-3-05".
QString RenderDate(const QString& entry, const QDate& date)
{
    const QString pattern = FormatPattern(entry);
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        // The longer token must be tested first: with "yy" in front, "yyyy" would print 2024 as
        // "2424".
        if (rest.startsWith(u"yyyy")) {
            out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            i += 4;
        } else if (rest.startsWith(u"yy")) {
            out += TwoDigits(date.year() % 100);
            i += 2;
        } else if (rest.startsWith(u"mm")) {
            out += TwoDigits(date.month());
            i += 2;
        } else if (rest.startsWith(u"m")) {
            out += QString::number(date.month());
            i += 1;
        } else if (rest.startsWith(u"dd")) {
            out += TwoDigits(date.day());
            i += 2;
        } else if (rest.startsWith(u"d")) {
            out += QString::number(date.day());
            i += 1;
        } else {
            // Unmatched characters land here, also a leftover letter: "yyy" in 2024 gives "24y".
            out += pattern[i];
            i += 1;
        }
    }
    return out;
}

QString RenderTime(const QString& entry, const QTime& time)
{
    QString pattern = FormatPattern(entry);
    // Must be read before the markers are removed below.
    const bool twelveHour = pattern.contains(u"12");
    // The forms with a space go first; removing "12" first would leave the space of " 12" behind
    // in the output.
    for (const char16_t* marker : { u" 12", u" 24", u"12", u"24" })
        pattern.remove(QString::fromUtf16(marker));

    int hour = time.hour();
    if (twelveHour) {
        // 0 and 12 both become 12, and 13 becomes 1.
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        if (rest.startsWith(u"hh")) {
            out += TwoDigits(hour);
            i += 2;
        } else if (rest.startsWith(u"h")) {
            out += QString::number(hour);
            i += 1;
        } else if (rest.startsWith(u"mm")) {
            out += TwoDigits(time.minute());
            i += 2;
        } else if (rest.startsWith(u"m")) {
            out += QString::number(time.minute());
            i += 1;
        } else if (rest.startsWith(u"ss")) {
            out += TwoDigits(time.second());
            i += 2;
        } else if (rest.startsWith(u"s")) {
            out += QString::number(time.second());
            i += 1;
        } else if (rest.startsWith(u"PM")) {
            // Asks the unreduced hour, because the 12-hour value no longer tells morning from
            // afternoon. "hh:mm PM 12" at 00:05 gives "12:05 AM".
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 2;
        } else {
            out += pattern[i];
            i += 1;
        }
    }
    return out;
}

QDate ShiftedDate(const DateStruct& source, const QDate& today)
{
    if (!source.EnShift || !today.isValid())
        return today;
    const int64_t shift = source.Shift;
    switch (source.ShiftUnit) {
    // The year is checked before the cast, so a shift that is too large leaves the date as it was.
    case 0: return YearInRange(today.year() + shift) ? today.addYears(static_cast<int>(shift)) : today;
    case 1: {
        // Counts months from January of year 0. November 2024 plus 3 is 2024 * 12 + 10 + 3 =
        // 24301, and 24301 / 12 = 2025, the year of the result. Totals below 12 divide to 0 or
        // less and are refused.
        const int64_t months = int64_t(today.year()) * 12 + (today.month() - 1) + shift;
        return YearInRange(months / 12) ? today.addMonths(static_cast<int>(shift)) : today;
    }
    case 2: {
        // The year reached by a number of days is known only after moving, so this unit is checked
        // afterwards.
        const QDate moved = today.addDays(shift);
        return moved.isValid() && YearInRange(moved.year()) ? moved : today;
    }
    default: return today;
    }
}

QTime ShiftedTime(const TimeStruct& source, const QDateTime& now)
{
    if (!source.EnShift)
        return now.time();
    int64_t unitSeconds = 0;
    switch (source.ShiftUnit) {
    case 0: unitSeconds = 3600; break;
    case 1: unitSeconds = 60; break;
    case 2: unitSeconds = 1; break;
    default: return now.time();
    }
    // Wall-clock arithmetic: no time-zone or daylight-saving jumps.
    const QDateTime wall(now.date(), now.time(), QTimeZone::utc());
    // The product is formed in int64, since 596524 hours in seconds already exceed a 32-bit int.
    // The date part absorbs the carry and is dropped: 23:30 plus one hour gives 00:30.
    return wall.addSecs(int64_t(source.Shift) * unitSeconds).time();
}

// Works on UTF-32, where one element is one code point, so the counts cannot split a surrogate
// pair. Example: "  AB123" with TrimLeftSpace, a left cut of 2, MinCapacity 5 and FillChar "0"
// becomes "AB123", "123" and then "00123".
QString PostProcess(const DataSourceRecord& r, const QString& value)
{
    // Nothing to reshape: prefix and suffix only. A value with surrogates
    // takes the long way, which also mends lone halves.
    const bool reshapes = r.TrimLeftSpace || r.TrimRightSpace || r.CutLeftChar || r.CutRightChar || r.ReserveLeftChar
        || r.ReserveRightChar || r.Lower || r.Upper || r.MaxCapacityCtl || r.MinCapacityCtl;
    if (!reshapes && std::none_of(value.cbegin(), value.cend(), [](QChar c) { return c.isSurrogate(); })) {
        if (r.Prefix[0] == 0 && r.Suffix[0] == 0)
            return value; // most sources: nothing to add, nothing to copy
        return ReadWideField(r.Prefix) + value + ReadWideField(r.Suffix);
    }
    std::u32string v = value.toStdU32String();
    if (r.TrimLeftSpace) {
        const auto first = std::find_if_not(v.begin(), v.end(), IsSpace);
        v.erase(v.begin(), first);
    }
    if (r.TrimRightSpace) {
        while (!v.empty() && IsSpace(v.back()))
            v.pop_back();
    }
    if (r.CutLeftChar)
        v.erase(0, std::min(Count(r.CutLeftCharCount), v.size()));
    // Sees what the left cut has left over. The min keeps the unsigned subtraction from wrapping:
    // "ABC" cut by 2 on both sides leaves "C", then nothing.
    if (r.CutRightChar)
        v.resize(v.size() - std::min(Count(r.CutRightCharCount), v.size()));
    if (r.ReserveLeftChar)
        v.resize(std::min(Count(r.ReserveLeftCharCount), v.size()));
    // Works on the part kept by the step before: "ABCDE" with 3 at the left and 2 at the right
    // gives "ABC", then "BC".
    if (r.ReserveRightChar)
        v.erase(0, v.size() - std::min(Count(r.ReserveRightCharCount), v.size()));

    // Comes before the length rules because a change of case can change the length, as when "ß"
    // becomes "SS".
    if (r.Lower)
        v = QString::fromStdU32String(v).toLower().toStdU32String();
    else if (r.Upper)
        v = QString::fromStdU32String(v).toUpper().toStdU32String();

    if (r.MaxCapacityCtl && v.size() > Count(r.MaxCapacity)) {
        const std::size_t keep = Count(r.MaxCapacity);
        if (r.ReserveModeWhenMax == 1)
            v.erase(0, v.size() - keep);
        else
            v.resize(keep);
    }
    // Filling follows cutting, so a minimum above the maximum wins: with maximum 3, minimum 5 and
    // fill "0", "ABCDEF" becomes "ABC" and then "00ABC".
    if (r.MinCapacityCtl) {
        const std::size_t minimum = std::min<std::size_t>(Count(r.MinCapacity), kMaxFillLength);
        const std::u32string fill = ReadWideField(r.FillChar).toStdU32String();
        // An empty fill must be excluded, as the index below is taken modulo its length.
        if (v.size() < minimum && !fill.empty()) {
            std::u32string padding;
            // The fill starts with its first character on either side: "7" filled to 6 with "ab"
            // on the left gives "ababa7".
            for (std::size_t i = 0; padding.size() < minimum - v.size(); ++i)
                padding += fill[i % fill.size()];
            v = r.FillModeWhenMin == 1 ? v + padding : padding + v;
        }
    }
    return ReadWideField(r.Prefix) + QString::fromStdU32String(v) + ReadWideField(r.Suffix);
}

void StepSerial(SerialStruct& s)
{
    const int32_t frequency = std::max<int32_t>(1, s.ChangeFreq);
    if (s.ChangeCount < 1)
        s.ChangeCount = 1;
    // With a frequency of 3 the count goes 1, 2, 3 over two calls, and the third call sets it back
    // to 1 and steps the number.
    if (s.ChangeCount < frequency) {
        ++s.ChangeCount;
        return;
    }
    s.ChangeCount = 1;

    const QString text = ReadWideField(s.CurValue);
    const Counter counter = FindCounter(text);
    // Widened before the sign is dropped, because the smallest 32-bit value has no positive
    // counterpart in 32 bits. The direction comes from IncreaseDir alone.
    const int64_t step = s.IncreaseStep < 0 ? -int64_t(s.IncreaseStep) : int64_t(s.IncreaseStep);
    if (counter.start < 0 || step == 0)
        return;
    const bool up = s.IncreaseDir != 0;
    int64_t value = up ? counter.value + step : counter.value - step;

    if (s.AutoReset) {
        const Counter thresholdText = FindCounter(ReadWideField(s.ResetThStr));
        const int64_t threshold = thresholdText.start >= 0 ? thresholdText.value : s.ResetTh;
        // The threshold itself is still used: counting up by 1 to 100, the value 100 stands and
        // 101 resets.
        if (up ? value > threshold : value < threshold) {
            const QString resetText = ReadWideField(s.ResetValue);
            if (!resetText.isEmpty()) {
                // The reset text replaces the whole of CurValue, including the text around the
                // counter, and skips the width rules below.
                WriteWideField(s.CurValue, resetText);
                return;
            }
            // Goes on through the width rules: 1 in a counter of width 4 is written "0001".
            value = s.ResetOrginVal;
        }
    }

    if (s.KeepLength) {
        int64_t modulus = 1;
        for (qsizetype i = 0; i < counter.width; ++i)
            modulus *= 10;
        // The remainder keeps the sign of the dividend, hence the added modulus: for width 4, -1
        // becomes -1 + 10000 = 9999, and 10000 becomes 0.
        value = ((value % modulus) + modulus) % modulus;
    } else if (value < 0) {
        value = 0;
    }
    // The value is not negative here: its digits, zero-padded to the counter's width.
    const QString digits = QString::number(value).rightJustified(counter.width, QLatin1Char('0'));
    // Puts the new digits where the old ones stood: "AB0099-X" becomes "AB0100-X".
    WriteWideField(s.CurValue, text.left(counter.start) + digits + text.mid(counter.start + counter.width));
}

} // namespace pellanor::feedwel
