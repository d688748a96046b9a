// Attribute dialogs through the dialog hook (a scripted hook stands in for
// the dialogs): what the dialog is given, Cancel and OK with their undo
// steps, the steps after OK per kind, and the ways a dialog opens. Also the
// in-place text editor.
#include "editing_test_support.h"

#include "model/component_factory.h"
#include "platform/elemiq/elemiq.h"
#include "platform/feedwel/feedwel.h"
#include "tests/model/model_test_support.h"

#include <QLineEdit>
#include <QSignalSpy>

using namespace pellanor;
using design_test::EditingTest;
using model_test::ObjectSource;
using model_test::ScreenSource;
using model_test::SetSources;

namespace {

// Drives attribute editing and in-place text editing on a real view, then compares the components,
// the engine and the undo list with what is expected. One fixture replaces the dialog with a
// function that records the context it receives, may change the working copy, and answers OK or
// Cancel. Tests open the dialog through the view and afterwards read the results back from the
// component. A derived fixture adds a named text and sends clicks and keys to reach the line edit
// placed over it. The tests share the inherited view and hookCalls, and a scripted answer stays
// installed until Script is called again.
class AttribEditing : public EditingTest {
protected:
    // A hook that runs edit on the working copy and answers ok.
    void Script(bool ok, std::function<void(AttribEditContext&)> edit = nullptr)
    {
        // The answer and the edit function are captured by value, so they outlive this call.
        // Whatever the edit function itself captured by reference must still exist when a dialog
        // opens.
        LabelHooks().editAttrib = [this, ok, edit](AttribEditContext& context) {
            ++hookCalls;
            // The context is recorded before edit runs, so lastContext holds what the view passed
            // in. Kind and engine component are read from the copy here because the pointer is of
            // no use once the dialog has returned.
            lastContext = context;
            lastKind = context.workingCopy->Kind();
            lastEngineComponent = context.workingCopy->Component();
            if (edit)
                edit(context);
            return ok;
        };
    }
    AttribEditContext lastContext; // its working copy is gone after the dialog
    ComponentKind lastKind = KIND_NONE;
    elemiq::ComponentHandle lastEngineComponent = 0;
};

// Adds one component straight through the model, at 10, 10. A kind without a case yields nullptr,
// and the callers use the result unchecked, so a new kind in kAllKinds needs a case here too.
CComponentManager* MakeOfKind(CLabelView& view, ComponentKind kind)
{
    CComponentManager* m = nullptr;
    switch (kind) {
    case KIND_TEXT: m = view.Model().AddText(10, 10, view.Scale()); break;
    case KIND_CODEBAR: m = view.Model().AddBarcode(10, 10, view.Scale()); break;
    case KIND_LINE: m = view.Model().AddLine(10, 10, view.Scale()); break;
    case KIND_BOX: m = view.Model().AddBox(10, 10, view.Scale()); break;
    case KIND_ELLIPSE: m = view.Model().AddEllipse(10, 10, view.Scale()); break;
    case KIND_PICTURE: m = view.Model().AddPicture(10, 10, view.Scale()); break;
    case KIND_RFID: m = view.Model().AddRfid(10, 10, view.Scale()); break;
    default: break;
    }
    // These three are given a second point before they are complete: starting at 10, 10, the next
    // point is 30, 20, and MoveFinish ends the drawing.
    if (kind == KIND_LINE || kind == KIND_BOX || kind == KIND_ELLIPSE) {
        elemiq::QVZ_SetNextPoint(m->Component(), 30, 20, 0);
        m->MoveFinish();
    }
    return m;
}

// KIND_RFID has to stay last. Its round leaves the loop body early and skips the reset of
// hookCalls, which a following round would need for its count of 1 after Cancel.
const ComponentKind kAllKinds[]
    = { KIND_TEXT, KIND_CODEBAR, KIND_LINE, KIND_BOX, KIND_ELLIPSE, KIND_PICTURE, KIND_RFID };

TEST_F(AttribEditing, CancelRecordsNothingAndOkIsOneUndoStep)
{
    for (ComponentKind kind : kAllKinds) {
        SCOPED_TRACE(kind);
        view->ResetContents();
        CComponentManager* m = MakeOfKind(*view, kind);
        m->PullAttrib();
        // An RFID component has no position: its dialog shows or hides its content.
        const bool snapshotted = kind != KIND_RFID;
        // Both variants are returned as float so that the same comparisons serve components with
        // and without a position.
        const auto value = [snapshotted](CComponentManager* c) {
            return snapshotted ? c->GetLeft() : static_cast<float>(c->GetShowContent());
        };
        // The change is relative, which exposes a leaking Cancel. From a start value v, Cancel
        // must leave v and the later OK must give v + 7; v + 14 would mean that the cancelled
        // change had survived.
        const auto change = [snapshotted](AttribEditContext& context) {
            CComponentManager* copy = context.workingCopy;
            if (snapshotted)
                copy->SetLeft(copy->GetLeft() + 7);
            else
                copy->SetShowContent(copy->GetShowContent() + 7);
        };
        const float left = value(m);

        // Cancel: the dialog's changes to its copy are dropped.
        Script(false, change);
        view->EditSelectedAttrib();
        EXPECT_EQ(hookCalls, 1);
        // The attributes are pulled from the engine before each comparison, so a change that
        // reached just one of the two sides is noticed.
        m->PullAttrib();
        EXPECT_FLOAT_EQ(value(m), left);
        // This also depends on the component having been added through the model after
        // ResetContents, which leaves no undo step of its own.
        EXPECT_FALSE(view->Document().UndoList().CanUndo());
        EXPECT_EQ(lastKind, kind);
        EXPECT_EQ(lastEngineComponent, 0u) << "a working copy has no engine component";

        // OK: copied back into the component and the engine.
        Script(true, change);
        EXPECT_TRUE(view->Model().Selection().size() == 1);
        view->EditSelectedAttrib();
        m->PullAttrib();
        EXPECT_FLOAT_EQ(value(m), left + 7);
        EXPECT_EQ(view->IsModified(), 1);
        // The undo and redo checks below apply to the kinds with a position.
        if (!snapshotted)
            continue;
        view->Undo();
        m->PullAttrib();
        EXPECT_FLOAT_EQ(value(m), left) << "one undo";
        // An empty undo list after a single Undo proves that the copy back was recorded as one
        // step, not several.
        EXPECT_FALSE(view->Document().UndoList().CanUndo());
        view->Redo();
        m->PullAttrib();
        EXPECT_FLOAT_EQ(value(m), left + 7) << "one redo";
        EXPECT_FALSE(view->Document().UndoList().CanRedo());
        hookCalls = 0;
    }
}

TEST_F(AttribEditing, TheDialogIsGivenTheLabelAroundTheCopy)
{
    CComponentManager* a = Text(5, 5, QStringLiteral("a"));
    CComponentManager* b = Text(5, 20, QStringLiteral("b"));
    CComponentManager* box = Box(40, 40, 5, 5);
    // The name is set on the engine component and reaches the manager through PullAttrib. That
    // happens before the source naming B is linked.
    elemiq::QVZ_SetComponentName(a->Component(), QStringLiteral("A"));
    elemiq::QVZ_SetComponentName(b->Component(), QStringLiteral("B"));
    a->PullAttrib();
    b->PullAttrib();
    // A takes its content from B: B may not take it from A.
    SetSources(a, { ObjectSource(QStringLiteral("B")) });
    view->Model().LinkObjectSources(a);
    view->SetPrintTemplate(true);
    DbConnectionRecord connection {};
    view->Model().AddConnection(connection);
    // Each dialog is cancelled, so the three calls below see the same label, and lastContext is
    // overwritten by each of them.
    Script(false);

    view->EditTextAttrib(b);
    EXPECT_EQ(lastContext.printTemplate, 1);
    EXPECT_EQ(lastContext.connections.size(), 1u);
    // Offering A here would close a circle: B would read A, which already reads B.
    EXPECT_TRUE(lastContext.referable.empty()) << "A already takes from B";
    EXPECT_EQ(lastContext.dpi, 203);
    EXPECT_EQ(lastContext.parent, view.get());
    ASSERT_NE(lastContext.viewBuffer, nullptr);
    EXPECT_EQ(lastContext.viewBuffer->size(), 2);
    view->EditTextAttrib(a);
    // The other direction is allowed, so B is offered. The box is on the label as well but is not
    // a candidate.
    EXPECT_EQ(lastContext.referable, ComponentManagerList { b });
    view->EditBoxAttrib(box);
    EXPECT_TRUE(lastContext.referable.empty());
}

TEST_F(AttribEditing, LineBreakMakesAParagraph)
{
    CComponentManager* text = Text(5, 5, QStringLiteral("one"));
    view->Model().Select(text);
    // The text starts as a single line and gains the break inside the dialog, so the new style
    // must come from what the view does after OK.
    Script(true, [](AttribEditContext& context) {
        SetSources(context.workingCopy, { ScreenSource(QStringLiteral("one\r\ntwo")) });
    });
    view->EditSelectedAttrib();
    EXPECT_EQ(text->GetTextStyle()->Style, 7);
    EXPECT_EQ(model_test::Content(text), QStringLiteral("one\r\ntwo"));
    view->Undo();
    EXPECT_EQ(model_test::Content(text), QStringLiteral("one"));
    EXPECT_FALSE(view->Document().UndoList().CanUndo()) << "the dialog and its passes are one step";
}

TEST_F(AttribEditing, SymbologyChangeTakesTheEnginesModuleWidth)
{
    struct SymbologyCase {
        int symbology;
        bool heightToo;
    };
    // In both cases the module width replaces the dialog's bar width. For 58 the bar height
    // becomes 0.4 too, while for 8 it keeps its earlier value.
    for (const SymbologyCase test : { SymbologyCase { 58, true }, SymbologyCase { 8, false } }) {
        SCOPED_TRACE(test.symbology);
        view->ResetContents();
        auto* barcode = static_cast<CCodebarManager*>(view->Model().AddBarcode(5, 5, view->Scale()));
        barcode->PullAttrib();
        // If the new barcode already had this symbology, the dialog would change nothing and the
        // checks below would prove nothing.
        ASSERT_NE(barcode->GetSymbology(), test.symbology);
        // The engine's module width of the component.
        barcode->Attrib()->UintWidth = 0.4f;
        barcode->PushAttrib();
        const float heightBefore = barcode->Attrib()->BarHeight;
        // The lambda refers to the loop variable, so it must not run after this round. The next
        // round and the code after the loop install their own before opening a dialog.
        Script(true, [&](AttribEditContext& context) {
            auto* copy = static_cast<CCodebarManager*>(context.workingCopy);
            // Symbology and width change together. The 0.77 differs from the engine's 0.4, so the
            // result shows which of them won.
            copy->Attrib()->Zint.symbology = test.symbology;
            copy->Attrib()->BarWidth = 0.77f;
        });
        view->EditSelectedAttrib();
        barcode->PullAttrib();
        EXPECT_EQ(barcode->GetSymbology(), test.symbology);
        EXPECT_FLOAT_EQ(barcode->Attrib()->BarWidth, 0.4f);
        if (test.heightToo) {
            EXPECT_FLOAT_EQ(barcode->Attrib()->BarHeight, 0.4f);
        } else {
            EXPECT_FLOAT_EQ(barcode->Attrib()->BarHeight, heightBefore);
        }
    }
    // The same symbology keeps the dialog's width.
    auto* barcode = static_cast<CCodebarManager*>(view->Model().Selection().front());
    // The last round's barcode is still selected and has a width of 0.4, so 0.5 can come from
    // nowhere but this dialog.
    Script(true, [](AttribEditContext& context) {
        static_cast<CCodebarManager*>(context.workingCopy)->Attrib()->BarWidth = 0.5f;
    });
    view->EditSelectedAttrib();
    barcode->PullAttrib();
    EXPECT_FLOAT_EQ(barcode->Attrib()->BarWidth, 0.5f);
}

TEST_F(AttribEditing, TemplateVariableTextsTakeThePrintersFont)
{
    view->SetPrintTemplate(true);
    CComponentManager* text = Text(5, 5, QStringLiteral("v"));
    view->Model().Select(text);
    Script(true, [](AttribEditContext& context) { context.workingCopy->SetPrintVariant(1); });
    view->EditSelectedAttrib();
    const LOGFONTW font = elemiq::QVZ_GetLogFont(text->Component());
    EXPECT_EQ(QString::fromUtf16(font.lfFaceName), QStringLiteral("TSS24"));
    EXPECT_EQ(services.fontEnabled, 1) << "the font boxes show it";

    // Outside a template the face stays.
    view->SetPrintTemplate(false);
    CComponentManager* other = Text(5, 30, QStringLiteral("w"));
    const QString face = QString::fromUtf16(elemiq::QVZ_GetLogFont(other->Component()).lfFaceName);
    view->Model().SetSelection({ other });
    // The hook from above is still installed and makes this text a variable too. The template
    // switch is what differs between the two halves.
    view->EditSelectedAttrib();
    EXPECT_EQ(QString::fromUtf16(elemiq::QVZ_GetLogFont(other->Component()).lfFaceName), face);
}

TEST_F(AttribEditing, WaysTheDialogOpens)
{
    // The ellipse covers 15, 15 but not 60, 60, which gives one point on a component and one on
    // empty canvas.
    CComponentManager* ellipse = Box(10, 10, 10, 10, KIND_ELLIPSE);
    Script(false);
    QSignalSpy pageSetup(view.get(), &CLabelView::PageSetupRequested);

    DoubleClick(At(60, 60));
    EXPECT_EQ(pageSetup.count(), 1) << "empty canvas asks for page setup";
    EXPECT_EQ(hookCalls, 0);

    DoubleClick(At(15, 15));
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(lastKind, KIND_ELLIPSE);
    EXPECT_EQ(view->Model().Selection(), ComponentManagerList { ellipse });

    // Return acts on the selection that the double click left behind; the cancelled dialog did not
    // clear it.
    Key(Qt::Key_Return);
    EXPECT_EQ(hookCalls, 2);
    view->OnAttribute();
    EXPECT_EQ(hookCalls, 3);
    view->ClearSelection();
    view->OnAttribute();
    EXPECT_EQ(hookCalls, 3) << "nothing without a selection";
}

// The in-place editor.

class InPlaceEditor : public AttribEditing {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use the view.
        AttribEditing::SetUp();
        // A wait of 30 ms keeps the tests quick, and the 100 to 200 ms they allow leaves a wide
        // margin for the editor to open.
        view->SetDoubleClickWait(30);
        text = Text(10, 10, QStringLiteral("abc"));
        elemiq::QVZ_SetComponentName(text->Component(), QStringLiteral("A"));
        text->PullAttrib();
        centre = At(12, 12);
        // The click point comes from the rectangle the engine reports, so it hits the text
        // whatever size the font gives it.
        QRectF r = elemiq::QVZ_GetCrisisRectMm(text->Component());
        centre = At(static_cast<float>(r.center().x()), static_cast<float>(r.center().y()));
    }
    // First click selects, the second (after a pause) asks for the editor.
    void SecondClick()
    {
        Click(centre);
        Click(centre);
    }
    bool EditorOpensWithin(int ms)
    {
        // qWait keeps the event loop running, so the view's timer can fire. It always takes the
        // full time, and the state is judged at the end.
        QTest::qWait(ms);
        // The shown flag is tested first, so the editor widget is not touched when no editor is
        // open.
        return view->TextEditorShown() && view->TextEditor()->isVisible();
    }
    CComponentManager* text = nullptr;
    QPoint centre;
};

