/*
 * Turns a label into a binary stream of tagged sections and rebuilds a label from one, including
 * its preview header, database connections and content links. Writing puts the page with its
 * pictures first, then the print settings, the components and the connections. Reading dispatches
 * on each four-byte tag until the data ends, a section is damaged or a second page tag starts the
 * next label. Only then, if asked, are the databases opened, since data sources are bound to the
 * handles this creates, and finally the components are linked and evaluated.
 */
#include "model/label_stream.h"

#include "common/app_folder.h"
#include "common/text/wide_field.h"
#include "model/component_records.h"
#include "model/label_limits.h"
#include "model/ui_prompts.h"
#include "platform/rowvane/connection_text_rules.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/rowvane.h"
#include "config/config_store.h"
#include "platform/vocabra/vocabra.h"

#include <QByteArray>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace pellanor {

using namespace elemiq;

namespace {

// The record sizes are those of the structs, so changing the layout of one of them changes the
// file format. The readers skip the stored length and read at the struct's own size.
constexpr std::uint32_t kPageRecordSize = sizeof(PageAttribBlock);
constexpr std::uint32_t kPrintSettingsSize = sizeof(PrintSettingsBlock);
// The connections section stores a count instead of a length, so this size serves to check that
// all the counted records are there.
constexpr std::uint32_t kConnectionSize = sizeof(DbConnectionRecord);
constexpr std::size_t kPreviewHeaderSize = 16;

// The three page pictures a stream carries, with their record fields.
struct PageImageSlot {
    std::int32_t PageAttribBlock::*flag;
    std::int32_t PageAttribBlock::*size;
};
// The position in this table is the index stored before each picture and also the PageImageIndex
// value, so the order must stay as it is. The top and bottom laces have no entry and are not
// carried by the stream.
constexpr PageImageSlot kStreamImageSlots[] = {
    { &PageAttribBlock::HaveBackgroundImage, &PageAttribBlock::BackgroundImageSize },
    { &PageAttribBlock::HaveLeftLace, &PageAttribBlock::LeftLaceSize },
    { &PageAttribBlock::HaveRightLace, &PageAttribBlock::RightLaceSize },
};

// ReadLabelStream casts a tag to ComponentKind only after this test, so a kind must be listed here
// to be loaded; other words are passed over.
bool IsComponentTag(std::uint32_t tag)
{
    switch (tag) {
    case KIND_TEXT:
    case KIND_CODEBAR:
    case KIND_LINE:
    case KIND_BOX:
    case KIND_ELLIPSE:
    case KIND_PICTURE: return true;
    default: return false;
    }
}

// Called on the writer's copy and again on the record just read, so that values in these five
// fields never pass from one run to another through a file.
void ClearPictureSlots(PageAttribBlock& page)
{
    page.BackgroungImageDate = 0;
    page.LeftLaceImageDate = 0;
    page.RightLaceImageDate = 0;
    page.TopLaceImageDate = 0;
    page.BottomLaceImageDate = 0;
}

// Databases that are files: their Source can be checked for existence.
bool IsFileDatabase(std::int32_t kind)
{
    return kind == DbKindAccess || kind == DbKindExcel || kind == DbKindText;
}

// The file a file database reads: its source, or the DBQ entry of a source
// written as a connection text (an Access file kept with its user name).
QString DatabaseFilePath(const DbConnectionRecord& record)
{
    const QString source = ReadWideField(record.Source);
    // A source without "=" is a plain path, and so is one that names an existing file even though
    // it contains "=".
    if (!source.contains(u'=') || QFileInfo::exists(source))
        return source;
    // For a source such as "Driver=x;DBQ=C:\data\a.mdb;Uid=y" the result is "C:\data\a.mdb". Text
    // that does not parse, or has no DBQ entry, is returned unchanged.
    if (const auto entries = rowvane::ParseConnectionText(source))
        for (const auto& [key, value] : *entries)
            if (key.compare(QStringLiteral("DBQ"), Qt::CaseInsensitive) == 0)
                return value;
    return source;
}

// Gives the engine the picture's bytes, or null when there are none or the picture is not shown.
// The buffer only points at the bytes held by the picture manager. The prepare call follows in
// both cases, so that clearing a picture takes effect as well.
void HandPictureToEngine(CPictureManager& picture)
{
    const auto& image = picture.Image();
    if (!image.empty() && picture.ImageShown()) {
        const PictureBuffer buffer { static_cast<std::int32_t>(image.size()), image.data() };
        QVZ_SetPicture(picture.Component(), &buffer);
    } else {
        QVZ_SetPicture(picture.Component(), nullptr);
    }
    QVZ_PreparePicture(picture.Component());
}

} // namespace

