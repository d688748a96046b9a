/*
 * Builds component managers around live engine components, duplicates them, and keeps the contents
 * of linked components up to date. A factory adds the engine component, sets its scale and
 * resolution, and then wraps the handle in a manager whose record is filled from defaults, from
 * the engine, or both. Copies go through a visitor that picks the concrete manager class. A
 * content refresh walks the dependent lists, sorts the components it reaches so that sources
 * precede takers, and evaluates and encodes them in that order. The link functions edit the
 * depended and dependent lists that this walk relies on, so both sides must stay in step.
 */
#include "model/component_factory.h"

#include "common/text/wide_field.h"
#include "platform/feedwel/feedwel.h"
#include "config/config_store.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace pellanor {

using namespace elemiq;

namespace {

// A content cut to what the content buffer holds (2047 characters), never
// splitting a surrogate pair.
QString CutContent(const QString& text)
{
    if (text.size() < kContentCapacity)
        return text;
    // One place stays free for the terminator, so a text exactly as long as the capacity already
    // loses its last character.
    QString cut = text.left(kContentCapacity - 1);
    // If the cut falls between the two halves of a surrogate pair, the lone first half goes too,
    // and the result is one character shorter than the limit.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

// Only a null pointer selects the fallback; an empty string that is passed in stays empty. The
// fallback is not cut, so it must be NUL-terminated and shorter than the content buffer.
QString ContentOrDefault(const QString* content, const char16_t* fallback)
{
    return content ? CutContent(*content) : QString::fromUtf16(fallback);
}

// The engine takes whole dots per mm; a damaged value counts as 1.
int EngineDotsPerMm(float resolution)
{
    // The finite test comes first because a NaN passes neither as small nor as large in
    // comparisons. The upper bound keeps the float within int range before the cast. So 11.8 gives
    // 11, 0.5 and infinity give 1, and 5000 gives 1000.
    if (!std::isfinite(resolution) || resolution < 1.0f)
        return 1;
    return static_cast<int>(std::min(resolution, 1000.0f));
}

// Brings one component up to date without looking at its dependents. A given text goes straight to
// the engine and the data sources are not evaluated; without one they are evaluated first and
// their joined result is read back. For example, a result of "abc", a NUL and "def" reaches the
// engine as "abc".
void Evaluate(CComponentManager* manager, const QString* text)
{
    QString content;
    if (text) {
        content = CutContent(*text);
    } else {
        DS_UpdateContent(manager->DataSourceHandle());
        // What the content buffer would hold: cut to its capacity, up to the
        // first NUL.
        content = CutContent(DS_GetObjectContent(manager->DataSourceHandle()));
        if (const qsizetype end = content.indexOf(QChar(0)); end >= 0)
            content.truncate(end);
    }
    // The content must be set before the encode call, which would otherwise work on the previous
    // content.
    QVZ_SetContent(manager->Component(), content);
    QVZ_Encode(manager->Component());
}

std::unique_ptr<CComponentManager> CloneByKind(CComponentManager* source, LabelContext context, RfidCopy rfid)
{
    if (!source || (source->Kind() == KIND_RFID && rfid == RfidCopy::Never))
        return nullptr;
    // The visitor calls the lambda that fits the concrete class best. The generic one wins for
    // each derived manager, while the plain base-class overload catches a manager of no known
    // class and yields null. The generic lambda then builds the same class through its copying
    // constructor, with the context passed on.
    return VisitManager(*source,
        ManagerVisitor {
            [](CComponentManager&) -> std::unique_ptr<CComponentManager> { return nullptr; },
            [&](auto& typed) -> std::unique_ptr<CComponentManager> {
                using Manager = std::remove_reference_t<decltype(typed)>;
                return std::make_unique<Manager>(typed, context);
            },
        });
}

// Runs before the factories' explicit encode calls, so that these work with the final scale and
// resolution. The run mode comes from the configuration and is left untouched when runMode is
// false, as for RFID.
void PrepareEngineComponent(ComponentHandle component, float scaleX, float scaleY, float resolution, bool runMode)
{
    QVZ_SetScale(component, scaleX, scaleY);
    QVZ_SetDpi(component, EngineDotsPerMm(resolution));
    if (runMode)
        QVZ_SetRunMode(component, Cfg_GetRunMode());
}

// Common path of line, box, ellipse and picture, which have no data-source manager and so adopt 0
// for it. InitAttrib runs before the optional pull, so values read from the engine are not
// overwritten by it afterwards.
template <class Manager>
std::unique_ptr<CComponentManager> CreateShape(
    ComponentHandle component, float scaleX, float scaleY, float resolution, bool pull)
{
    PrepareEngineComponent(component, scaleX, scaleY, resolution, true);
    auto manager = std::make_unique<Manager>();
    manager->AdoptHandles(component, 0);
    manager->InitAttrib();
    if (pull)
        manager->PullAttrib();
    return manager;
}

} // namespace

// Factories

std::unique_ptr<CComponentManager> CreateTextComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString* content)
{
    // The same cut text goes to the engine and to the new data-source manager, so both start with
    // equal content.
    const QString text = ContentOrDefault(content, kDefaultTextContent);
    const ComponentHandle component = QVZ_AddTextWithContent(nullptr, x, y, text);
    PrepareEngineComponent(component, scaleX, scaleY, resolution, true);
    auto manager = std::make_unique<CTextManager>();
    manager->AdoptHandles(component, DS_CreateDataSourceManager(text));
    manager->m_lastPressTick = 0;
    manager->PullAttrib();
    return manager;
}

