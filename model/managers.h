#pragma once
// The seven component managers, one per kind. Each holds its private
// attribute record (zero-filled when made) and exchanges it whole with the
// engine, the dialogs and the label files.
#include "model/component_manager.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace pellanor {

// Position, angle and the print-variable settings (slots 14 to 39) of texts
// and barcodes, over a record's head and print-variable group.
class CPrintVariableManager : public CComponentManager {
public:
    float GetLeft() const override { return Head().Left; }
    void SetLeft(float value) override { Head().Left = value; }
    float GetTop() const override { return Head().Top; }
    void SetTop(float value) override { Head().Top = value; }
    float GetAngle() const override { return Head().Angle; }
    void SetAngle(float value) override { Head().Angle = value; }
    void SetPrintVariantKind(int value) override { Group().PrintVariantKind = value; }
    void SetPrintVariant(int value) override { Head().IsPrintVariant = value; }
    int IsPrintVariant() const override { return Head().IsPrintVariant > 0 ? 1 : 0; }
    void SetVariantOrder(int value) override { Group().VariantOrder = value; }
    int GetVariantOrder() const override { return Group().VariantOrder; }
    void SetVariantUseUtf8(int value) override { Group().VariantUseUtf8 = value; }
    int GetVariantUseUtf8() const override { return Group().VariantUseUtf8; }
    void SetVariantIsAssociation(int value) override { Group().VariantIsAssociation = value; }
    int GetVariantIsAssociation() const override { return Group().VariantIsAssociation; }
    void SetPrintAsInstruct(int value) override { Head().PrintAsInstruct = value; }
    int IsPrintAsInstruct() const override { return Head().PrintAsInstruct > 0 ? 1 : 0; }
    int GetPrintVariantKind() const override { return Group().PrintVariantKind; }
    int GetDtVariantShiftDir() const override { return Group().DtVariantShiftDir; }
    int GetDtVariantYearShift() const override { return Group().DtVariantYearShift; }
    int GetDtVariantMonthShift() const override { return Group().DtVariantMonthShift; }
    int GetDtVariantDayShift() const override { return Group().DtVariantDayShift; }
    void SetDtVariantShiftDir(int value) override { Group().DtVariantShiftDir = value; }
    void SetDtVariantYearShift(int value) override { Group().DtVariantYearShift = value; }
    void SetDtVariantMonthShift(int value) override { Group().DtVariantMonthShift = value; }
    void SetDtVariantDayShift(int value) override { Group().DtVariantDayShift = value; }
    void SetCutVar(int value) override { Group().IsCutVar = value; }
    int IsCutVar() const override { return Group().IsCutVar > 0 ? 1 : 0; }
    void SetVarStartBit(int value) override { Group().VarStartBit = value; }
    int GetVarStartBit() const override { return Group().VarStartBit; }
    void SetVarLength(int value) override { Group().VarLength = value; }
    int GetVarLength() const override { return Group().VarLength; }
    void ClearDependedList() override { m_dependedList.clear(); }

protected:
    using CComponentManager::CComponentManager;
    virtual CommonHead& Head() const = 0;
    virtual PrintVariableGroup& Group() const = 0;
};

// Position, angle and name of the kinds whose records begin with the common
// head (line, box, ellipse, picture), and the shapes' size accessors.
class CHeadManager : public CComponentManager {
public:
    float GetLeft() const override { return HeadOrNull() ? HeadOrNull()->Left : 0.0f; }
    void SetLeft(float value) override { Head().Left = value; }
    float GetTop() const override { return HeadOrNull() ? HeadOrNull()->Top : 0.0f; }
    void SetTop(float value) override { Head().Top = value; }
    float GetAngle() const override { return HeadOrNull() ? HeadOrNull()->Angle : 0.0f; }
    void SetAngle(float value) override { Head().Angle = value; }
    void SetName(const QString& name) override;
    QString GetName() const override;

    // Width, Height and Thickness of the record; 0.0 without a record.
    float GetWidth() const { return HeadOrNull() ? HeadOrNull()->Width : 0.0f; }
    float GetHeight() const { return HeadOrNull() ? HeadOrNull()->Height : 0.0f; }
    float GetThickness() const;

protected:
    using CComponentManager::CComponentManager;
    // The record's head, or null when the manager has no record.
    virtual CommonHead* HeadOrNull() const = 0;
    CommonHead& Head() const { return *HeadOrNull(); }
};

