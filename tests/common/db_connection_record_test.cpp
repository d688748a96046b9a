/*
 * Pins the byte layout of DbConnectionRecord and the AdoDbStruct description that MakeAdoDbStruct
 * builds from it. The helpers read integers, texts and zero ranges straight from raw offsets, so
 * the checks do not depend on the member names being in the right place. The tests go from the
 * defaults of a new record, through a filled record and its description, to a text field without a
 * terminator.
 */
#include "common/records/db_connection_record.h"

#include "common/text/wide_field.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using pellanor::AdoDbStruct;
using pellanor::DbConnectionRecord;

std::int32_t Int32At(const void* base, std::size_t offset)
{
    std::int32_t value;
    std::memcpy(&value, static_cast<const char*>(base) + offset, 4);
    return value;
}

// The offset is counted in bytes but the capacity in UTF-16 units, so a field of 128 units spans
// 256 bytes.
std::u16string TextAt(const void* base, std::size_t offset, std::size_t capacity)
{
    return pellanor::ReadWideFieldU16(
        reinterpret_cast<const char16_t*>(static_cast<const char*>(base) + offset), capacity);
}

// Tests the half-open range from, to; an empty range counts as zero.
bool ZeroBytes(const void* base, std::size_t from, std::size_t to)
{
    const auto* bytes = static_cast<const unsigned char*>(base);
    for (std::size_t i = from; i < to; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

TEST(DbConnectionRecord, NewRecordIsZeroWithTheCounterDefaults)
{
    const DbConnectionRecord record = pellanor::NewDbConnectionRecord();
    // This range, the six counters and the range from 5412 to the end meet without gaps, so each
    // byte of the record is checked.
    EXPECT_TRUE(ZeroBytes(&record, 0, 5388));
    EXPECT_EQ(Int32At(&record, 5388), 0); // CurRecord
    EXPECT_EQ(Int32At(&record, 5392), 1); // IncreaseDir
    EXPECT_EQ(Int32At(&record, 5396), 100000); // MaxLimit
    EXPECT_EQ(Int32At(&record, 5400), 0); // ResetVal
    EXPECT_EQ(Int32At(&record, 5404), 1); // IncreaseStep
    EXPECT_EQ(Int32At(&record, 5408), 1); // ChangeFreq
    EXPECT_TRUE(ZeroBytes(&record, 5412, sizeof record));
}

TEST(DbConnectionRecord, DescriptionTakesEveryFieldAtItsOffset)
{
    DbConnectionRecord record = pellanor::NewDbConnectionRecord();
    record.AdoHandle = 77;
    record.DbType = pellanor::DbKindExcel;
    pellanor::WriteWideField(record.DbAlias, QStringLiteral("货品"));
    pellanor::WriteWideField(record.Source, QStringLiteral("/data/items.xlsx"));
    pellanor::WriteWideField(record.DbName, QStringLiteral("db"));
    pellanor::WriteWideField(record.UsedTables, QStringLiteral("A$;B$;"));
    pellanor::WriteWideField(record.Condition, QStringLiteral("cond"));
    pellanor::WriteWideField(record.SqlString, QStringLiteral("Select * from [A$],[B$]"));
    pellanor::WriteWideField(record.DbField, QStringLiteral("Cut"));
    record.Hdr = 1;
    // The first six counters all differ (5, -1, 40, 3, 2, 4), so two swapped fields would show in
    // the description.
    record.CurRecord = 5;
    record.IncreaseDir = -1;
    record.MaxLimit = 40;
    record.ResetVal = 3;
    record.IncreaseStep = 2;
    record.ChangeFreq = 4;
    record.ChangeCount = 1;
    record.AutoReset = 1;
    // Filled with a visible value so that any reserved byte reaching the description breaks the
    // zero checks below.
    std::memset(record.Reserved1, 0xAB, sizeof record.Reserved1);

    // The stored record, at the offsets files rely on.
    EXPECT_EQ(Int32At(&record, 0), 77);
    // The alias starts at 8 and takes 128 units, or 256 bytes, which puts Source at 264.
    EXPECT_EQ(TextAt(&record, 8, 128), u"货品");
    EXPECT_EQ(TextAt(&record, 264, 512), u"/data/items.xlsx");
    EXPECT_EQ(TextAt(&record, 1544, 256), u"A$;B$;");
    EXPECT_EQ(TextAt(&record, 2568, 512), u"Select * from [A$],[B$]");
    EXPECT_EQ(TextAt(&record, 3592, 128), u"Cut");
    EXPECT_EQ(Int32At(&record, 3848), 1);
    EXPECT_EQ(Int32At(&record, 5416), 1);

    const AdoDbStruct description = pellanor::MakeAdoDbStruct(record);
    // The description has its own order: type first, then source, database name and alias, so the
    // record cannot simply be copied across as a block.
    EXPECT_EQ(Int32At(&description, 0), pellanor::DbKindExcel);
    EXPECT_EQ(TextAt(&description, 4, 512), u"/data/items.xlsx");
    EXPECT_EQ(TextAt(&description, 1028, 128), u"db");
    EXPECT_EQ(TextAt(&description, 1284, 128), u"货品");
    EXPECT_EQ(TextAt(&description, 1540, 256), u"A$;B$;");
    EXPECT_EQ(TextAt(&description, 2052, 256), u"cond");
    EXPECT_EQ(TextAt(&description, 3588, 128), u"Cut");
    EXPECT_EQ(Int32At(&description, 3844), 1);
    const std::int32_t counters[] = { 5, -1, 40, 3, 2, 4, 1, 1 };
    // The eight counters lie side by side in the order they were set above: 3848 for i = 0 up to
    // 3876 for i = 7, which ends at 3880 where the next zero check begins.
    for (std::size_t i = 0; i < std::size(counters); ++i)
        EXPECT_EQ(Int32At(&description, 3848 + 4 * i), counters[i]) << "counter " << i;
    // The stored query is not handed over, nor anything of the reserved bytes.
    EXPECT_TRUE(ZeroBytes(&description, 2564, 3588));
    EXPECT_TRUE(ZeroBytes(&description, 3880, sizeof description));
    // Texts end at their terminator: nothing after it is copied.
    EXPECT_TRUE(ZeroBytes(&description, 4 + 2 * 16, 1028));
}

TEST(DbConnectionRecord, FullTextFieldIsHandedOverTerminated)
{
    DbConnectionRecord record = pellanor::NewDbConnectionRecord();
    // All 512 units are used and no terminator is left, as a record read from a file may have it.
    std::fill(std::begin(record.Source), std::end(record.Source), u'x');
    const AdoDbStruct description = pellanor::MakeAdoDbStruct(record);
    // One unit is given up for the terminator: 511 characters survive and index 511 holds 0.
    EXPECT_EQ(TextAt(&description, 4, 512), std::u16string(511, u'x'));
    EXPECT_EQ(description.Source[511], 0);
    EXPECT_TRUE(ZeroBytes(&description, 1028, 1284)); // DbName untouched by the long text
}

} // namespace