std::unique_ptr<CComponentManager> CreateCodebarComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString* content)
{
    const QString text = ContentOrDefault(content, kDefaultCodebarContent);
    const ComponentHandle component = QVZ_AddCodebar(nullptr, x, y);
    PrepareEngineComponent(component, scaleX, scaleY, resolution, true);
    QVZ_SetContent(component, text);
    QVZ_Encode(component);
    auto manager = std::make_unique<CCodebarManager>();
    // The handles are adopted in two steps: InitAttrib runs with the engine component alone, and
    // the data-source manager joins afterwards. PullDataSourceList has to follow the second call,
    // since before it there is no data-source manager to read from.
    manager->AdoptHandles(component, 0);
    manager->InitAttrib();
    manager->AdoptHandles(component, DS_CreateDataSourceManager(text));
    manager->PullDataSourceList();
    return manager;
}

std::unique_ptr<CComponentManager> CreateRfidComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString* content)
{
    const QString text = ContentOrDefault(content, kDefaultRfidContent);
    const ComponentHandle component = QVZ_AddRfid(nullptr, x, y);
    PrepareEngineComponent(component, scaleX, scaleY, resolution, false);
    QVZ_SetContent(component, text);
    QVZ_Encode(component);
    auto manager = std::make_unique<CRfidManager>();
    manager->AdoptHandles(component, DS_CreateDataSourceManager(text));
    // The record and the sources are pulled, so that the next push keeps the
    // engine's position and the content's source.
    manager->PullAttrib();
    return manager;
}

std::unique_ptr<CComponentManager> CreateLineComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString*)
{
    return CreateShape<CLineManager>(QVZ_AddLine(nullptr, x, y), scaleX, scaleY, resolution, true);
}

std::unique_ptr<CComponentManager> CreateBoxComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString*)
{
    return CreateShape<CBoxManager>(QVZ_AddBox(nullptr, x, y), scaleX, scaleY, resolution, true);
}

std::unique_ptr<CComponentManager> CreateEllipseComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString*)
{
    return CreateShape<CEllipseManager>(QVZ_AddEllipse(nullptr, x, y), scaleX, scaleY, resolution, true);
}

std::unique_ptr<CComponentManager> CreatePictureComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString*)
{
    // A picture is not pulled, so its record stays as InitAttrib leaves it.
    return CreateShape<CPictureManager>(QVZ_AddPicture(nullptr, x, y), scaleX, scaleY, resolution, false);
}

// Duplicates

std::unique_ptr<CComponentManager> CloneComponentManager(CComponentManager* source, RfidCopy rfid)
{
    return CloneByKind(source, LabelContext::WorkingCopy, rfid);
}

std::unique_ptr<CComponentManager> CloneComponentToLabel(
    CComponentManager* source, float scaleX, float scaleY, float resolution, RfidCopy rfid)
{
    auto clone = CloneByKind(source, LabelContext::Label, rfid);
    if (!clone)
        return nullptr;
    // Scale and resolution are set first, so that the encoding inside RefreshComponentContent
    // already runs with the label's values and not those of the source's view.
    QVZ_SetScale(clone->Component(), scaleX, scaleY);
    QVZ_SetDpi(clone->Component(), EngineDotsPerMm(resolution));
    RefreshComponentContent(clone.get());
    QVZ_Encode(clone->Component());
    return clone;
}

