#pragma once
// The undo list of one label. A record holds copies (snapshots) of
// components taken when something changed and the ids of the live
// components they belong to; undo and redo copy snapshots back into the live
// components, or delete components and re-create them from their snapshots.
//
// Every record carries the stamp of the user operation that pushed it: the
// records pushed inside one UndoOperation share one stamp, a push outside
// any takes a stamp of its own. Undo and redo step over all records of one
// stamp: undo newest first, redo oldest first, so a dialog's OK, a new text
// with its style pass or a paste is one step each way.
//
// Records name components by their ids in the label, never by pointer: a
// component deleted without a record (the right-button menu's Delete, Cut)
// leaves its entries naming nobody, and they are skipped; a component that
// an undo or redo re-creates takes back its own id, so older records still
// reach it. Re-created components return to their place in the drawing
// order, unselected.
//
// Every change of the list is told to the label (CLabelModel::SetUndoState):
// its listener hears what can be undone and redone now, and the label's
// modified flag follows the undo position.
#include "model/label_model.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pellanor {

enum UndoOp : int {
    UNDO_ATTRIBUTES = 0, // attributes changed: before (and after) snapshots
    UNDO_ADDED = 1, // components added
    UNDO_DELETED = 2, // components deleted
    UNDO_RECREATED = 3, // re-created by an undo or redo; handled like UNDO_ADDED
    UNDO_REMOVED = 4, // deleted by an undo or redo; handled like UNDO_DELETED
};

// The kind of a record of several components.
inline constexpr int kGroupUndoKind = 123;

using UndoStamp = std::uint64_t;

// One record; before, after, live and place run entry by entry.
struct UndoRecord {
    int kind = 0; // ComponentKind, or kGroupUndoKind
    UndoOp op = UNDO_ATTRIBUTES;
    UndoStamp stamp = 0;
    // Snapshots (RFID components included, though label files and the
    // clipboard never copy them): null in after where no state after the
    // change is known.
    std::vector<std::unique_ptr<CComponentManager>> before;
    std::vector<std::unique_ptr<CComponentManager>> after;
    // The live components; 0 once a component is known to be deleted
    // without a record.
    std::vector<ComponentId> live;
    // The drawing-order index each component had when it was recorded or
    // last deleted: where a re-created one goes back to.
    std::vector<int> place;
};

class CLabelUndo {
public:
    // The label must outlive the list.
    explicit CLabelUndo(CLabelModel& label);
    CLabelUndo(const CLabelUndo&) = delete;
    CLabelUndo& operator=(const CLabelUndo&) = delete;

    // One user operation: every record pushed while at least one is alive
    // takes the same stamp (nested ones join the outermost).
    class Operation {
    public:
        explicit Operation(CLabelUndo& undo);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        CLabelUndo& m_undo;
    };

    // Records one component of the label (nothing for null or one that is
    // not in the label): drops the undone records, appends the record and
    // makes it the one the next undo reverts.
    void PushUndo(CComponentManager* component, UndoOp op);
    // The same for several components in one record (nothing for an empty
    // list; components not in the label and repeats are left out).
    void PushGroupUndo(const ComponentManagerList& components, UndoOp op);
    // Snapshots of the components as the state after the change of the last
    // record (the end of a move or stretch), for the entries naming them.
    void AddUndoResult(const ComponentManagerList& components);
    // 0 undoes, 1 redoes the records of one stamp. scale: the view's pixels
    // per mm, which re-created components are drawn at. Nothing happens when
    // there is nothing to undo or redo.
    void UndoRedo(int redo, ViewScale scale = {});
    void Undo(ViewScale scale = {}) { UndoRedo(0, scale); }
    void Redo(ViewScale scale = {}) { UndoRedo(1, scale); }
    bool CanUndo() const { return m_applied > 0; }
    bool CanRedo() const { return m_applied < m_records.size(); }

    // The Delete key: records the selection (UNDO_DELETED) and deletes it,
    // in one operation.
    void DeleteSelection();
    // Empties the label (CLabelModel::ClearLabel) and the list.
    void ResetContents();
    // Empties the list only.
    void Clear();

    const std::vector<UndoRecord>& Records() const { return m_records; }

private:
    UndoRecord& Append(int kind, UndoOp op);
    void AddEntry(UndoRecord& record, ComponentId id);
    void DropUndone();
    UndoStamp NextStamp();
    void Apply(UndoRecord& record, bool redo, ViewScale scale);
    void Recreate(UndoRecord& record, ViewScale scale);
    void Remove(UndoRecord& record);
    void CopyBack(UndoRecord& record, bool redo);
    void Refresh(CComponentManager* m);
    void UpdateUndoButtons();

    CLabelModel& m_label;
    std::vector<UndoRecord> m_records;
    // Records [0, m_applied) are done, the rest undone.
    std::size_t m_applied = 0;
    UndoStamp m_lastStamp = 0;
    int m_operationDepth = 0;
    UndoStamp m_operationStamp = 0;
};

} // namespace pellanor
