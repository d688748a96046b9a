/*
 * Holds one label in memory: its page, pictures, connections, print settings, components and
 * selection, and tells a listener what changed. Changes pass through Note, which gathers them
 * until the outermost ChangeBatch ends and Flush sends them as one LabelChanges. Components and
 * their ids lie in two parallel lists that must be changed together. Texts and barcodes can take
 * content from one another; such a link is kept in the source's ManagerLink and in two mirrored
 * lists, and the linking methods here keep those free of loops.
 */
#include "model/label_model.h"

#include "common/text/wide_field.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "config/config_store.h"

#include <QHash>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace pellanor {

using namespace elemiq;

namespace {

// Only texts and barcodes can give content to another component's object source. Null is allowed
// and gives false.
bool IsContentKind(const CComponentManager* m)
{
    return m && (m->Kind() == KIND_TEXT || m->Kind() == KIND_CODEBAR);
}

// The name that object sources are matched against: the engine's when there is an engine
// component, otherwise the manager's own.
QString EngineName(CComponentManager* m)
{
    return m->Component() ? QVZ_GetComponentName(m->Component()) : m->GetName();
}

void AddOnce(ComponentManagerList& list, CComponentManager* entry)
{
    if (std::find(list.begin(), list.end(), entry) == list.end())
        list.push_back(entry);
}

// A handle of 0 means no link, so it is tested first; otherwise a source without a link would
// match a component without a handle.
bool NamesOrLinks(const ObjectStruct& source, const QString& name, std::uint32_t handle)
{
    return ReadWideField(source.ObjectName) == name || (handle && source.ManagerLink == handle);
}

// Name and link are written together, so that the source can still be found by name once the link
// is gone.
void TakeName(ObjectStruct& source, const QString& name, std::uint32_t handle)
{
    WriteWideField(source.ObjectName, name);
    source.ManagerLink = handle;
}

// The scale the readers make components at.
constexpr ViewScale kReaderScale {};

class RowvaneDatabaseValues final : public DatabaseValues {
public:
    std::optional<QString> FieldValue(uint32_t connection, const QString& field) override
    {
        auto found = rowvane::FindConnection(static_cast<int>(connection));
        if (!found)
            return std::nullopt;
        const std::u16string value = found->FieldValue(field.toStdU16String());
        // The mark for "no record" is turned into no value, so that it is not handed on as the
        // text of a field.
        if (value == kNoRecordValue)
            return std::nullopt;
        return QString::fromStdU16String(value);
    }
    // Spreadsheet cells are not read through a connection: the source keeps
    // the cell text it holds.
    std::optional<QString> CellValue(const QString&, int, int) override { return std::nullopt; }
};

} // namespace

// Reads the configuration at the time of the call. Each new label starts with these settings, and
// a later change of the configuration does not reach labels already built.
PrintSettingsBlock ConfiguredPrintSettings()
{
    PrintSettingsConfig config;
    config.serialNumber = Cfg_GetSerialNumber();
    config.sameNumber = Cfg_GetSameNumber();
    config.compress = Cfg_GetCompress();
    config.outPaperSensor = Cfg_GetOutPaperSensor();
    config.saveSerialNumber = Cfg_GetSaveSerialNumber();
    config.saveSameNumber = Cfg_GetSaveSameNumber();
    return MakeDefaultPrintSettings(config);
}

std::shared_ptr<DatabaseValues> MakeRowvaneDatabaseValues()
{
    return std::make_shared<RowvaneDatabaseValues>();
}

CLabelModel::CLabelModel() : m_printSettings(ConfiguredPrintSettings())
{
    static std::once_flag installed;
    // The hook is set once for the whole program, by the first label built; call_once keeps this
    // so when labels are built on several threads.
    std::call_once(installed, [] { SetFeedwelDatabaseValues(MakeRowvaneDatabaseValues()); });
    m_dotsPerMm = PageDotsPerMm(m_page.Attrib());
}