int CopyComponentManager(CComponentManager* destination, CComponentManager* source)
{
    // This test has to precede the visit: the visitor is chosen by the source's class alone and
    // casts the destination to that class without a check of its own.
    if (!destination || !source || destination->Kind() != source->Kind())
        return -1;
    // The kinds agree, so the destination is of the source's class.
    return VisitManager(*source,
        ManagerVisitor {
            [](CComponentManager&) { return -1; },
            [&](CPictureManager& typed) {
                static_cast<CPictureManager*>(destination)->CopyFrom(typed);
                return 0;
            },
            [&](CCodebarManager& typed) {
                // A barcode's record is copied as it stands, while the generic branch below has
                // the source pulled from the engine first. CopyCodebarManager uses the same mode,
                // so the two ways of copying agree.
                static_cast<CCodebarManager*>(destination)->CopyFrom(typed, CCodebarManager::KeepSource);
                return 0;
            },
            [&](auto& typed) {
                using Manager = std::remove_reference_t<decltype(typed)>;
                static_cast<Manager*>(destination)->CopyFrom(typed, Manager::PullSource);
                return 0;
            },
        });
}

// Copy functions

void CopyTextManager(CTextManager* destination, CTextManager* source, int)
{
    destination->CopyFrom(*source, CTextManager::PullSource);
}

void CopyCodebarManager(CCodebarManager* destination, CCodebarManager* source, int)
{
    destination->CopyFrom(*source, CCodebarManager::KeepSource);
}

void CopyRfidManager(CRfidManager* destination, CRfidManager* source, int)
{
    destination->CopyFrom(*source, CRfidManager::PullSource);
}

void CopyBoxManager(CBoxManager* destination, CBoxManager* source, int)
{
    destination->CopyFrom(*source, CBoxManager::PullSource);
}

void CopyLineManager(CLineManager* destination, CLineManager* source, int)
{
    destination->CopyFrom(*source, CLineManager::PullSource);
}

void CopyPictureManager(CPictureManager* destination, CPictureManager* source, int)
{
    destination->CopyFrom(*source);
}

void CopyDataSourceList(DataSourceList& destination, const DataSourceList& source)
{
    // A list copied onto itself is left as it is.
    if (&destination != &source)
        destination = source;
}

// Content and links

namespace {

// Every component that takes its content from one of starts, directly or
// through others, with starts themselves, ordered so that each comes after
// every component of the set it takes content from. Members of a cycle (a
// damaged set of links) come last, each once.
std::vector<CComponentManager*> DependencyOrder(const std::vector<CComponentManager*>& starts)
{
    // Without links (the usual label) and repeats the order is the starts'
    // own.
    const bool linked = std::any_of(
        starts.begin(), starts.end(), [](CComponentManager* m) { return m && !m->GetDependentList().empty(); });
    // With no dependents on any start, nothing further can be reached, and only repeats could
    // spoil the given order. They are looked for in a sorted copy, so the order of starts
    // survives. A single null is dropped by the copy below; two nulls count as a repeat and lead
    // to the general path, which skips them as well.
    if (!linked) {
        std::vector<CComponentManager*> sorted(starts);
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) {
            std::vector<CComponentManager*> order;
            order.reserve(starts.size());
            std::copy_if(starts.begin(), starts.end(), std::back_inserter(order), [](auto* m) { return m; });
            return order;
        }
    }
    std::vector<CComponentManager*> reached;
    std::unordered_set<CComponentManager*> inSet;
    for (CComponentManager* start : starts)
        if (start && inSet.insert(start).second)
            reached.push_back(start);
    // The list grows while it is walked, so the loop goes by index; iterators would be invalidated
    // by push_back. The set lets each component in once, which also ends the walk on a cycle.
    for (std::size_t i = 0; i < reached.size(); ++i)
        for (CComponentManager* dependent : reached[i]->GetDependentList())
            if (dependent && inSet.insert(dependent).second)
                reached.push_back(dependent);

    // Edges of the set, each once.
    std::unordered_map<CComponentManager*, std::vector<CComponentManager*>> edges;
    // Counts, for each component, the sources within the set that have not been placed yet. A link
    // to itself is left out, because that count could never fall to zero.
    std::unordered_map<CComponentManager*, int> incoming;
    for (CComponentManager* from : reached) {
        auto& targets = edges[from];
        for (CComponentManager* to : from->GetDependentList())
            if (to && to != from && std::find(targets.begin(), targets.end(), to) == targets.end()) {
                targets.push_back(to);
                ++incoming[to];
            }
    }
    std::deque<CComponentManager*> ready;
    for (CComponentManager* m : reached)
        if (incoming[m] == 0)
            ready.push_back(m);
    std::vector<CComponentManager*> order;
    std::unordered_set<CComponentManager*> done;
    // Takes a component once all its sources are placed. If A feeds B and C, and B feeds C, the
    // counts are B 1 and C 2. Placing A lowers them to 0 and 1, placing B frees C, and the order
    // is A, B, C.
    while (!ready.empty()) {
        CComponentManager* m = ready.front();
        ready.pop_front();
        order.push_back(m);
        done.insert(m);
        for (CComponentManager* to : edges[m])
            if (--incoming[to] == 0)
                ready.push_back(to);
    }
    // Counts on a cycle never reach zero, nor do those of components fed by one. These are added
    // here in the order they were reached, so no component of the set is lost.
    for (CComponentManager* m : reached)
        if (!done.count(m))
            order.push_back(m);
    return order;
}