TEST_F(InPlaceEditor, OpensAfterTheWaitButNeverOnADoubleClick)
{
    SecondClick();
    EXPECT_FALSE(view->TextEditorShown()) << "not before the wait";
    EXPECT_TRUE(EditorOpensWithin(200));
    EXPECT_EQ(view->TextEditor()->objectName(), QStringLiteral("idc_1010"));
    EXPECT_EQ(view->TextEditor()->text(), QStringLiteral("abc"));
    // The whole content starts out selected, so the first typed character replaces it.
    EXPECT_EQ(view->TextEditor()->selectedText(), QStringLiteral("abc"));

    // A press elsewhere closes it; a double click on the text opens the dialog.
    Click(At(60, 60));
    EXPECT_FALSE(view->TextEditorShown());
    Script(false);
    Click(centre);
    // The preceding click may have started a wait. The double click has to end it, and the 150 ms
    // below, five times the wait, would reveal an editor opening late.
    DoubleClick(centre);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_FALSE(EditorOpensWithin(150));
}

TEST_F(InPlaceEditor, TheWaitChecksAgainWhenItEnds)
{
    // The text goes away during the wait: nothing opens.
    SecondClick();
    Key(Qt::Key_Delete);
    EXPECT_EQ(view->Model().ComponentCount(), 0);
    EXPECT_FALSE(EditorOpensWithin(120));
    // Another one is selected during the wait: nothing opens either.
    text = Text(10, 10, QStringLiteral("abc"));
    CComponentManager* other = Text(10, 40, QStringLiteral("other"));
    SecondClick();
    // The selection changes without a mouse press, so nothing but the check at the end of the wait
    // can keep the editor closed.
    view->Model().SetSelection({ other });
    EXPECT_FALSE(EditorOpensWithin(120));
}

