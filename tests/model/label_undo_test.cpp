// The undo list of a label: scenarios of user operations with their undos
// and redos, the modified flag from the undo position, deletions that record
// nothing, and seeded random sequences on a label read from a label file.
#include "tests/model/model_test_support.h"

#include "model/label_file.h"
#include "model/label_stream.h"
#include "model/label_undo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <functional>
#include <map>
#include <random>

namespace {

using namespace pellanor;
using namespace pellanor::elemiq;
using namespace model_test;

// Keeps the notices in order of arrival, so a test can clear the list, run one undo or redo, and
// read off how many notices it caused and what each one carried.
class UndoRecordingListener final : public LabelModelListener {
public:
    void LabelModelChanged(const LabelChanges& changes) override { notices.push_back(changes); }
    std::vector<LabelChanges> notices;
};

// A label with its undo list, and the user's verbs as the label view will
// run them: each one operation that records undo and applies.
struct Desk {
    // The order of these members matters: the undo list is built on the label, so the label has to
    // be constructed before it and destroyed after it.
    CLabelModel label;
    CLabelUndo undo { label };
    UndoRecordingListener listener;

    Desk() { label.SetListener(&listener); }
    // Members are destroyed in reverse order, so the listener goes before the undo list and the
    // label. Detaching it here leaves the label no pointer to a listener that is already gone.
    ~Desk() { label.SetListener(nullptr); }

    // The first match in drawing order wins, and null means no component has the name. Scenarios
    // look components up afresh by name because undoing a deletion or redoing a placement
    // re-creates the component, which leaves earlier pointers stale.
    CComponentManager* Named(const QString& name) const
    {
        for (CComponentManager* m : label.Components())
            if (m->GetName() == name)
                return m;
        return nullptr;
    }

    // Records its own operation, or joins the one already open when called from PlaceStyledText.
    // Kinds without a case of their own, RFID among them, fall to the default and give a picture.
    CComponentManager* Place(ComponentKind kind, float x, float y, const QString& name)
    {
        const CLabelUndo::Operation operation(undo);
        CComponentManager* m = nullptr;
        switch (kind) {
        case KIND_TEXT: m = label.AddText(x, y); break;
        case KIND_CODEBAR: m = label.AddBarcode(x, y); break;
        case KIND_LINE: m = label.AddLine(x, y); break;
        case KIND_BOX: m = label.AddBox(x, y); break;
        case KIND_ELLIPSE: m = label.AddEllipse(x, y); break;
        default: m = label.AddPicture(x, y); break;
        }
        // The component is named and its content updated before the record is pushed, so it is
        // complete by then; the scenarios expect a redone placement to come back with its name and
        // content.
        Rename(m, name);
        undo.PushUndo(m, UNDO_ADDED);
        return m;
    }

    void Rename(CComponentManager* m, const QString& name) { Rename(label, m, name); }
    // Takes the label as a parameter so that a label without a Desk can be renamed on too, as
    // ReadInto does. The links are made again after the push because object sources find their
    // component by name, and the content is updated last, from the new links.
    static void Rename(CLabelModel& label, CComponentManager* m, const QString& name)
    {
        m->PullAttrib();
        m->SetName(name);
        m->PushAttrib();
        label.LinkObjectSources(m);
        label.UpdateContent(m);
    }

    // A move by mouse: one group record at the first step, its results when
    // the button is released.
    void Move(const ComponentManagerList& components, float dx, float dy)
    {
        const CLabelUndo::Operation operation(undo);
        // Pushed before the first component moves, since this is the state that undo has to give
        // back. With an empty list nothing is recorded and the loop does nothing.
        undo.PushGroupUndo(components, UNDO_ATTRIBUTES);
        for (CComponentManager* m : components) {
            QVZ_Moving(m->Component(), dx, dy);
            m->MoveFinish();
            label.ComponentEdited(m);
        }
        // Completes the record pushed above with the places after the move, so it has to follow
        // the loop: redo puts the components where they are now.
        undo.AddUndoResult(components);
    }

    // An attribute dialog's OK: before, the working copy copied back, after.
    void Dialog(CComponentManager* m, const std::function<void(CComponentManager&)>& edit)
    {
        // Both pushes below fall inside this operation and so share one stamp, which makes them a
        // single step for undo and redo. Outside an operation each push gets a stamp of its own,
        // and one undo would take back just one of them.
        const CLabelUndo::Operation operation(undo);
        undo.PushUndo(m, UNDO_ATTRIBUTES);
        // The edit works on a clone, so the label's component stays as it was until the copy back.
        // The component itself is kept, not replaced: pointers to it and its selection survive the
        // dialog.
        auto working = CloneComponentManager(m);
        edit(*working);
        CopyComponentManager(m, working.get());
        label.LinkObjectSources(m);
        label.UpdateContent(m);
        // The second record of the pair holds the state after the edit, for redo; it has to come
        // after the links and the content are up to date.
        undo.PushUndo(m, UNDO_ATTRIBUTES);
    }