// Searches depth-first along the depended lists, from taker to source. If C takes from B and B
// from A, a search for A from C finds it one level down. A null entry counts as a hit, so a
// damaged chain is reported as containing m. The seen set stops endless recursion on a cycle and
// repeated walks of shared sources.
bool InDependChain(CComponentManager* m, CComponentManager* obj, std::unordered_set<CComponentManager*>& seen)
{
    for (CComponentManager* entry : obj->GetDependedList()) {
        if (!entry || entry == m)
            return true;
        if (seen.insert(entry).second && InDependChain(m, entry, seen))
            return true;
    }
    return false;
}

} // namespace

void RefreshComponentContent(CComponentManager* manager, const QString* text)
{
    if (!manager)
        return;
    Evaluate(manager, text);
    // The manager itself is skipped here, since evaluating it again without text would replace the
    // text just handed to the engine.
    for (CComponentManager* dependent : DependencyOrder({ manager }))
        if (dependent != manager)
            Evaluate(dependent, nullptr);
}

void RefreshComponentContents(const std::vector<CComponentManager*>& managers)
{
    // One order for the whole group means that a component fed by two of the managers is encoded
    // once, after both, and not once for each.
    for (CComponentManager* manager : DependencyOrder(managers))
        Evaluate(manager, nullptr);
}

void UpdateComponentContent(CComponentManager* manager)
{
    if (manager)
        DS_UpdateContent(manager->DataSourceHandle());
}

void IncreaseComponentParameters(CComponentManager* manager)
{
    // Nothing is handed to the engine here; a refresh is needed before the component shows the
    // stepped content.
    if (manager)
        DS_ParameterIncrease(manager->DataSourceHandle());
}

int IsInDependChain(CComponentManager* m, CComponentManager* obj)
{
    if (!obj)
        return 0;
    // Only entries of depended lists are compared, so a component without sources gives 0 even
    // when asked about itself. A caller that must rule out a link to itself has to compare the two
    // pointers.
    std::unordered_set<CComponentManager*> seen;
    return InDependChain(m, obj, seen) ? 1 : 0;
}

void UnlinkFromDepended(CComponentManager* m)
{
    if (!m)
        return;
    // Only the other components' lists change; m's own depended list still names its sources
    // afterwards.
    for (CComponentManager* depended : m->GetDependedList())
        if (depended && depended != m)
            std::erase(depended->GetDependentList(), m);
}

void UnlinkDependents(CComponentManager* m)
{
    if (!m)
        return;
    // The live engine component's name is preferred, and the record's name serves when there is no
    // engine component.
    const QString name = m->Component() ? QVZ_GetComponentName(m->Component()) : m->GetName();
    const std::uint32_t handle = m->DataSourceHandle();
    // A copy is walked, so the loop does not depend on the list staying unchanged while dependents
    // are pushed and refreshed.
    const ComponentManagerList dependents = m->GetDependentList();
    for (CComponentManager* dependent : dependents) {
        if (!dependent || dependent == m)
            continue;
        std::erase(dependent->GetDependedList(), m);
        for (DataSource& source : dependent->GetDataSourceList()) {
            // Gives null for a source of another kind, which is then left alone.
            ObjectStruct* object = source.Get<ObjectStruct>();
            if (!object)
                continue;
            // Links made by name and links made by handle both end here.
            if (ReadWideField(object->ObjectName) == name || (handle && object->ManagerLink == handle))
                object->ManagerLink = 0;
        }
        // The push must follow the clearing of the links, so that the refresh after it evaluates
        // the dependent without them. The object name stays in the source; only the handle is
        // reset.
        dependent->PushAttrib();
        RefreshComponentContent(dependent);
    }
}

void SetComponentSelected(CComponentManager* manager, int number)
{
    if (manager)
        QVZ_SetSelected(manager->Component(), number);
}

bool HasVariableData(CComponentManager* manager)
{
    if (!manager)
        return false;
    const DataSourceList& list = manager->GetDataSourceList();
    // An empty list gives false, in line with GetFirstDataSourceKind, which treats it as fixed
    // text. One serial number after a fixed text is enough for true.
    return std::any_of(list.begin(), list.end(), [](const DataSource& s) { return s.Kind() != DSKIND_SCREEN; });
}

int GetFirstDataSourceKind(CComponentManager* manager)
{
    if (!manager)
        return -1;
    const DataSourceList& list = manager->GetDataSourceList();
    return list.empty() ? DSKIND_SCREEN : list.front().Kind();
}

} // namespace pellanor
