#pragma once
// The seven component managers, one per kind. Each holds its private
// attribute record (zero-filled when made) and exchanges it whole with the
// engine, the dialogs and the label files.
#include "model/component_manager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pellanor {

// The print-variable settings of texts and barcodes (slots 14 to 39) over a
// record's head and print-variable group.
class CPrintVariableManager : public CComponentManager {
public:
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

class CTextManager final : public CPrintVariableManager {
public:
    CTextManager();
    CTextManager(const CTextManager& source);
    // A copy with its own engine component and data-source manager in the
    // label of context (a plain copy when context is null).
    CTextManager(const CTextManager& source, LabelContext context);
    ~CTextManager() override;

    TextStyleBlock* GetTextStyle() override { return &m_attrib->Style; }
    float GetLeft() const override { return m_attrib->Common.Left; }
    void SetLeft(float value) override { m_attrib->Common.Left = value; }
    float GetTop() const override { return m_attrib->Common.Top; }
    void SetTop(float value) override { m_attrib->Common.Top = value; }
    float GetRight() const override { return m_attrib->Common.Left; }
    float GetBottom() const override { return m_attrib->Common.SecondY; }
    float GetAngle() const override { return m_attrib->Common.Angle; }
    void SetAngle(float value) override { m_attrib->Common.Angle = value; }
    // Also hands the record to the engine, so the engine knows the name at once.
    void SetName(const QString& name) override;
    QString GetName() const override;
    void LoadFromFile(ByteReader& reader) override;
    void PullAttrib() override;
    void PushAttrib() override;
    void InitAttrib() override;
    void CopyAttribToEngine() override;
    virtual void SetStyle(int style) { m_attrib->Style.Style = style; }

    LOGFONTW* GetLogFont() { return &m_attrib->LogFont; }
    TextAttribBlock* Attrib() { return m_attrib.get(); }
    const TextAttribBlock* Attrib() const { return m_attrib.get(); }

private:
    CommonHead& Head() const override { return m_attrib->Common; }
    PrintVariableGroup& Group() const override { return m_attrib->PrintVariable; }
    std::unique_ptr<TextAttribBlock> m_attrib;
    friend void CopyTextManager(CTextManager*, CTextManager*, int);
};

class CCodebarManager final : public CPrintVariableManager {
public:
    CCodebarManager();
    CCodebarManager(const CCodebarManager& source);
    CCodebarManager(const CCodebarManager& source, LabelContext context);
    ~CCodebarManager() override;

    float GetLeft() const override { return m_attrib->Common.Left; }
    // Also moves the engine component to the new Left and the current Top.
    void SetLeft(float value) override;
    float GetTop() const override { return m_attrib->Common.Top; }
    void SetTop(float value) override { m_attrib->Common.Top = value; }
    float GetAngle() const override { return m_attrib->Common.Angle; }
    void SetAngle(float value) override { m_attrib->Common.Angle = value; }
    void SetName(const QString& name) override;
    QString GetName() const override;
    void PullAttrib() override;
    void PushAttrib() override;
    void InitAttrib() override;
    void CopyAttribToEngine() override;
    virtual float GetHeight() const { return m_attrib->Common.Height; }

    LOGFONTW* GetLogFont() { return &m_attrib->LogFont; }
    int GetSymbology() const { return m_attrib->Zint.symbology; }
    CodebarAttribBlock* Attrib() { return m_attrib.get(); }
    const CodebarAttribBlock* Attrib() const { return m_attrib.get(); }

private:
    CommonHead& Head() const override { return m_attrib->Common; }
    PrintVariableGroup& Group() const override { return m_attrib->PrintVariable; }
    std::unique_ptr<CodebarAttribBlock> m_attrib;
    friend void CopyCodebarManager(CCodebarManager*, CCodebarManager*, int);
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

class CLineManager final : public CHeadManager {
public:
    CLineManager();
    CLineManager(const CLineManager& source);
    CLineManager(const CLineManager& source, LabelContext context);
    ~CLineManager() override;

    void SetRight(float value) override { m_attrib->Common.SecondX = value; }
    void SetBottom(float value) override { m_attrib->Common.SecondY = value; }
    float GetRight() const override { return m_attrib->Common.SecondX; }
    float GetBottom() const override { return m_attrib->Common.SecondY; }
    void PullAttrib() override;
    void PushAttrib() override;
    void InitAttrib() override;
    void CopyAttribToEngine() override;

