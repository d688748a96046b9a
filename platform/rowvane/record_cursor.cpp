/*
 * Moves a record number over rows held in memory and reads fields of the row it settled on.
 * Counting and selecting are separate: Increase changes only the counter, while field reads follow
 * current_, which UpdateRecord sets after checking CurRecord against the loaded rows. Newly set
 * records therefore have no current row until UpdateRecord runs. One mutex guards the records,
 * counter and current row, and the reading methods return copies that outlive a change of records.
 */
#include "platform/rowvane/record_cursor.h"

#include <algorithm>
#include <limits>

namespace rowvane {

namespace {

std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

char16_t AsciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
        return AsciiLower(x) == AsciiLower(y);
    });
}

} // namespace

void CountPrintedLabel(RecordCounter& counter)
{
    counter.ChangeCount = ClampToInt32(std::int64_t { counter.ChangeCount } + 1);
    // A ChangeFreq of zero or less counts as 1. With 3, two calls only raise ChangeCount and the
    // third moves the record.
    if (counter.ChangeCount < std::max(1, counter.ChangeFreq))
        return;
    counter.ChangeCount = 0;
    const bool backward = counter.IncreaseDir < 0;
    // Widened to 64 bits so that negating or adding a step near the int32 limits cannot overflow.
    // An IncreaseDir of 0 counts forward.
    const std::int64_t step = counter.IncreaseStep;
    const std::int64_t next = std::int64_t { counter.CurRecord } + (backward ? -step : step);
    // An overshoot is not carried over: from record 9 with step 5 and MaxLimit 12, next is 14 and
    // the record becomes ResetVal. Without AutoReset the number may leave the rows, and
    // UpdateRecord then finds no current one.
    if (counter.AutoReset != 0 && (backward ? next < 0 : next >= counter.MaxLimit))
        counter.CurRecord = counter.ResetVal;
    else
        counter.CurRecord = ClampToInt32(next);
}

void RecordCursor::SetRecords(std::shared_ptr<const RecordSet> records)
{
    std::lock_guard lock(mutex_);
    records_ = std::move(records);
    current_.reset();
}

void RecordCursor::ClearRecords()
{
    SetRecords(nullptr);
}

bool RecordCursor::HasRecords() const
{
    std::lock_guard lock(mutex_);
    return records_ != nullptr;
}

void RecordCursor::SetCounter(const RecordCounter& counter)
{
    std::lock_guard lock(mutex_);
    counter_ = counter;
}

RecordCounter RecordCursor::Counter() const
{
    std::lock_guard lock(mutex_);
    return counter_;
}

void RecordCursor::Increase()
{
    std::lock_guard lock(mutex_);
    CountPrintedLabel(counter_);
}

void RecordCursor::UpdateRecord()
{
    std::lock_guard lock(mutex_);
    current_.reset();
    if (records_ && counter_.CurRecord >= 0 && static_cast<std::size_t>(counter_.CurRecord) < records_->rows.RowCount())
        current_ = static_cast<std::size_t>(counter_.CurRecord);
}

void RecordCursor::Step()
{
    // Each call takes the mutex itself; it is not recursive, so it must not be held here.
    Increase();
    UpdateRecord();
}

std::optional<std::size_t> RecordCursor::CurrentRow() const
{
    std::lock_guard lock(mutex_);
    return current_;
}

std::vector<std::u16string> RecordCursor::FieldNames() const
{
    std::lock_guard lock(mutex_);
    return records_ ? records_->fieldNames : std::vector<std::u16string> {};
}

std::size_t RecordCursor::RowCount() const
{
    std::lock_guard lock(mutex_);
    return records_ ? records_->rows.RowCount() : 0;
}

std::u16string RecordCursor::FieldValue(std::u16string_view field) const
{
    std::lock_guard lock(mutex_);
    if (!records_ || !current_)
        return std::u16string(kNoValue);
    const auto& names = records_->fieldNames;
    // With fields Name and NAME, asking for NAME finds the second, while asking for name falls
    // back to the first.
    auto found = std::find(names.begin(), names.end(), field);
    if (found == names.end())
        found = std::find_if(
            names.begin(), names.end(), [&](const std::u16string& name) { return SameIgnoringAsciiCase(name, field); });
    if (found == names.end())
        return std::u16string(kNoValue);
    return std::u16string(records_->rows.Cell(*current_, static_cast<std::size_t>(found - names.begin())));
}

std::u16string RecordCursor::FieldValue(std::size_t index) const
{
    std::lock_guard lock(mutex_);
    if (!records_ || !current_ || index >= records_->fieldNames.size())
        return std::u16string(kNoValue);
    return std::u16string(records_->rows.Cell(*current_, index));
}

} // namespace rowvane
