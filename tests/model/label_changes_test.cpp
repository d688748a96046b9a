// What a label model tells its listener: every operation, the one notice it
// gives (or none), with what changed and the components it touched.
#include "tests/model/model_test_support.h"

#include "model/label_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace pellanor;
using namespace model_test;

// Keeps a copy of every notice in the order they came, so a test can count them and read them
// after the operation is over.
class RecordingListener final : public LabelModelListener {
public:
    void LabelModelChanged(const LabelChanges& changes) override { notices.push_back(changes); }
    std::vector<LabelChanges> notices;
};

// A label with S (a text), T (a text taking its content from S) and a box B,
// ids 1, 2 and 3; nothing selected.
struct ChangesSample {
    CLabelModel label;
    CComponentManager* s = nullptr;
    CComponentManager* t = nullptr;
    CComponentManager* b = nullptr;
    // Filled by the prepare step of the stream case and read by its operation; the two functions
    // capture nothing and share data only through the sample.
    std::vector<std::uint8_t> stream;

    // Ids are given out from 1 in the order of adding, so the three Add calls must stay in this
    // order to match kS, kT and kB.
    ChangesSample()
    {
        s = label.AddText(1, 1);
        s->SetName(QStringLiteral("S"));
        SetSources(s, { ScreenSource(QStringLiteral("source")) });
        t = label.AddText(1, 10);
        t->SetName(QStringLiteral("T"));
        SetSources(t, { ObjectSource(QStringLiteral("S")) });
        b = label.AddBox(1, 20);
        // Adding a text selects it. Without this a case would start with a selection, and its
        // notice would carry a selection change it doesn't expect.
        label.ClearSelection();
        // Linked once all three exist, since T finds S by its name.
        for (CComponentManager* m : label.Components())
            label.LinkObjectSources(m);
        label.RefreshContents();
    }
};

constexpr unsigned kNone = 0;
// kNew is the id after the three of the sample, the one the next added component gets.
constexpr ComponentId kS = 1, kT = 2, kB = 3, kNew = 4;
constexpr unsigned kComponents = LABEL_CHANGED_COMPONENTS;
constexpr unsigned kSelection = LABEL_CHANGED_SELECTION;

struct Case {
    const char* name;
    std::function<void(ChangesSample&)> prepare; // before the listener is set; may be empty
    std::function<void(ChangesSample&)> operation;
    unsigned what; // kNone: no notice at all
    // Must be written in ascending order: the test sorts the ids of the notice but compares them
    // with this list as it stands.
    std::vector<ComponentId> components;
};