TEST_F(InPlaceEditor, TakesAContentOfAnyLength)
{
    const QString longContent(1500, QLatin1Char('x'));
    SetSources(text, { ScreenSource(longContent) });
    // Replacing the sources is not enough; UpdateContent works out the text the component shows
    // from them.
    view->Model().UpdateContent(text);
    SecondClick();
    ASSERT_TRUE(EditorOpensWithin(200));
    // A QLineEdit cuts off text beyond its maximum length, so a limit below 1500 would show up
    // here.
    EXPECT_EQ(view->TextEditor()->text(), longContent);
    // End drops the initial selection and puts the cursor after the last character. Without it,
    // the y would replace all 1500 characters instead of becoming number 1501.
    QTest::keyClick(view->TextEditor(), Qt::Key_End);
    QTest::keyClick(view->TextEditor(), Qt::Key_Y);
    EXPECT_EQ(model_test::Content(text), longContent + QLatin1Char('y'));
}

TEST_F(InPlaceEditor, OnlyForOneTypedLine)
{
    const std::vector<std::pair<const char*, DataSourceList>> cases = {
        { "two sources", { ScreenSource(QStringLiteral("a")), ScreenSource(QStringLiteral("b")) } },
        { "a serial number", { DataSource(DSKIND_SERIAL) } },
        { "a database field", { model_test::DatabaseSource(QStringLiteral("db"), QStringLiteral("f")) } },
        { "a line break", { ScreenSource(QStringLiteral("a\r\nb")) } },
    };
    for (const auto& [name, sources] : cases) {
        SCOPED_TRACE(name);
        DataSourceList copy;
        // The case table is const and SetSources is handed a list to move from, so each round
        // works on its own copy.
        CopyDataSourceList(copy, sources);
        SetSources(text, std::move(copy));
        view->Model().UpdateContent(text);
        // The text may still be selected from the previous round. Clearing makes the first click
        // select again and the second one ask for the editor.
        view->ClearSelection();
        SecondClick();
        EXPECT_FALSE(EditorOpensWithin(100));
    }
}