    // A new text and its style pass.
    CComponentManager* PlaceStyledText(float x, float y, const QString& name, int style)
    {
        // Place and Dialog open operations of their own, which join this outer one. One undo
        // therefore removes the text altogether instead of first taking back its style.
        const CLabelUndo::Operation operation(undo);
        CComponentManager* text = Place(KIND_TEXT, x, y, name);
        Dialog(text, [style](CComponentManager& m) { m.GetTextStyle()->Style = style; });
        return text;
    }

    // Pushes the state before the turn and adds no result afterwards, unlike Move and Dialog. The
    // scenario that uses it deletes the text before undoing, so no angle has to come back there.
    void Rotate(CComponentManager* m, float angle)
    {
        const CLabelUndo::Operation operation(undo);
        undo.PushUndo(m, UNDO_ATTRIBUTES);
        m->PullAttrib();
        m->SetAngle(angle);
        m->PushAttrib();
        label.ComponentEdited(m);
    }

    // Copies of the components pasted on top, one group record.
    ComponentManagerList Paste(const ComponentManagerList& copied)
    {
        const CLabelUndo::Operation operation(undo);
        const CLabelModel::ChangeBatch batch(label);
        ComponentManagerList pasted;
        for (CComponentManager* m : copied) {
            // The label gets a component made from this clone, not from the original. The clone
            // lives to the end of the loop's pass, well past the call that reads it.
            auto clip = CloneComponentManager(m);
            CComponentManager* added = label.AppendComponent(CloneComponentToLabel(clip.get(), 4, 4, 8));
            // A component that was not appended is left out of the list, so the group record below
            // names just those the label really took.
            if (!added)
                continue;
            label.LinkObjectSources(added);
            label.UpdateContent(added);
            pasted.push_back(added);
        }
        // One record for the whole paste, so one undo removes all the copies. When nothing was
        // pasted the list is empty and nothing is recorded.
        undo.PushGroupUndo(pasted, UNDO_ADDED);
        return pasted;
    }

    void DeleteKey(const ComponentManagerList& components)
    {
        // DeleteSelection works on the selection, not on the list given here, so whatever was
        // selected before has to be cleared or it would be deleted as well.
        label.ClearSelection();
        for (CComponentManager* m : components)
            label.Select(m);
        undo.DeleteSelection();
    }