const std::vector<Case>& Cases()
{
    // A notice can name more than the component worked on, because a change to a source reaches
    // whatever takes content from it. Evaluating S names 1 and 2, while evaluating T, which
    // nothing reads, names 2 alone. An operation that leaves everything as it was, such as
    // selecting what is already selected, is expected to give no notice. Setters of whole records
    // differ: setting the page or the print settings to their present value still gives one.
    static const std::vector<Case> cases = {
        { "add a text", {}, [](ChangesSample& x) { x.label.AddText(5, 5); }, kComponents | kSelection, { kNew } },
        { "add a component of a kind", {}, [](ChangesSample& x) { x.label.AddComponentOfKind(KIND_ELLIPSE); },
            kComponents, { kNew } },
        { "append nothing", {}, [](ChangesSample& x) { x.label.AppendComponent(nullptr); }, kNone, {} },
        { "select", {}, [](ChangesSample& x) { x.label.Select(x.b); }, kSelection, { kB } },
        { "select again", [](ChangesSample& x) { x.label.Select(x.b); }, [](ChangesSample& x) { x.label.Select(x.b); },
            kNone, {} },
        { "clear a selection of two",
            [](ChangesSample& x) {
                // Two separate selections, so that one ClearSelection has to name both components
                // in a single notice.
                x.label.Select(x.s);
                x.label.Select(x.b);
            },
            [](ChangesSample& x) { x.label.ClearSelection(); }, kSelection, { kS, kB } },
        { "clear an empty selection", {}, [](ChangesSample& x) { x.label.ClearSelection(); }, kNone, {} },
        { "set a selection", {},
            [](ChangesSample& x) {
                // Given as B then S but expected as 1 and 3, since only the set of ids is compared
                // here. The order of the selection itself is checked in a later test.
                x.label.SetSelection({ x.b, x.s });
            },
            kSelection, { kS, kB } },
        { "set a selection in place of another", [](ChangesSample& x) { x.label.Select(x.t); },
            [](ChangesSample& x) { x.label.SetSelection({ x.s }); }, kSelection, { kS, kT } },
        { "set an empty selection when none is", {}, [](ChangesSample& x) { x.label.SetSelection({}); }, kNone, {} },
        { "move a component in the drawing order", {}, [](ChangesSample& x) { x.label.MoveComponent(x.b, 0); },
            kComponents, { kB } },
        { "move a component of no label", {},
            [](ChangesSample& x) {
                // Made outside any label, so the label doesn't find it in its list and has nothing
                // to report.
                auto stray = CreateBoxComponent(0, 0, 4, 4, 8);
                x.label.MoveComponent(stray.get(), 0);
            },
            kNone, {} },
        { "edit a component", {}, [](ChangesSample& x) { x.label.ComponentEdited(x.b); }, kComponents, { kB } },
        { "evaluate a source and what takes from it", {}, [](ChangesSample& x) { x.label.UpdateContent(x.s); },
            kComponents, { kS, kT } },
        { "evaluate a component nothing takes from", {}, [](ChangesSample& x) { x.label.UpdateContent(x.t); },
            kComponents, { kT } },
        { "link a source", {}, [](ChangesSample& x) { x.label.LinkObjectSources(x.s); }, kComponents, { kS, kT } },
        { "bind database sources", {}, [](ChangesSample& x) { x.label.BindDatabaseSources(x.t); }, kComponents,
            { kT } },
        { "refresh every content", {}, [](ChangesSample& x) { x.label.RefreshContents(); }, kComponents,
            { kS, kT, kB } },
        { "advance records without connections", {}, [](ChangesSample& x) { x.label.AdvanceRecords(); }, kComponents,
            { kS, kT, kB } },
        { "advance the records of a connection",
            [](ChangesSample& x) { x.label.AddConnection(NewDbConnectionRecord()); },
            [](ChangesSample& x) { x.label.AdvanceRecords(); }, kComponents | LABEL_CHANGED_CONNECTIONS,
            { kS, kT, kB } },
        { "delete an unselected component", {}, [](ChangesSample& x) { x.label.DeleteManager(x.b); }, kComponents,
            { kB } },
        { "delete a selected component", [](ChangesSample& x) { x.label.Select(x.t); },
            [](ChangesSample& x) { x.label.DeleteManager(x.t); }, kComponents | kSelection, { kT } },
        { "delete the selection", [](ChangesSample& x) { x.label.Select(x.b); },
            [](ChangesSample& x) { x.label.DeleteSelection(); }, kComponents | kSelection, { kB } },
        { "delete a source: what took content from it is evaluated again", {},
            [](ChangesSample& x) { x.label.DeleteComponent(x.s); }, kComponents, { kS, kT } },
        { "revive a deleted component under its id", [](ChangesSample& x) { x.label.DeleteManager(x.b); },
            [](ChangesSample& x) { x.label.ReviveComponent(CreateBoxComponent(0, 0, 4, 4, 8), kB, 0); }, kComponents,
            { kB } },
        { "revive under an id in use", {},
            [](ChangesSample& x) { x.label.ReviveComponent(CreateBoxComponent(0, 0, 4, 4, 8), kS, 0); }, kNone, {} },
        { "undo state: what can be done", {},
            [](ChangesSample& x) {
                // Two things change at once: undo becomes possible, and the position moves away
                // from that of an unmodified label, which marks it modified.
                x.label.SetUndoState({ true, false, 1 });
            },
            LABEL_CHANGED_UNDO_STATE | LABEL_CHANGED_MODIFIED, {} },
        { "undo state: the position only", [](ChangesSample& x) { x.label.SetModified(1); },
            [](ChangesSample& x) {
                // Both flags are as before and the prepare step has already marked the label
                // modified, so moving to position 7 changes nothing a listener is told about.
                x.label.SetUndoState({ false, false, 7 });
            },
            kNone, {} },
        { "clear the label", {}, [](ChangesSample& x) { x.label.ClearLabel(); }, kComponents, { kS, kT, kB } },
        { "clear a label with a selection and pictures",
            [](ChangesSample& x) {
                // Adds what the plain clear above lacks, a selection and a page picture, so the
                // notice has to carry those two flags as well.
                x.label.Select(x.s);
                x.label.SetPageImage(PAGE_IMAGE_BACKGROUND, PngBytes(2, 2));
            },
            [](ChangesSample& x) { x.label.ClearLabel(); }, kComponents | kSelection | LABEL_CHANGED_PICTURES,
            { kS, kT, kB } },
        { "set the page record", {}, [](ChangesSample& x) { x.label.SetPageAttrib(x.label.PageAttrib()); },
            LABEL_CHANGED_PAGE, {} },
        { "set a page picture", {},
            [](ChangesSample& x) { x.label.SetPageImage(PAGE_IMAGE_LEFT_LACE, PngBytes(2, 2)); },
            LABEL_CHANGED_PICTURES, {} },
        { "set the print settings", {}, [](ChangesSample& x) { x.label.SetPrintSettings(x.label.PrintSettings()); },
            LABEL_CHANGED_PRINT_SETTINGS, {} },
        { "add a connection", {}, [](ChangesSample& x) { x.label.AddConnection(NewDbConnectionRecord()); },
            LABEL_CHANGED_CONNECTIONS, {} },
        { "set the connections", {}, [](ChangesSample& x) { x.label.SetConnections({}); }, LABEL_CHANGED_CONNECTIONS,
            {} },
        { "mark modified", {}, [](ChangesSample& x) { x.label.SetModified(1); }, LABEL_CHANGED_MODIFIED, {} },
        { "mark unmodified when it is not", {}, [](ChangesSample& x) { x.label.SetModified(0); }, kNone, {} },
        { "set the file path", {}, [](ChangesSample& x) { x.label.SetFilePath(QStringLiteral("a.PVB")); }, kNone, {} },
        { "a batch of three operations", {},
            [](ChangesSample& x) {
                // Destroyed at the end of this function, which is when the collected notice goes
                // out, while the listener is still set. T is both selected and edited but is named
                // once.
                CLabelModel::ChangeBatch batch(x.label);
                x.label.SetPageAttrib(x.label.PageAttrib());
                x.label.Select(x.t);
                x.label.ComponentEdited(x.t);
            },
            LABEL_CHANGED_PAGE | kSelection | kComponents, { kT } },
        { "read a label stream into an emptied label",
            [](ChangesSample& x) {
                // The stream must be built before the label is cleared, or it would hold no
                // components.
                x.stream = BuildLabelStream(x.label);
                x.label.ClearLabel();
            },
            [](ChangesSample& x) {
                ByteReader in(x.stream);
                // Clearing doesn't give ids back: the sample used 1 to 3, so the three components
                // read here get 4, 5 and 6.
                ReadLabelStream(x.label, in);
            },
            kComponents | LABEL_CHANGED_PAGE | LABEL_CHANGED_PRINT_SETTINGS, { 4, 5, 6 } },
    };
    return cases;
}

