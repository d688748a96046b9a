// Content links between the components of a label, database sources bound
// to the label's connections, deleting and clearing.
#include "tests/model/model_test_support.h"

#include "common/text/wide_field.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "tests/support/csv_connection.h"
#include "tests/support/test_files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace pellanor;
using namespace pellanor::elemiq;
using namespace model_test;

// Gives each test a fresh label and checks the engine's component count on both sides of it, so a
// manager that goes away without its engine component fails the test that caused it.
class LabelTest : public ::testing::Test {
protected:
    // The label already exists at this point, since member initialisers run before SetUp, so
    // anything its constructor made in the engine would belong to the baseline.
    void SetUp() override { componentsBefore_ = QVZ_ComponentCount(); }
    void TearDown() override
    {
        // The label has to go before the count is compared. As a member it would otherwise live
        // until the fixture is destroyed, after TearDown, and its components would be reported as
        // leaked.
        label_.reset();
        EXPECT_EQ(QVZ_ComponentCount(), componentsBefore_) << "engine components leaked";
    }

    // A text named name whose sources are sources.
    CComponentManager* Text(const QString& name, DataSourceList sources)
    {
        // The label keeps the component and the pointer is only borrowed. Nothing is linked here:
        // an object source holds just a name until LinkObjectSources resolves it, so a text may
        // name one that is added later.
        CComponentManager* m = label_->AddText(0, 0);
        m->SetName(name);
        SetSources(m, std::move(sources));
        return m;
    }

    void LinkAll()
    {
        // Links are made in component order, which decides the link that loses when two components
        // name each other: the earlier one gets its link and the later one is refused.
        for (CComponentManager* m : label_->Components())
            label_->LinkObjectSources(m);
    }

    std::unique_ptr<CLabelModel> label_ = std::make_unique<CLabelModel>();

private:
    int componentsBefore_ = 0;
};

TEST_F(LabelTest, AddFunctionsSelectAndAppend)
{
    const ViewScale scale { 3.0f, 3.0f };
    CComponentManager* text = label_->AddText(1, 2, scale);
    CComponentManager* barcode = label_->AddBarcode(3, 4, scale);
    CComponentManager* box = label_->AddBox(5, 6, scale);
    label_->AddLine(0, 0);
    label_->AddEllipse(0, 0);
    label_->AddPicture(0, 0);
    label_->AddRfid(0, 0);
    ASSERT_EQ(label_->ComponentCount(), 7);
    EXPECT_EQ(label_->Component(0), text);
    // Each add joins the selection instead of replacing it, in the order of adding. Tests that act
    // on a single component therefore clear the selection first.
    EXPECT_EQ(label_->Selection().size(), 7u);
    EXPECT_EQ(label_->Selection()[1], barcode);
    EXPECT_EQ(QVZ_IsSelected(barcode->Component()), 1);
    // Eight digits, while CreateCodebarComponent without a content gives nine, so AddBarcode
    // supplies a content of its own.
    EXPECT_EQ(Content(barcode), QStringLiteral("12345678"));
    EXPECT_EQ(Content(text), Lang_Text(kNewTextContentId));
    // The position is kept as passed, not multiplied by the view scale of 3: left stays 5, not 15.
    EXPECT_FLOAT_EQ(box->GetLeft(), 5.0f);
    EXPECT_EQ(label_->DotsPerMm(), 8) << "203 dpi";

    PageAttribBlock page = label_->PageAttrib();
    page.DPI = 300;
    label_->SetPageAttrib(page);
    // Dots per millimetre are rounded to the nearest whole number: 300 / 25.4 is 11.8 and gives
    // 12, as 203 / 25.4 is 7.99 and gives 8. Truncating would give 11 and 7.
    EXPECT_EQ(label_->DotsPerMm(), 12);
    page.DPI = 0; // a damaged record
    label_->SetPageAttrib(page);
    // A resolution of 0 falls back to 8, neither 0 nor the 12 left from the page before.
    EXPECT_EQ(label_->DotsPerMm(), 8);

    label_->ClearLabel();
    EXPECT_EQ(label_->ComponentCount(), 0);
    // The selection holds pointers to managers, so it must be emptied along with the components or
    // it would point at destroyed ones.
    EXPECT_TRUE(label_->Selection().empty());
}