CLabelModel::~CLabelModel()
{
    // The listener goes first, so that clearing the label sends nothing to it. The components go
    // before the connections, whose handles their database sources hold.
    m_listener = nullptr;
    ClearLabel();
    for (const DbConnectionRecord& connection : m_connections)
        Ado_Release(connection.AdoHandle);
}

// The pointers stay owned by the label and hold only until their component is deleted.
std::vector<CComponentManager*> CLabelModel::Components() const
{
    std::vector<CComponentManager*> list;
    list.reserve(m_components.size());
    for (const auto& m : m_components)
        list.push_back(m.get());
    return list;
}

// Batches nest: only the end of the outermost one sends. A batch declared first in a method is
// destroyed after the rest of its work, so the listener sees the finished state.
CLabelModel::ChangeBatch::~ChangeBatch()
{
    if (--m_label.m_batchDepth == 0)
        m_label.Flush();
}

// The component is looked up by its pointer, so a deletion must be noted while it is still in the
// list. Outside a batch the change is sent at once.
void CLabelModel::Note(unsigned what, const CComponentManager* touched)
{
    // Without a listener (the print thread's copies) nothing is gathered.
    if (!m_listener)
        return;
    m_pending.what |= what;
    NotePendingId(IdOf(touched));
    if (m_batchDepth == 0)
        Flush();
}

void CLabelModel::NotePendingId(ComponentId id)
{
    // The set refuses an id already noted, and the vector keeps the order in which they came. Id
    // 0, for no component, is skipped.
    if (id && m_pendingIds.insert(id).second)
        m_pending.components.push_back(id);
}

// Takes the ids straight from m_ids, since Note would search the list again for each component.
void CLabelModel::NoteAllComponents()
{
    if (!m_listener || m_components.empty())
        return;
    const ChangeBatch batch(*this);
    m_pending.what |= LABEL_CHANGED_COMPONENTS;
    for (ComponentId id : m_ids)
        NotePendingId(id);
}

void CLabelModel::Flush()
{
    // The pending changes are emptied before the listener is called, so that a change it makes in
    // turn starts a new set instead of being mixed into this one.
    LabelChanges changes = std::exchange(m_pending, {});
    m_pendingIds.clear();
    if (changes.what && m_listener)
        m_listener->LabelModelChanged(changes);
}

// Compares pointers without following them, so a pointer that is not in this label simply gives 0.
ComponentId CLabelModel::IdOf(const CComponentManager* manager) const
{
    if (!manager)
        return 0;
    for (std::size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].get() == manager)
            return m_ids[i];
    return 0;
}

// Null for id 0 and for a component that is no longer there, so a kept id can be tried after a
// deletion.
CComponentManager* CLabelModel::FindComponent(ComponentId id) const
{
    const auto found = std::find(m_ids.begin(), m_ids.end(), id);
    return id && found != m_ids.end() ? m_components[std::size_t(found - m_ids.begin())].get() : nullptr;
}

int CLabelModel::IndexOf(ComponentId id) const
{
    const auto found = std::find(m_ids.begin(), m_ids.end(), id);
    return id && found != m_ids.end() ? int(found - m_ids.begin()) : -1;
}

// Puts a removed component back under its old id. Refused are id 0, an id not yet handed out and
// one still in use; the manager is then destroyed with the argument.
CComponentManager* CLabelModel::ReviveComponent(std::unique_ptr<CComponentManager> manager, ComponentId id, int index)
{
    if (!manager || id == 0 || id > m_lastId || FindComponent(id))
        return nullptr;
    // The index is brought into the list: with three components, 9 inserts at the end and -2 at
    // the front.
    const std::size_t at = std::min(std::size_t(std::max(index, 0)), m_components.size());
    m_components.insert(m_components.begin() + std::ptrdiff_t(at), std::move(manager));
    m_ids.insert(m_ids.begin() + std::ptrdiff_t(at), id);
    Note(LABEL_CHANGED_COMPONENTS, m_components[at].get());
    return m_components[at].get();
}

