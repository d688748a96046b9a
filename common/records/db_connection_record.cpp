/*
 * Makes new database connection records and translates a stored record into the description for
 * the database library. Both functions zero a local structure, fill in its fields and return it by
 * value; neither keeps any state.
 */
#include "common/records/db_connection_record.h"

#include "common/text/wide_field.h"

#include <cstring>

namespace pellanor {

DbConnectionRecord NewDbConnectionRecord()
{
    DbConnectionRecord record;
    // Clearing the whole object also zeroes the reserved bytes, so a stored record carries no
    // leftover memory.
    std::memset(&record, 0, sizeof record);
    record.IncreaseDir = 1;
    record.MaxLimit = 100000;
    record.IncreaseStep = 1;
    record.ChangeFreq = 1;
    return record;
}

namespace {

// Both capacities are deduced from the array types, so a length cannot disagree with its buffer.
template <std::size_t To, std::size_t From>
void CopyText(char16_t (&to)[To], const char16_t (&from)[From])
{
    WriteWideField(to, To, ReadWideFieldU16(from, From));
}

} // namespace

AdoDbStruct MakeAdoDbStruct(const DbConnectionRecord& record)
{
    // The two layouts differ (Source lies at offset 264 in the record but at 4 here), so fields
    // are copied one by one. AdoHandle and SqlString have no counterpart and are left out.
    AdoDbStruct description;
    std::memset(&description, 0, sizeof description);
    description.DbType = record.DbType;
    CopyText(description.Source, record.Source);
    CopyText(description.DbName, record.DbName);
    CopyText(description.DbAlias, record.DbAlias);
    CopyText(description.UsedTables, record.UsedTables);
    CopyText(description.Condition, record.Condition);
    CopyText(description.DbField, record.DbField);
    description.Hdr = record.Hdr;
    description.CurRecord = record.CurRecord;
    description.IncreaseDir = record.IncreaseDir;
    description.MaxLimit = record.MaxLimit;
    description.ResetVal = record.ResetVal;
    description.IncreaseStep = record.IncreaseStep;
    description.ChangeFreq = record.ChangeFreq;
    description.ChangeCount = record.ChangeCount;
    description.AutoReset = record.AutoReset;
    return description;
}

} // namespace pellanor