TEST_F(LabelTest, RefreshingAChainAndADiamond)
{
    // Chain: A <- B <- C (B takes its content from A, C from B).
    CComponentManager* a = Text("A", { ScreenSource("a") });
    // A content is its sources joined in list order, so B reads "a" from A and then its own "+b",
    // giving "a+b".
    CComponentManager* b = Text("B", { ObjectSource("A"), ScreenSource("+b") });
    CComponentManager* c = Text("C", { ObjectSource("B"), ScreenSource("+c") });
    // Diamond: A <- D, A <- E, D and E <- F.
    CComponentManager* d = Text("D", { ObjectSource("A"), ScreenSource("1") });
    CComponentManager* e = Text("E", { ObjectSource("A"), ScreenSource("2") });
    CComponentManager* f = Text("F", { ObjectSource("D"), ObjectSource("E") });
    LinkAll();
    // The list holds direct dependents only, in component order. C and F depend on A through
    // others and are absent.
    EXPECT_EQ(a->GetDependentList(), (ComponentManagerList { b, d, e }));
    EXPECT_EQ(f->GetDependedList(), (ComponentManagerList { d, e }));
    // A link stores the data-source handle of the component it reads from, not its component
    // handle; 0 means no link.
    EXPECT_EQ(FirstObjectLink(b), a->DataSourceHandle());

    label_->RefreshContents();
    EXPECT_EQ(Content(c), QStringLiteral("a+b+c"));
    EXPECT_EQ(Content(f), QStringLiteral("a1a2"));

    // Each component is evaluated after every one it takes content from.
    static_cast<DataSource&>(a->GetDataSourceList()[0]).Get<ScreenStruct>()->String[0] = u'z';
    // The new string was written to the manager's own list, so it is pushed to the engine before
    // anything is evaluated from it.
    a->PushAttrib();
    label_->UpdateContent(a);
    EXPECT_EQ(Content(b), QStringLiteral("z+b"));
    EXPECT_EQ(Content(c), QStringLiteral("z+b+c"));
    // The diamond shows the order. Evaluating F after D but before E would join a new "z1" with an
    // old "a2".
    EXPECT_EQ(Content(f), QStringLiteral("z1z2"));
}

TEST_F(LabelTest, LinksThatWouldCloseACycleAreRefused)
{
    // Self-link.
    {
        SCOPED_TRACE("self");
        CComponentManager* a = Text("A", { ObjectSource("A") });
        label_->LinkObjectSources(a);
        EXPECT_EQ(FirstObjectLink(a), 0u);
        EXPECT_TRUE(a->GetDependedList().empty());
        EXPECT_TRUE(a->GetDependentList().empty());
        // Has to return: a stored self-link would make A wait for its own content.
        label_->RefreshContents();
        // Names are looked up across the whole label, so an A left over from this block would be
        // found ahead of the A of the next one.
        label_->ClearLabel();
    }
    // A and B naming each other (as a file may hold them).
    {
        SCOPED_TRACE("pair");
        CComponentManager* a = Text("A", { ObjectSource("B") });
        CComponentManager* b = Text("B", { ObjectSource("A") });
        LinkAll();
        LinkAll(); // relinking changes nothing
        // A is linked first and gets B. When B's turn comes, A already takes content from B, so
        // B's link to A is refused and stays 0, on the second pass too.
        EXPECT_EQ(a->GetDependedList(), (ComponentManagerList { b }));
        EXPECT_TRUE(b->GetDependedList().empty());
        EXPECT_EQ(FirstObjectLink(b), 0u);
        // The order of the arguments matters. A is fed by B, and the answer is 1 for (b, a) and 0
        // for (a, b): the call asks whether the second takes content from the first.
        EXPECT_EQ(IsInDependChain(a, b), 0);
        EXPECT_EQ(IsInDependChain(b, a), 1);
        label_->RefreshContents();
        label_->UpdateContent(b);
        label_->ClearLabel();
    }
    // A rename that would close a three-component cycle.
    {
        SCOPED_TRACE("rename");
        CComponentManager* a = Text("A", { ObjectSource("X") });
        CComponentManager* b = Text("B", { ObjectSource("A") });
        CComponentManager* c = Text("C", { ObjectSource("B") });
        LinkAll();
        EXPECT_TRUE(a->GetDependedList().empty()) << "X does not exist yet";
        EXPECT_EQ(c->GetDependedList(), (ComponentManagerList { b }));
        c->SetName("X");
        // Linking C also resolves the sources of others that name it, so this is where A could get
        // its link to X. X takes from B and B from A, so that link would close the circle and is
        // refused.
        label_->LinkObjectSources(c);
        EXPECT_EQ(FirstObjectLink(a), 0u);
        EXPECT_TRUE(a->GetDependedList().empty());
        EXPECT_TRUE(c->GetDependentList().empty());
        label_->RefreshContents();
        label_->ClearLabel();
    }
    // Two components of one name: the link goes to the first, never in a circle.
    {
        SCOPED_TRACE("duplicate name");
        CComponentManager* a1 = Text("A", { ObjectSource("A") });
        CComponentManager* a2 = Text("A", { ObjectSource("A") });
        LinkAll();
        // Both look up "A" and find a1 first. For a2 that is a valid source. For a1 it is itself,
        // and the search does not go on to a2, which would let the two feed each other.
        EXPECT_EQ(a2->GetDependedList(), (ComponentManagerList { a1 }));
        EXPECT_TRUE(a1->GetDependedList().empty());
        label_->RefreshContents();
    }
}

