#include "model/managers.h"

#include "common/text/wide_field.h"
#include "model/component_factory.h"
#include "model/label_limits.h"
#include "platform/feedwel/feedwel.h"

#include <cstring>

namespace pellanor {

using namespace elemiq;

namespace {

// Copies the engine's record over *record when the engine has one of that
// kind; the local record stays as it was otherwise.
template <class Record, class Getter>
void PullRecord(ComponentHandle component, std::unique_ptr<Record>& record, Getter get)
{
    if (!component)
        return;
    Record fromEngine{};
    if (!get(component, &fromEngine))
        return;
    if (!record)
        record = std::make_unique<Record>();
    *record = fromEngine;
}

// The box layout and the ellipse layout are the same bytes.
EllipseAttribBlock AsEllipse(const BoxAttribBlock& box)
{
    EllipseAttribBlock ellipse;
    std::memcpy(&ellipse, &box, sizeof ellipse);
    return ellipse;
}

bool GetBoxLike(ComponentKind kind, ComponentHandle component, BoxAttribBlock* out)
{
    if (kind == KIND_BOX)
        return QVZ_GetBoxAttrib(component, out);
    EllipseAttribBlock ellipse{};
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

} // namespace

// Text

CTextManager::CTextManager() : CPrintVariableManager(KIND_TEXT), m_attrib(std::make_unique<TextAttribBlock>()) { }

CTextManager::CTextManager(const CTextManager& source) : CTextManager()
{
    // Copying pulls the source, which refreshes the source's own copy of the
    // engine's record.
    CopyTextManager(this, const_cast<CTextManager*>(&source));
}

CTextManager::CTextManager(const CTextManager& source, LabelContext context) : CTextManager()
{
    if (context) {
        m_component = QVZ_AddText(context, 0.0f, 0.0f);
        m_dataSource = DS_CreateDataSourceManager(QString());
        m_lastPressTick = 0;
    }
    CopyTextManager(this, const_cast<CTextManager*>(&source));
}

CTextManager::~CTextManager() = default;

void CTextManager::SetName(const QString& name)
{
    WriteWideField(m_attrib->Common.Name, name);
    CopyAttribToEngine();
}

QString CTextManager::GetName() const
{
    return ReadWideField(m_attrib->Common.Name);
}

void CTextManager::PullAttrib()
{
    if (!m_component)
        return;
    PullRecord(m_component, m_attrib, [](ComponentHandle h, TextAttribBlock* r) { return QVZ_GetTextAttrib(h, r); });
    PullDataSourceList();
}

void CTextManager::PushAttrib()
{
    QVZ_SetTextAttrib(m_component, *m_attrib);
    DS_SetDataSourceList(m_dataSource, m_dataSources);
}

void CTextManager::InitAttrib()
{
    if (!m_component)
        return;
    PullRecord(m_component, m_attrib, [](ComponentHandle h, TextAttribBlock* r) { return QVZ_GetTextAttrib(h, r); });
}

void CTextManager::CopyAttribToEngine()
{
    if (m_attrib && m_component)
        QVZ_SetTextAttrib(m_component, *m_attrib);
}

// Barcode

CCodebarManager::CCodebarManager()
    : CPrintVariableManager(KIND_CODEBAR), m_attrib(std::make_unique<CodebarAttribBlock>())
{
}

CCodebarManager::CCodebarManager(const CCodebarManager& source) : CCodebarManager()
{
    CopyCodebarManager(this, const_cast<CCodebarManager*>(&source));
}

CCodebarManager::CCodebarManager(const CCodebarManager& source, LabelContext context) : CCodebarManager()
{
    if (context) {
        m_component = QVZ_AddCodebar(context, 0.0f, 0.0f);
        m_dataSource = DS_CreateDataSourceManager(QString());
    }
    CopyCodebarManager(this, const_cast<CCodebarManager*>(&source));
}

CCodebarManager::~CCodebarManager() = default;

void CCodebarManager::SetLeft(float value)
{
    m_attrib->Common.Left = value;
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

void CCodebarManager::PullAttrib()
{
    PullRecord(m_component, m_attrib,
        [](ComponentHandle h, CodebarAttribBlock* r) { return QVZ_GetCodebarAttrib(h, r); });
    // A working copy has no data-source manager to refill from: it keeps its
    // own list rather than losing it.
    if (m_dataSource)
        PullDataSourceList();
}

void CCodebarManager::PushAttrib()
{
    QVZ_SetCodebarAttrib(m_component, *m_attrib);
    DS_SetDataSourceList(m_dataSource, m_dataSources);
}

void CCodebarManager::InitAttrib()
{
    if (!m_attrib)
        m_attrib = std::make_unique<CodebarAttribBlock>();
    PullRecord(m_component, m_attrib,
        [](ComponentHandle h, CodebarAttribBlock* r) { return QVZ_GetCodebarAttrib(h, r); });
}

void CCodebarManager::CopyAttribToEngine()
{
    if (m_attrib && m_component)
        QVZ_SetCodebarAttrib(m_component, *m_attrib);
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

CLineManager::CLineManager() : CHeadManager(KIND_LINE), m_attrib(std::make_unique<LineAttribBlock>()) { }

CLineManager::CLineManager(const CLineManager& source) : CLineManager()
{
    CopyLineManager(this, const_cast<CLineManager*>(&source));
}

CLineManager::CLineManager(const CLineManager& source, LabelContext context) : CLineManager()
{
    if (context)
        m_component = QVZ_AddLine(context, 0.0f, 0.0f);
    CopyLineManager(this, const_cast<CLineManager*>(&source));
}

CLineManager::~CLineManager() = default;

void CLineManager::PullAttrib()
{
    PullRecord(m_component, m_attrib, [](ComponentHandle h, LineAttribBlock* r) { return QVZ_GetLineAttrib(h, r); });
}

void CLineManager::PushAttrib()
{
    if (m_attrib)
        QVZ_SetLineAttrib(m_component, *m_attrib);
}

void CLineManager::InitAttrib()
{
    if (!m_attrib)
        m_attrib = std::make_unique<LineAttribBlock>();
    PullAttrib();
}

void CLineManager::CopyAttribToEngine()
{
    if (m_attrib && m_component)
        QVZ_SetLineAttrib(m_component, *m_attrib);
}

// Box and ellipse

CBoxManager::CBoxManager() : CBoxManager(KIND_BOX) { }

CBoxManager::CBoxManager(ComponentKind kind) : CHeadManager(kind), m_attrib(std::make_unique<BoxAttribBlock>()) { }

CBoxManager::CBoxManager(const CBoxManager& source) : CBoxManager()
{
    CopyBoxManager(this, const_cast<CBoxManager*>(&source));
}

CBoxManager::CBoxManager(const CBoxManager& source, LabelContext context) : CBoxManager()
{
    if (context)
        m_component = QVZ_AddBox(context, 0.0f, 0.0f);
    CopyBoxManager(this, const_cast<CBoxManager*>(&source));
}

CBoxManager::~CBoxManager() = default;

void CBoxManager::PullAttrib()
{
    const ComponentKind kind = m_kind;
    PullRecord(m_component, m_attrib,
        [kind](ComponentHandle h, BoxAttribBlock* r) { return GetBoxLike(kind, h, r); });
}

void CBoxManager::PushAttrib()
{
    if (m_attrib)
        SetBoxLike(m_kind, m_component, *m_attrib);
}

void CBoxManager::InitAttrib()
{
    if (!m_attrib)
        m_attrib = std::make_unique<BoxAttribBlock>();
    PullAttrib();
}

void CBoxManager::CopyAttribToEngine()
{
    if (m_attrib && m_component)
        SetBoxLike(m_kind, m_component, *m_attrib);
}

CEllipseManager::CEllipseManager() : CBoxManager(KIND_ELLIPSE) { }

CEllipseManager::CEllipseManager(const CEllipseManager& source) : CEllipseManager()
{
    CopyBoxManager(this, const_cast<CEllipseManager*>(&source));
}

CEllipseManager::CEllipseManager(const CEllipseManager& source, LabelContext context) : CEllipseManager()
{
    if (context)
        m_component = QVZ_AddEllipse(context, 0.0f, 0.0f);
    CopyBoxManager(this, const_cast<CEllipseManager*>(&source));
}

void CEllipseManager::SetCircle(int circle)
{
    if (!m_attrib)
        return;
    EllipseAttribBlock ellipse = AsEllipse(*m_attrib);
    ellipse.Circle = circle;
    std::memcpy(m_attrib.get(), &ellipse, sizeof ellipse);
}

int CEllipseManager::GetCircle() const
{
    return m_attrib ? AsEllipse(*m_attrib).Circle : 0;
}

// Picture

CPictureManager::CPictureManager()
    : CHeadManager(KIND_PICTURE), m_attrib(std::make_unique<PictureAttribBlock>())
{
}

CPictureManager::CPictureManager(const CPictureManager& source) : CPictureManager()
{
    CopyPictureManager(this, const_cast<CPictureManager*>(&source));
}

CPictureManager::CPictureManager(const CPictureManager& source, LabelContext context) : CPictureManager()
{
    if (context)
        m_component = QVZ_AddPicture(context, 0.0f, 0.0f);
    CopyPictureManager(this, const_cast<CPictureManager*>(&source));
}

CPictureManager::~CPictureManager() = default;

void CPictureManager::PullAttrib()
{
    PullRecord(m_component, m_attrib,
        [](ComponentHandle h, PictureAttribBlock* r) { return QVZ_GetPictureAttrib(h, r); });
}

void CPictureManager::PushAttrib()
{
    if (m_attrib)
        QVZ_SetPictureAttrib(m_component, *m_attrib);
    if (!m_component)
        return;
    const bool handed = m_imageShown && !m_image.empty();
    const PictureBuffer buffer{handed ? static_cast<std::int32_t>(m_image.size()) : 0, handed ? m_image.data() : nullptr};
    QVZ_SetPicture(m_component, &buffer);
    // The engine drops its decoded image when it is given bytes; without
    // decoding them again the picture would not be drawn.
    QVZ_PreparePicture(m_component);
}

void CPictureManager::InitAttrib()
{
    if (!m_attrib)
        m_attrib = std::make_unique<PictureAttribBlock>();
    PullAttrib();
}

void CPictureManager::CopyAttribToEngine()
{
    if (m_attrib && m_component)
        QVZ_SetPictureAttrib(m_component, *m_attrib);
}

void CPictureManager::SetImage(std::vector<std::uint8_t> bytes)
{
    m_image = std::move(bytes);
    m_imageShown = PictureDecodedBytes(m_image) <= kMaxPictureDecodedBytes;
    m_source.Size = static_cast<std::int32_t>(m_image.size());
}

int CPictureManager::LoadImageFile(const QString& path)
{
    std::vector<std::uint8_t> png;
    const int result = LoadImageFileAsPng(path, &png);
    if (result != LOAD_IMAGE_OK)
        return result;
    SetImage(std::move(png));
    WriteWideField(m_source.FileName, path);
    return result;
}

// RFID

CRfidManager::CRfidManager() : CComponentManager(KIND_RFID), m_attrib(std::make_unique<RfidAttribBlock>()) { }

CRfidManager::~CRfidManager() = default;

void CRfidManager::SetShowContent(int show)
{
    if (m_attrib)
        m_attrib->ShowContent = show;
}

void CRfidManager::PullAttrib()
{
    if (!m_component)
        return;
    PullRecord(m_component, m_attrib, [](ComponentHandle h, RfidAttribBlock* r) { return QVZ_GetRfidAttrib(h, r); });
    PullDataSourceList();
}

void CRfidManager::PushAttrib()
{
    if (m_attrib)
        QVZ_SetRfidAttrib(m_component, *m_attrib);
    DS_SetDataSourceList(m_dataSource, m_dataSources);
}

} // namespace pellanor
