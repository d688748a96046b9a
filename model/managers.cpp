/*
 * Moves each manager's attribute record between its local copy, m_attrib, and the engine component
 * it stands for. CRecordManager does the shared work: PullRecord reads from the engine, PushAttrib
 * writes to it, and both go through EngineRecord, which picks the typed engine calls by record
 * type and, for boxes and ellipses, by kind. A copy made for a label creates its component first,
 * because the copy ends with a push. Pictures keep image bytes, a source block and an optional
 * database beside the record, so they copy and push by functions of their own.
 */
#include "model/managers.h"

#include "common/io/regular_file.h"
#include "common/text/wide_field.h"
#include "model/label_limits.h"
#include "platform/feedwel/feedwel.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>
#include <type_traits>

namespace pellanor {

using namespace elemiq;

namespace {

// The box layout and the ellipse layout are the same bytes.
EllipseAttribBlock AsEllipse(const BoxAttribBlock& box)
{
    // Copied with memcpy because reading a box through an ellipse pointer would break the C++
    // aliasing rules. The copy fills the whole block, so it needs no initial value.
    EllipseAttribBlock ellipse;
    std::memcpy(&ellipse, &box, sizeof ellipse);
    return ellipse;
}

bool GetBoxLike(ComponentKind kind, ComponentHandle component, BoxAttribBlock* out)
{
    if (kind == KIND_BOX)
        return QVZ_GetBoxAttrib(component, out);
    // Read into a block of its own type first, so that out stays untouched when the engine call
    // for an ellipse fails.
    EllipseAttribBlock ellipse {};
    if (!QVZ_GetEllipseAttrib(component, &ellipse))
        return false;
    std::memcpy(out, &ellipse, sizeof *out);
    return true;
}

void SetBoxLike(ComponentKind kind, ComponentHandle component, const BoxAttribBlock& record)
{
    if (kind == KIND_BOX)
        QVZ_SetBoxAttrib(component, record);
    else
        QVZ_SetEllipseAttrib(component, AsEllipse(record));
}

// The engine calls of each record layout.
template <class Record>
struct EngineRecord;

// The kind goes unused in these specialisations, as the record type alone picks the call: Line
// gives QVZ_AddLine, QVZ_GetLineAttrib and QVZ_SetLineAttrib. The parameter is there so that
// CRecordManager can call the box specialisation, which needs it, in the same way.
#define PELLANOR_ENGINE_RECORD(Record, Name)                                                                           \
    template <>                                                                                                        \
    struct EngineRecord<Record> {                                                                                      \
        static ComponentHandle Add(ComponentKind) { return QVZ_Add##Name(nullptr, 0.0f, 0.0f); }                       \
        static bool Get(ComponentKind, ComponentHandle component, Record* record)                                      \
        {                                                                                                              \
            return QVZ_Get##Name##Attrib(component, record);                                                           \
        }                                                                                                              \
        static void Set(ComponentKind, ComponentHandle component, const Record& record)                                \
        {                                                                                                              \
            QVZ_Set##Name##Attrib(component, record);                                                                  \
        }                                                                                                              \
    };
PELLANOR_ENGINE_RECORD(TextAttribBlock, Text)
PELLANOR_ENGINE_RECORD(CodebarAttribBlock, Codebar)
PELLANOR_ENGINE_RECORD(LineAttribBlock, Line)
PELLANOR_ENGINE_RECORD(PictureAttribBlock, Picture)
PELLANOR_ENGINE_RECORD(RfidAttribBlock, Rfid)
#undef PELLANOR_ENGINE_RECORD

// Box and ellipse keep their record in the box layout.
template <>
struct EngineRecord<BoxAttribBlock> {
    static ComponentHandle Add(ComponentKind kind)
    {
        // The position 0, 0 is provisional: CopyConstruct pushes the copied record, with its own
        // Left and Top, right after.
        return kind == KIND_BOX ? QVZ_AddBox(nullptr, 0.0f, 0.0f) : QVZ_AddEllipse(nullptr, 0.0f, 0.0f);
    }
    static bool Get(ComponentKind kind, ComponentHandle h, BoxAttribBlock* r) { return GetBoxLike(kind, h, r); }
    static void Set(ComponentKind kind, ComponentHandle h, const BoxAttribBlock& r) { SetBoxLike(kind, h, r); }
};

} // namespace

// What every record layout shares

template <class Base, class Record>
CRecordManager<Base, Record>::CRecordManager(ComponentKind kind) : Base(kind), m_attrib(std::make_unique<Record>())
{
}

// Copies the engine's record over the local one when the engine has one of
// that kind; the local record stays as it was otherwise.
template <class Base, class Record>
void CRecordManager<Base, Record>::PullRecord()
{
    if (!this->m_component)
        return;
    // Read into a temporary, so that a failed Get cannot leave m_attrib half overwritten.
    Record fromEngine {};
    if (!EngineRecord<Record>::Get(this->m_kind, this->m_component, &fromEngine))
        return;
    // FreeAttrib may have dropped the record since the constructor made it.
    if (!m_attrib)
        m_attrib = std::make_unique<Record>();
    *m_attrib = fromEngine;
}

template <class Base, class Record>
void CRecordManager<Base, Record>::PullAttrib()
{
    PullRecord();
    // A working copy has no engine component or data-source manager to
    // refill from: it keeps its own list rather than losing it.
    if (this->m_component && this->m_dataSource)
        this->PullDataSourceList();
}

template <class Base, class Record>
void CRecordManager<Base, Record>::PushAttrib()
{
    if (m_attrib)
        EngineRecord<Record>::Set(this->m_kind, this->m_component, *m_attrib);
    if (this->m_dataSource)
        DS_SetDataSourceList(this->m_dataSource, this->m_dataSources);
}

// Unlike PullAttrib, this leaves the data sources alone and ends with a record even without a
// component: the one already held, or a new zero-filled one.
template <class Base, class Record>
void CRecordManager<Base, Record>::InitAttrib()
{
    if (!m_attrib)
        m_attrib = std::make_unique<Record>();
    PullRecord();
}

// Hands over the record without the data sources, and does nothing without a component, so
// CTextManager::SetName can call it on a working copy too.
template <class Base, class Record>
void CRecordManager<Base, Record>::CopyAttribToEngine()
{
    if (m_attrib && this->m_component)
        EngineRecord<Record>::Set(this->m_kind, this->m_component, *m_attrib);
}

template <class Base, class Record>
void CRecordManager<Base, Record>::CopyFrom(CRecordManager& source, SourcePull pull)
{
    // Has to come before the copying below, which would otherwise take the source's older record
    // and list.
    if (pull == PullSource)
        source.PullAttrib();
    if (source.m_attrib) {
        if (!m_attrib)
            m_attrib = std::make_unique<Record>();
        *m_attrib = *source.m_attrib;
    }
    // An empty source list is not copied: if this manager has two sources and the other has none,
    // it keeps its two and pushes them.
    if (!source.m_dataSources.empty() && &source != this)
        this->m_dataSources = source.m_dataSources;
    PushAttrib();
}

template <class Base, class Record>
void CRecordManager<Base, Record>::CopyConstruct(const CRecordManager& source, LabelContext context, SourcePull pull)
{
    if (context == LabelContext::Label) {
        // Component and data-source manager are made before CopyFrom, whose closing PushAttrib
        // writes to both. The kind is already set, since the copy constructors delegate to a
        // default constructor first.
        this->m_component = EngineRecord<Record>::Add(this->m_kind);
        // RFID is recognised by its record because its base is plain CComponentManager, yet it
        // carries data sources as well. Lines, boxes, ellipses and pictures get no data-source
        // manager.
        if constexpr (std::is_base_of_v<CPrintVariableManager, Base> || std::is_same_v<Record, RfidAttribBlock>)
            this->m_dataSource = DS_CreateDataSourceManager(QString());
    }
    // Copying may pull the source, which refreshes the source's own copy of
    // the engine's record.
    CopyFrom(const_cast<CRecordManager&>(source), pull);
}

// The template's members are defined in this source file, so a new pair of base and record needs a
// line here, and an EngineRecord specialisation, or its users will not link. The box pair serves
// ellipses too.
template class CRecordManager<CPrintVariableManager, TextAttribBlock>;
template class CRecordManager<CPrintVariableManager, CodebarAttribBlock>;
template class CRecordManager<CHeadManager, LineAttribBlock>;
template class CRecordManager<CHeadManager, BoxAttribBlock>;
template class CRecordManager<CHeadManager, PictureAttribBlock>;
template class CRecordManager<CComponentManager, RfidAttribBlock>;

// Text

CTextManager::CTextManager() : CRecordManager(KIND_TEXT) { }

CTextManager::CTextManager(const CTextManager& source, LabelContext context) : CTextManager()
{
    CopyConstruct(source, context, PullSource);
}

void CTextManager::SetName(const QString& name)
{
    WriteWideField(m_attrib->Common.Name, name);
    CopyAttribToEngine();
}

QString CTextManager::GetName() const
{
    return ReadWideField(m_attrib->Common.Name);
}

// Barcode: its copy does not pull the source.

CCodebarManager::CCodebarManager() : CRecordManager(KIND_CODEBAR) { }

// Takes the source's local record as it stands. A pull would replace it with the engine's record
// and lose changes not yet pushed, such as a name set by SetName.
CCodebarManager::CCodebarManager(const CCodebarManager& source, LabelContext context) : CCodebarManager()
{
    CopyConstruct(source, context, KeepSource);
}

void CCodebarManager::SetLeft(float value)
{
    m_attrib->Common.Left = value;
    // Only the position goes to the engine here; the rest of the record waits for a push.
    QVZ_MoveTo(m_component, m_attrib->Common.Left, m_attrib->Common.Top);
}

void CCodebarManager::SetName(const QString& name)
{
    WriteWideField(m_attrib->Common.Name, name);
}

QString CCodebarManager::GetName() const
{
    return ReadWideField(m_attrib->Common.Name);
}

// Common head of line, box, ellipse and picture

void CHeadManager::SetName(const QString& name)
{
    WriteWideField(Head().Name, name);
}

QString CHeadManager::GetName() const
{
    return HeadOrNull() ? ReadWideField(HeadOrNull()->Name) : QString();
}

float CHeadManager::GetThickness() const
{
    const CommonHead* head = HeadOrNull();
    if (!head)
        return 0.0f;
    // Line, box and ellipse keep Thickness at the same offset; the head
    // begins each record.
    float thickness;
    std::memcpy(&thickness, reinterpret_cast<const unsigned char*>(head) + offsetof(BoxAttribBlock, Thickness),
        sizeof thickness);
    return thickness;
}

// Line

CLineManager::CLineManager() : CRecordManager(KIND_LINE) { }

CLineManager::CLineManager(const CLineManager& source, LabelContext context) : CLineManager()
{
    CopyConstruct(source, context, PullSource);
}

// Box and ellipse

CBoxManager::CBoxManager() : CBoxManager(KIND_BOX) { }

CBoxManager::CBoxManager(ComponentKind kind) : CRecordManager(kind) { }

CBoxManager::CBoxManager(const CBoxManager& source, LabelContext context) : CBoxManager()
{
    CopyConstruct(source, context, PullSource);
}

CEllipseManager::CEllipseManager() : CBoxManager(KIND_ELLIPSE) { }

// Delegates to the ellipse's own default constructor rather than to the box copy constructor,
// which would set KIND_BOX and add a box to the label.
CEllipseManager::CEllipseManager(const CEllipseManager& source, LabelContext context) : CEllipseManager()
{
    CopyConstruct(source, context, PullSource);
}

void CEllipseManager::SetCircle(int circle)
{
    if (!m_attrib)
        return;
    // The flag has no field in the box layout, so the record is turned into an ellipse, changed
    // and copied back byte for byte. After SetCircle(1), GetCircle reads 1 by the same conversion,
    // while the engine learns of it at the next push.
    EllipseAttribBlock ellipse = AsEllipse(*m_attrib);
    ellipse.Circle = circle;
    std::memcpy(m_attrib.get(), &ellipse, sizeof ellipse);
}

int CEllipseManager::GetCircle() const
{
    return m_attrib ? AsEllipse(*m_attrib).Circle : 0;
}

// Picture

CPictureManager::CPictureManager() : CRecordManager(KIND_PICTURE) { }

// Does not use CopyConstruct, which would call the base CopyFrom and leave out the image bytes,
// source block and database. The source is not pulled.
CPictureManager::CPictureManager(const CPictureManager& source, LabelContext context) : CPictureManager()
{
    if (context == LabelContext::Label)
        m_component = QVZ_AddPicture(nullptr, 0.0f, 0.0f);
    CopyFrom(const_cast<CPictureManager&>(source));
}

void CPictureManager::PushAttrib()
{
    CRecordManager::PushAttrib();
    if (!m_component)
        return;
    // A hidden or empty image is handed over as size 0 with a null pointer, so the engine gets no
    // bytes to decode while m_image keeps them.
    const bool handed = m_imageShown && !m_image.empty();
    const PictureBuffer buffer { handed ? static_cast<std::int32_t>(m_image.size()) : 0,
        handed ? m_image.data() : nullptr };
    QVZ_SetPicture(m_component, &buffer);
    // The engine drops its decoded image when it is given other bytes;
    // without decoding them the picture would not be drawn.
    QImage decoded = std::exchange(m_decodedImage, QImage());
    // The exchange has already emptied m_decodedImage, so a decoded image serves one push; a later
    // push of the same bytes passes a null QImage.
    QVZ_PreparePicture(m_component, handed ? std::move(decoded) : QImage());
}

// Copying a picture onto itself skips straight to the push; otherwise the picture state held here
// is dropped before the source's is taken over.
void CPictureManager::CopyFrom(CPictureManager& source)
{
    if (this != &source) {
        if (source.m_attrib) {
            // The source block holds the current origin and file name, so they are written into
            // the source's record before it is copied. This changes the source, even one passed to
            // the copy constructor as const.
            source.m_attrib->PictureSource = source.m_source.PictureFrom;
            std::copy(std::begin(source.m_source.FileName), std::end(source.m_source.FileName),
                std::begin(source.m_attrib->FileName));
            if (!m_attrib)
                m_attrib = std::make_unique<PictureAttribBlock>();
            *m_attrib = *source.m_attrib;
        }
        m_database.reset();
        m_image.clear();
        m_decodedBytes = -1;
        m_decodedImage = QImage();
        m_source = source.m_source;
        // These two values are not carried over from the source; the copy has its own bytes in
        // m_image and its own DatabaseStruct in m_database.
        m_source.Data = 0;
        m_source.DatabaseSlot = 0;
        if (source.m_database)
            m_database = std::make_unique<DatabaseStruct>(*source.m_database);
        m_imageShown = true;
        if (source.m_source.Size > 0 && !source.m_image.empty()) {
            m_image = source.m_image;
            m_decodedBytes = source.m_decodedBytes;
            m_imageShown = source.m_imageShown;
            m_decodedImage = source.m_decodedImage;
        }
        // Size is taken from the bytes really held. If the source says Size 500 but its m_image is
        // empty, the copy ends with Size 0, DecodedBytes -1 and ImageShown true.
        m_source.Size = static_cast<std::int32_t>(m_image.size());
    }
    PushAttrib();
}

void CPictureManager::SetImage(std::vector<std::uint8_t> bytes)
{
    m_image = std::move(bytes);
    // Measured from the member, because bytes has been moved from. The result decides afresh
    // whether the image is shown, so new bytes can undo an earlier HideImage.
    m_decodedBytes = AnnouncedPictureBytes(m_image);
    m_imageShown = m_decodedBytes <= kMaxPictureDecodedBytes;
    m_decodedImage = QImage();
    m_source.Size = static_cast<std::int32_t>(m_image.size());
}

// The engine keeps what it was given until the next PushAttrib.
void CPictureManager::HideImage()
{
    m_imageShown = false;
    m_decodedImage = QImage();
}

void CPictureManager::KeepDecodedImage(QImage decoded)
{
    // While the image is hidden the decoded one is let go, as PushAttrib would not hand it over
    // anyway.
    if (m_imageShown)
        m_decodedImage = std::move(decoded);
}

int CPictureManager::LoadImageFile(const QString& path)
{
    std::vector<std::uint8_t> png;
    const int result = LoadImageFileAsPng(path, &png);
    if (result != LOAD_IMAGE_OK)
        return result;
    SetImage(std::move(png));
    // Written only after the load has succeeded. The name goes into the source block, from which
    // CopyFrom puts it into the record.
    WriteWideField(m_source.FileName, path);
    return result;
}

// RFID

CRfidManager::CRfidManager() : CRecordManager(KIND_RFID) { }

CRfidManager::CRfidManager(const CRfidManager& source, LabelContext context) : CRfidManager()
{
    CopyConstruct(source, context, PullSource);
}

// Changes the local record only, and is ignored without one.
void CRfidManager::SetShowContent(int show)
{
    if (m_attrib)
        m_attrib->ShowContent = show;
}

// Images

int LoadImageFileAsPng(const QString& path, std::vector<std::uint8_t>* png)
{
    // 256 times 1,048,576, or 268,435,456 bytes. This bounds the file itself;
    // kMaxPictureDecodedBytes bounds the decoded picture.
    constexpr qint64 kMaxImageFileSize = qint64(256) << 20;
    QByteArray bytes;
    // A file over the size limit is reported as a read error; LOAD_IMAGE_TOO_LARGE is kept for
    // pictures that take too much once decoded.
    switch (ReadRegularFile(path, kMaxImageFileSize, &bytes)) {
    case RegularFileRead::Ok: break;
    case RegularFileRead::Missing:
    case RegularFileRead::NotRegular: return LOAD_IMAGE_CANNOT_OPEN;
    case RegularFileRead::TooLarge:
    case RegularFileRead::Incomplete: return LOAD_IMAGE_READ_ERROR;
    }
    if (bytes.isEmpty())
        return LOAD_IMAGE_EMPTY;
    // The view points into bytes, which must stay unchanged while it is in use.
    const std::span<const std::uint8_t> view(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    const QImage image = DecodeBoundedPicture(view);
    // A null image does not tell why decoding failed, so the picture is measured to tell one over
    // the limit from bytes that are no image.
    if (image.isNull())
        return MeasurePicture(view) > kMaxPictureDecodedBytes ? LOAD_IMAGE_TOO_LARGE : LOAD_IMAGE_NOT_AN_IMAGE;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return LOAD_IMAGE_NOT_AN_IMAGE;
    // The caller's vector is first touched here, after the last step that can fail.
    png->assign(encoded.begin(), encoded.end());
    return LOAD_IMAGE_OK;
}

} // namespace pellanor
