#pragma once
// One database connection of a label (stored whole in label files) and the
// description the database library receives for it.
#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace pellanor {

// Kinds of database a connection can name.
enum DbKind : std::int32_t {
    DbKindAccess = 100,
    DbKindExcel = 101,
    DbKindSqlServer = 102,
    DbKindOracle = 103,
    DbKindOleDb = 104,
    DbKindUdl = 105,
    DbKindOdbc = 106,
    DbKindText = 107,
};

struct DbConnectionRecord {
    std::int32_t AdoHandle; // run-time handle of the connection; stale in a file
    std::int32_t DbType; // DbKind
    char16_t DbAlias[128]; // the name the user gave the connection
    char16_t Source[512]; // file path, or the connection text of a server
    char16_t DbName[128];
    char16_t UsedTables[256]; // tables, each followed by ";"; text files: the delimiter
    char16_t Condition[256];
    char16_t SqlString[512]; // the query the wizard built (never executed as stored)
    char16_t DbField[128]; // the field that drives the cutter
    std::int32_t Hdr; // text files: 1 when the first line holds the field names
    std::uint8_t Reserved1[1536];
    std::int32_t CurRecord; // current record, counted from 0
    std::int32_t IncreaseDir; // 1 forward, -1 backward
    std::int32_t MaxLimit; // record at which stepping resets
    std::int32_t ResetVal; // record after a reset
    std::int32_t IncreaseStep; // records per step
    std::int32_t ChangeFreq; // printed labels per step
    std::int32_t ChangeCount; // printed labels counted towards the next step
    std::int32_t AutoReset; // 1 resets at MaxLimit
    std::uint8_t Reserved2[44];
};

// The description handed to the database library. Bytes not named here are
// zero. AutoReset travels in a slot of the otherwise unused tail, so that an
// automatic reset set on a connection takes effect.
struct AdoDbStruct {
    std::int32_t DbType;
    char16_t Source[512];
    char16_t DbName[128];
    char16_t DbAlias[128];
    char16_t UsedTables[256];
    char16_t Condition[256];
    std::uint8_t Unused1[1024];
    char16_t DbField[128];
    std::int32_t Hdr;
    std::int32_t CurRecord;
    std::int32_t IncreaseDir;
    std::int32_t MaxLimit;
    std::int32_t ResetVal;
    std::int32_t IncreaseStep;
    std::int32_t ChangeFreq;
    std::int32_t ChangeCount;
    std::int32_t AutoReset;
    std::uint8_t Unused2[1576];
};

static_assert(std::endian::native == std::endian::little, "records are stored little-endian byte for byte");
static_assert(std::is_trivially_copyable_v<DbConnectionRecord> && std::is_standard_layout_v<DbConnectionRecord>);
static_assert(sizeof(DbConnectionRecord) == 5464);
static_assert(offsetof(DbConnectionRecord, DbType) == 4);
static_assert(offsetof(DbConnectionRecord, DbAlias) == 8);
static_assert(offsetof(DbConnectionRecord, Source) == 264);
static_assert(offsetof(DbConnectionRecord, DbName) == 1288);
static_assert(offsetof(DbConnectionRecord, UsedTables) == 1544);
static_assert(offsetof(DbConnectionRecord, Condition) == 2056);
static_assert(offsetof(DbConnectionRecord, SqlString) == 2568);
static_assert(offsetof(DbConnectionRecord, DbField) == 3592);
static_assert(offsetof(DbConnectionRecord, Hdr) == 3848);
static_assert(offsetof(DbConnectionRecord, Reserved1) == 3852);
static_assert(offsetof(DbConnectionRecord, CurRecord) == 5388);
static_assert(offsetof(DbConnectionRecord, IncreaseDir) == 5392);
static_assert(offsetof(DbConnectionRecord, MaxLimit) == 5396);
static_assert(offsetof(DbConnectionRecord, ResetVal) == 5400);
static_assert(offsetof(DbConnectionRecord, IncreaseStep) == 5404);
static_assert(offsetof(DbConnectionRecord, ChangeFreq) == 5408);
static_assert(offsetof(DbConnectionRecord, ChangeCount) == 5412);
static_assert(offsetof(DbConnectionRecord, AutoReset) == 5416);
static_assert(offsetof(DbConnectionRecord, Reserved2) == 5420);

static_assert(std::is_trivially_copyable_v<AdoDbStruct> && std::is_standard_layout_v<AdoDbStruct>);
static_assert(sizeof(AdoDbStruct) == 5456);
static_assert(offsetof(AdoDbStruct, Source) == 4);
static_assert(offsetof(AdoDbStruct, DbName) == 1028);
static_assert(offsetof(AdoDbStruct, DbAlias) == 1284);
static_assert(offsetof(AdoDbStruct, UsedTables) == 1540);
static_assert(offsetof(AdoDbStruct, Condition) == 2052);
static_assert(offsetof(AdoDbStruct, DbField) == 3588);
static_assert(offsetof(AdoDbStruct, Hdr) == 3844);
static_assert(offsetof(AdoDbStruct, CurRecord) == 3848);
static_assert(offsetof(AdoDbStruct, ChangeCount) == 3872);
static_assert(offsetof(AdoDbStruct, AutoReset) == 3876);

// A zero-filled record with the defaults of a newly made connection:
// IncreaseDir 1, MaxLimit 100000, IncreaseStep 1, ChangeFreq 1.
DbConnectionRecord NewDbConnectionRecord();

// The description of a record: zero-filled, then every named field copied
// (texts up to their terminator, which is always stored).
AdoDbStruct MakeAdoDbStruct(const DbConnectionRecord& record);

} // namespace pellanor