// The managers of one record layout share its handling: the record (made
// zero-filled), pulling it from the engine and pushing it back, and the copy
// between two managers of the kind. Base is the manager class the kind
// builds on; the engine calls of each layout are in managers.cpp.
template <class Base, class Record>
class CRecordManager : public Base {
public:
    // The engine's record, when there is an engine component that has one;
    // with a data-source manager too, its sources.
    void PullAttrib() override;
    // The record to the engine; with a data-source manager, the sources too.
    void PushAttrib() override;
    // Makes the record when there is none and pulls it.
    void InitAttrib() override;
    void CopyAttribToEngine() override;

    Record* Attrib() { return m_attrib.get(); }
    const Record* Attrib() const { return m_attrib.get(); }
    void FreeAttrib() { m_attrib.reset(); }

    // Whether a copy first pulls the source's record from the engine.
    enum SourcePull : bool { KeepSource = false, PullSource = true };

    // The copy function of the kind: this manager's record becomes a copy of
    // source's (pulled first with PullSource), its data sources a copy of
    // source's when it has any, and this manager is pushed.
    void CopyFrom(CRecordManager& source, SourcePull pull);

protected:
    explicit CRecordManager(ComponentKind kind);
    // The body of the copy constructors: with a context, a new engine
    // component of the kind in that label (with a data-source manager for
    // texts and barcodes); then the copy.
    void CopyConstruct(const CRecordManager& source, LabelContext context, SourcePull pull);
    void PullRecord();

    std::unique_ptr<Record> m_attrib;
};

class CTextManager final : public CRecordManager<CPrintVariableManager, TextAttribBlock> {
public:
    CTextManager();
    // A copy; with a context, one with its own engine component and
    // data-source manager in the label of context.
    CTextManager(const CTextManager& source, LabelContext context = LabelContext::WorkingCopy);

    TextStyleBlock* GetTextStyle() override { return &m_attrib->Style; }
    float GetRight() const override { return m_attrib->Common.Left; }
    float GetBottom() const override { return m_attrib->Common.SecondY; }
    // Also hands the record to the engine, so the engine knows the name at once.
    void SetName(const QString& name) override;
    QString GetName() const override;
    void LoadFromFile(ByteReader& reader) override;
    virtual void SetStyle(int style) { m_attrib->Style.Style = style; }

    LOGFONTW* GetLogFont() { return &m_attrib->LogFont; }

private:
    CommonHead& Head() const override { return m_attrib->Common; }
    PrintVariableGroup& Group() const override { return m_attrib->PrintVariable; }
};

class CCodebarManager final : public CRecordManager<CPrintVariableManager, CodebarAttribBlock> {
public:
    CCodebarManager();
    CCodebarManager(const CCodebarManager& source, LabelContext context = LabelContext::WorkingCopy);

    // Also moves the engine component to the new Left and the current Top.
    void SetLeft(float value) override;
    void SetName(const QString& name) override;
    QString GetName() const override;
    virtual float GetHeight() const { return m_attrib->Common.Height; }

    LOGFONTW* GetLogFont() { return &m_attrib->LogFont; }
    int GetSymbology() const { return m_attrib->Zint.symbology; }

private:
    CommonHead& Head() const override { return m_attrib->Common; }
    PrintVariableGroup& Group() const override { return m_attrib->PrintVariable; }
};

class CLineManager final : public CRecordManager<CHeadManager, LineAttribBlock> {
public:
    CLineManager();
    CLineManager(const CLineManager& source, LabelContext context = LabelContext::WorkingCopy);

    void SetRight(float value) override { m_attrib->Common.SecondX = value; }
    void SetBottom(float value) override { m_attrib->Common.SecondY = value; }
    float GetRight() const override { return m_attrib->Common.SecondX; }
    float GetBottom() const override { return m_attrib->Common.SecondY; }

private:
    CommonHead* HeadOrNull() const override { return m_attrib ? &m_attrib->Common : nullptr; }
};

// Box and ellipse share one layout apart from the ellipse's circle flag, and
// are copied by one function.
class CBoxManager : public CRecordManager<CHeadManager, BoxAttribBlock> {
public:
    CBoxManager();
    CBoxManager(const CBoxManager& source, LabelContext context = LabelContext::WorkingCopy);

protected:
    explicit CBoxManager(ComponentKind kind);
    CommonHead* HeadOrNull() const override { return m_attrib ? &m_attrib->Common : nullptr; }
};

class CEllipseManager final : public CBoxManager {
public:
    CEllipseManager();
    CEllipseManager(const CEllipseManager& source, LabelContext context = LabelContext::WorkingCopy);

    virtual void SetCircle(int circle);
    virtual int GetCircle() const;
};

class CPictureManager final : public CRecordManager<CHeadManager, PictureAttribBlock> {
public:
    CPictureManager();
    CPictureManager(const CPictureManager& source, LabelContext context = LabelContext::WorkingCopy);

    // The record, then (with an engine component) a copy of the image bytes.
    void PushAttrib() override;