// The page section comes first because its tag is what marks the start of a label: the reader
// takes a second one as the beginning of the next label.
void WriteLabelStream(CLabelModel& label, ByteWriter& out)
{
    // The page record as stored: a picture flag that promises a picture the
    // label does not hold is cleared, so that the file stays readable.
    PageAttribBlock page = label.PageAttrib();
    ClearPictureSlots(page);
    // The pictures to write are chosen before the page record goes out, because choosing them
    // corrects the flags and sizes in that record.
    std::vector<int> blobs;
    for (int index = 0; index < 3; ++index) {
        const PageImageSlot& slot = kStreamImageSlots[index];
        const auto& bytes = label.PageImages()[index];
        if (page.*slot.flag == 1 && page.*slot.size > 0) {
            if (bytes.empty()) {
                page.*slot.flag = 0;
            } else {
                // The size follows the bytes really held: a record saying 500 for a picture of 800
                // bytes is stored with 800, matching the length written before the picture.
                page.*slot.size = static_cast<std::int32_t>(bytes.size());
                blobs.push_back(index);
            }
        }
    }
    out.WriteU32(TAG_PAGE);
    out.WriteU32(kPageRecordSize);
    out.WriteRecord(page);
    for (int index : blobs) {
        const auto& bytes = label.PageImages()[index];
        out.WriteI32(index);
        out.WriteI32(static_cast<std::int32_t>(bytes.size()));
        out.WriteBytes(bytes.data(), bytes.size());
    }
    out.WriteU32(TAG_PRINT_SETTINGS);
    out.WriteU32(kPrintSettingsSize);
    out.WriteRecord(label.PrintSettings());
    for (CComponentManager* component : label.Components())
        SaveComponentRecord(*component, out);
    out.WriteU32(TAG_DB_CONNECTIONS);
    out.WriteI32(static_cast<std::int32_t>(label.Connections().size()));
    for (DbConnectionRecord connection : label.Connections()) {
        // Handles mean something only in the running program. The loop works on copies, so the
        // label's own connections keep theirs.
        connection.AdoHandle = 0;
        out.WriteRecord(connection);
    }
}

std::vector<std::uint8_t> BuildLabelStream(CLabelModel& label)
{
    ByteWriter out;
    WriteLabelStream(label, out);
    return out.TakeBytes();
}

int SaveLabelFile(CLabelModel& label, const QString& path)
{
    // The whole stream is built in memory before the file is touched.
    const std::vector<std::uint8_t> bytes = BuildLabelStream(label);
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    if (!WriteFileAtomically(path, data)) {
        Prompts().ShowMessage(Lang_Text(kTextSaveFailed));
        return -1;
    }
    return 0;
}

PrinterDefaults ConfiguredPrinterDefaults()
{
    PrinterDefaults printer;
    printer.speed = Cfg_GetSpeed();
    printer.density = Cfg_GetDensity();
    printer.printShiftX = Cfg_GetPrintShiftX();
    printer.printShiftY = Cfg_GetPrintShiftY();
    printer.printMode1 = Cfg_GetPrintMode1();
    printer.pageType = Cfg_GetPageType();
    printer.pageDir = Cfg_GetPagePI();
    printer.pageHeightPI = Cfg_GetPageHeightPI();
    printer.pageWidthPI = Cfg_GetPageWidthPI();
    return printer;
}

void ApplyConfiguredPrinterSettings(PageAttribBlock& page)
{
    ApplyPrinterDefaults(ConfiguredPrinterDefaults(), page);
}

