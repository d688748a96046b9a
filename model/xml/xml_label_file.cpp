#include "model/xml/xml_label_file.h"

#include "common/app_folder.h"
#include "common/io/regular_file.h"
#include "model/label_limits.h"
#include "model/label_stream.h"
#include "model/managers.h"
#include "model/ui_prompts.h"
#include "model/xml/xml_access.h"
#include "platform/vocabra/vocabra.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>

namespace pellanor {

namespace {

constexpr int kXmlPreviewDotsPerMm = 8;

// A copy of a record, as Record when given (a layout of the same size).
template <class Record = void, class From>
auto CopyOf(const From* record)
{
    using Copy = std::conditional_t<std::is_void_v<Record>, From, Record>;
    static_assert(sizeof(Copy) == sizeof(From));
    Copy copy;
    std::memcpy(&copy, record, sizeof copy);
    return copy;
}

// Copies the manager's record, in the XML form, into *to; false (nothing
// copied) for an RFID component or a manager without a record.
bool CopyRecordInto(CComponentManager* m, XmlComponentRecord* to)
{
    return VisitManager(*m,
        ManagerVisitor {
            [](CComponentManager&) { return false; },
            [](CRfidManager&) { return false; },
            [to](CEllipseManager& ellipse) {
                // The ellipse keeps its record in the box layout, which has its size.
                const auto* record = ellipse.Attrib();
                if (record)
                    to->emplace<EllipseAttribBlock>(CopyOf<EllipseAttribBlock>(record));
                return record != nullptr;
            },
            [to](auto& typed) {
                const auto* record = typed.Attrib();
                if (record)
                    to->emplace<std::remove_cvref_t<decltype(*record)>>(*record);
                return record != nullptr;
            },
        });
}

// The manager's record in the XML form; nothing for an RFID component or a
// manager without a record.
std::optional<XmlComponentRecord> RecordOf(CComponentManager* m)
{
    XmlComponentRecord record;
    if (!CopyRecordInto(m, &record))
        return std::nullopt;
    return record;
}

// Sets *item to the component as this form carries it, in the memory the
// item already holds; false for a component the form does not carry. The
// manager's record is taken as it is, not pulled from the engine.
bool CopyComponentInto(CComponentManager* m, LabelXmlComponent* item)
{
    if (!CopyRecordInto(m, &item->record))
        return false; // RFID components are not carried by this form
    item->content.clear();
    item->sources.clear();
    item->pictureSource = {};
    item->image.clear();
    if (m->Kind() == KIND_TEXT || m->Kind() == KIND_CODEBAR) {
        QString content;
        m->GetContent(content);
        item->content.assign(reinterpret_cast<const char16_t*>(content.utf16()), content.size());
        item->sources = m->DataSources();
    } else if (m->Kind() == KIND_PICTURE) {
        const auto* picture = static_cast<CPictureManager*>(m);
        item->pictureSource = picture->Source();
        item->image = picture->Image();
    }
    return true;
}

// The label's page, pictures, print settings and connections.
LabelXmlData LabelXmlHeadOf(const CLabelModel& label)
{
    LabelXmlData data;
    data.page = label.PageAttrib();
    static_assert(kPageImageCount == PAGE_PICTURE_COUNT);
    for (int i = 0; i < kPageImageCount; ++i)
        data.pagePictures[i] = label.PageImages()[i];
    data.printSettings = label.PrintSettings();
    data.connections = label.Connections();
    return data;
}

// The label's XML form with its components made one at a time as they are
// written, every record pulled from the engine first. Writing only reads the
// label, which must stay as it is until the data is written.
LabelXmlData LabelXmlDataOverModel(CLabelModel& label)
{
    LabelXmlData data = LabelXmlHeadOf(label);
    for (CComponentManager* m : label.Components())
        m->PullAttrib();
    data.eachComponent = [&label](const std::function<void(const LabelXmlComponent&)>& write) {
        LabelXmlComponent item; // one item's memory for them all
        for (CComponentManager* m : label.Components())
            if (CopyComponentInto(m, &item))
                write(item);
    };
    return data;
}

template <class Record, class Target>
void Store(const XmlComponentRecord& record, Target* target)
{
    static_assert(sizeof(Record) == sizeof(Target));
    if (target && std::holds_alternative<Record>(record))
        std::memcpy(target, &std::get<Record>(record), sizeof(Record));
}

// Puts a record read from the document into its manager.
void GiveRecord(CComponentManager* m, const XmlComponentRecord& record)
{
    VisitManager(*m,
        ManagerVisitor {
            [](CComponentManager&) {},
            [](CRfidManager&) {},
            [&](CEllipseManager& ellipse) { Store<EllipseAttribBlock>(record, ellipse.Attrib()); },
            [&](auto& typed) { Store<std::remove_pointer_t<decltype(typed.Attrib())>>(record, typed.Attrib()); },
        });
}

void ShowMessage(int textId)
{
    Prompts().ShowMessage(Lang_Text(textId));
}

// The page fields this form takes from the printer values.
PageConfigValues PageConfigValuesOf(const PrinterDefaults& printer)
{
    PageConfigValues values;
    values.speed = printer.speed;
    values.density = printer.density;
    values.printMode1 = printer.printMode1;
    values.pageType = printer.pageType;
    values.referenceX = static_cast<float>(printer.printShiftX);
    values.referenceY = static_cast<float>(printer.printShiftY);
    return values;
}

// The preview the labels were read with, when they are all the labels of
// one file, in the file's order.
const KeptPvxChunks* KeptChunksOf(const std::vector<CLabelModel*>& labels)
{
    if (labels.empty())
        return nullptr;
    const std::shared_ptr<const KeptPvxChunks>& kept = labels.front()->KeptFileChunks();
    if (!kept || kept->labelCount != labels.size())
        return nullptr;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i]->KeptFileChunks() != kept || labels[i]->KeptFileChunksIndex() != i)
            return nullptr;
    return kept.get();
}

