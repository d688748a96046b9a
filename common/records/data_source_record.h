#pragma once
// One data source of a text, barcode or RFID component: the 10300-byte
// DataSourceRecord with its post-processing settings, and the one
// kind-specific sub-record it owns. The byte layouts are fixed (label files
// store them whole and the data-source library exchanges them whole).
//
// In memory a record lives in a DataSource, which owns its sub-record. The
// ten reference slots of the record are 32-bit words that are kept 0 and
// never followed; the sub-record is held beside the record.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

namespace pellanor {

// Values of DataSourceRecord::DsKind.
enum DsKind : int32_t {
    DSKIND_SCREEN = 7, // fixed text typed in the design
    DSKIND_DATABASE = 8, // a field of the current database record
    DSKIND_DATE = 9, // the date, with a format and an offset
    DSKIND_TIME = 10, // the time, with a format and an offset
    DSKIND_OBJECT = 11, // the content of another component
    DSKIND_KIND12 = 12, // no page creates it; an all-zero sub-record
    DSKIND_SERIAL = 13, // a serial number
    DSKIND_AICODE = 14, // a GS1 application identifier
    DSKIND_KEYBOARD = 15, // a value typed in when printing
    DSKIND_EXCEL = 16, // a spreadsheet cell
};

constexpr int32_t kFirstDsKind = DSKIND_SCREEN;
constexpr int32_t kLastDsKind = DSKIND_EXCEL;

struct DataSourceRecord {
    int32_t DsKind;
    int32_t FieldId;
    char16_t SharedComponentName[80];
    char16_t ObjContent[4096];
    int32_t TrimLeftSpace;
    int32_t TrimRightSpace;
    int32_t CutLeftChar;
    int32_t CutLeftCharCount;
    int32_t CutRightChar;
    int32_t CutRightCharCount;
    int32_t ReserveLeftChar;
    int32_t ReserveLeftCharCount;
    int32_t ReserveRightChar;
    int32_t ReserveRightCharCount;
    int32_t Upper;
    int32_t Lower;
    int32_t MinCapacityCtl;
    int32_t AlarmWhenMin;
    int32_t MinCapacity;
    int32_t MaxCapacityCtl;
    int32_t AlarmWhenMax;
    int32_t MaxCapacity;
    int32_t ReserveModeWhenMax; // 0 keeps the left part, 1 the right part
    int32_t FillModeWhenMin; // 0 fills on the left, 1 on the right
    char16_t FillChar[16];
    char16_t Prefix[16];
    char16_t Suffix[16];
    uint8_t Reserved1[196];
    // References to the sub-record, one slot per kind: always 0 here.
    uint32_t SerialRef;
    uint32_t DatabaseRef;
    uint32_t DateRef;
    uint32_t TimeRef;
    uint32_t ObjectRef;
    uint32_t ScreenRef;
    uint32_t Kind12Ref;
    uint32_t AiCodeRef;
    uint32_t KeyboardRef;
    uint32_t ExcelRef;
    uint8_t Reserved2[1528];
};

struct ScreenStruct {
    static constexpr int32_t kKind = DSKIND_SCREEN;
    char16_t String[2836];
};

struct DatabaseStruct {
    static constexpr int32_t kKind = DSKIND_DATABASE;
    uint32_t ConnectionHandle; // run-time database connection; 0 in files
    char16_t DbAlias[128];
    int32_t DbType;
    char16_t Source[512];
    char16_t DbName[128];
    char16_t UsedTables[256];
    char16_t Condition[256];
    char16_t SqlString[512];
    char16_t DbField[128];
    int32_t Hdr;
    int32_t CurRecord;
    int32_t IncreaseDir;
    int32_t MaxLimit;
    int32_t ResetVal;
    int32_t IncreaseStep;
    int32_t ChangeFreq;
    int32_t ChangeCount;
    int32_t AutoReset;
    uint8_t Reserved[1576];
};

struct DateStruct {
    static constexpr int32_t kKind = DSKIND_DATE;
    char16_t DateType[64];
    int32_t EnShift;
    int32_t Shift;
    int32_t ShiftUnit; // 0 year, 1 month, 2 day
    uint8_t Reserved[1576];
};

struct TimeStruct {
    static constexpr int32_t kKind = DSKIND_TIME;
    char16_t TimeType[64];
    int32_t EnShift;
    int32_t Shift;
    int32_t ShiftUnit; // 0 hour, 1 minute, 2 second
    uint8_t Reserved[1576];
};

struct ObjectStruct {
    static constexpr int32_t kKind = DSKIND_OBJECT;
    char16_t ObjectName[128];
    uint32_t ManagerLink; // data-source manager handle of that component; 0 in files
    int32_t IncreaseDir;
    int32_t IncreaseStep;
    int32_t IsAutoReset;
    int32_t ResetTh;
    int32_t ResetOrginVal;
    int32_t ChangeFreq;
    uint8_t Reserved[1576];
};

struct Kind12Struct {
    static constexpr int32_t kKind = DSKIND_KIND12;
    uint8_t Bytes[1860];
};

struct SerialStruct {
    static constexpr int32_t kKind = DSKIND_SERIAL;
    char16_t CurValue[128];
    char16_t ResetThStr[128];
    char16_t ResetValue[128];
    int32_t IncreaseDir; // 1 counts up, 0 counts down
    int32_t IncreaseStep;
    int32_t AutoReset;
    int32_t ResetTh;
    int32_t ResetOrginVal;
    int32_t ChangeFreq;
    int32_t ChangeCount;
    int32_t KeepLength;
    uint8_t Reserved[1572];
};

struct AiCodeStruct {
    static constexpr int32_t kKind = DSKIND_AICODE;
    char16_t AiCode[10];
    char16_t Description[100];
    char16_t Sample[50];
};

struct KeyboardStruct {
    static constexpr int32_t kKind = DSKIND_KEYBOARD;
    char16_t Content[1024]; // the sample, and at print time the typed value
    char16_t Prompt[128];
};

struct ExcelStruct {
    static constexpr int32_t kKind = DSKIND_EXCEL;
    char16_t ExcelPath[128];
    int32_t ExcelX; // column, from 1
    int32_t ExcelY; // row, from 1
    char16_t ExcelContent[2704];
};

static_assert(sizeof(DataSourceRecord) == 10300);
static_assert(offsetof(DataSourceRecord, ObjContent) == 168);
static_assert(offsetof(DataSourceRecord, TrimLeftSpace) == 8360);
static_assert(offsetof(DataSourceRecord, MinCapacityCtl) == 8408);
static_assert(offsetof(DataSourceRecord, FillModeWhenMin) == 8436);
static_assert(offsetof(DataSourceRecord, FillChar) == 8440);
static_assert(offsetof(DataSourceRecord, Prefix) == 8472);
static_assert(offsetof(DataSourceRecord, Suffix) == 8504);
static_assert(offsetof(DataSourceRecord, Reserved1) == 8536);
static_assert(offsetof(DataSourceRecord, SerialRef) == 8732);
static_assert(offsetof(DataSourceRecord, ScreenRef) == 8752);
static_assert(offsetof(DataSourceRecord, ExcelRef) == 8768);
static_assert(offsetof(DataSourceRecord, Reserved2) == 8772);

static_assert(sizeof(ScreenStruct) == 5672);
static_assert(sizeof(DatabaseStruct) == 5460);
static_assert(offsetof(DatabaseStruct, DbAlias) == 4);
static_assert(offsetof(DatabaseStruct, DbType) == 260);
static_assert(offsetof(DatabaseStruct, Source) == 264);
static_assert(offsetof(DatabaseStruct, DbName) == 1288);
static_assert(offsetof(DatabaseStruct, UsedTables) == 1544);
static_assert(offsetof(DatabaseStruct, Condition) == 2056);
static_assert(offsetof(DatabaseStruct, SqlString) == 2568);
static_assert(offsetof(DatabaseStruct, DbField) == 3592);
static_assert(offsetof(DatabaseStruct, Hdr) == 3848);
static_assert(offsetof(DatabaseStruct, AutoReset) == 3880);
static_assert(sizeof(DateStruct) == 1716 && sizeof(TimeStruct) == 1716);
static_assert(offsetof(DateStruct, EnShift) == 128 && offsetof(DateStruct, ShiftUnit) == 136);
static_assert(offsetof(TimeStruct, EnShift) == 128 && offsetof(TimeStruct, ShiftUnit) == 136);
static_assert(sizeof(ObjectStruct) == 1860);
static_assert(offsetof(ObjectStruct, ManagerLink) == 256);
static_assert(offsetof(ObjectStruct, ChangeFreq) == 280);
static_assert(sizeof(Kind12Struct) == 1860);
static_assert(sizeof(SerialStruct) == 2372);
static_assert(offsetof(SerialStruct, ResetThStr) == 256);
static_assert(offsetof(SerialStruct, ResetValue) == 512);
static_assert(offsetof(SerialStruct, IncreaseDir) == 768);
static_assert(offsetof(SerialStruct, KeepLength) == 796);
static_assert(sizeof(AiCodeStruct) == 320);
static_assert(offsetof(AiCodeStruct, Description) == 20 && offsetof(AiCodeStruct, Sample) == 220);
static_assert(sizeof(KeyboardStruct) == 2304);
static_assert(offsetof(KeyboardStruct, Prompt) == 2048);
static_assert(sizeof(ExcelStruct) == 5672);
static_assert(offsetof(ExcelStruct, ExcelX) == 256 && offsetof(ExcelStruct, ExcelContent) == 264);

// Byte size of the sub-record of a kind; 0 for a value outside 7 to 16.
std::size_t SubRecordSize(int32_t kind);

// Byte offset in DataSourceRecord of the reference slot of a kind; 0 for a
// value outside 7 to 16.
std::size_t SubRecordSlotOffset(int32_t kind);

// A DataSourceRecord in memory with the one sub-record it owns. A record of a
// kind from 7 to 16 always has the sub-record of its kind; a record of any
// other kind has none. Copies are deep: a copy shares nothing with the
// original. The reference slots of the record are kept 0.
class DataSource {
public:
    // A record of 10300 zero bytes of kind 0 without a sub-record.
    DataSource();
    // A zeroed record of the kind with a new sub-record (see ChangeKind).
    explicit DataSource(int32_t kind);
    // A copy of a record and of sub-record bytes read for it. The sub-record
    // takes at most its size from the bytes; what is missing stays zero.
    DataSource(const DataSourceRecord& record, std::span<const std::byte> subRecord);