    // The right-button menu's Delete and Cut: no record.
    void DeleteWithoutRecord(CComponentManager* m)
    {
        const CLabelModel::ChangeBatch batch(label);
        // Goes straight to the label and past the undo list. The flag must therefore be set by
        // hand, and it stays set even when every record is undone, because no undo position stands
        // for this change.
        label.DeleteComponent(m);
        label.SetModified(1);
    }
};

QString KindName(ComponentKind kind)
{
    // An unknown kind is shown as "?" so that a description can still be compared and printed
    // instead of failing here.
    static const std::map<int, QString> names
        = { { KIND_TEXT, "text" }, { KIND_CODEBAR, "barcode" }, { KIND_LINE, "line" }, { KIND_BOX, "box" },
              { KIND_ELLIPSE, "ellipse" }, { KIND_PICTURE, "picture" }, { KIND_RFID, "rfid" } };
    const auto found = names.find(kind);
    return found == names.end() ? QStringLiteral("?") : found->second;
}

// The components in drawing order: kind, name, position, angle, content.
QStringList Describe(const CLabelModel& label)
{
    QStringList out;
    for (CComponentManager* m : label.Components()) {
        // The getters read the manager's attributes, so these are first pulled from the component;
        // otherwise a description could show values from before an undo.
        m->PullAttrib();
        // A box A placed at 1,1 gives "box A (1.00,1.00) 0.0 ''". Fixed decimals keep tiny float
        // differences out of the comparison.
        out.append(QStringLiteral("%1 %2 (%3,%4) %5 '%6'")
                       .arg(KindName(m->Kind()), m->GetName())
                       .arg(double(m->GetLeft()), 0, 'f', 2)
                       .arg(double(m->GetTop()), 0, 'f', 2)
                       .arg(double(m->GetAngle()), 0, 'f', 1)
                       .arg(Content(m)));
    }
    return out;
}

QStringList SelectedNames(const CLabelModel& label)
{
    // Names come in the order of the selection, and the scenarios compare that order too.
    QStringList out;
    for (CComponentManager* m : label.Selection())
        out.append(m->GetName());
    return out;
}

const QString A = QStringLiteral("A"), B = QStringLiteral("B"), C = QStringLiteral("C"), D = QStringLiteral("D"),
              T = QStringLiteral("T");

// One step of a scenario: what the user does, then what the label shows.
struct Step {
    const char* name; // the components shown afterwards are kept under it
    std::function<void(Desk&)> act;
    const char* componentsAs; // the components equal those kept under this name (null: not compared)
    // Stated for each step and not taken over from an earlier one, because a component re-created
    // by undo or redo comes back unselected: a barcode is selected when placed, but not when its
    // placement is redone.
    QStringList selection;
    bool canUndo;
    bool canRedo;
    bool modified;
    std::function<void(Desk&)> check {}; // more to check, may be empty
};

// The steps run in order on one desk, each starting from what the step before it left, so a step
// can't be moved or dropped without revisiting the ones after it.
struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

// A plain function, as is Redo, so that the table can name it directly as a step's act.
void Undo(Desk& d)
{
    d.undo.Undo();
}
void Redo(Desk& d)
{
    d.undo.Redo();
}

// A missing component gives -1, which fails the comparison with the expected place instead of
// dereferencing null. The value is read without a pull: the runner has called Describe, which
// pulls the attributes of every component, before it runs a step's check.
float LeftOf(Desk& d, const QString& name)
{
    CComponentManager* m = d.Named(name);
    return m ? m->GetLeft() : -1.0f;
}

// Built at the first call and kept. A row reads: name, act, the earlier step whose components must
// be shown again, selection, can undo, can redo, modified. In the first scenario the undone step
// ends in false, true, false: the position is back where the label was unmodified, with one record
// left to redo.
const std::vector<Scenario>& Scenarios()
{
    static const std::vector<Scenario> scenarios = {
        { "place a barcode",
            {
                { "start", [](Desk&) {}, nullptr, {}, false, false, false },
                { "placed", [](Desk& d) { d.Place(KIND_CODEBAR, 10, 10, A); }, nullptr, { A }, true, false, true },
                { "undone", Undo, "start", {}, false, true, false },
                { "redone", Redo, "placed", {}, true, false, true },
            } },
        { "move two components",
            {
                { "start",
                    [](Desk& d) {
                        // These two placements stay in the list below the move, which is why undo
                        // is still possible and the label still modified once the move is undone.
                        d.Place(KIND_BOX, 10, 10, A);
                        d.Place(KIND_TEXT, 20, 20, B);
                        d.label.ClearSelection();
                    },
                    nullptr, {}, true, false, true },
                { "moved",
                    [](Desk& d) {
                        // A goes from 10,10 to 15,17 and B from 20,20 to 25,27. Both are in one
                        // group record, so one undo returns both.
                        d.Move({ d.Named(A), d.Named(B) }, 5, 7);
                    },
                    nullptr, {}, true, false, true,
                    [](Desk& d) {
                        EXPECT_FLOAT_EQ(LeftOf(d, A), 15);
                        EXPECT_FLOAT_EQ(d.Named(B)->GetTop(), 27);
                    } },
                { "undone", Undo, "start", {}, true, true, true },
                { "redone", Redo, "moved", {}, true, false, true },
            } },
        { "a dialog's OK is one step each way",
            {
                { "start", [](Desk& d) { d.Place(KIND_TEXT, 10, 10, T); }, nullptr, { T }, true, false, true },
                { "edited",
                    [](Desk& d) {
                        // Changes place, angle and data source together, so a single undo has to
                        // bring back all three. T stays selected throughout, as the component is
                        // edited and not re-created.
                        d.Dialog(d.Named(T), [](CComponentManager& m) {
                            m.SetLeft(30);
                            m.SetAngle(90);
                            m.GetDataSourceList() = { ScreenSource(QStringLiteral("dialog")) };
                        });
                    },
                    nullptr, { T }, true, false, true, [](Desk& d) { EXPECT_EQ(Content(d.Named(T)), "dialog"); } },
                { "undone", Undo, "start", { T }, true, true, true },
                { "redone", Redo, "edited", { T }, true, false, true },
            } },
        { "a new text with its style pass",
            {
                { "start", [](Desk&) {}, nullptr, {}, false, false, false },
                { "styled", [](Desk& d) { d.PlaceStyledText(5, 5, T, 3); }, nullptr, { T }, true, false, true },
                { "undone", Undo, "start", {}, false, true, false },
                { "redone", Redo, "styled", {}, true, false, true,
                    [](Desk& d) { EXPECT_EQ(d.Named(T)->GetTextStyle()->Style, 3); } },
            } },
        { "undo twice then place: nothing to redo",
            {
                { "AB",
                    [](Desk& d) {
                        // C and B are undone, leaving A with two records to redo. Placing D drops
                        // those two, so the list is A, D: redo then changes nothing, and one undo
                        // leaves A alone.
                        d.Place(KIND_BOX, 1, 1, A);
                        d.Place(KIND_BOX, 2, 2, B);
                        d.Place(KIND_BOX, 3, 3, C);
                        d.undo.Undo();
                        d.undo.Undo();
                        d.Place(KIND_LINE, 4, 4, D);
                    },
                    nullptr, { A, D }, true, false, true, [](Desk& d) { EXPECT_EQ(Describe(d.label).size(), 2); } },
                { "redo", Redo, "AB", { A, D }, true, false, true },
                { "undo", Undo, nullptr, { A }, true, true, true,
                    [](Desk& d) { EXPECT_EQ(Describe(d.label).size(), 1); } },
            } },
        { "undo all then place: only the new record",
            {
                { "D",
                    [](Desk& d) {
                        // The position is back at the start with two records to redo. Placing D
                        // drops both, so the list shrinks from two records to one, and a single
                        // undo empties the label.
                        d.Place(KIND_BOX, 1, 1, A);
                        d.Place(KIND_BOX, 2, 2, B);
                        d.undo.Undo();
                        d.undo.Undo();
                        d.Place(KIND_ELLIPSE, 4, 4, D);
                    },
                    nullptr, { D }, true, false, true, [](Desk& d) { EXPECT_EQ(d.undo.Records().size(), 1u); } },
                { "empty", Undo, nullptr, {}, false, true, false,
                    [](Desk& d) { EXPECT_EQ(d.label.ComponentCount(), 0); } },
            } },
        { "the Delete key: back in place, the dependent text fed again",
            {
                { "start",
                    [](Desk& d) {
                        // Drawing order is B, A, T, with the two components to be deleted below
                        // the one that stays. Putting them back on top would show in the
                        // comparison with the first step.
                        d.Place(KIND_BOX, 1, 1, B);
                        d.Place(KIND_CODEBAR, 10, 10, A);
                        CComponentManager* t = d.Place(KIND_TEXT, 10, 30, T);
                        // T takes its content from A by name. This is done outside the undo list,
                        // so no record of its own tells undo about the link: it has to be made
                        // again when A comes back.
                        SetSources(t, { ObjectSource(A) });
                        d.label.LinkObjectSources(t);
                        d.label.UpdateContent(t);
                        d.label.ClearSelection();
                    },
                    nullptr, {}, true, false, true, [](Desk& d) { EXPECT_EQ(Content(d.Named(T)), "12345678"); } },
                { "deleted",
                    [](Desk& d) {
                        // Named in the opposite of drawing order on purpose of the check: undo
                        // must restore the drawing order, not the order in which they were
                        // selected.
                        d.DeleteKey({ d.Named(A), d.Named(B) });
                    },
                    nullptr, {}, true, false, true,
                    [](Desk& d) {
                        EXPECT_EQ(d.label.ComponentCount(), 1);
                        // With its source gone the text need not be empty, just no longer the
                        // barcode's content; what it does show is compared again when the deletion
                        // is redone.
                        EXPECT_NE(Content(d.Named(T)), "12345678");
                    } },
                { "undone", Undo, "start", {}, true, true, true,
                    [](Desk& d) { EXPECT_EQ(d.label.Components().back(), d.Named(T)) << "T stays on top"; } },
                { "redone", Redo, "deleted", {}, true, false, true },
            } },
        { "a deletion without a record is not undone",
            {
                { "AB",
                    [](Desk& d) {
                        // Both placements stay in the list after B is deleted without a record.
                        // Undoing B's placement then finds nothing to remove, yet still counts as
                        // a step and makes redo possible.
                        d.Place(KIND_BOX, 1, 1, A);
                        d.Place(KIND_BOX, 2, 2, B);
                    },
                    nullptr, { A, B }, true, false, true },
                { "A", [](Desk& d) { d.DeleteWithoutRecord(d.Named(B)); }, nullptr, { A }, true, false, true },
                { "B's placement undone", Undo, "A", { A }, true, true, true },
                { "A's placement undone", Undo, nullptr, {}, false, true, true,
                    [](Desk& d) { EXPECT_EQ(d.label.ComponentCount(), 0); } },
                { "redo all", [](Desk& d) { d.undo.Redo(), d.undo.Redo(); }, nullptr, {}, true, false, true,
                    [](Desk& d) {
                        // A was removed by undo, so redo re-creates it. B was removed by the
                        // unrecorded deletion, so redoing its placement must not bring it back.
                        EXPECT_EQ(Describe(d.label).join(u'|'), QStringLiteral("box A (1.00,1.00) 0.0 ''"));
                    } },
            } },
        { "undo with nothing to undo",
            {
                { "start", [](Desk& d) { d.label.SetModified(1); }, nullptr, {}, false, false, true },
                { "undo", Undo, "start", {}, false, false, true },
                { "redo", Redo, "start", {}, false, false, true },
            } },
        { "rotate, cut, undo and redo: the text stays gone",
            {
                { "placed", [](Desk& d) { d.Place(KIND_TEXT, 5, 5, T); }, nullptr, { T }, true, false, true },
                { "cut",
                    [](Desk& d) {
                        // Leaves two records, placement and rotation, for a text that no longer
                        // exists. Undo and redo walk over both without touching the label, and the
                        // flag stays set at the start of the list because of the unrecorded
                        // deletion.
                        d.Rotate(d.Named(T), 90);
                        d.DeleteWithoutRecord(d.Named(T));
                    },
                    nullptr, {}, true, false, true },
                { "rotation undone", Undo, "cut", {}, true, true, true },
                { "placement undone", Undo, "cut", {}, false, true, true },
                { "redone", [](Desk& d) { d.undo.Redo(), d.undo.Redo(); }, "cut", {}, true, false, true },
            } },
        { "an older move of a component re-created by an undo",
            {
                { "placed", [](Desk& d) { d.Place(KIND_ELLIPSE, 5, 5, A); }, nullptr, { A }, true, false, true },
                { "moved", [](Desk& d) { d.Move({ d.Named(A) }, 10, 0); }, nullptr, { A }, true, false, true },
                { "deleted", [](Desk& d) { d.DeleteKey({ d.Named(A) }); }, nullptr, {}, true, false, true },
                { "back", Undo, "moved", {}, true, true, true },
                { "moved back", Undo, "placed", {}, true, true, true,
                    [](Desk& d) { EXPECT_FLOAT_EQ(LeftOf(d, A), 5); } },
            } },
        { "saved at the third operation",
            {
                { "saved",
                    [](Desk& d) {
                        d.Place(KIND_BOX, 1, 1, A);
                        d.Place(KIND_BOX, 2, 2, B);
                        d.Place(KIND_BOX, 3, 3, C);
                        // Makes the third position the unmodified one: undo to the second sets the
                        // flag and redo to the third clears it. Once the later step sets the flag
                        // by hand at that position, returning there no longer clears it.
                        d.label.SetModified(0);
                    },
                    nullptr, { A, B, C }, true, false, false },
                { "undone", Undo, nullptr, { A, B }, true, true, true },
                { "redone", Redo, "saved", { A, B }, true, false, false },
                { "page edited", [](Desk& d) { d.label.SetModified(1); }, "saved", { A, B }, true, false, true },
                { "undone again", Undo, nullptr, { A, B }, true, true, true },
                { "redone again", Redo, "saved", { A, B }, true, false, true },
            } },
    };
    return scenarios;
}

class UndoTest : public LabelFixture { };

TEST_F(UndoTest, Scenarios)
{
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        // A fresh label and undo list for each scenario, so neither records nor components carry
        // over.
        Desk desk;
        std::map<std::string, QStringList> shown;
        for (const Step& step : scenario.steps) {
            SCOPED_TRACE(step.name);
            step.act(desk);
            // Taken right after the act and before the checks, and kept under the step's name only
            // after the comparison, so a step can refer to earlier steps but not to itself.
            const QStringList now = Describe(desk.label);
            if (step.componentsAs) {
                // Catches a misspelt step name. The lookup below would otherwise insert an empty
                // list and compare against that.
                ASSERT_TRUE(shown.count(step.componentsAs)) << step.componentsAs;
                EXPECT_EQ(now.join(u'\n'), shown[step.componentsAs].join(u'\n'));
            }
            shown[step.name] = now;
            EXPECT_EQ(SelectedNames(desk.label), step.selection);
            EXPECT_EQ(desk.undo.CanUndo(), step.canUndo);
            EXPECT_EQ(desk.undo.CanRedo(), step.canRedo);
            // The label keeps its own copy of this state for those who watch it, and it has to
            // agree with the undo list after every step.
            EXPECT_EQ(desk.label.GetUndoState().canUndo, step.canUndo);
            EXPECT_EQ(desk.label.GetUndoState().canRedo, step.canRedo);
            EXPECT_EQ(desk.label.Modified(), step.modified ? 1 : 0);
            if (step.check)
                step.check(desk);
        }
    }
}