// Gives the labels of a file that was read whole the file's preview.
void KeepChunks(const std::vector<std::uint8_t>& file, KeptPvxChunks kept, const OpenedLabelFile& opened)
{
    kept.jpeg = ReadPvxPreview(file);
    kept.labelCount = opened.labels.size();
    if (opened.damaged || kept.jpeg.empty())
        return;
    const auto shared = std::make_shared<const KeptPvxChunks>(std::move(kept));
    for (std::size_t i = 0; i < opened.labels.size(); ++i)
        opened.labels[i]->KeepFileChunks(shared, i);
}

} // namespace

LabelXmlData LabelXmlDataFromModel(CLabelModel& label)
{
    LabelXmlData data = LabelXmlHeadOf(label);
    const std::vector<CComponentManager*> components = label.Components();
    data.components.reserve(std::min(components.size(), kMaxFileComponents));
    for (CComponentManager* m : components) {
        m->PullAttrib();
        LabelXmlComponent item;
        if (CopyComponentInto(m, &item))
            data.components.push_back(std::move(item));
    }
    return data;
}

void WriteLabelXml(XmlDoc doc, int number, CLabelModel& label)
{
    WriteLabelXml(doc, number, LabelXmlDataFromModel(label));
    label.RefreshContents();
}

int ReadLabelXml(XmlDoc doc, int number, CLabelModel& label, ByteReader& file, const LabelReadOptions& options,
    LabelReadResult* report, LabelFileBudget* fileBudget)
{
    LabelFileBudget labelBudget;
    LabelFileBudget& budget = fileBudget ? *fileBudget : labelBudget;
    const CLabelModel::ChangeBatch batch(label);
    // Components are made in the label as the document names them, so each
    // starts from the engine's record of a new component.
    std::vector<CComponentManager*> made;
    const NewComponentRecord newRecord = [&](ComponentKind kind) -> XmlComponentRecord {
        CComponentManager* m = label.AddComponentOfKind(kind);
        made.push_back(m);
        if (!m)
            return DefaultComponentRecord(kind);
        m->InitAttrib(); // the record only: the sources come from the document
        // Nor are the new component's own sources held meanwhile: with many
        // texts their copies (kilobytes each) would all be alive at once.
        m->GetDataSourceList() = DataSourceList();
        return RecordOf(m).value_or(DefaultComponentRecord(kind));
    };
    std::optional<PageConfigValues> config;
    if (options.printer)
        config = PageConfigValuesOf(*options.printer);
    // Each component takes its record, sources and picture as it is read:
    // the label's components are never all held apart from it.
    std::size_t given = 0;
    const TakeComponent take = [&](LabelXmlComponent& item) {
        CComponentManager* m = given < made.size() ? made[given] : nullptr;
        ++given;
        if (!m)
            return;
        GiveRecord(m, item.record);
        if (m->Kind() == KIND_TEXT || m->Kind() == KIND_CODEBAR) {
            m->GetDataSourceList() = std::move(item.sources);
        } else if (m->Kind() == KIND_PICTURE) {
            auto* picture = static_cast<CPictureManager*>(m);
            picture->Source() = item.pictureSource;
            picture->SetImage(std::move(item.image));
            budget.pictures.Admit(*picture);
        }
    };
    LabelXmlData data;
    if (ReadLabelXml(doc, number, &data, config ? &*config : nullptr, newRecord, &budget, take) != 0)
        return -1;

    label.SetPageAttrib(data.page);
    for (int i = 0; i < kPageImageCount; ++i)
        if (!data.pagePictures[i].empty())
            label.SetPageImage(static_cast<PageImageIndex>(i), std::move(data.pagePictures[i]));
    if (data.printSettings)
        label.SetPrintSettings(*data.printSettings);
    LabelReadResult read;
    read.picturesHidden = budget.pictures.AnyHidden();
    // The trailer: connections, reconnected only when the first database exists.
    const int connections = ScanForDbTrailer(file) ? ReadDbConnections(label, file) : 0;
    read.missingDatabase = connections < 0;
    if (connections == 1 && options.reconnectDatabases)
        read.failedConnections = ReconnectDatabases(label, &read.unreadConnections);
    read.loopsBroken = RelinkAndRefresh(label);
    if (report)
        *report = read;
    label.SetModified(0);
    return data.cut ? 1 : 0;
}

