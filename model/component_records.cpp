/*
 * Turns components into stored records and back. Saving writes a kind tag, a length word and the
 * attribute record, then data sources for texts and barcodes or the source block and image for
 * pictures. Loading starts at the length word and must read the fields in the order they were
 * written. VisitManager picks the function for the manager's kind. Shapes and pictures are read
 * into a temporary manager first, while the text and barcode readers fill their target directly.
 */
#include "model/component_records.h"

#include "model/managers.h"

#include <cstring>

namespace pellanor {

using namespace elemiq;

namespace {

constexpr std::uint32_t kDataSourceRecordSize = sizeof(DataSourceRecord);
// Length word, record and sub-record length word: the least an entry takes.
constexpr std::size_t kSmallestSourceEntry = 4 + sizeof(DataSourceRecord) + 4;

// The kinds once written without a sub-record.
bool MayLackSubRecord(std::int32_t kind)
{
    return kind == DSKIND_KIND12 || kind == DSKIND_KEYBOARD || SubRecordSize(kind) == 0;
}

template <class Record>
bool ReadLengthAndRecord(ByteReader& in, Record& record)
{
    std::uint32_t length = 0;
    if (!in.ReadU32(length) || length != sizeof(Record))
        return false;
    return in.ReadRecord(record);
}

template <class Record>
void WriteKindAndRecord(ByteWriter& out, ComponentKind kind, const Record& record)
{
    out.WriteI32(kind);
    out.WriteU32(sizeof(Record));
    out.WriteRecord(record);
}

// The engine's record when there is one, else the manager's own.
template <class Record, class Getter>
Record EngineOrLocal(ComponentHandle component, const Record* local, Getter get)
{
    Record record {};
    if (get(component, &record))
        return record;
    // Overwrites the whole record, including anything a failed getter may have written. Local must
    // therefore point to at least sizeof(Record) bytes, which also holds for the ellipse, whose
    // pointer is cast to the record type.
    if (local)
        std::memcpy(&record, local, sizeof record);
    return record;
}

} // namespace

void WriteDataSources(const DataSourceList& sources, ByteWriter& out)
{
    out.WriteU32(static_cast<std::uint32_t>(sources.size()));
    for (const DataSource& source : sources) {
        out.WriteU32(kDataSourceRecordSize);
        out.WriteRecord(source.Record()); // its reference slots are always 0
        const auto sub = source.SubRecordBytes();
        out.WriteU32(static_cast<std::uint32_t>(sub.size()));
        // The sub-record's start is noted before its bytes go out, because the patches below
        // address the whole output. They change only the written bytes, so the live source keeps
        // its link.
        const std::size_t subStart = out.Size();
        out.WriteBytes(sub.data(), sub.size());
        // Run-time links are written as 0.
        if (source.Get<ObjectStruct>())
            (void)out.PatchU32(subStart + offsetof(ObjectStruct, ManagerLink), 0);
        if (source.Get<DatabaseStruct>())
            (void)out.PatchU32(subStart + offsetof(DatabaseStruct, ConnectionHandle), 0);
    }
}

bool ReadDataSources(DataSourceList& sources, ByteReader& in, CountBudget* budget)
{
    std::uint32_t count = 0;
    // The minimum leaves out the sub-record length word, which some kinds lack: 4 + 10300 = 10304
    // bytes per entry. With 20000 bytes left, a count of 2 needs 20608 and is refused before any
    // source is made.
    if (!in.ReadU32(count) || !in.CanReadItems(count, kSmallestSourceEntry - 4))
        return false;
    if (budget && !budget->Take(count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!in.ReadU32(length) || length != kDataSourceRecordSize)
            return false;
        auto record = std::make_unique<DataSourceRecord>();
        if (!in.ReadRecord(*record))
            return false;
        const std::int32_t kind = record->DsKind;
        const std::size_t expected = SubRecordSize(kind);
        std::vector<std::uint8_t> sub;
        std::uint32_t subLength = 0;
        // The word is only peeked at, because for a kind that may lack its sub-record it can
        // belong to the next entry. If a keyboard source is followed by 10300 and its sub-record
        // has another size, the word stays unread and the next pass takes it as that entry's
        // length. At the end of the stream there is no word at all, which only these kinds allow.
        if (!in.PeekU32(subLength)) {
            if (!MayLackSubRecord(kind))
                return false;
        } else if (subLength == expected || (subLength == 0 && MayLackSubRecord(kind))) {
            (void)in.Skip(4);
            if (!in.ReadBytes(sub, subLength))
                return false;
        } else if (!MayLackSubRecord(kind)) {
            return false;
        } // else: written without a sub-record; the word belongs to what follows
        DataSource source(*record, std::as_bytes(std::span<const std::uint8_t>(sub)));
        // A link or handle from the run that saved the record means nothing in this one, so it is
        // cleared before the source joins the list.
        if (ObjectStruct* object = source.Get<ObjectStruct>())
            object->ManagerLink = 0;
        if (DatabaseStruct* database = source.Get<DatabaseStruct>())
            database->ConnectionHandle = 0;
        sources.push_back(std::move(source));
    }
    return true;
}

void SaveTextRecord(CTextManager& manager, ByteWriter& out)
{
    // Brings the manager's own record up to date with the engine, since that record is what gets
    // written. Saving a text can therefore change the manager, unlike the shapes, which write a
    // separate copy.
    manager.PullAttrib();
    WriteKindAndRecord(out, KIND_TEXT, *manager.Attrib());
    WriteDataSources(manager.GetDataSourceList(), out);
}

void SaveCodebarRecord(CCodebarManager& manager, ByteWriter& out)
{
    manager.PullAttrib();
    WriteKindAndRecord(out, KIND_CODEBAR, *manager.Attrib());
    WriteDataSources(manager.GetDataSourceList(), out);
}

void SaveLineRecord(CLineManager& manager, ByteWriter& out)
{
    WriteKindAndRecord(out, KIND_LINE,
        EngineOrLocal(manager.Component(), manager.Attrib(),
            [](ComponentHandle h, LineAttribBlock* r) { return QVZ_GetLineAttrib(h, r); }));
}

void SaveBoxRecord(CBoxManager& manager, ByteWriter& out)
{
    WriteKindAndRecord(out, KIND_BOX,
        EngineOrLocal(manager.Component(), manager.Attrib(),
            [](ComponentHandle h, BoxAttribBlock* r) { return QVZ_GetBoxAttrib(h, r); }));
}

void SaveEllipseRecord(CEllipseManager& manager, ByteWriter& out)
{
    WriteKindAndRecord(out, KIND_ELLIPSE,
        EngineOrLocal(manager.Component(), reinterpret_cast<const EllipseAttribBlock*>(manager.Attrib()),
            [](ComponentHandle h, EllipseAttribBlock* r) { return QVZ_GetEllipseAttrib(h, r); }));
}

void SavePictureRecord(CPictureManager& manager, ByteWriter& out)
{
    WriteKindAndRecord(out, KIND_PICTURE,
        EngineOrLocal(manager.Component(), manager.Attrib(),
            [](ComponentHandle h, PictureAttribBlock* r) { return QVZ_GetPictureAttrib(h, r); }));
    // Works on a copy, so the pointer words are cleared in the output but not in the live manager.
    // Size follows the image held now: 500 bytes give 500 in the block and, when PictureFrom is 0,
    // a second 500 before the bytes, which is the length the reader uses.
    PictureSourceBlock source = manager.Source();
    source.Data = 0;
    source.DatabaseSlot = 0;
    source.Size = static_cast<std::int32_t>(manager.Image().size());
    out.WriteU32(sizeof source);
    out.WriteRecord(source);
    if (source.PictureFrom == 0) {
        out.WriteI32(source.Size);
        out.WriteBytes(manager.Image().data(), manager.Image().size());
    }
}

void SaveComponentRecord(CComponentManager& manager, ByteWriter& out)
{
    VisitManager(manager,
        ManagerVisitor {
            [&](CTextManager& m) { SaveTextRecord(m, out); }, [&](CCodebarManager& m) { SaveCodebarRecord(m, out); },
            [&](CLineManager& m) { SaveLineRecord(m, out); }, [&](CBoxManager& m) { SaveBoxRecord(m, out); },
            [&](CEllipseManager& m) { SaveEllipseRecord(m, out); },
            [&](CPictureManager& m) { SavePictureRecord(m, out); },
            [](CComponentManager&) {}, // RFID components are not stored
        });
}

bool LoadTextRecord(CTextManager& target, ByteReader& in, CountBudget* budget)
{
    if (!ReadLengthAndRecord(in, *target.Attrib()))
        return false;
    // Cleared only once the record has been read, because ReadDataSources appends; a wrong record
    // length leaves the old sources in place.
    target.ClearDataSourceList();
    return ReadDataSources(target.GetDataSourceList(), in, budget);
}

bool LoadCodebarRecord(CCodebarManager& target, ByteReader& in, CountBudget* budget)
{
    if (!ReadLengthAndRecord(in, *target.Attrib()))
        return false;
    target.ClearDataSourceList();
    const bool whole = ReadDataSources(target.GetDataSourceList(), in, budget);
    // Runs even when the sources stopped early, so the new attributes are pushed in either case,
    // while the result still reports the failure.
    target.PushAttrib();
    return whole;
}

namespace {

// Line, box and ellipse: the record through a temporary manager, then the
// kind's copy into the target.
template <class Manager>
bool LoadShapeRecord(Manager& target, ByteReader& in)
{
    // Reading into a temporary keeps the target unchanged when the record is refused.
    Manager temporary;
    if (!ReadLengthAndRecord(in, *temporary.Attrib()))
        return false;
    target.CopyFrom(temporary, Manager::PullSource);
    return true;
}

} // namespace

bool LoadLineRecord(CLineManager& target, ByteReader& in)
{
    return LoadShapeRecord(target, in);
}
bool LoadBoxRecord(CBoxManager& target, ByteReader& in)
{
    return LoadShapeRecord(target, in);
}
bool LoadEllipseRecord(CEllipseManager& target, ByteReader& in)
{
    return LoadShapeRecord(target, in);
}

bool LoadPictureRecord(CPictureManager& target, ByteReader& in, PictureBudget* budget)
{
    CPictureManager temporary;
    if (!ReadLengthAndRecord(in, *temporary.Attrib()))
        return false;
    PictureSourceBlock& source = temporary.Source();
    if (!ReadLengthAndRecord(in, source))
        return false;
    source.Data = 0;
    source.DatabaseSlot = 0;
    source.Size = 0;
    if (source.PictureFrom == 0) {
        std::int32_t length = 0;
        std::vector<std::uint8_t> image;
        // A negative length is refused before the cast, which would turn -1 into the largest
        // size_t.
        if (!in.ReadI32(length) || length < 0 || !in.ReadBytes(image, static_cast<std::size_t>(length)))
            return false;
        temporary.SetImage(std::move(image));
        if (budget)
            budget->Admit(temporary);
    }
    target.CopyFrom(temporary);
    return true;
}

bool LoadComponentRecord(CComponentManager& target, ByteReader& in, LabelFileBudget* budget)
{
    CountBudget* sources = budget ? &budget->sources : nullptr;
    return VisitManager(target,
        ManagerVisitor {
            [&](CTextManager& m) { return LoadTextRecord(m, in, sources); },
            [&](CCodebarManager& m) { return LoadCodebarRecord(m, in, sources); },
            [&](CLineManager& m) { return LoadLineRecord(m, in); },
            [&](CBoxManager& m) { return LoadBoxRecord(m, in); },
            [&](CEllipseManager& m) { return LoadEllipseRecord(m, in); },
            [&](CPictureManager& m) { return LoadPictureRecord(m, in, budget ? &budget->pictures : nullptr); },
            [](CComponentManager&) { return false; },
        });
}

void CTextManager::LoadFromFile(ByteReader& reader)
{
    CTextManager temporary;
    // The result is not passed on; whatever was read before an early stop is copied into this
    // manager.
    LoadTextRecord(temporary, reader);
    CopyFrom(temporary, PullSource);
}

} // namespace pellanor