TEST_F(UndoTest, EachUndoAndRedoIsOneNoticeOfWhatChanged)
{
    Desk desk;
    CComponentManager* a = desk.Place(KIND_BOX, 1, 1, A);
    CComponentManager* b = desk.Place(KIND_TEXT, 2, 2, B);
    // Taken while the pointers are good. Undoing a placement removes the component, so from then
    // on the ids are what the test can rely on.
    const ComponentId idA = desk.label.IdOf(a), idB = desk.label.IdOf(b);
    // With nothing selected, the exact comparisons of what changed below concern components, undo
    // state and flag alone.
    desk.label.ClearSelection();
    desk.Move({ a, b }, 1, 1);

    // Drops the notices from the setup. The list holds three records now, A, B and the move, and
    // the undo below goes from the third position to the second.
    desk.listener.notices.clear();
    desk.undo.Undo();
    ASSERT_EQ(desk.listener.notices.size(), 1u);
    EXPECT_TRUE(desk.listener.notices[0].Has(LABEL_CHANGED_COMPONENTS));
    EXPECT_TRUE(desk.listener.notices[0].Has(LABEL_CHANGED_UNDO_STATE)) << "redo became possible";
    EXPECT_EQ(desk.listener.notices[0].components, (std::vector<ComponentId> { idA, idB }));

    // Undoing B's placement changes neither what can be done nor the flag.
    desk.listener.notices.clear();
    desk.undo.Undo();
    ASSERT_EQ(desk.listener.notices.size(), 1u);
    EXPECT_EQ(desk.listener.notices[0].what, unsigned(LABEL_CHANGED_COMPONENTS));
    EXPECT_EQ(desk.listener.notices[0].components, std::vector<ComponentId> { idB });

    desk.listener.notices.clear();
    // Undoes A's placement, the last record: the component goes, undo is no longer possible and
    // the label is unmodified again. All three arrive in one notice, not in three.
    desk.undo.Undo();
    ASSERT_EQ(desk.listener.notices.size(), 1u);
    EXPECT_EQ(desk.listener.notices[0].what,
        unsigned(LABEL_CHANGED_COMPONENTS | LABEL_CHANGED_UNDO_STATE | LABEL_CHANGED_MODIFIED));

    desk.listener.notices.clear();
    desk.undo.Undo();
    EXPECT_TRUE(desk.listener.notices.empty()) << "nothing to undo, nothing told";

    // Redoes the placements of A and then B. The component is looked up by name because the old
    // pointer belongs to the one that was removed.
    desk.undo.Redo();
    desk.undo.Redo();
    EXPECT_EQ(desk.label.IdOf(desk.Named(B)), idB) << "a re-created component takes back its id";
}