// Works on its own copy, so the recorded notice keeps the order it was given in.
std::vector<ComponentId> Sorted(std::vector<ComponentId> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

class LabelChangesTest : public LabelFixture {
protected:
    RecordingListener listener_;
};

// Runs each row of Cases in the same steps: a new sample, the optional preparation unheard, then
// the operation with the listener set. A new row needs no code here, only the flags and the sorted
// ids it expects.
TEST_F(LabelChangesTest, EachOperationGivesOneNoticeOfWhatItChanged)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new sample for each case, so ids start again from 1 and no case sees what another one
        // changed.
        ChangesSample sample;
        // Checks the numbering the whole table rests on. Were B not 3, each list of ids would be
        // wrong for a reason that has nothing to do with the operation.
        ASSERT_EQ(sample.label.IdOf(sample.b), kB);
        // Calling an empty std::function throws, so cases without preparation are passed over.
        if (c.prepare)
            c.prepare(sample);
        // The listener is shared by all cases, so the notices of the one before are dropped first.
        listener_.notices.clear();
        sample.label.SetListener(&listener_);
        c.operation(sample);
        // Taken off before the checks, so nothing that happens while the sample is destroyed is
        // recorded.
        sample.label.SetListener(nullptr);
        // kNone asks for no notice at all; a notice with no flags set would fail here too.
        if (c.what == kNone) {
            EXPECT_TRUE(listener_.notices.empty());
            continue;
        }
        // Has to stop the test when the count is wrong, because the next two lines read the first
        // notice.
        ASSERT_EQ(listener_.notices.size(), 1u);
        EXPECT_EQ(listener_.notices[0].what, c.what);
        EXPECT_EQ(Sorted(listener_.notices[0].components), c.components);
    }
}