CComponentManager* CLabelModel::AppendComponent(std::unique_ptr<CComponentManager> manager)
{
    if (!manager)
        return nullptr;
    m_components.push_back(std::move(manager));
    // Ids only count up, so an id is not given to another component after a deletion: with 1, 2
    // and 3 handed out and 3 deleted, the next is 4.
    m_ids.push_back(++m_lastId);
    Note(LABEL_CHANGED_COMPONENTS, m_components.back().get());
    return m_components.back().get();
}

void CLabelModel::ComponentEdited(CComponentManager* manager)
{
    if (IdOf(manager))
        Note(LABEL_CHANGED_COMPONENTS, manager);
}

// The component gets its place in the selection, counted from 1, as its selected number; 0 means
// not selected. Null and a component already selected change nothing.
void CLabelModel::Select(CComponentManager* manager)
{
    if (!manager || std::find(m_selection.begin(), m_selection.end(), manager) != m_selection.end())
        return;
    m_selection.push_back(manager);
    SetComponentSelected(manager, static_cast<int>(m_selection.size()));
    Note(LABEL_CHANGED_SELECTION, manager);
}

// The listener is called when the batch ends, after the list has been emptied, so it does not find
// the old selection.
void CLabelModel::ClearSelection()
{
    const ChangeBatch batch(*this);
    for (CComponentManager* m : m_selection) {
        SetComponentSelected(m, 0);
        Note(LABEL_CHANGED_SELECTION, m);
    }
    m_selection.clear();
}

// Drops duplicates and components of other labels, then renumbers. With A and B selected, the list
// C, A, C becomes C, A: B gets 0, C gets 1 and A gets 2.
void CLabelModel::SetSelection(const ComponentManagerList& list)
{
    const ChangeBatch batch(*this);
    ComponentManagerList next;
    for (CComponentManager* m : list)
        if (IdOf(m) && std::find(next.begin(), next.end(), m) == next.end())
            next.push_back(m);
    for (CComponentManager* m : m_selection)
        if (std::find(next.begin(), next.end(), m) == next.end()) {
            // Only those that leave the selection are set to 0 here; the ones that stay get their
            // new number below.
            SetComponentSelected(m, 0);
            Note(LABEL_CHANGED_SELECTION, m);
        }
    for (std::size_t i = 0; i < next.size(); ++i) {
        SetComponentSelected(next[i], static_cast<int>(i + 1));
        Note(LABEL_CHANGED_SELECTION, next[i]);
    }
    m_selection = std::move(next);
}

// The index counts places after the component has been taken out: moving A to 2 in A, B, C, D
// leaves B, C, D and gives B, C, A, D.
void CLabelModel::MoveComponent(CComponentManager* m, int index)
{
    const int from = IndexOf(IdOf(m));
    if (from < 0)
        return;
    auto manager = std::move(m_components[std::size_t(from)]);
    const ComponentId id = m_ids[std::size_t(from)];
    m_components.erase(m_components.begin() + from);
    m_ids.erase(m_ids.begin() + from);
    const std::size_t at = std::min(std::size_t(std::max(index, 0)), m_components.size());
    m_components.insert(m_components.begin() + std::ptrdiff_t(at), std::move(manager));
    m_ids.insert(m_ids.begin() + std::ptrdiff_t(at), id);
    Note(LABEL_CHANGED_COMPONENTS, m);
}

// The batch joins the new component and its selection into one change. A null manager passes
// through both steps without effect and gives null.
CComponentManager* CLabelModel::AddSelected(std::unique_ptr<CComponentManager> manager)
{
    const ChangeBatch batch(*this);
    CComponentManager* added = AppendComponent(std::move(manager));
    Select(added);
    return added;
}