TEST_F(UndoTest, OneStampPerOperationAndPerPushOutsideOne)
{
    Desk desk;
    CComponentManager* a = desk.Place(KIND_BOX, 1, 1, A);
    // Two pushes with no operation open, so each gets its own stamp. They become records 1 and 2,
    // after the placement, which is record 0.
    desk.undo.PushUndo(a, UNDO_ATTRIBUTES);
    desk.undo.PushUndo(a, UNDO_ATTRIBUTES);
    {
        const CLabelUndo::Operation outer(desk.undo);
        desk.undo.PushUndo(a, UNDO_ATTRIBUTES);
        // Opened while the outer operation is still running, so it starts no new stamp: the single
        // push above and the group push below, records 3 and 4, share one.
        const CLabelUndo::Operation inner(desk.undo);
        desk.undo.PushGroupUndo({ a, a, nullptr }, UNDO_ATTRIBUTES);
    }
    desk.undo.PushUndo(nullptr, UNDO_ATTRIBUTES);
    desk.undo.PushGroupUndo({}, UNDO_ATTRIBUTES);
    CLabelModel other;
    // A component of another label is refused, since undo on this label could not put anything
    // back there.
    desk.undo.PushUndo(other.AddBox(0, 0), UNDO_ATTRIBUTES);

    const auto& records = desk.undo.Records();
    ASSERT_EQ(records.size(), 5u) << "null, empty and foreign pushes record nothing";
    EXPECT_NE(records[1].stamp, records[2].stamp);
    EXPECT_NE(records[0].stamp, records[1].stamp);
    EXPECT_EQ(records[3].stamp, records[4].stamp);
    EXPECT_LT(records[2].stamp, records[3].stamp);
    // A group record has a kind of its own, whereas a record of a single component carries that
    // component's kind, as record 0 does.
    EXPECT_EQ(records[4].kind, kGroupUndoKind);
    EXPECT_EQ(records[4].live.size(), 1u) << "repeats left out";
    EXPECT_EQ(records[0].kind, KIND_BOX);
}