TEST_F(LabelChangesTest, IdsNameComponentsAndAreNeverReused)
{
    ChangesSample sample;
    EXPECT_EQ(sample.label.FindComponent(kT), sample.t);
    EXPECT_EQ(sample.label.IdOf(sample.t), kT);
    sample.label.DeleteManager(sample.t);
    EXPECT_EQ(sample.label.FindComponent(kT), nullptr);
    CComponentManager* added = sample.label.AddBox(0, 0);
    // Id 2 has just become free and id 3 is still taken by B, yet the new box gets 4. A kept id
    // therefore can't come to mean another component.
    EXPECT_EQ(sample.label.IdOf(added), kNew);
    EXPECT_EQ(sample.label.FindComponent(kNew), added);
    // 0 stands for no component. Looking it up finds nothing, and IdOf gives it for a component of
    // another label, as the last check shows.
    EXPECT_EQ(sample.label.FindComponent(0), nullptr);
    CLabelModel other;
    EXPECT_EQ(other.IdOf(added), 0u) << "not a component of that label";
}

TEST_F(LabelChangesTest, AClearedListenerHearsNothing)
{
    ChangesSample sample;
    sample.label.SetListener(&listener_);
    sample.label.SetListener(nullptr);
    // With a listener set, each of these two calls would give a notice, as the cases above show.
    sample.label.AddText(0, 0);
    sample.label.SetModified(1);
    EXPECT_TRUE(listener_.notices.empty());
}

TEST_F(LabelChangesTest, SelectionOrderAndDrawingOrderKeepIds)
{
    ChangesSample sample;
    CLabelModel& label = sample.label;
    // B is given twice and S once. The second B is dropped and the first keeps its place, so the
    // selection is B, S.
    label.SetSelection({ sample.b, sample.s, sample.b });
    EXPECT_EQ(label.Selection(), (ComponentManagerList { sample.b, sample.s })) << "each once, in the order given";
    // The engine keeps a selected flag of its own on each component, which must agree with the
    // label's list.
    EXPECT_NE(elemiq::QVZ_IsSelected(sample.b->Component()), 0);
    EXPECT_EQ(elemiq::QVZ_IsSelected(sample.t->Component()), 0);
    label.SetSelection({ sample.t });
    EXPECT_EQ(elemiq::QVZ_IsSelected(sample.b->Component()), 0) << "the others are unselected";

    // The order starts as S, T, B. Moving T to 0 gives T, S, B; moving S to 99, past the end, puts
    // it last and gives T, B, S.
    label.MoveComponent(sample.t, 0);
    label.MoveComponent(sample.s, 99);
    EXPECT_EQ(label.Components(), (std::vector<CComponentManager*> { sample.t, sample.b, sample.s }));
    // Ids belong to the components and not to their places: T is now first in the drawing order
    // and still has id 2.
    EXPECT_EQ(label.IdOf(sample.t), kT);
    EXPECT_EQ(label.FindComponent(kS), sample.s);
}

} // namespace