// The Add methods for the editor place a component at the given point and scale, at the page's
// resolution, and select it. AddComponentOfKind makes them without selecting.
CComponentManager* CLabelModel::AddText(float x, float y, ViewScale scale)
{
    const QString content = Lang_Text(kNewTextContentId);
    return AddSelected(CreateTextComponent(x, y, scale.x, scale.y, float(m_dotsPerMm), &content));
}

CComponentManager* CLabelModel::AddBarcode(float x, float y, ViewScale scale)
{
    const QString content = QStringLiteral("12345678");
    return AddSelected(CreateCodebarComponent(x, y, scale.x, scale.y, float(m_dotsPerMm), &content));
}

CComponentManager* CLabelModel::AddLine(float x, float y, ViewScale scale)
{
    return AddSelected(CreateLineComponent(x, y, scale.x, scale.y, float(m_dotsPerMm)));
}

CComponentManager* CLabelModel::AddBox(float x, float y, ViewScale scale)
{
    return AddSelected(CreateBoxComponent(x, y, scale.x, scale.y, float(m_dotsPerMm)));
}

CComponentManager* CLabelModel::AddEllipse(float x, float y, ViewScale scale)
{
    return AddSelected(CreateEllipseComponent(x, y, scale.x, scale.y, float(m_dotsPerMm)));
}

CComponentManager* CLabelModel::AddPicture(float x, float y, ViewScale scale)
{
    return AddSelected(CreatePictureComponent(x, y, scale.x, scale.y, float(m_dotsPerMm)));
}

CComponentManager* CLabelModel::AddRfid(float x, float y, ViewScale scale)
{
    return AddSelected(CreateRfidComponent(x, y, scale.x, scale.y, float(m_dotsPerMm)));
}

// Makes a component for a reader to fill: at the origin, at the readers' scale and appended
// without being selected. An unknown kind gives null, which the caller must expect.
CComponentManager* CLabelModel::AddComponentOfKind(ComponentKind kind)
{
    const float resolution = float(m_dotsPerMm);
    switch (kind) {
    case KIND_TEXT: {
        const QString content = Lang_Text(kNewTextContentId);
        return AppendComponent(CreateTextComponent(0, 0, kReaderScale.x, kReaderScale.y, resolution, &content));
    }
    case KIND_CODEBAR: {
        const QString content = QStringLiteral("12345678");
        return AppendComponent(CreateCodebarComponent(0, 0, kReaderScale.x, kReaderScale.y, resolution, &content));
    }
    case KIND_LINE: return AppendComponent(CreateLineComponent(0, 0, kReaderScale.x, kReaderScale.y, resolution));
    case KIND_BOX: return AppendComponent(CreateBoxComponent(0, 0, kReaderScale.x, kReaderScale.y, resolution));
    case KIND_ELLIPSE: return AppendComponent(CreateEllipseComponent(0, 0, kReaderScale.x, kReaderScale.y, resolution));
    case KIND_PICTURE: return AppendComponent(CreatePictureComponent(0, 0, kReaderScale.x, kReaderScale.y, resolution));
    case KIND_RFID: return AppendComponent(CreateRfidComponent(0, 0, kReaderScale.x, kReaderScale.y, resolution));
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

// Renews all links of one component after its name or sources changed: first what it takes content
// from is forgotten, then its dependents are checked, then its own sources are linked, last those
// of the others. With othersMayName false that last search through the label is skipped.
void CLabelModel::LinkObjectSources(CComponentManager* m, bool othersMayName)
{
    if (!m)
        return;
    const ChangeBatch batch(*this);
    Note(LABEL_CHANGED_COMPONENTS, m);
    const QString name = EngineName(m);
    // Only a text or barcode has a handle here. With 0, no other component is linked to M, and the
    // search at the end is left out.
    const std::uint32_t handle = IsContentKind(m) ? m->DataSourceHandle() : 0;

    // What M took content from is forgotten and found again below.
    for (CComponentManager* depended : m->GetDependedList())
        if (depended && depended != m)
            std::erase(depended->GetDependentList(), m);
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
                // When M is renamed from "A" to "B", the source still says "A" but its link
                // matches, so it is kept and now says "B".
                TakeName(*object, name, handle);
                match = true;
            }
        x->PushAttrib();
        Note(LABEL_CHANGED_COMPONENTS, x);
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
        // IsInDependChain(m, c) holds when C already takes content from M, directly or through
        // others. Linking M to C would then make the content depend on itself. Only the link is
        // cleared; the source keeps the name.
        if (c == m || IsInDependChain(m, c)) {
            object->ManagerLink = 0; // would close a cycle
            continue;
        }
        TakeName(*object, EngineName(c), c->DataSourceHandle());
        // The two lists mirror each other, so an entry in one needs its counterpart in the other.
        // AddOnce keeps two sources naming the same component from making two entries.
        AddOnce(m->GetDependedList(), c);
        AddOnce(c->GetDependentList(), m);
    }
    // The sources were changed in place above, so they are pushed once after the loop.
    m->PushDataSourceList();

    // Other components whose sources name M or link to it.
    if (!handle || !othersMayName)
        return;
    // Finds sources that were waiting for M, such as one naming "B" before a component of that
    // name existed.
    for (const auto& owned : m_components) {
        CComponentManager* x = owned.get();
        if (x == m || x->GetDataSourceList().empty())
            continue;
        bool touched = false;
        for (DataSource& source : x->GetDataSourceList()) {
            ObjectStruct* object = source.Get<ObjectStruct>();
            if (!object || !NamesOrLinks(*object, name, handle))
                continue;
            // Set before the loop test, since a link cleared there has to be pushed as well.
            touched = true;
            if (IsInDependChain(x, m)) {
                object->ManagerLink = 0; // M already takes content from X
                continue;
            }
            TakeName(*object, name, handle);
            AddOnce(m->GetDependentList(), x);
            AddOnce(x->GetDependedList(), m);
        }
        if (touched) {
            x->PushAttrib();
            Note(LABEL_CHANGED_COMPONENTS, x);
        }
    }
}

