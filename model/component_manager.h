#pragma once
// Component managers: one object per label component, pairing the
// component's object in the component engine (Elemiq) with its data sources
// (Feedwel). A manager keeps a private copy of the engine's attribute record
// of its kind, owns the component's data sources, and records the links to
// the components it takes its content from and to those that take content
// from it.
//
// The local record and the engine's record are separate copies; they agree
// after a pull (engine to local) or a push (local to engine). A manager
// without an engine component (a working copy of a dialog, a clipboard or
// undo snapshot) has only the local record.
#include "common/records/attrib_records.h"
#include "common/records/data_source_record.h"
#include "platform/elemiq/elemiq.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellanor {

class ByteReader;

// Where a copy of a manager goes: a working copy keeps only the record and
// the sources, a copy into a label also gets its own engine component (and
// data-source manager, for the kinds that have one).
enum class LabelContext { WorkingCopy, Label };

using ComponentManagerList = std::vector<class CComponentManager*>;

// Capacity of the name fields (terminator included) and of a content.
inline constexpr int kNameCapacity = 80;
inline constexpr int kContentCapacity = 2048;

class CComponentManager {
public:
    CComponentManager(const CComponentManager&) = delete;
    CComponentManager& operator=(const CComponentManager&) = delete;

    // The virtual operations, in their slot order.
    virtual ~CComponentManager();
    virtual TextStyleBlock* GetTextStyle() { return nullptr; }
    virtual float GetLeft() const { return 0.0f; }
    virtual void SetLeft(float) { }
    virtual void SetRight(float) { }
    virtual void SetBottom(float) { }
    virtual float GetTop() const { return 0.0f; }
    virtual void SetTop(float) { }
    virtual float GetRight() const { return 0.0f; }
    virtual float GetBottom() const { return 0.0f; }
    virtual float GetAngle() const { return 0.0f; }
    virtual void SetAngle(float) { }
    // Names longer than the field are cut to 79 characters.
    virtual void SetName(const QString&) { }
    virtual QString GetName() const { return {}; }
    virtual void SetPrintVariantKind(int) { }
    virtual void SetPrintVariant(int) { }
    virtual int IsPrintVariant() const { return 0; }
    virtual void SetVariantOrder(int) { }
    virtual int GetVariantOrder() const { return 0; }
    virtual void SetVariantUseUtf8(int) { }
    virtual int GetVariantUseUtf8() const { return 0; }
    virtual void SetVariantIsAssociation(int) { }
    virtual int GetVariantIsAssociation() const { return 0; }
    virtual void SetPrintAsInstruct(int) { }
    virtual int IsPrintAsInstruct() const { return 0; }
    virtual int GetPrintVariantKind() const { return 0; }
    virtual int GetDtVariantShiftDir() const { return 0; }
    virtual int GetDtVariantYearShift() const { return 0; }
    virtual int GetDtVariantMonthShift() const { return 0; }
    virtual int GetDtVariantDayShift() const { return 0; }
    virtual void SetDtVariantShiftDir(int) { }
    virtual void SetDtVariantYearShift(int) { }
    virtual void SetDtVariantMonthShift(int) { }
    virtual void SetDtVariantDayShift(int) { }
    virtual void SetCutVar(int) { }
    virtual int IsCutVar() const { return 0; }
    virtual void SetVarStartBit(int) { }
    virtual int GetVarStartBit() const { return 0; }
    virtual void SetVarLength(int) { }
    virtual int GetVarLength() const { return 0; }
    virtual void ReservedText(QString) { }
    virtual void ReservedValue(int) { }
    virtual void SetShowContent(int) { }
    virtual int GetShowContent() const { return 0; }
    // Reads the body of a component record (after its kind tag) into this
    // manager; only texts do.
    virtual void LoadFromFile(ByteReader&) { }
    virtual void ClearDependedList() { }
    // Hands the data-source list to the data-source manager; its result.
    virtual int PushDataSourceList();
    virtual void PullAttrib() { }
    virtual void PushAttrib() { }
    virtual DataSourceList& GetDataSourceList() { return m_dataSources; }
    virtual ComponentManagerList& GetDependedList() { return m_dependedList; }
    virtual ComponentManagerList& GetDependentList() { return m_dependentList; }
    virtual void InitAttrib() { }
    virtual void CopyAttribToEngine() { }

    // Non-virtual operations.
    ComponentKind Kind() const { return m_kind; }
    elemiq::ComponentHandle Component() const { return m_component; }
    std::uint32_t DataSourceHandle() const { return m_dataSource; }
    const DataSourceList& DataSources() const { return m_dataSources; }

    // Replaces the list with the data-source manager's sources.
    void PullDataSourceList();
    void ClearDataSourceList() { m_dataSources.clear(); }
    // The engine's current content; out is left unchanged when the engine
    // has none.
    void GetContent(QString& out) const;
    // Ends a move in the engine and pulls the record that follows it.
    void MoveFinish();
    // The printer commands of the component (mode 0 print job, 1 print
    // template); nothing when the engine cannot make them.
    std::optional<std::string> GeneratePrintInstruct(
        int mode, const QString& content, float x, float y, int rotation) const;

    // Gives the manager its engine component and data-source manager, which
    // it releases when it is destroyed (the factory functions use it).
    void AdoptHandles(elemiq::ComponentHandle component, std::uint32_t dataSource)
    {
        m_component = component;
        m_dataSource = dataSource;
    }

    // When the user last pressed the mouse on the component.
    std::uint32_t m_lastPressTick = 0;

protected:
    explicit CComponentManager(ComponentKind kind) : m_kind(kind) { }

    const ComponentKind m_kind;
    elemiq::ComponentHandle m_component = 0;
    std::uint32_t m_dataSource = 0;
    DataSourceList m_dataSources;
    ComponentManagerList m_dependedList;
    ComponentManagerList m_dependentList;
};

// The interface of the object the program file hands out by name.
class ComponentManagerImpl {
public:
    virtual ~ComponentManagerImpl() = default;
    virtual void Assemble(void* argument) = 0;
};

class ComponentAssemble final : public ComponentManagerImpl {
public:
    void Assemble(void*) override { }
};

} // namespace pellanor

extern "C" {
// A new object without data; nothing in the program calls these.
__attribute__((visibility("default"))) pellanor::ComponentManagerImpl* CreateComponentManager();
__attribute__((visibility("default"))) void DestroyComponentManager(pellanor::ComponentManagerImpl* object);
}
