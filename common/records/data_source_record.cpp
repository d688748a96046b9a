/*
 * Holds a data source as a fixed-layout record plus one heap block whose size follows from the
 * record's DsKind. InfoOf is the single table behind sizes and slot offsets, and AllocateSubRecord
 * uses it to create a zeroed block whenever a kind is set or bytes are loaded. Copies duplicate
 * the block, while moves hand it over and leave the source with kind 0. A mark kept beside the
 * record tracks how much of ObjContent may hold old text, so each way of filling the record must
 * also leave that mark correct.
 */
#include "common/records/data_source_record.h"

#include "common/text/wide_field.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pellanor {

namespace {

struct KindInfo {
    std::size_t size;
    std::size_t slotOffset;
};

// A new kind needs a case here, or it gets size 0 and therefore no sub-record. DSKIND_DATE, for
// example, gives 1716 bytes and slot offset 8740.
KindInfo InfoOf(int32_t kind)
{
    switch (kind) {
    case DSKIND_SCREEN: return { sizeof(ScreenStruct), offsetof(DataSourceRecord, ScreenRef) };
    case DSKIND_DATABASE: return { sizeof(DatabaseStruct), offsetof(DataSourceRecord, DatabaseRef) };
    case DSKIND_DATE: return { sizeof(DateStruct), offsetof(DataSourceRecord, DateRef) };
    case DSKIND_TIME: return { sizeof(TimeStruct), offsetof(DataSourceRecord, TimeRef) };
    case DSKIND_OBJECT: return { sizeof(ObjectStruct), offsetof(DataSourceRecord, ObjectRef) };
    case DSKIND_KIND12: return { sizeof(Kind12Struct), offsetof(DataSourceRecord, Kind12Ref) };
    case DSKIND_SERIAL: return { sizeof(SerialStruct), offsetof(DataSourceRecord, SerialRef) };
    case DSKIND_AICODE: return { sizeof(AiCodeStruct), offsetof(DataSourceRecord, AiCodeRef) };
    case DSKIND_KEYBOARD: return { sizeof(KeyboardStruct), offsetof(DataSourceRecord, KeyboardRef) };
    case DSKIND_EXCEL: return { sizeof(ExcelStruct), offsetof(DataSourceRecord, ExcelRef) };
    default: return { 0, 0 };
    }
}

void ClearReferenceSlots(DataSourceRecord& record)
{
    record.SerialRef = record.DatabaseRef = record.DateRef = record.TimeRef = record.ObjectRef = 0;
    record.ScreenRef = record.Kind12Ref = record.AiCodeRef = record.KeyboardRef = record.ExcelRef = 0;
}

} // namespace

std::size_t SubRecordSize(int32_t kind)
{
    return InfoOf(kind).size;
}

std::size_t SubRecordSlotOffset(int32_t kind)
{
    return InfoOf(kind).slotOffset;
}

DataSource::DataSource() : m_objContentClearFrom(0) // all NULs
{
    std::memset(&m_record, 0, sizeof m_record);
}

DataSource::DataSource(int32_t kind) : DataSource()
{
    ChangeKind(kind);
}

// The ObjContent mark keeps its default of 4096 here, because nothing is known about what follows
// the text in the incoming record.
DataSource::DataSource(const DataSourceRecord& record, std::span<const std::byte> subRecord)
{
    std::memcpy(&m_record, &record, sizeof m_record);
    ClearReferenceSlots(m_record);
    AllocateSubRecord();
    auto sub = SubRecordBytes();
    // For a date (1716 bytes), 100 input bytes leave the last 1616 zero, and 6000 input bytes are
    // cut to the first 1716.
    std::copy_n(subRecord.begin(), std::min(subRecord.size(), sub.size()), sub.begin());
}