// Links all components at once, by name alone: old links and lists are replaced. The table of
// names saves searching the label for each source. Returns how many links were broken because they
// closed a loop, including sources that name just their own component.
int CLabelModel::LinkAllObjectSources()
{
    const ChangeBatch batch(*this);
    // The last two texts or barcodes of each name, in list order.
    struct Named {
        CComponentManager* last = nullptr;
        // Needed when the source's owner is itself the last of that name. With two texts named
        // "A", a source in the second takes the first, while sources elsewhere take the second.
        CComponentManager* beforeLast = nullptr;
    };
    QHash<QString, Named> byName;
    int broken = 0;
    for (const auto& owned : m_components) {
        CComponentManager* c = owned.get();
        c->GetDependedList().clear();
        c->GetDependentList().clear();
        if (!IsContentKind(c))
            continue;
        Named& named = byName[EngineName(c)];
        named.beforeLast = named.last;
        named.last = c;
    }
    for (const auto& owned : m_components) {
        CComponentManager* x = owned.get();
        for (DataSource& source : x->GetDataSourceList()) {
            ObjectStruct* object = source.Get<ObjectStruct>();
            if (!object)
                continue;
            const auto named = byName.constFind(ReadWideField(object->ObjectName));
            if (named == byName.cend())
                continue; // names a component that does not exist: left as it is
            CComponentManager* c = named->last != x ? named->last : named->beforeLast;
            if (!c) {
                object->ManagerLink = 0; // names its own component only: a loop of one
                ++broken;
                continue;
            }
            object->ManagerLink = c->DataSourceHandle();
            ComponentManagerList& depended = x->GetDependedList();
            // Several sources of X may name the same component; each gets the link, but the lists
            // hold the pair once.
            if (std::find(depended.begin(), depended.end(), c) == depended.end()) {
                depended.push_back(c);
                c->GetDependentList().push_back(x);
            }
        }
    }

    // A walk along the links, depth first without recursion, from every
    // component in list order: a link to a component still on the walk's
    // path closes a loop and is broken, so each loop loses one link.
    enum class Walk : char { NotYet, OnPath, Done };
    std::unordered_map<CComponentManager*, Walk> walked;
    for (const auto& owned : m_components) {
        // NotYet is the first enumerator, so the entry that operator[] makes for a new component
        // counts as not visited.
        if (walked[owned.get()] != Walk::NotYet)
            continue;
        // Each step of the path holds a component and the index of the next link to follow from
        // it, which takes the place of a recursive call.
        std::vector<std::pair<CComponentManager*, std::size_t>> path { { owned.get(), 0 } };
        walked[owned.get()] = Walk::OnPath;
        while (!path.empty()) {
            auto& [m, next] = path.back();
            ComponentManagerList& depended = m->GetDependedList();
            if (next == depended.size()) {
                walked[m] = Walk::Done;
                path.pop_back();
                continue;
            }
            CComponentManager* c = depended[next];
            Walk& state = walked[c];
            // With A taking from B, B from C and C from A, the walk from A finds A still on the
            // path when it stands at C. C's link to A is cleared, A to B to C remains, and broken
            // rises by one.
            if (state == Walk::OnPath) {
                for (DataSource& source : m->GetDataSourceList())
                    if (ObjectStruct* object = source.Get<ObjectStruct>();
                        object && object->ManagerLink == c->DataSourceHandle())
                        object->ManagerLink = 0;
                // The erase moves the following link to this index, so next is not raised before
                // going on.
                depended.erase(depended.begin() + static_cast<std::ptrdiff_t>(next));
                std::erase(c->GetDependentList(), m);
                ++broken;
                continue;
            }
            ++next;
            if (state == Walk::NotYet) {
                state = Walk::OnPath;
                // May move the path's storage, after which m and next no longer refer to anything;
                // they are fetched anew at the top of the loop.
                path.emplace_back(c, 0);
            }
        }
    }
    // Pushed only now, when the walk has settled which links stay.
    for (const auto& owned : m_components)
        owned->PushDataSourceList();
    NoteAllComponents();
    return broken;
}