// What the engine shows of each component, in drawing order: kind, place
// and content (an RFID component reports no position through its manager).
QStringList EngineView(const CLabelModel& label)
{
    // Asks the engine's component directly and goes round the manager, which Describe relies on.
    // Missing content reads the same as empty content here.
    QStringList out;
    for (CComponentManager* m : label.Components())
        out.append(QStringLiteral("%1 (%2,%3) '%4'")
                       .arg(KindName(m->Kind()))
                       .arg(double(QVZ_GetComponentLeft(m->Component())), 0, 'f', 2)
                       .arg(double(QVZ_GetComponentTop(m->Component())), 0, 'f', 2)
                       .arg(QVZ_GetContent(m->Component()).value_or(QString())));
    return out;
}

// An RFID component is placed, deleted with the Delete key and moved like
// any other: undo gives back the label before the step, with the RFID's
// content, place and drawing order; redo the label after it.
TEST_F(UndoTest, RfidPlacementDeletionAndMoveAreUndoneAndRedone)
{
    // A null act stands for the placement itself, which has already happened when the acts are
    // run.
    struct Case {
        const char* name;
        std::function<void(Desk&, CComponentManager* rfid)> act;
    };
    const Case cases[] = {
        { "place", nullptr },
        { "delete", [](Desk& desk, CComponentManager* rfid) { desk.DeleteKey({ rfid }); } },
        { "move", [](Desk& desk, CComponentManager* rfid) { desk.Move({ rfid }, 3, 2); } },
        { "move with a text",
            [](Desk& desk, CComponentManager* rfid) {
                desk.Move({ desk.Named(T), rfid }, -1, 4);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.Place(KIND_TEXT, 2, 2, T);
        // Not an empty label: it already holds the text, and is the label without the RFID
        // component.
        const QStringList empty = EngineView(desk.label);
        CComponentManager* rfid = nullptr;
        {
            // Done by hand because Place has no case for RFID. As there, the component is appended
            // first and its record pushed after, inside one operation.
            const CLabelUndo::Operation operation(desk.undo);
            const QString content = QStringLiteral("E280-1160");
            rfid = desk.label.AppendComponent(CreateRfidComponent(10, 12, 4, 4, 8, &content));
            desk.undo.PushUndo(rfid, UNDO_ADDED);
        }
        // Puts a component above the RFID one, so that bringing it back on top of the drawing
        // order instead of in its place would fail the comparison.
        desk.Place(KIND_BOX, 20, 20, B);
        QStringList before = empty;
        if (c.act) {
            before = EngineView(desk.label);
            c.act(desk, rfid);
        } else {
            // Placing is the step undone: the box placed after it goes first.
            desk.undo.Undo();
            before = empty;
        }
        const QStringList after = EngineView(desk.label);
        // Guards the checks below: if the step had changed nothing, they would pass without
        // testing anything.
        ASSERT_NE(after, before);
        desk.undo.Undo();
        EXPECT_EQ(EngineView(desk.label), before);
        desk.undo.Redo();
        EXPECT_EQ(EngineView(desk.label), after);
        // Once more, through the components the first round re-created.
        desk.undo.Undo();
        EXPECT_EQ(EngineView(desk.label), before);
        desk.undo.Redo();
        EXPECT_EQ(EngineView(desk.label), after);
    }
}

TEST_F(UndoTest, ResetContentsEmptiesLabelAndList)
{
    Desk desk;
    desk.Place(KIND_TEXT, 2, 2, T);
    // Called on the undo list, yet it clears the label as well, so no record is left that refers
    // to a component that is gone.
    desk.undo.ResetContents();
    EXPECT_EQ(desk.label.ComponentCount(), 0);
    EXPECT_FALSE(desk.undo.CanUndo() || desk.undo.CanRedo());
}

// A label file read, edited and undone to its start is not modified.
TEST_F(UndoTest, ALabelReadFromAFileUndoneToItsStart)
{
    // Owns the labels it has read, so it has to outlive the reference and the undo list that use
    // the first of them.
    OpenedLabelFile opened = ParseLabelFile(QStringLiteral(GOLDEN_DIR "/every-kind.PVB"));
    ASSERT_FALSE(opened.labels.empty());
    CLabelModel& label = *opened.labels[0];
    CLabelUndo undo(label);
    // The list is still empty, so this makes its start the unmodified position, the one the undo
    // below returns to.
    label.SetModified(0);
    // The written bytes cover all that goes into a label file, which is more than the position,
    // angle and content that Describe compares.
    const std::vector<std::uint8_t> start = BuildLabelStream(label);
    ComponentManagerList first;
    for (CComponentManager* m : label.Components())
        if (m->Kind() != KIND_RFID && first.empty())
            first.push_back(m);
    ASSERT_EQ(first.size(), 1u);
    {
        const CLabelUndo::Operation operation(undo);
        undo.PushGroupUndo(first, UNDO_ATTRIBUTES);
        first[0]->SetLeft(first[0]->GetLeft() + 3);
        first[0]->PushAttrib();
    }
    // The test does not set the flag itself; the recorded edit has to raise it.
    EXPECT_EQ(label.Modified(), 1);
    undo.Undo();
    EXPECT_EQ(label.Modified(), 0);
    EXPECT_TRUE(BuildLabelStream(label) == start);
}

// Seeded random sequences of the user's verbs, undos and redos on the first
// label of a label file: undoing everything gives the label read, redoing
// everything the label the sequence left. With deletions that record nothing
// mixed in, undo and redo must only stay within live components.
class RandomSequence {
public:
    // The seed fixes the random sequence, so a failing seed shown in the trace can be run again by
    // itself.
    RandomSequence(Desk& desk, unsigned seed, bool unrecordedDeletions)
        : desk_(desk), random_(seed), unrecorded_(unrecordedDeletions)
    {
    }

    void Run(int operations)
    {
        for (int i = 0; i < operations; ++i)
            OneOperation();
    }

private:
    // Gives 0 to count - 1. The count must be at least 1, as the distribution needs an upper bound
    // not below its lower one.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

    // Some components of the label, RFID left out (it has no snapshot).
    ComponentManagerList Some()
    {
        // Takes each component with a chance of one in three, in drawing order. The result may
        // well be empty, so callers either check for that or pass it on to verbs that accept an
        // empty list.
        ComponentManagerList out;
        for (CComponentManager* m : desk_.label.Components())
            if (m->Kind() != KIND_RFID && Pick(3) == 0)
                out.push_back(m);
        return out;
    }

    void OneOperation()
    {
        static const ComponentKind kinds[] = { KIND_TEXT, KIND_CODEBAR, KIND_LINE, KIND_BOX, KIND_ELLIPSE };
        // Without unrecorded deletions the draw is 0 to 7 and the default case is never reached;
        // with them it is 0 to 8, and 8 is the unrecorded deletion.
        switch (Pick(unrecorded_ ? 9 : 8)) {
        case 0:
            // The counter is never turned back, so a name is not used again even after its
            // placement was undone.
            desk_.Place(kinds[Pick(5)], float(Pick(40)), float(Pick(40)), QStringLiteral("N%1").arg(++placed_));
            break;
        // Moves by whole steps from -4 to 4 each way, zero included.
        case 1: desk_.Move(Some(), float(Pick(9)) - 4, float(Pick(9)) - 4); break;
        case 2:
            if (ComponentManagerList some = Some(); !some.empty()) {
                const float angle = float(Pick(4) * 90);
                // The new angle, one of 0, 90, 180 and 270, may equal the old one; the shift of
                // the top by 1 makes the dialog change something even then.
                desk_.Dialog(some.front(), [angle](CComponentManager& m) {
                    m.SetAngle(angle);
                    m.SetTop(m.GetTop() + 1);
                });
            }
            break;
        case 3: desk_.Paste(Some()); break;
        case 4: desk_.DeleteKey(Some()); break;
        // Two draws for undo against one for redo, so the position often lies below the end of the
        // list and the next recorded verb has redo records to drop.
        case 5:
        case 6: desk_.undo.Undo(); break;
        case 7: desk_.undo.Redo(); break;
        default:
            if (ComponentManagerList some = Some(); !some.empty())
                desk_.DeleteWithoutRecord(some.front());
            break;
        }
    }

    Desk& desk_;
    std::mt19937 random_;
    bool unrecorded_;
    int placed_ = 0;
};

// The label file names its database by a path relative to its folder.
constexpr unsigned kSeeds = 24;

class UndoSequenceTest : public LabelFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last. The old folder is stored before the
        // assertion, so TearDown can return to it even if changing the folder fails.
        LabelFixture::SetUp();
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QStringLiteral(GOLDEN_DIR)));
    }
    void TearDown() override
    {
        QDir::setCurrent(previous_);
        LabelFixture::TearDown();
    }

    // The first label of the file with its database connected.
    static void ReadInto(CLabelModel& label)
    {
        // Found by its bare name because SetUp has made the label file's folder the current one.
        const auto bytes = ReadLabelFileBytes(QStringLiteral("every-kind.PVB"));
        // A failed assertion leaves just this function, not the test that called it; the caller
        // goes on with whatever the label holds.
        ASSERT_TRUE(bytes);
        ByteReader in(*bytes);
        LabelReadOptions options;
        options.reconnectDatabases = true;
        const LabelReadResult read = ReadLabelStream(label, in, options);
        ASSERT_TRUE(read.failedConnections.isEmpty());
        // An object source without a name takes whichever unnamed text or
        // barcode was linked last; named components keep links where they are.
        int unnamed = 0;
        for (CComponentManager* m : label.Components())
            if (m->Kind() != KIND_RFID && m->GetName().isEmpty())
                Desk::Rename(label, m, QStringLiteral("U%1").arg(++unnamed));
    }

