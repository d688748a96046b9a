/*
 * Keeps a label's undo list as one vector split at m_applied: records before it are done, those
 * from it on are undone. A push cuts off the undone part, snapshots the components and moves the
 * split to the end, so it has to come before the change it records. UndoRedo moves the split
 * across a run of equal stamps and hands each record to Apply, which re-creates, removes or copies
 * back components by id. Snapshots are refreshed on the way, so the same record serves both
 * directions.
 */
#include "model/label_undo.h"

#include <algorithm>
#include <numeric>

namespace pellanor {

CLabelUndo::CLabelUndo(CLabelModel& label) : m_label(label) { }

CLabelUndo::Operation::Operation(CLabelUndo& undo) : m_undo(undo)
{
    // Only the outermost operation draws a stamp; one that pushes nothing leaves a harmless gap,
    // since undo and redo only compare stamps for equality.
    if (m_undo.m_operationDepth++ == 0)
        m_undo.m_operationStamp = ++m_undo.m_lastStamp;
}

CLabelUndo::Operation::~Operation()
{
    --m_undo.m_operationDepth;
}

UndoStamp CLabelUndo::NextStamp()
{
    return m_operationDepth > 0 ? m_operationStamp : ++m_lastStamp;
}

void CLabelUndo::DropUndone()
{
    m_records.erase(m_records.begin() + std::ptrdiff_t(m_applied), m_records.end());
}

UndoRecord& CLabelUndo::Append(int kind, UndoOp op)
{
    DropUndone();
    // The reference holds only until the next append, which may reallocate m_records.
    UndoRecord& record = m_records.emplace_back();
    record.kind = kind;
    record.op = op;
    record.stamp = NextStamp();
    m_applied = m_records.size();
    return record;
}

void CLabelUndo::AddEntry(UndoRecord& record, ComponentId id)
{
    record.before.push_back(CloneComponentManager(m_label.FindComponent(id), RfidCopy::Kept));
    record.after.push_back(nullptr);
    record.live.push_back(id);
    record.place.push_back(m_label.IndexOf(id));
}

void CLabelUndo::PushUndo(CComponentManager* component, UndoOp op)
{
    const ComponentId id = m_label.IdOf(component);
    if (!id)
        return;
    AddEntry(Append(component->Kind(), op), id);
    UpdateUndoButtons();
}

void CLabelUndo::PushGroupUndo(const ComponentManagerList& components, UndoOp op)
{
    std::vector<ComponentId> ids;
    ids.reserve(components.size());
    // A component listed twice gets one entry, so an undo doesn't handle it twice.
    for (CComponentManager* component : components)
        if (const ComponentId id = m_label.IdOf(component); id && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    if (ids.empty())
        return;
    UndoRecord& record = Append(kGroupUndoKind, op);
    for (ComponentId id : ids)
        AddEntry(record, id);
    UpdateUndoButtons();
}

void CLabelUndo::AddUndoResult(const ComponentManagerList& components)
{
    if (m_applied == 0)
        return;
    // Only the newest done record is filled in, even if others share its stamp.
    UndoRecord& record = m_records[m_applied - 1];
    for (CComponentManager* component : components) {
        const ComponentId id = m_label.IdOf(component);
        // The test of id matters: entries of deleted components hold 0 and would otherwise match a
        // component that isn't in the label.
        for (std::size_t i = 0; id && i < record.live.size(); ++i)
            if (record.live[i] == id)
                record.after[i] = CloneComponentManager(component, RfidCopy::Kept);
    }
}

void CLabelUndo::UndoRedo(int redo, ViewScale scale)
{
    if (redo ? !CanRedo() : !CanUndo())
        return;
    const CLabelModel::ChangeBatch batch(m_label);
    if (redo) {
        const UndoStamp stamp = m_records[m_applied].stamp;
        for (; m_applied < m_records.size() && m_records[m_applied].stamp == stamp; ++m_applied)
            Apply(m_records[m_applied], true, scale);
    } else {
        // With stamps 5, 5, 6 all done, the first undo moves m_applied from 3 to 2, the second
        // from 2 to 0; redo then goes to 2 and to 3.
        const UndoStamp stamp = m_records[m_applied - 1].stamp;
        for (; m_applied > 0 && m_records[m_applied - 1].stamp == stamp; --m_applied)
            Apply(m_records[m_applied - 1], false, scale);
    }
    UpdateUndoButtons();
}

void CLabelUndo::Apply(UndoRecord& record, bool redo, ViewScale scale)
{
    // Adding and deleting flip op at each step, so redo isn't consulted for them: a deleted record
    // becomes RECREATED on undo, REMOVED on redo, and is re-created by the next undo.
    switch (record.op) {
    case UNDO_DELETED:
    case UNDO_REMOVED:
        Recreate(record, scale);
        record.op = UNDO_RECREATED;
        break;
    case UNDO_ADDED:
    case UNDO_RECREATED:
        Remove(record);
        record.op = UNDO_REMOVED;
        break;
    case UNDO_ATTRIBUTES: CopyBack(record, redo); break;
    }
}

void CLabelUndo::Recreate(UndoRecord& record, ViewScale scale)
{
    // Lowest place first, so that each goes back between the same
    // components it lay between.
    std::vector<std::size_t> order(record.live.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // If B and D of A B C D were deleted (places 1 and 3), B goes in first, giving A B C, and
    // index 3 is then right for D.
    std::stable_sort(
        order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return record.place[a] < record.place[b]; });
    ComponentManagerList revived;
    for (std::size_t i : order) {
        // An id that is live again is left alone, so no two components share one.
        if (!record.live[i] || !record.before[i] || m_label.FindComponent(record.live[i]))
            continue;
        auto copy = CloneComponentToLabel(
            record.before[i].get(), scale.x, scale.y, float(m_label.DotsPerMm()), RfidCopy::Kept);
        CComponentManager* m = m_label.ReviveComponent(std::move(copy), record.live[i], record.place[i]);
        if (m)
            revived.push_back(m);
        else
            record.live[i] = 0;
    }
    // Links are made once every component of the record is back.
    for (CComponentManager* m : revived)
        Refresh(m);
}

void CLabelUndo::Remove(UndoRecord& record)
{
    // The state and place of each as it is deleted, which a redo or undo
    // re-creates; places are taken before any of them goes.
    ComponentManagerList doomed;
    for (std::size_t i = 0; i < record.live.size(); ++i) {
        if (!record.live[i] || !record.before[i])
            continue;
        CComponentManager* m = m_label.FindComponent(record.live[i]);
        if (!m) {
            record.live[i] = 0; // deleted without a record
            continue;
        }
        // Replaces the older snapshot, so changes made since it was taken come back too.
        record.before[i] = CloneComponentManager(m, RfidCopy::Kept);
        record.place[i] = m_label.IndexOf(record.live[i]);
        doomed.push_back(m);
    }
    // Deleting in the loop above would shift the indices of the components still to be recorded.
    for (CComponentManager* m : doomed)
        m_label.DeleteComponent(m);
}

void CLabelUndo::CopyBack(UndoRecord& record, bool redo)
{
    ComponentManagerList changed;
    for (std::size_t i = 0; i < record.live.size(); ++i) {
        if (!record.live[i] || !record.before[i])
            continue;
        CComponentManager* m = m_label.FindComponent(record.live[i]);
        if (!m) {
            record.live[i] = 0; // deleted without a record
            continue;
        }
        if (redo) {
            if (!record.after[i])
                continue;
            CopyComponentManager(m, record.after[i].get());
        } else {
            // What the operation left, for the redo.
            record.after[i] = CloneComponentManager(m, RfidCopy::Kept);
            CopyComponentManager(m, record.before[i].get());
        }
        changed.push_back(m);
    }
    // Runs after all copies are in place, so no component is evaluated against a half-restored
    // record.
    for (CComponentManager* m : changed)
        Refresh(m);
}

void CLabelUndo::Refresh(CComponentManager* m)
{
    // Links and database bindings come first, as the content is evaluated last.
    m_label.LinkObjectSources(m);
    m_label.BindDatabaseSources(m);
    m->PushAttrib();
    m_label.UpdateContent(m);
}

void CLabelUndo::DeleteSelection()
{
    const Operation operation(*this);
    const CLabelModel::ChangeBatch batch(m_label);
    // Must precede the deletion: ids, snapshots and places are taken from live components.
    PushGroupUndo(m_label.Selection(), UNDO_DELETED);
    m_label.DeleteSelection();
}

void CLabelUndo::ResetContents()
{
    const CLabelModel::ChangeBatch batch(m_label);
    m_label.ClearLabel();
    Clear();
}

void CLabelUndo::Clear()
{
    // m_lastStamp runs on, so later records never reuse a stamp from before the clearing.
    m_records.clear();
    m_applied = 0;
    UpdateUndoButtons();
}

void CLabelUndo::UpdateUndoButtons()
{
    UndoState state;
    state.canUndo = CanUndo();
    state.canRedo = CanRedo();
    // Stamps start at 1, so 0 means nothing is done. Undoing stamp 4 and making a new change gives
    // position 5, not 4, so the two states stay distinct.
    state.position = m_applied > 0 ? m_records[m_applied - 1].stamp : 0;
    m_label.SetUndoState(state);
}

} // namespace pellanor