TEST_F(LabelTest, CandidatesForObjectSources)
{
    CComponentManager* a = Text("A", { ObjectSource("B") });
    CComponentManager* b = Text("B", { ObjectSource("C") });
    CComponentManager* c = Text("C", { ScreenSource("c") });
    CComponentManager* barcode = label_->AddBarcode(0, 0);
    CComponentManager* box = label_->AddBox(0, 0);
    LinkAll();

    ComponentManagerList candidates;
    label_->FindAllowDepended(c, candidates);
    // C itself is left out, and so is the box, which has no content to give.
    EXPECT_EQ(candidates, (ComponentManagerList { barcode })) << "A and B already take content from C";
    // Cleared so that the next check cannot pass on an entry left from this one.
    candidates.clear();
    label_->FindAllowDepended(a, candidates);
    // Nothing takes content from A, so every other component with a content qualifies, B included
    // although A already uses it.
    EXPECT_EQ(candidates, (ComponentManagerList { b, c, barcode }));
    candidates.clear();
    label_->FindAllowDepended(box, candidates);
    EXPECT_TRUE(candidates.empty());
}

TEST_F(LabelTest, RenamingAndRemovingSources)
{
    CComponentManager* b = Text("B", { ScreenSource("b") });
    CComponentManager* a = Text("A", { ObjectSource("B"), ObjectSource("B") });
    LinkAll();
    EXPECT_EQ(a->GetDependedList(), (ComponentManagerList { b })) << "listed once";
    EXPECT_EQ(b->GetDependentList(), (ComponentManagerList { a }));

    // The source follows a renamed component through its link.
    b->SetName("B2");
    // Linking the renamed component is enough to update A's record; A itself is not relinked.
    label_->LinkObjectSources(b);
    EXPECT_EQ(ReadWideField(a->GetDataSourceList()[0].Get<ObjectStruct>()->ObjectName), QStringLiteral("B2"));
    EXPECT_EQ(b->GetDependentList(), (ComponentManagerList { a }));

    // Removing A's object sources and relinking A removes A from B's dependents.
    a->GetDataSourceList() = { ScreenSource("own") };
    // A's list was replaced directly, which tells B nothing. The relink has to drop the ties that
    // no source supports any more, not just add new ones.
    label_->LinkObjectSources(a);
    EXPECT_TRUE(b->GetDependentList().empty());
    EXPECT_TRUE(a->GetDependedList().empty());
}

TEST_F(LabelTest, DeletingAComponentThatFeedsAnother)
{
    for (const bool renamedFirst : { false, true }) {
        SCOPED_TRACE(renamedFirst ? "linked by handle" : "linked by name");
        CComponentManager* a = Text("A", { ScreenSource("a") });
        CComponentManager* b = Text("B", { ObjectSource("A"), ScreenSource("!") });
        CComponentManager* c = Text("C", { ObjectSource("B") });
        LinkAll();
        label_->RefreshContents();
        EXPECT_EQ(Content(c), QStringLiteral("a!"));
        if (renamedFirst) {
            // The engine's name changes without a relink: only the link still ties B to A.
            QVZ_SetComponentName(a->Component(), QStringLiteral("other"));
        }
        // Adding left all three texts selected, and without this DeleteSelection would remove B
        // and C as well.
        label_->ClearSelection();
        label_->Select(a);
        label_->DeleteSelection();
        ASSERT_EQ(label_->ComponentCount(), 2);
        // The link is cleared but the name below stays, the same state as a source whose component
        // does not exist yet.
        EXPECT_EQ(FirstObjectLink(b), 0u);
        EXPECT_EQ(ReadWideField(b->GetDataSourceList()[0].Get<ObjectStruct>()->ObjectName), QStringLiteral("A"));
        EXPECT_TRUE(b->GetDependedList().empty());
        // No refresh is called in between, so the deletion itself evaluates the dependents. The
        // lost source adds nothing, which turns "a!" into "!" in B and, through B, in C.
        EXPECT_EQ(Content(b), QStringLiteral("!")) << "evaluated again";
        EXPECT_EQ(Content(c), QStringLiteral("!"));
        label_->RefreshContents();
        label_->ClearLabel();
    }
}