    DataSource(const DataSource& other);
    DataSource& operator=(const DataSource& other);
    // A moved-from DataSource is left as a record of kind 0 without a sub-record.
    DataSource(DataSource&&) noexcept;
    DataSource& operator=(DataSource&&) noexcept;
    ~DataSource();

    const DataSourceRecord& Record() const { return m_record; }
    // The record to edit in place. Its DsKind must be changed through
    // ChangeKind only; the reference slots are cleared again on every copy.
    DataSourceRecord& Record()
    {
        m_objContentClearFrom = std::size(m_record.ObjContent); // whatever the caller writes
        return m_record;
    }
    int32_t Kind() const { return m_record.DsKind; }

    // Stores a text in ObjContent as WriteWideField does. A content stored
    // again after one stored here clears only what the earlier one took,
    // unless the record was handed out for editing in between.
    bool StoreObjContent(std::u16string_view text);

    // Releases the sub-record, sets DsKind and creates a fresh sub-record of
    // the new kind: zero bytes, with the creation values of a serial number
    // ("0001", step 1, counting up, threshold 1000, frequency 1) and of a
    // spreadsheet cell (column 1, row 1).
    void ChangeKind(int32_t kind);

    // The sub-record as bytes (empty without one).
    std::span<const std::byte> SubRecordBytes() const;
    std::span<std::byte> SubRecordBytes();

    // Whether the record and the sub-record hold the same bytes as other's:
    // then a copy of other would change nothing.
    bool HasSameBytes(const DataSource& other) const;

    // The sub-record as its struct, or null when the record is of another kind.
    template <class Sub>
    Sub* Get()
    {
        return Kind() == Sub::kKind && m_subSize == sizeof(Sub) ? reinterpret_cast<Sub*>(m_sub.get()) : nullptr;
    }
    template <class Sub>
    const Sub* Get() const
    {
        return Kind() == Sub::kKind && m_subSize == sizeof(Sub) ? reinterpret_cast<const Sub*>(m_sub.get()) : nullptr;
    }

private:
    void AllocateSubRecord();

    DataSourceRecord m_record;
    std::unique_ptr<std::byte[]> m_sub;
    std::size_t m_subSize = 0; // bytes held by m_sub, whatever DsKind says now
    // ObjContent holds only NULs from this unit on, as far as this object knows.
    std::size_t m_objContentClearFrom = std::size(m_record.ObjContent);
};

// A component's ordered list of data sources; the list owns its entries.
using DataSourceList = std::vector<DataSource>;

} // namespace pellanor