// Appends to out the texts and barcodes M could take content from: not M itself, nor one that
// already takes content from M, as that would close a loop. The list is not emptied first.
void CLabelModel::FindAllowDepended(CComponentManager* m, ComponentManagerList& out) const
{
    if (!IsContentKind(m))
        return;
    for (const auto& c : m_components)
        if (c.get() != m && IsContentKind(c.get()) && IsInDependChain(m, c.get()) == 0)
            out.push_back(c.get());
}

// Finds the connection of each database source by its alias. SetConnections and AddConnection do
// not do this, so it has to be called again when the connections have changed.
void CLabelModel::BindDatabaseSources(CComponentManager* m)
{
    if (!m)
        return;
    for (DataSource& source : m->GetDataSourceList()) {
        DatabaseStruct* database = source.Get<DatabaseStruct>();
        if (!database)
            continue;
        const QString alias = ReadWideField(database->DbAlias);
        // Cleared first, so an alias without a connection leaves 0 and not an old handle. When two
        // connections share an alias, the first is taken.
        database->ConnectionHandle = 0;
        for (const DbConnectionRecord& connection : m_connections)
            if (ReadWideField(connection.DbAlias) == alias) {
                database->ConnectionHandle = static_cast<std::uint32_t>(connection.AdoHandle);
                break;
            }
    }
    Note(LABEL_CHANGED_COMPONENTS, m);
}