// Replaces the printer-dependent fields of the page and leaves the label's own sizes alone.
void ApplyPrinterDefaults(const PrinterDefaults& printer, PageAttribBlock& page)
{
    page.Speed = printer.speed;
    page.Density = printer.density;
    page.ReferenceX = static_cast<float>(printer.printShiftX);
    page.ReferenceY = static_cast<float>(printer.printShiftY);
    page.PrintMode1 = printer.printMode1;
    page.PageType = printer.pageType;
    page.PageDir = printer.pageDir;
    page.PageSizeHeightPI = static_cast<float>(printer.pageHeightPI);
    page.PageSizeWidthPI = static_cast<float>(printer.pageWidthPI);
    // With a page height of 50, a configured 60 is kept, while 40 or 4000 gives way to the label
    // height. The width follows the same rule.
    if (page.PageSizeHeightPI < page.PageSizeHeight || page.PageSizeHeightPI > 3000.0f)
        page.PageSizeHeightPI = page.LabelSizeHeight;
    if (page.PageSizeWidthPI < page.PageSizeWidth || page.PageSizeWidthPI > 3000.0f)
        page.PageSizeWidthPI = page.LabelSizeWidth;
}

// Expects the page tag to be consumed already. A record cut short returns false with the label
// unchanged; a picture cut short also returns false, but the page record and the pictures read
// before it are still set.
bool ReadPageAttrib(CLabelModel& label, ByteReader& in, const std::optional<PrinterDefaults>& printer)
{
    std::uint32_t length = 0;
    PageAttribBlock page {};
    if (!in.ReadU32(length) || !in.ReadRecord(page))
        return false;
    (void)length; // the record is read at its own size
    if (printer)
        ApplyPrinterDefaults(*printer, page);
    ClearPictureSlots(page);

    bool whole = true;
    for (int index = 0; index < 3 && whole; ++index) {
        const PageImageSlot& slot = kStreamImageSlots[index];
        if (page.*slot.flag != 1 || page.*slot.size <= 0)
            continue;
        std::uint32_t storedIndex = 0;
        // The index is only peeked at, so that a word which turns out to be the tag of the next
        // section is still there for ReadLabelStream to read.
        if (!in.PeekU32(storedIndex) || storedIndex != static_cast<std::uint32_t>(index))
            break; // no picture here: what follows is the next section
        (void)in.Skip(4);
        std::int32_t blobLength = 0;
        std::vector<std::uint8_t> bytes;
        // The sign is tested before the cast, as -1 would otherwise become a huge unsigned length.
        if (!in.ReadI32(blobLength) || blobLength < 0 || !in.ReadBytes(bytes, static_cast<std::size_t>(blobLength))) {
            whole = false;
            break;
        }
        page.*slot.size = blobLength; // the picture as stored, whatever the record said
        label.SetPageImage(static_cast<PageImageIndex>(index), std::move(bytes));
    }
    // Set after the loop, so that the label gets the picture sizes corrected in it.
    label.SetPageAttrib(page);
    return whole;
}

bool ReadPrintSettings(CLabelModel& label, ByteReader& in)
{
    std::uint32_t length = 0;
    PrintSettingsBlock settings {};
    if (!in.ReadU32(length) || !in.ReadRecord(settings))
        return false;
    (void)length;
    label.SetPrintSettings(settings);
    return true;
}

// Appends the stored connections to those the label has. Returns 0 when none were added, 1 when
// they were, and -1 when they were but the first one's database file does not exist. Only
// unreadable data sets broken; a count of zero or less is an empty list.
int ReadDbConnections(CLabelModel& label, ByteReader& in, bool* broken)
{
    std::int32_t count = 0;
    if (!in.ReadI32(count)) {
        if (broken)
            *broken = true;
        return 0;
    }
    if (count <= 0)
        return 0;
    // Checked for the whole list at once, so a false count of a million fails before anything is
    // allocated for it, and the reads in the loop need no check of their own.
    if (!in.CanReadItems(static_cast<std::uint64_t>(count), kConnectionSize)) {
        if (broken)
            *broken = true;
        return 0;
    }
    std::vector<DbConnectionRecord> connections = label.Connections();
    for (std::int32_t i = 0; i < count; ++i) {
        DbConnectionRecord record {};
        (void)in.ReadRecord(record);
        record.AdoHandle = 0;
        connections.push_back(record);
    }
    // The first record just read, not the first of the label: with 2 connections held and 3 read,
    // this is index 5 - 3 = 2. The later ones are not checked for their files.
    const DbConnectionRecord first = connections[connections.size() - std::size_t(count)];
    label.SetConnections(std::move(connections));
    if (!IsFileDatabase(first.DbType) || QFileInfo::exists(DatabaseFilePath(first)))
        return 1;
    return -1;
}

