#include "model/label_model.h"

#include "common/text/wide_field.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"

#include <algorithm>
#include <mutex>

namespace pellanor {

using namespace elemiq;

namespace {

bool IsContentKind(const CComponentManager* m)
{
    return m && (m->Kind() == KIND_TEXT || m->Kind() == KIND_CODEBAR);
}

QString EngineName(CComponentManager* m)
{
    return m->Component() ? QVZ_GetComponentName(m->Component()) : m->GetName();
}

void AddOnce(ComponentManagerList& list, CComponentManager* entry)
{
    if (std::find(list.begin(), list.end(), entry) == list.end())
        list.push_back(entry);
}

void EraseAll(ComponentManagerList& list, CComponentManager* entry)
{
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
}

bool NamesOrLinks(const ObjectStruct& source, const QString& name, std::uint32_t handle)
{
    return ReadWideField(source.ObjectName) == name || (handle && source.ManagerLink == handle);
}

void TakeName(ObjectStruct& source, const QString& name, std::uint32_t handle)
{
    WriteWideField(source.ObjectName, name);
    source.ManagerLink = handle;
}

class RowvaneDatabaseValues final : public DatabaseValues {
public:
    std::optional<QString> FieldValue(uint32_t connection, const QString& field) override
    {
        auto found = rowvane::FindConnection(static_cast<int>(connection));
        if (!found)
            return std::nullopt;
        const std::u16string value = found->FieldValue(field.toStdU16String());
        if (value == kNoRecordValue)
            return std::nullopt;
        return QString::fromStdU16String(value);
    }
    // Spreadsheet cells are not read through a connection: the source keeps
    // the cell text it holds.
    std::optional<QString> CellValue(const QString&, int, int) override { return std::nullopt; }
};

} // namespace

std::shared_ptr<DatabaseValues> MakeRowvaneDatabaseValues()
{
    return std::make_shared<RowvaneDatabaseValues>();
}

CLabelModel::CLabelModel()
{
    static std::once_flag installed;
    std::call_once(installed, [] { SetFeedwelDatabaseValues(MakeRowvaneDatabaseValues()); });
    UpdateDotsPerMm();
}

CLabelModel::~CLabelModel()
{
    ClearLabel();
    for (const DbConnectionRecord& connection : m_connections)
        Ado_Release(connection.AdoHandle);
}

std::vector<CComponentManager*> CLabelModel::Components() const
{
    std::vector<CComponentManager*> list;
    list.reserve(m_components.size());
    for (const auto& m : m_components)
        list.push_back(m.get());
    return list;
}

CComponentManager* CLabelModel::AppendComponent(std::unique_ptr<CComponentManager> manager)
{
    if (!manager)
        return nullptr;
    m_components.push_back(std::move(manager));
    return m_components.back().get();
}

void CLabelModel::Select(CComponentManager* manager)
{
    if (!manager || std::find(m_selection.begin(), m_selection.end(), manager) != m_selection.end())
        return;
    m_selection.push_back(manager);
    SetComponentSelected(manager, static_cast<int>(m_selection.size()));
}

void CLabelModel::ClearSelection()
{
    for (CComponentManager* m : m_selection)
        SetComponentSelected(m, 0);
    m_selection.clear();
}

CComponentManager* CLabelModel::AddSelected(std::unique_ptr<CComponentManager> manager)
{
    CComponentManager* added = AppendComponent(std::move(manager));
    Select(added);
    return added;
}

CComponentManager* CLabelModel::AddText(float x, float y)
{
    const QString content = Lang_Text(kNewTextContentId);
    return AddSelected(CreateTextComponent(Context(), x, y, m_scaleX, m_scaleY, float(m_dotsPerMm), &content));
}

CComponentManager* CLabelModel::AddBarcode(float x, float y)
{
    const QString content = QStringLiteral("12345678");
    return AddSelected(CreateCodebarComponent(Context(), x, y, m_scaleX, m_scaleY, float(m_dotsPerMm), &content));
}

CComponentManager* CLabelModel::AddLine(float x, float y)
{
    return AddSelected(CreateLineComponent(Context(), x, y, m_scaleX, m_scaleY, float(m_dotsPerMm)));
}

CComponentManager* CLabelModel::AddBox(float x, float y)
{
    return AddSelected(CreateBoxComponent(Context(), x, y, m_scaleX, m_scaleY, float(m_dotsPerMm)));
}

CComponentManager* CLabelModel::AddEllipse(float x, float y)
{
    return AddSelected(CreateEllipseComponent(Context(), x, y, m_scaleX, m_scaleY, float(m_dotsPerMm)));
}

CComponentManager* CLabelModel::AddPicture(float x, float y)
{
    return AddSelected(CreatePictureComponent(Context(), x, y, m_scaleX, m_scaleY, float(m_dotsPerMm)));
}

CComponentManager* CLabelModel::AddRfid(float x, float y)
{
    return AddSelected(CreateRfidComponent(Context(), x, y, m_scaleX, m_scaleY, float(m_dotsPerMm)));
}

CComponentManager* CLabelModel::AddComponentOfKind(ComponentKind kind)
{
    const float resolution = float(m_dotsPerMm);
    switch (kind) {
    case KIND_TEXT: {
        const QString content = Lang_Text(kNewTextContentId);
        return AppendComponent(CreateTextComponent(Context(), 0, 0, m_scaleX, m_scaleY, resolution, &content));
    }
    case KIND_CODEBAR: {
        const QString content = QStringLiteral("12345678");
        return AppendComponent(CreateCodebarComponent(Context(), 0, 0, m_scaleX, m_scaleY, resolution, &content));
    }
    case KIND_LINE: return AppendComponent(CreateLineComponent(Context(), 0, 0, m_scaleX, m_scaleY, resolution));
    case KIND_BOX: return AppendComponent(CreateBoxComponent(Context(), 0, 0, m_scaleX, m_scaleY, resolution));
    case KIND_ELLIPSE:
        return AppendComponent(CreateEllipseComponent(Context(), 0, 0, m_scaleX, m_scaleY, resolution));
    case KIND_PICTURE:
        return AppendComponent(CreatePictureComponent(Context(), 0, 0, m_scaleX, m_scaleY, resolution));
    case KIND_RFID: return AppendComponent(CreateRfidComponent(Context(), 0, 0, m_scaleX, m_scaleY, resolution));
    default: return nullptr;
    }
}

CComponentManager* CLabelModel::FindSourceComponent(const ObjectStruct& source) const
{
    // A source follows its component through the link (a renamed component),
    // else by name; the first in list order.
    if (source.ManagerLink)
        for (const auto& c : m_components)
            if (IsContentKind(c.get()) && c->DataSourceHandle() == source.ManagerLink)
                return c.get();
    const QString name = ReadWideField(source.ObjectName);
    for (const auto& c : m_components)
        if (IsContentKind(c.get()) && EngineName(c.get()) == name)
            return c.get();
    return nullptr;
}

void CLabelModel::LinkObjectSources(CComponentManager* m)
{
    if (!m)
        return;
    const QString name = EngineName(m);
    const std::uint32_t handle = IsContentKind(m) ? m->DataSourceHandle() : 0;

    // What M took content from is forgotten and found again below.
    for (CComponentManager* depended : m->GetDependedList())
        if (depended && depended != m)
            EraseAll(depended->GetDependentList(), m);
    m->GetDependedList().clear();

    // Components that took content from M keep it when a source still names
    // M or links to it; those sources take M's current name and link.
    ComponentManagerList kept;
    for (CComponentManager* x : ComponentManagerList(m->GetDependentList())) {
        if (!x || x == m || !handle)
            continue;
        bool match = false;
        for (DataSource& source : x->GetDataSourceList())
            if (ObjectStruct* object = source.Get<ObjectStruct>(); object && NamesOrLinks(*object, name, handle)) {
                TakeName(*object, name, handle);
                match = true;
            }
        x->PushAttrib();
        if (match)
            AddOnce(kept, x);
    }
    m->GetDependentList() = kept;

    // M's own object sources.
    for (DataSource& source : m->GetDataSourceList()) {
        ObjectStruct* object = source.Get<ObjectStruct>();
        if (!object)
            continue;
        CComponentManager* c = FindSourceComponent(*object);
        if (!c)
            continue; // names a component that no longer exists: left as it is
        if (c == m || IsInDependChain(m, c)) {
            object->ManagerLink = 0; // would close a cycle
            continue;
        }
        TakeName(*object, EngineName(c), c->DataSourceHandle());
        AddOnce(m->GetDependedList(), c);
        AddOnce(c->GetDependentList(), m);
    }
    m->PushDataSourceList();

    // Other components whose sources name M or link to it.
    if (!handle)
        return;
    for (const auto& owned : m_components) {
        CComponentManager* x = owned.get();
        if (x == m || x->GetDataSourceList().empty())
            continue;
        bool touched = false;
        for (DataSource& source : x->GetDataSourceList()) {
            ObjectStruct* object = source.Get<ObjectStruct>();
            if (!object || !NamesOrLinks(*object, name, handle))
                continue;
            touched = true;
            if (IsInDependChain(x, m)) {
                object->ManagerLink = 0; // M already takes content from X
                continue;
            }
            TakeName(*object, name, handle);
            AddOnce(m->GetDependentList(), x);
            AddOnce(x->GetDependedList(), m);
        }
        if (touched)
            x->PushAttrib();
    }
}

void CLabelModel::FindAllowDepended(CComponentManager* m, ComponentManagerList& out) const
{
    if (!IsContentKind(m))
        return;
    for (const auto& c : m_components)
        if (c.get() != m && IsContentKind(c.get()) && IsInDependChain(m, c.get()) == 0)
            out.push_back(c.get());
}

void CLabelModel::BindDatabaseSources(CComponentManager* m)
{
    if (!m)
        return;
    for (DataSource& source : m->GetDataSourceList()) {
        DatabaseStruct* database = source.Get<DatabaseStruct>();
        if (!database)
            continue;
        const QString alias = ReadWideField(database->DbAlias);
        database->ConnectionHandle = 0;
        for (const DbConnectionRecord& connection : m_connections)
            if (ReadWideField(connection.DbAlias) == alias) {
                database->ConnectionHandle = static_cast<std::uint32_t>(connection.AdoHandle);
                break;
            }
    }
}

void CLabelModel::UpdateContent(CComponentManager* m)
{
    RefreshComponentContent(m);
}

void CLabelModel::RefreshContents()
{
    RefreshComponentContents(Components());
}

void CLabelModel::AdvanceRecords()
{
    for (const DbConnectionRecord& connection : m_connections) {
        Ado_IncreaseParameter(connection.AdoHandle);
        Ado_UpdateRecord(connection.AdoHandle);
    }
    for (const auto& c : m_components)
        IncreaseComponentParameters(c.get());
}

int CLabelModel::CanPrintRecord() const
{
    for (const auto& c : m_components) {
        if (!IsContentKind(c.get()) || GetFirstDataSourceKind(c.get()) != DSKIND_DATABASE)
            continue;
        QString content;
        c->GetContent(content);
        if (content == QString::fromUtf16(kNoRecordValue))
            return 0;
    }
    return 1;
}

void CLabelModel::DeleteSelection()
{
    const ComponentManagerList selected = m_selection;
    for (CComponentManager* m : selected) {
        UnlinkFromDepended(m);
        UnlinkDependents(m);
        DeleteManager(m);
    }
    m_selection.clear();
}

void CLabelModel::DeleteManager(CComponentManager* m)
{
    if (!m)
        return;
    EraseAll(m_selection, m);
    // No component may keep a pointer to a deleted one.
    for (const auto& c : m_components) {
        EraseAll(c->GetDependedList(), m);
        EraseAll(c->GetDependentList(), m);
    }
    auto owned = std::find_if(m_components.begin(), m_components.end(), [m](const auto& c) { return c.get() == m; });
    if (owned != m_components.end())
        m_components.erase(owned);
    else
        delete m;
}

void CLabelModel::ClearLabel()
{
    for (auto& image : m_pageImages)
        image.clear();
    m_selection.clear();
    // The newest first, so that nothing is destroyed while a later component
    // still lists it.
    while (!m_components.empty())
        m_components.pop_back();
}

void CLabelModel::SetPageAttrib(const PageAttribBlock& page)
{
    m_page.Attrib() = page;
    UpdateDotsPerMm();
}

void CLabelModel::SetViewScale(float scaleX, float scaleY)
{
    m_scaleX = scaleX;
    m_scaleY = scaleY;
}

} // namespace pellanor