void CLabelModel::UpdateContent(CComponentManager* m)
{
    RefreshComponentContent(m);
    // What follows only tells the listener; without one (a label being read)
    // it is not worth finding m among all the components.
    if (!m_listener || !IdOf(m))
        return;
    // M and everything that takes content from it, directly or through others.
    const ChangeBatch batch(*this);
    ComponentManagerList reached { m };
    // The list grows while it is walked, hence the index: an iterator would not survive the
    // growth. If X takes from M and Y from X, it becomes M, X, Y. AddOnce also lets the walk end
    // if the links form a loop.
    for (std::size_t i = 0; i < reached.size(); ++i)
        for (CComponentManager* dependent : reached[i]->GetDependentList())
            if (dependent)
                AddOnce(reached, dependent);
    for (CComponentManager* touched : reached)
        Note(LABEL_CHANGED_COMPONENTS, touched);
}

// Evaluates the components together and sends one change for all of them.
void CLabelModel::RefreshContents()
{
    RefreshComponentContents(Components());
    NoteAllComponents();
}

// Moves the label on to its next record: the connections first, each raised and then updated,
// after them the components' own parameters. It does not call RefreshContents.
void CLabelModel::AdvanceRecords()
{
    const ChangeBatch batch(*this);
    for (const DbConnectionRecord& connection : m_connections) {
        Ado_IncreaseParameter(connection.AdoHandle);
        Ado_UpdateRecord(connection.AdoHandle);
    }
    if (!m_connections.empty())
        Note(LABEL_CHANGED_CONNECTIONS);
    for (const auto& c : m_components)
        IncreaseComponentParameters(c.get());
    NoteAllComponents();
}

// Returns 0 as soon as a text or barcode shows the mark for "no record". Only components whose
// first data source is a database count, so a label without any gives 1.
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
    const ChangeBatch batch(*this);
    // A copy, because deleting a component also takes it out of m_selection, which would upset a
    // loop over that list.
    const ComponentManagerList selected = m_selection;
    for (CComponentManager* m : selected)
        DeleteComponent(m);
    m_selection.clear();
}

// Removes the component together with its links. A component that is not in this label is left
// alone.
void CLabelModel::DeleteComponent(CComponentManager* m)
{
    if (!IdOf(m))
        return;
    const ChangeBatch batch(*this);
    // Gathered before the unlinking below, as they have to be linked and evaluated again once M is
    // gone.
    ComponentManagerList dependents;
    for (CComponentManager* dependent : m->GetDependentList())
        if (dependent && dependent != m)
            AddOnce(dependents, dependent);
    UnlinkFromDepended(m);
    UnlinkDependents(m);
    DeleteManager(m);
    // What took content from M now takes it from another component of M's
    // name, as it would when the label is read again; else it is evaluated
    // without it.
    for (CComponentManager* dependent : dependents)
        if (IdOf(dependent)) {
            LinkObjectSources(dependent);
            UpdateContent(dependent);
        }
}

// Removes the component from every list of this label and destroys it, without evaluating those
// that took content from it; DeleteComponent does that. The pointer must not be used afterwards.
void CLabelModel::DeleteManager(CComponentManager* m)
{
    if (!m)
        return;
    const ChangeBatch batch(*this);
    if (std::find(m_selection.begin(), m_selection.end(), m) != m_selection.end())
        Note(LABEL_CHANGED_SELECTION, m);
    std::erase(m_selection, m);
    // No component may keep a pointer to a deleted one.
    for (const auto& c : m_components) {
        std::erase(c->GetDependedList(), m);
        std::erase(c->GetDependentList(), m);
    }
    auto owned = std::find_if(m_components.begin(), m_components.end(), [m](const auto& c) { return c.get() == m; });
    if (owned != m_components.end()) {
        // Noted before the erase, since the id can no longer be found from the pointer after it.
        Note(LABEL_CHANGED_COMPONENTS, m);
        // The ids go first: the position is taken from an iterator that erasing the component
        // makes invalid.
        m_ids.erase(m_ids.begin() + (owned - m_components.begin()));
        m_components.erase(owned);
    } else
        delete m;
}