private:
    QString previous_;
};

TEST_F(UndoSequenceTest, UndoAllGivesTheStartAndRedoAllTheEnd)
{
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE(seed);
        Desk desk;
        ReadInto(desk.label);
        // An unreadable file leaves too few components, which stops the test here; the random
        // verbs need some to work on.
        ASSERT_GT(desk.label.ComponentCount(), 3);
        // Set after the reading and renaming and before the first record, so that the start of the
        // list is the unmodified position.
        desk.label.SetModified(0);
        const std::vector<std::uint8_t> start = BuildLabelStream(desk.label);
        // Every deletion is recorded in this run. One that is not could never be undone, and the
        // start could not be reached byte for byte.
        RandomSequence(desk, seed, false).Run(40);
        // The sequence may end on undos, with records still to redo. Going to the end of the list
        // first makes the bytes taken next stand for the state that redoing everything has to
        // give.
        while (desk.undo.CanRedo())
            desk.undo.Redo();
        const std::vector<std::uint8_t> end = BuildLabelStream(desk.label);
        while (desk.undo.CanUndo())
            desk.undo.Undo();
        EXPECT_TRUE(BuildLabelStream(desk.label) == start);
        EXPECT_EQ(desk.label.Modified(), 0);
        // The components redone here may be ones that undo and redo have re-created, and they must
        // still write the same bytes as before.
        while (desk.undo.CanRedo())
            desk.undo.Redo();
        EXPECT_TRUE(BuildLabelStream(desk.label) == end);
    }
}

TEST_F(UndoSequenceTest, DeletionsWithoutRecordStayDeleted)
{
    // Seeds 100 to 123, apart from the 1 to 24 of the test above.
    for (unsigned seed = 100; seed < 100 + kSeeds; ++seed) {
        SCOPED_TRACE(seed);
        Desk desk;
        ReadInto(desk.label);
        RandomSequence(desk, seed, true).Run(60);
        while (desk.undo.CanRedo())
            desk.undo.Redo();
        // The start is not compared in this test, since unrecorded deletions keep it from coming
        // back. What must hold is that a full undo followed by a full redo returns to this end.
        const QStringList end = Describe(desk.label);
        while (desk.undo.CanUndo())
            desk.undo.Undo();
        while (desk.undo.CanRedo())
            desk.undo.Redo();
        QStringList again = Describe(desk.label), expected = end;
        // Both lists are sorted, so the same components with the same looks are required,
        // duplicates counted, but not the same drawing order.
        again.sort();
        expected.sort();
        EXPECT_EQ(again.join(u'\n'), expected.join(u'\n'));
    }
}

} // namespace