    // The picture's copy function: the record with the source's file name
    // and origin, the image bytes and the database source.
    void CopyFrom(CPictureManager& source);

    PictureSourceBlock& Source() { return m_source; }
    const PictureSourceBlock& Source() const { return m_source; }
    // The image bytes (PNG, or as read from a label file); Size follows them.
    const std::vector<std::uint8_t>& Image() const { return m_image; }
    void SetImage(std::vector<std::uint8_t> bytes);
    // The bytes the image announces it takes decoded (AnnouncedPictureBytes),
    // read once when the bytes are set; what it takes may be more (see
    // MeasurePicture).
    std::int64_t DecodedBytes() const { return m_decodedBytes; }
    // Whether the image is handed to the engine to be decoded and drawn: not
    // when it announces more pixels than a picture may have, nor once hidden
    // (a label that has no room left for it). A hidden image is drawn as
    // missing; its bytes are kept and saved unchanged.
    bool ImageShown() const { return m_imageShown; }
    void HideImage();
    // Keeps the image the bytes were decoded to when they were measured, to
    // be handed to the engine by the next push instead of decoding them
    // again; new bytes, or hiding the image, drop it.
    void KeepDecodedImage(QImage decoded);
    // The database source of a picture fed from a database, or null.
    DatabaseStruct* Database() { return m_database.get(); }
    void SetDatabase(std::unique_ptr<DatabaseStruct> database) { m_database = std::move(database); }
    // Loads an image file as PNG (LoadImageFileAsPng) and keeps its name;
    // returns that function's result and changes nothing on failure.
    int LoadImageFile(const QString& path);

private:
    CommonHead* HeadOrNull() const override { return m_attrib ? &m_attrib->Common : nullptr; }
    PictureSourceBlock m_source {};
    std::vector<std::uint8_t> m_image;
    std::int64_t m_decodedBytes = -1; // as AnnouncedPictureBytes answers for no bytes
    bool m_imageShown = true;
    QImage m_decodedImage; // until pushed (see KeepDecodedImage)
    std::unique_ptr<DatabaseStruct> m_database;
};

class CRfidManager final : public CRecordManager<CComponentManager, RfidAttribBlock> {
public:
    CRfidManager();
    // A copy; with a context, one with its own engine component and
    // data-source manager in the label of context.
    CRfidManager(const CRfidManager& source, LabelContext context = LabelContext::WorkingCopy);

    void SetShowContent(int show) override;
    int GetShowContent() const override { return m_attrib ? m_attrib->ShowContent : 0; }
};

// Calls visit with the manager as its own class (CTextManager&,
// CCodebarManager&, CLineManager&, CBoxManager&, CEllipseManager&,
// CPictureManager&, CRfidManager&) by its kind, or as CComponentManager& for
// any other kind, and returns what it returns. An overload for
// CComponentManager& serves every kind the visitor leaves out (a box overload
// also takes ellipses).
template <class Visitor>
decltype(auto) VisitManager(CComponentManager& manager, Visitor&& visit)
{
    switch (manager.Kind()) {
    case KIND_TEXT: return visit(static_cast<CTextManager&>(manager));
    case KIND_CODEBAR: return visit(static_cast<CCodebarManager&>(manager));
    case KIND_LINE: return visit(static_cast<CLineManager&>(manager));
    case KIND_BOX: return visit(static_cast<CBoxManager&>(manager));
    case KIND_ELLIPSE: return visit(static_cast<CEllipseManager&>(manager));
    case KIND_PICTURE: return visit(static_cast<CPictureManager&>(manager));
    case KIND_RFID: return visit(static_cast<CRfidManager&>(manager));
    default: return visit(manager);
    }
}

// One visitor from several lambdas.
template <class... Lambdas>
struct ManagerVisitor : Lambdas... {
    using Lambdas::operator()...;
};
template <class... Lambdas>
ManagerVisitor(Lambdas...) -> ManagerVisitor<Lambdas...>;

// Results of LoadImageFileAsPng.
enum LoadImageResult : int {
    LOAD_IMAGE_OK = 0,
    LOAD_IMAGE_CANNOT_OPEN = 1, // missing or not readable
    LOAD_IMAGE_EMPTY = 2,
    LOAD_IMAGE_READ_ERROR = 3, // could not be read whole
    LOAD_IMAGE_NOT_AN_IMAGE = 4, // the bytes do not decode
    LOAD_IMAGE_TOO_LARGE = 5, // more pixels than a picture may have
};
// Reads an image file of any format QImage knows and replaces *png with the
// image encoded as PNG. On any failure *png is left unchanged.
int LoadImageFileAsPng(const QString& path, std::vector<std::uint8_t>* png);

} // namespace pellanor