// Empties pictures, selection and components; page, connections and print settings stay. The id
// counter is not set back, so components added later get new ids.
void CLabelModel::ClearLabel()
{
    const ChangeBatch batch(*this);
    for (auto& image : m_pageImages)
        if (!image.empty()) {
            image.clear();
            Note(LABEL_CHANGED_PICTURES);
        }
    for (CComponentManager* m : m_selection)
        Note(LABEL_CHANGED_SELECTION, m);
    m_selection.clear();
    // Noted while the ids still exist; the loop below takes them away.
    NoteAllComponents();
    // The newest first, so that nothing is destroyed while a later component
    // still lists it.
    while (!m_components.empty()) {
        m_components.pop_back();
        m_ids.pop_back();
    }
}

// The label owns its connections. Handles missing from the new list are released, the others live
// on: with 3 and 5 before and 5 and 7 now, only 3 is released.
void CLabelModel::SetConnections(std::vector<DbConnectionRecord> connections)
{
    for (const DbConnectionRecord& old : m_connections) {
        const bool kept = std::any_of(connections.begin(), connections.end(),
            [&](const DbConnectionRecord& record) { return record.AdoHandle == old.AdoHandle; });
        if (old.AdoHandle && !kept)
            Ado_Release(old.AdoHandle);
    }
    m_connections = std::move(connections);
    Note(LABEL_CHANGED_CONNECTIONS);
}

// From here on the label owns the handle and releases it when it is replaced or the label is
// destroyed.
void CLabelModel::AddConnection(const DbConnectionRecord& connection)
{
    m_connections.push_back(connection);
    Note(LABEL_CHANGED_CONNECTIONS);
}

void CLabelModel::SetPageAttrib(const PageAttribBlock& page)
{
    m_page.Attrib() = page;
    // Kept in step with the page, because new components are made at this resolution.
    m_dotsPerMm = PageDotsPerMm(m_page.Attrib());
    Note(LABEL_CHANGED_PAGE);
}

void CLabelModel::SetPageImage(PageImageIndex index, std::vector<std::uint8_t> bytes)
{
    // at() throws for an index out of range. Empty bytes stand for no picture, as in ClearLabel.
    m_pageImages.at(static_cast<std::size_t>(index)) = std::move(bytes);
    Note(LABEL_CHANGED_PICTURES);
}

void CLabelModel::SetPrintSettings(const PrintSettingsBlock& settings)
{
    m_printSettings = settings;
    Note(LABEL_CHANGED_PRINT_SETTINGS);
}

// Any value but 0 marks an edit that undoing cannot take back, so the label stays modified
// whatever the undo position. With 0, the present position becomes the saved one.
void CLabelModel::SetModified(int modified)
{
    m_editedWithoutRecord = modified != 0;
    if (!modified)
        m_savedPosition = m_undo.position;
    UpdateModified();
}

// Takes over the undo position and with it decides whether the label is modified. If it was saved
// at position 4, an edit to 5 makes it modified, and undoing back to 4 makes it unmodified again.
void CLabelModel::SetUndoState(const UndoState& state)
{
    if (state == m_undo)
        return;
    const ChangeBatch batch(*this);
    // A new position alone does not change what can be undone or redone, so it is not noted. The
    // batch holds the message back until m_undo has its new value.
    if (state.canUndo != m_undo.canUndo || state.canRedo != m_undo.canRedo)
        Note(LABEL_CHANGED_UNDO_STATE);
    m_undo = state;
    UpdateModified();
}

void CLabelModel::UpdateModified()
{
    const int modified = m_editedWithoutRecord || m_undo.position != m_savedPosition ? 1 : 0;
    // The listener hears of it only when the flag turns over, not at each edit.
    if (modified == m_modified)
        return;
    m_modified = modified;
    Note(LABEL_CHANGED_MODIFIED);
}

} // namespace pellanor