    LineAttribBlock* Attrib() { return m_attrib.get(); }
    void FreeAttrib() { m_attrib.reset(); }

private:
    CommonHead* HeadOrNull() const override { return m_attrib ? &m_attrib->Common : nullptr; }
    std::unique_ptr<LineAttribBlock> m_attrib;
    friend void CopyLineManager(CLineManager*, CLineManager*, int);
};

// Box and ellipse share one layout apart from the ellipse's circle flag, and
// are copied by one function.
class CBoxManager : public CHeadManager {
public:
    CBoxManager();
    CBoxManager(const CBoxManager& source);
    CBoxManager(const CBoxManager& source, LabelContext context);
    ~CBoxManager() override;

    void PullAttrib() override;
    void PushAttrib() override;
    void InitAttrib() override;
    void CopyAttribToEngine() override;

    // The record as bytes of the box layout (4980 bytes).
    BoxAttribBlock* Attrib() { return m_attrib.get(); }
    void FreeAttrib() { m_attrib.reset(); }

protected:
    explicit CBoxManager(ComponentKind kind);
    CommonHead* HeadOrNull() const override { return m_attrib ? &m_attrib->Common : nullptr; }
    std::unique_ptr<BoxAttribBlock> m_attrib;
    friend void CopyBoxManager(CBoxManager*, CBoxManager*, int);
};

class CEllipseManager final : public CBoxManager {
public:
    CEllipseManager();
    CEllipseManager(const CEllipseManager& source);
    CEllipseManager(const CEllipseManager& source, LabelContext context);

    virtual void SetCircle(int circle);
    virtual int GetCircle() const;
};

class CPictureManager final : public CHeadManager {
public:
    CPictureManager();
    CPictureManager(const CPictureManager& source);
    CPictureManager(const CPictureManager& source, LabelContext context);
    ~CPictureManager() override;

    void PullAttrib() override;
    // The record, then (with an engine component) a copy of the image bytes.
    void PushAttrib() override;
    void InitAttrib() override;
    void CopyAttribToEngine() override;

    PictureAttribBlock* Attrib() { return m_attrib.get(); }
    PictureSourceBlock& Source() { return m_source; }
    const PictureSourceBlock& Source() const { return m_source; }
    // The image bytes (PNG, or as read from a label file); Size follows them.
    const std::vector<std::uint8_t>& Image() const { return m_image; }
    void SetImage(std::vector<std::uint8_t> bytes);
    // Whether the image is handed to the engine to be decoded and drawn: not
    // when it announces more pixels than a picture may have, nor once hidden
    // (a label that has no room left for it). A hidden image is drawn as
    // missing; its bytes are kept and saved unchanged.
    bool ImageShown() const { return m_imageShown; }
    void HideImage() { m_imageShown = false; }
    // The database source of a picture fed from a database, or null.
    DatabaseStruct* Database() { return m_database.get(); }
    void SetDatabase(std::unique_ptr<DatabaseStruct> database) { m_database = std::move(database); }
    // Loads an image file as PNG (LoadImageFileAsPng) and keeps its name;
    // returns that function's result and changes nothing on failure.
    int LoadImageFile(const QString& path);

private:
    CommonHead* HeadOrNull() const override { return m_attrib ? &m_attrib->Common : nullptr; }
    std::unique_ptr<PictureAttribBlock> m_attrib;
    PictureSourceBlock m_source{};
    std::vector<std::uint8_t> m_image;
    bool m_imageShown = true;
    std::unique_ptr<DatabaseStruct> m_database;
    friend void CopyPictureManager(CPictureManager*, CPictureManager*, int);
};

class CRfidManager final : public CComponentManager {
public:
    CRfidManager();
    ~CRfidManager() override;

    void SetShowContent(int show) override;
    int GetShowContent() const override { return m_attrib ? m_attrib->ShowContent : 0; }
    void PullAttrib() override;
    void PushAttrib() override;

    RfidAttribBlock* Attrib() { return m_attrib.get(); }

private:
    std::unique_ptr<RfidAttribBlock> m_attrib;
    friend void CopyRfidManager(CRfidManager*, CRfidManager*, int);
};

} // namespace pellanor