DataSource::DataSource(const DataSource& other) : m_objContentClearFrom(other.m_objContentClearFrom)
{
    std::memcpy(&m_record, &other.m_record, sizeof m_record);
    ClearReferenceSlots(m_record);
    const auto from = other.SubRecordBytes();
    m_subSize = SubRecordSize(m_record.DsKind);
    // The sizes differ if DsKind was edited through Record() after the block was made; the path
    // below then allocates by the new kind and copies what fits.
    if (m_subSize && from.size() == m_subSize) {
        // Copied whole: no need to clear it first.
        m_sub = std::make_unique_for_overwrite<std::byte[]>(m_subSize);
        std::copy_n(from.begin(), m_subSize, m_sub.get());
        return;
    }
    AllocateSubRecord();
    auto to = SubRecordBytes();
    std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
}

DataSource& DataSource::operator=(const DataSource& other)
{
    if (this != &other) {
        // The copy is completed first, so a failed allocation leaves this object unchanged; the
        // move that follows cannot throw.
        DataSource copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DataSource::DataSource(DataSource&& other) noexcept : m_objContentClearFrom(other.m_objContentClearFrom)
{
    std::memcpy(&m_record, &other.m_record, sizeof m_record);
    m_sub = std::move(other.m_sub);
    m_subSize = std::exchange(other.m_subSize, 0);
    // Kind 0 matches the block just given away, so the source again has no sub-record for its
    // kind.
    other.m_record.DsKind = 0;
}

DataSource& DataSource::operator=(DataSource&& other) noexcept
{
    if (this != &other) {
        std::memcpy(&m_record, &other.m_record, sizeof m_record);
        m_objContentClearFrom = other.m_objContentClearFrom;
        m_sub = std::move(other.m_sub);
        m_subSize = std::exchange(other.m_subSize, 0);
        other.m_record.DsKind = 0;
    }
    return *this;
}

DataSource::~DataSource() = default;

void DataSource::AllocateSubRecord()
{
    // Reads DsKind, so the kind must be set before the call. Any earlier block is replaced.
    m_subSize = SubRecordSize(m_record.DsKind);
    m_sub = m_subSize ? std::make_unique<std::byte[]>(m_subSize) : nullptr; // value-initialised: zero bytes
}

bool DataSource::StoreObjContent(std::u16string_view text)
{
    return WriteWideField(m_record.ObjContent, std::size(m_record.ObjContent), text, m_objContentClearFrom);
}

// Spans and pointers obtained earlier from SubRecordBytes or Get dangle afterwards, even if the
// kind is the same. The other record fields, ObjContent included, keep their values.
void DataSource::ChangeKind(int32_t kind)
{
    m_sub.reset();
    m_subSize = 0;
    ClearReferenceSlots(m_record);
    m_record.DsKind = kind;
    AllocateSubRecord();
    // Get returns null unless both kind and size match, so each block of defaults runs only for
    // its own kind.
    if (auto* serial = Get<SerialStruct>()) {
        WriteWideField(serial->CurValue, std::size(serial->CurValue), u"0001");
        serial->IncreaseDir = 1;
        serial->IncreaseStep = 1;
        serial->AutoReset = 0;
        serial->ResetTh = 1000;
        serial->ResetOrginVal = 0;
        serial->ChangeFreq = 1;
        serial->ChangeCount = 1;
        serial->KeepLength = 0;
    }
    if (auto* excel = Get<ExcelStruct>()) {
        excel->ExcelX = 1;
        excel->ExcelY = 1;
    }
}

std::span<const std::byte> DataSource::SubRecordBytes() const
{
    if (!m_sub)
        return {};
    return { m_sub.get(), m_subSize };
}

std::span<std::byte> DataSource::SubRecordBytes()
{
    if (!m_sub)
        return {};
    return { m_sub.get(), m_subSize };
}

bool DataSource::HasSameBytes(const DataSource& other) const
{
    const auto sub = SubRecordBytes();
    const auto otherSub = other.SubRecordBytes();
    // Comparing the records also compares DsKind, which separates kinds of equal size such as date
    // and time. Bytes after a text's terminator count too, but the ObjContent mark does not. The
    // empty test keeps null pointers out of memcmp.
    return std::memcmp(&m_record, &other.m_record, sizeof m_record) == 0 && sub.size() == otherSub.size()
        && (sub.empty() || std::memcmp(sub.data(), otherSub.data(), sub.size()) == 0);
}

} // namespace pellanor