TEST_F(InPlaceEditor, TypingUpdatesDependentsAndIsOneUndoStep)
{
    CComponentManager* follower = Text(10, 40, QStringLiteral("x"));
    // The follower refers to the name A that SetUp gave the text. The source must be in place
    // before it is linked, and linked before the content is worked out.
    SetSources(follower, { ObjectSource(QStringLiteral("A")) });
    view->Model().LinkObjectSources(follower);
    view->Model().UpdateContent(follower);
    ASSERT_EQ(model_test::Content(follower), QStringLiteral("abc"));
    // Preparing the label through the model does not count as a modification, so the later change
    // to 1 comes from typing.
    EXPECT_EQ(view->IsModified(), 0);

    SecondClick();
    ASSERT_TRUE(EditorOpensWithin(200));
    EXPECT_EQ(view->IsModified(), 0) << "opening is no edit";
    QTest::keyClicks(view->TextEditor(), QStringLiteral("hello"));
    // The component is read while the editor is still open, so typing has to take effect without
    // Enter.
    EXPECT_EQ(model_test::Content(text), QStringLiteral("hello"));
    EXPECT_EQ(model_test::Content(follower), QStringLiteral("hello"));
    EXPECT_EQ(view->IsModified(), 1);

    // Delete in the box deletes characters, not components.
    QTest::keyClick(view->TextEditor(), Qt::Key_Delete);
    // After hello the cursor stands at the end, where the first Delete finds nothing to remove.
    // Left moves it before the o, and the second Delete leaves hell.
    QTest::keyClick(view->TextEditor(), Qt::Key_Left);
    QTest::keyClick(view->TextEditor(), Qt::Key_Delete);
    EXPECT_EQ(model_test::Content(text), QStringLiteral("hell"));
    EXPECT_EQ(view->Model().ComponentCount(), 2);

    // Enter hides the box, lets the view's keys act again, and the dialog follows.
    Script(false);
    // Enter leads on to the attribute dialog, so the script had to be installed first. It answers
    // Cancel and therefore adds no undo step to the typing.
    QTest::keyClick(view->TextEditor(), Qt::Key_Return);
    EXPECT_FALSE(view->TextEditor()->isVisible());
    EXPECT_FALSE(view->TextEditorShown());
    EXPECT_EQ(hookCalls, 1);

    // Five typed letters and one deletion go back together: hell becomes abc again, and the
    // follower changes with it.
    view->Undo();
    EXPECT_EQ(model_test::Content(text), QStringLiteral("abc"));
    EXPECT_EQ(model_test::Content(follower), QStringLiteral("abc"));
    EXPECT_FALSE(view->Document().UndoList().CanUndo()) << "the whole session is one step";
    view->Redo();
    EXPECT_EQ(model_test::Content(text), QStringLiteral("hell"));
}

TEST_F(InPlaceEditor, UprightOverARotatedText)
{
    view->Model().SetSelection({ text });
    view->RotateSelection(90);
    // The rotation needed a selection, but SecondClick expects to start without one.
    view->ClearSelection();
    const QRectF r = elemiq::QVZ_GetCrisisRectMm(text->Component());
    // The turned text covers a different rectangle, so the click point from SetUp is worked out
    // again.
    centre = At(static_cast<float>(r.center().x()), static_cast<float>(r.center().y()));
    SecondClick();
    ASSERT_TRUE(EditorOpensWithin(200));
    // The box lies over the turned text's bounding box, its text reads upright.
    const QRect box = view->TextEditor()->geometry();
    EXPECT_TRUE(box.contains(centre));
    EXPECT_EQ(view->TextEditor()->text(), QStringLiteral("abc"));
}

} // namespace