void ApplyDbConnection(int handle, const DbConnectionRecord& record)
{
    const AdoDbStruct description = MakeAdoDbStruct(record);
    Ado_SetDbStruct(handle, &description);
}

// Returns one result for each handle, in the order given, which ReconnectDatabases relies on to
// match results with names. Without handles no prompt is started.
std::vector<rowvane::RecordsRead> ReadConnectionsCancellable(const std::vector<int>& handles)
{
    std::vector<rowvane::RecordsRead> results;
    if (!handles.empty())
        Prompts().RunCancellable(Lang_Text(kTextReadingDatabases),
            [&](const std::atomic<bool>& cancel) { results = rowvane::UpdateRecordsTogether(handles, &cancel); });
    return results;
}

// Returns true once the connection has records. A failure is shown to the user unless it is their
// own cancelling, which returns false silently.
bool ReadConnectionAgain(int handle, const QString& name)
{
    const auto connection = rowvane::FindConnection(handle);
    if (!connection)
        return false;
    // Open rather than UpdateRecord: a connection whose reading failed is
    // read again only when asked, and here it was.
    Prompts().RunCancellable(Lang_Text(kTextReadingDatabases), [&connection](const std::atomic<bool>& cancel) {
        const rowvane::CancelScope scope(&cancel);
        connection->Open();
    });
    if (connection->HasRecords())
        return true;
    const QString error = connection->LastError();
    if (!error.isEmpty() && error != rowvane::ReadingCancelledMessage())
        Prompts().ShowMessage(Lang_Text(kTextConnectionFailedBecause).arg(name, error));
    return false;
}

// Empty when there is nothing to explain: the handle is unknown or its connection has records. A
// cancelled reading counts as not read, without an error text.
QString WhyConnectionUnread(int handle)
{
    const auto connection = rowvane::FindConnection(handle);
    if (!connection || connection->HasRecords())
        return {};
    const QString error = connection->LastError();
    return error.isEmpty() || error == rowvane::ReadingCancelledMessage()
        ? Lang_Text(kTextConnectionNotRead)
        : Lang_Text(kTextConnectionUnreadable).arg(error);
}

QStringList ReconnectDatabases(CLabelModel& label, QStringList* unread)
{
    std::vector<DbConnectionRecord> connections = label.Connections();
    std::vector<int> handles;
    for (DbConnectionRecord& record : connections) {
        // Every record gets a new handle, so SetConnections at the end releases the ones the label
        // held before.
        record.AdoHandle = Ado_CreateInstance();
        ApplyDbConnection(record.AdoHandle, record);
        handles.push_back(record.AdoHandle);
    }
    // One attempt for each connection, all at the same time: servers that
    // never answer hold the opening up for one connect time-out, not for
    // two for each of them. The window stays drawn and answering meanwhile,
    // and the user may cancel.
    const std::vector<rowvane::RecordsRead> results = ReadConnectionsCancellable(handles);
    QStringList failed;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const QString name = ReadWideField(connections[i].DbAlias);
        // Cancelled connections are kept apart from failed ones only when the caller passes a list
        // for them; otherwise they are reported as failed if they carry an error text.
        if (results[i].cancelled && unread)
            unread->append(name);
        else if (!results[i].error.isEmpty())
            failed.append(Lang_Text(kTextConnectionFailedBecause).arg(name, results[i].error));
    }
    label.SetConnections(std::move(connections));
    return failed;
}