std::vector<std::uint8_t> BuildXmlLabelFile(const std::vector<CLabelModel*>& labels)
{
    std::vector<LabelXmlData> data;
    data.reserve(labels.size());
    for (CLabelModel* label : labels)
        data.push_back(LabelXmlDataOverModel(*label));
    // The preview and the document both read the label models, which stay
    // as they are until both are made.
    const auto makePreview = [&labels] { return EncodeJpeg(RenderPreview(labels, kXmlPreviewDotsPerMm)); };
    std::vector<std::uint8_t> file;
    const bool edited = std::any_of(labels.begin(), labels.end(), [](CLabelModel* l) { return l->Modified() != 0; });
    const PvxWriteResult result = BuildPvxFileBesidePreview(
        data, makePreview, &file, KeptChunksOf(labels), edited ? KeptLikely::Stale : KeptLikely::Holds);
    for (CLabelModel* label : labels)
        label->RefreshContents();
    return result == PvxWriteResult::Ok ? file : std::vector<std::uint8_t> {};
}

bool WriteXmlContainer(const std::vector<CLabelModel*>& labels, const QString& path)
{
    if (labels.empty()) {
        ShowMessage(kTextNoLabelToSave);
        return false;
    }
    const std::vector<std::uint8_t> bytes = BuildXmlLabelFile(labels);
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    if (bytes.empty() || !WriteFileAtomically(path, data)) {
        ShowMessage(kTextSaveFailed);
        return false;
    }
    return true;
}

OpenedLabelFile ReadXmlLabelFile(const std::vector<std::uint8_t>& bytes, const LabelReadOptions& options)
{
    OpenedLabelFile opened;
    ByteReader in(bytes);
    KeptPvxChunks kept;
    const ScopedXmlDoc document { LoadPvxDocument(in, &kept) };
    if (!document.doc) {
        opened.damaged = true;
        return opened;
    }
    LabelFileBudget budget;
    for (int number = 1;; ++number) {
        auto label = std::make_unique<CLabelModel>();
        LabelReadResult read;
        const int result = ReadLabelXml(document.doc, number, *label, in, options, &read, &budget);
        if (result < 0)
            break;
        opened.labels.push_back(std::move(label));
        opened.missingDatabases += read.missingDatabase ? 1 : 0;
        opened.failedConnections += read.failedConnections;
        opened.unreadConnections += read.unreadConnections;
        opened.picturesHidden = opened.picturesHidden || read.picturesHidden;
        opened.loopsBroken = opened.loopsBroken || read.loopsBroken;
        if (result > 0) {
            opened.damaged = true; // the labels after it are not read either
            break;
        }
    }
    KeepChunks(bytes, std::move(kept), opened);
    return opened;
}

OpenedLabelFile ParseXmlLabelFile(const QString& path, const LabelReadOptions& options)
{
    const std::optional<std::vector<std::uint8_t>> bytes = ReadLabelFileBytes(path);
    if (!bytes) {
        OpenedLabelFile unreadable;
        unreadable.status = LabelFileStatus::Unreadable;
        return unreadable;
    }
    if (bytes->empty()) {
        OpenedLabelFile empty;
        empty.status = LabelFileStatus::NotLabelFile;
        return empty;
    }
    return ReadXmlLabelFile(*bytes, options);
}

OpenedLabelFile OpenXmlLabelFile(const QString& path)
{
    OpenedLabelFile opened = ParseXmlLabelFile(path, ConfiguredReadOptions());
    ReportOpenedLabelFile(path, opened);
    RecordOpenedLabelFile(path, opened);
    return opened;
}

OpenedLabelFile ParseWorkAreaFile(const QString& path, const LabelReadOptions& options)
{
    const QString extension = LabelFileExtension(path);
    if (extension == u"PVX" || extension == u"PWX")
        return ParseXmlLabelFile(path, options);
    if (extension == u"PVB" || extension == u"PWB")
        return ParseLabelFile(path, options);
    // A work area opens label files only: any other name is told apart from
    // them as unknown, and is not kept as the last opened file.
    OpenedLabelFile unknown;
    unknown.status = LabelFileStatus::NoExtension;
    return unknown;
}

OpenedLabelFile ReadWorkAreaFile(const QString& path)
{
    // Copies a save left beside the file when it was stopped before its end.
    RemoveStaleWriteTemps(path);
    return ParseWorkAreaFile(path, ConfiguredReadOptions());
}

OpenedLabelFile OpenWorkAreaFile(const QString& path)
{
    OpenedLabelFile opened = ReadWorkAreaFile(path);
    ReportOpenedLabelFile(path, opened);
    RecordOpenedLabelFile(path, opened);
    return opened;
}

bool SaveWorkAreaFile(const std::vector<CLabelModel*>& labels, const QString& path)
{
    const QString extension = LabelFileExtension(path);
    if (extension == u"PVX")
        return WriteXmlContainer(labels, path);
    if (extension == u"PVB" || extension == u"PWB")
        return WriteBinaryContainer(labels, path);
    return false;
}

} // namespace pellanor