TEST_F(LabelTest, DatabaseSourcesReadTheLabelsConnections)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.csv"));
    pellanor::testing::WriteFile(path, "Name,Qty\nbolt,3\nnut,12\n");
    // Placed first in the list with a different handle, so binding by position instead of by alias
    // would pick 999.
    DbConnectionRecord other = NewDbConnectionRecord();
    WriteWideField(other.DbAlias, QStringLiteral("other"));
    other.AdoHandle = 999;
    DbConnectionRecord items = NewDbConnectionRecord();
    items.DbType = DbKindText;
    WriteWideField(items.DbAlias, QStringLiteral("items"));
    WriteWideField(items.Source, path);
    WriteWideField(items.UsedTables, QStringLiteral(","));
    items.Hdr = 1;
    items.AdoHandle = Ado_CreateInstance();
    // The description is built from the record, so the fields above must be filled first.
    // Describing, connecting and opening follow in that order.
    const AdoDbStruct description = MakeAdoDbStruct(items);
    Ado_SetDbStruct(items.AdoHandle, &description);
    ASSERT_EQ(Ado_Connect(items.AdoHandle), 0);
    ASSERT_EQ(Ado_Open(items.AdoHandle, 0), 0);
    Ado_UpdateRecord(items.AdoHandle);
    // Handed over only once AdoHandle is set, because binding copies that handle into the sources.
    label_->SetConnections({ other, items });

    CComponentManager* text = Text("T", { DatabaseSource("items", "Name") });
    CComponentManager* unbound = Text("U", { DatabaseSource("nothing", "Name") });
    unbound->GetDataSourceList()[0].Get<DatabaseStruct>()->ConnectionHandle = 5; // stale, from a file
    label_->BindDatabaseSources(text);
    label_->BindDatabaseSources(unbound);
    EXPECT_EQ(text->GetDataSourceList()[0].Get<DatabaseStruct>()->ConnectionHandle,
        static_cast<std::uint32_t>(items.AdoHandle));
    // No connection is called "nothing", so the 5 is reset to 0 and cannot be taken for a live
    // handle.
    EXPECT_EQ(unbound->GetDataSourceList()[0].Get<DatabaseStruct>()->ConnectionHandle, 0u);
    text->PushAttrib();
    unbound->PushAttrib();

    label_->RefreshContents();
    EXPECT_EQ(Content(text), QStringLiteral("bolt"));
    EXPECT_EQ(Content(unbound), QString::fromUtf16(kNoRecordValue));
    EXPECT_EQ(label_->CanPrintRecord(), 0) << "a database-fed text shows no record";
    // Takes away the one text without a record, so that the next check depends on the remaining
    // components. The pointer is not used after this.
    label_->DeleteManager(unbound);
    label_->AddBox(0, 0);
    // Shows the same characters as a text without a record, but from a typed source.
    // CanPrintRecord must therefore look at where a content comes from, not only at what it says.
    Text("typed", { ScreenSource(QString::fromUtf16(kNoRecordValue)) });
    EXPECT_EQ(label_->CanPrintRecord(), 1) << "typed texts and shapes never stop a record";
    label_->AdvanceRecords();
    label_->RefreshContents();
    EXPECT_EQ(Content(text), QStringLiteral("nut"));
    label_->AdvanceRecords();
    label_->RefreshContents();
    // The file has two records, so the second advance passes the end. The text must then change to
    // the no-record value and not go on showing "nut".
    EXPECT_EQ(Content(text), QString::fromUtf16(kNoRecordValue)) << "past the last record";
    EXPECT_EQ(label_->CanPrintRecord(), 0);
    // The test created this instance and releases it itself.
    Ado_Release(items.AdoHandle);
}

} // namespace