bool RelinkAndRefresh(CLabelModel& label)
{
    // Links are made by the engine's names, so every record (a text's
    // included, which its reader does not push) reaches the engine first.
    const std::vector<CComponentManager*> components = label.Components();
    for (CComponentManager* component : components)
        component->PushAttrib();
    // All links at once and every component evaluated once, after those it
    // takes content from: linking and evaluating one component after another
    // takes time growing faster than the square of a chain's length.
    const bool loopsBroken = label.LinkAllObjectSources() > 0;
    // Binding writes the connection handles into the sources, so the attributes are pushed a
    // second time for the engine to see them.
    for (CComponentManager* component : components) {
        label.BindDatabaseSources(component);
        component->PushAttrib();
    }
    label.RefreshContents();
    return loopsBroken;
}

// Reads one label. Result 1 means that another follows, with the reader left on its page tag for
// the next call. Damage stops the reading but, except in the preview header, what was read so far
// is still linked, evaluated and kept.
LabelReadResult ReadLabelStream(
    CLabelModel& label, ByteReader& in, const LabelReadOptions& options, LabelFileBudget* fileBudget)
{
    // Joins the many changes of loading into one notice to the listener.
    const CLabelModel::ChangeBatch batch(label);
    LabelReadResult read;
    // A binary label file's preview: "JPEG", u32 n, width, height, n bytes.
    const std::size_t start = in.Position();
    std::uint8_t magic[4] = {};
    if (in.CanRead(4) && in.ReadBytes(magic, 4) && std::memcmp(magic, "JPEG", 4) == 0) {
        std::uint32_t length = 0;
        // The reader goes back to the start because the check covers header and picture together:
        // for n = 1000, 1016 bytes must be there, and the label begins 1016 bytes after the start.
        if (!in.ReadU32(length) || !in.Seek(start) || !in.CanRead(kPreviewHeaderSize + std::size_t(length))) {
            read.damaged = true;
            return read;
        }
        (void)in.Seek(start + kPreviewHeaderSize + length);
    } else {
        (void)in.Seek(start);
    }

    bool pageRead = false;
    LabelFileBudget labelBudget;
    // A caller reading several labels passes one budget, so that the limits hold for the file as a
    // whole; otherwise this label has its own.
    LabelFileBudget& budget = fileBudget ? *fileBudget : labelBudget;
    while (in.CanRead(4)) {
        std::uint32_t tag = 0;
        (void)in.ReadU32(tag);
        bool whole = true;
        if (tag == TAG_PAGE) {
            if (pageRead) {
                (void)in.Seek(in.Position() - 4);
                read.result = 1;
                break;
            }
            pageRead = true;
            whole = ReadPageAttrib(label, in, options.printer);
        } else if (tag == TAG_PRINT_SETTINGS) {
            whole = ReadPrintSettings(label, in);
        } else if (IsComponentTag(tag)) {
            if (!budget.components.Take(1)) {
                read.damaged = true;
                break;
            }
            // The component joins the label before its record is loaded, so one with a damaged
            // record stays in the label.
            CComponentManager* component = label.AddComponentOfKind(static_cast<ComponentKind>(tag));
            whole = component && LoadComponentRecord(*component, in, &budget);
            if (component && component->Kind() == KIND_PICTURE)
                HandPictureToEngine(static_cast<CPictureManager&>(*component));
        } else if (tag == TAG_DB_CONNECTIONS) {
            bool broken = false;
            if (ReadDbConnections(label, in, &broken) < 0)
                read.missingDatabase = true;
            whole = !broken;
        } // any other word is skipped
        if (!whole) {
            read.damaged = true;
            break;
        }
    }
    // Fewer than four bytes left over end the file as a whole (stray bytes
    // after the last label, as unknown words are skipped four at a time).
    if (!pageRead)
        read.damaged = true; // no label at all

    read.picturesHidden = budget.pictures.AnyHidden();
    // Must come before the relinking, which copies the handles made here into the data sources.
    // Without it the connections read from the stream keep handle 0.
    if (options.reconnectDatabases)
        read.failedConnections = ReconnectDatabases(label, &read.unreadConnections);
    read.loopsBroken = RelinkAndRefresh(label);
    // Comes last, so that nothing done while loading leaves the label marked as modified.
    label.SetModified(0);
    return read;
}

} // namespace pellanor
