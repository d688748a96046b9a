// Mouse editing of the label view with real events on the offscreen
// platform: selection by click and band, moving and stretching with their
// undo steps, the order modes, the right button, the handle cursors and the
// tools.
#include "editing_test_support.h"

#include "design/edit_cursors.h"
#include "platform/elemiq/elemiq.h"

#include <QMenu>

#include <functional>

using namespace pellanor;
using design_test::EditingTest;

namespace {

// Each test starts with three boxes of 10 x 10 mm in one row, 5 mm apart, so that a band can
// enclose some of them and leave the others out. The area right of 45 mm and below 15 mm is empty
// canvas.
class MouseEditing : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        // The order of these calls fixes the drawing order: a, b and c are components 0, 1 and 2,
        // the indexes that the selection tables use.
        a = Box(5, 5, 10, 10);
        b = Box(20, 5, 10, 10);
        c = Box(35, 5, 10, 10);
    }
    QPoint CentreOf(CComponentManager* m) const
    {
        // The rectangle comes from the engine, in millimetres, and At turns its centre into a
        // viewport position. It is read on every call, so the result still hits the component
        // after a move.
        const QRectF r = elemiq::QVZ_GetCrisisRectMm(m->Component());
        return At(static_cast<float>(r.center().x()), static_cast<float>(r.center().y()));
    }
    CComponentManager* a = nullptr;
    CComponentManager* b = nullptr;
    CComponentManager* c = nullptr;
};

struct ClickStep {
    int component; // 0..2, or -1 for empty canvas
    Qt::KeyboardModifiers modifiers;
};
struct SelectionCase {
    const char* name;
    std::vector<ClickStep> clicks;
    std::vector<int> selection; // drawing-order indexes in selection order
};

TEST_F(MouseEditing, ClicksSelectAndNumber)
{
    // Most rows build up a selection first and let the last click decide. In the fifth, a plain
    // click on an already selected component keeps the others and only renumbers: 0, 1, 2 becomes
    // 2, 0, 1. Without that rule, a group could not be dragged by one of its members with a plain
    // press.
    const std::vector<SelectionCase> cases = {
        { "plain click selects one", { { 1, {} } }, { 1 } },
        { "a second plain click replaces it", { { 1, {} }, { 2, {} } }, { 2 } },
        { "Ctrl adds with the next number", { { 0, {} }, { 2, Qt::ControlModifier } }, { 0, 2 } },
        { "Shift adds too", { { 0, {} }, { 1, Qt::ShiftModifier } }, { 0, 1 } },
        { "plain click on the third of three makes it number 1",
            { { 0, {} }, { 1, Qt::ControlModifier }, { 2, Qt::ControlModifier }, { 2, {} } }, { 2, 0, 1 } },
        { "Ctrl-click on a selected one removes it",
            { { 0, {} }, { 1, Qt::ControlModifier }, { 2, Qt::ControlModifier }, { 1, Qt::ControlModifier } },
            { 0, 2 } },
        { "empty canvas empties the selection", { { 0, {} }, { 1, Qt::ControlModifier }, { -1, {} } }, {} },
        { "Ctrl on empty canvas keeps it", { { 0, {} }, { -1, Qt::ControlModifier } }, { 0 } },
    };
    CComponentManager* components[] = { a, b, c };
    for (const SelectionCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Rows share one view, so the selection left by the previous row has to go first.
        view->ClearSelection();
        for (const ClickStep& step : test.clicks)
            Click(step.component < 0 ? At(60, 60) : CentreOf(components[step.component]), step.modifiers);
        // Compares the order too, since the position in the selection is the component's number.
        EXPECT_EQ(SelectionIndexes(), test.selection);
        // The engine marks exactly the selected ones.
        for (int i = 0; i < 3; ++i) {
            // The selection is kept in the model and as a mark in the engine; the two must agree
            // after every row.
            const bool selected = std::find(test.selection.begin(), test.selection.end(), i) != test.selection.end();
            EXPECT_EQ(elemiq::QVZ_IsSelected(components[i]->Component()) != 0, selected) << i;
        }
    }
}

TEST_F(MouseEditing, BandSelects)
{
    struct BandCase {
        const char* name;
        QPoint from, to;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> selection;
    };
    // A band from 2 to 32 mm encloses a (5 to 15) and b (20 to 30) but ends before c at 35. The
    // Ctrl band from 33 to 50 encloses c alone, so index 0 in its result comes from the earlier
    // selection.
    const std::vector<BandCase> cases = {
        { "around the first two", At(2, 2), At(32, 20), {}, { 0, 1 } },
        { "reversed corners", At(32, 20), At(2, 2), {}, { 0, 1 } },
        { "with Ctrl it adds to the selection", At(33, 2), At(50, 20), Qt::ControlModifier, { 0, 2 } },
        { "zero width selects nothing", At(2, 2), At(2, 40), {}, {} },
    };
    for (const BandCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Starting with a selected shows the difference between replacing and adding: the
        // zero-width band must end with nothing selected, not with a left over.
        view->Model().SetSelection({ a });
        Drag(test.from, test.to, test.modifiers);
        // The band is over at the release, and the view must be back in its resting mode.
        EXPECT_EQ(view->ToolMode(), kToolSelect);
        EXPECT_EQ(SelectionIndexes(), test.selection);
    }
}

TEST_F(MouseEditing, DragMovesTheSelectionAsOneUndoStep)
{
    // Two components are selected so that the test can tell one undo step for the whole drag from
    // one step per component.
    Click(CentreOf(a));
    Click(CentreOf(b), Qt::ControlModifier);
    const QPointF startA = TopLeft(a), startB = TopLeft(b);
    // The step is rounded to whole pixels, so the distance moved is only near 10 mm; the 0.2 below
    // allows for that.
    const QPoint step(static_cast<int>(std::lround(10 * view->PixelsPerMmX())), 0);
    // The plain press lands on a selected component, which keeps the selection, so b travels along
    // with a.
    Drag(CentreOf(a), CentreOf(a) + step);
    EXPECT_NEAR(TopLeft(a).x() - startA.x(), 10.0, 0.2);
    EXPECT_NEAR(TopLeft(b).x() - startB.x(), 10.0, 0.2);
    // The manager's record follows the engine.
    EXPECT_NEAR(a->GetLeft(), TopLeft(a).x(), 0.01);
    EXPECT_EQ(view->IsModified(), 1);

    // A single undo has to bring both boxes back, clear the modified state and leave nothing to
    // undo. The last part also shows that the drag's mouse moves added no steps of their own.
    view->Undo();
    EXPECT_NEAR(TopLeft(a).x(), startA.x(), 0.01);
    EXPECT_NEAR(TopLeft(b).x(), startB.x(), 0.01);
    EXPECT_EQ(view->IsModified(), 0);
    EXPECT_FALSE(view->Document().UndoList().CanUndo());
    // One redo moves both again and uses up the redo list, the mirror of the check above.
    view->Redo();
    EXPECT_NEAR(TopLeft(a).x() - startA.x(), 10.0, 0.2);
    EXPECT_NEAR(TopLeft(b).x() - startB.x(), 10.0, 0.2);
    EXPECT_FALSE(view->Document().UndoList().CanRedo());
}

TEST_F(MouseEditing, ModifierPressOrRightDragNeverMoves)
{
    Click(CentreOf(a));
    Click(CentreOf(b), Qt::ControlModifier);
    const QPointF startA = TopLeft(a);
    // With Ctrl held, the press is a selection command, so the movement after it must not become a
    // drag.
    Drag(CentreOf(a), CentreOf(a) + QPoint(60, 30), Qt::ControlModifier);
    // Exact equality is meant: not even a rounding of the position is allowed.
    EXPECT_EQ(TopLeft(a), startA);

    // The Ctrl press on a takes it out of the selection, so the selection is set again for the
    // right button.
    view->Model().SetSelection({ a, b });
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, CentreOf(a));
    QTest::mouseMove(view->viewport(), CentreOf(a) + QPoint(60, 30));
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, CentreOf(a) + QPoint(60, 30));
    EXPECT_EQ(TopLeft(a), startA);
    EXPECT_EQ(view->ContextMenu(), nullptr) << "a right drag opens no menu";
    // Neither attempt may leave an empty undo step behind.
    EXPECT_FALSE(view->Document().UndoList().CanUndo());
}

TEST_F(MouseEditing, StretchChangesOnlyTheFirstSelected)
{
    // Order matters here: a is the first selected and gets stretched, while b is selected too and
    // must stay as it is.
    view->Model().SetSelection({ a, b });
    const QRectF before = elemiq::QVZ_GetCrisisRectMm(a->Component());
    const QRectF otherBefore = elemiq::QVZ_GetCrisisRectMm(b->Component());
    // Handle 3, the middle of the right side.
    const QPointF handle = *elemiq::QVZ_GetHandlePosition(a->Component(), 3);
    // Handle positions are pixels relative to the label; LabelOffset makes them viewport
    // positions.
    const QPoint client = view->LabelOffset() + handle.toPoint();
    // The pointer first hovers without a button, which lets the view find the handle and change
    // its mode and cursor before the press.
    QTest::mouseMove(view->viewport(), client);
    EXPECT_EQ(view->ToolMode(), kToolOverHandle);
    EXPECT_EQ(view->CursorShapeNow(), Qt::SizeHorCursor);
    Drag(client, client + QPoint(40, 0));
    const QRectF after = elemiq::QVZ_GetCrisisRectMm(a->Component());
    // 40 pixels are more than 4 mm as long as the view shows fewer than 10 pixels per mm. The
    // bound is loose on purpose, as the exact width is not the point.
    EXPECT_GT(after.width(), before.width() + 4.0);
    EXPECT_EQ(elemiq::QVZ_GetCrisisRectMm(b->Component()), otherBefore);
    view->Undo();
    EXPECT_NEAR(elemiq::QVZ_GetCrisisRectMm(a->Component()).width(), before.width(), 0.01);
}

TEST_F(MouseEditing, RotationHandleTurns)
{
    view->Model().SetSelection({ a });
    // Handle 2 turns a box instead of stretching it, and so it has its own tool mode.
    const QPointF handle = *elemiq::QVZ_GetHandlePosition(a->Component(), 2);
    const QPoint client = view->LabelOffset() + handle.toPoint();
    QTest::mouseMove(view->viewport(), client);
    EXPECT_EQ(view->ToolMode(), kToolOverRotation);
    // The rotation cursor is a picture of its own, not one of the standard shapes, which is why
    // HandleCursorShape gives nothing for handle 2.
    EXPECT_EQ(view->CursorShapeNow(), Qt::BitmapCursor);
    Drag(client, client + QPoint(0, 60));
    EXPECT_NE(elemiq::QVZ_GetComponentAngle(a->Component()), 0.0f);
    view->Undo();
    // The undo restores the recorded angle, so exactly 0 is expected and no tolerance is needed.
    EXPECT_EQ(elemiq::QVZ_GetComponentAngle(a->Component()), 0.0f);
}

TEST_F(MouseEditing, ComponentOrderModeAndRightClick)
{
    view->BeginComponentOrder();
    // Starting the mode selects every component; each click then sends one to the bottom.
    EXPECT_EQ(view->Model().Selection().size(), 3u);
    Click(CentreOf(c));
    EXPECT_EQ(view->Model().Component(0), c) << "the clicked one goes to the bottom";
    // The others keep their order and move up one place: a, b, c becomes c, a, b.
    EXPECT_EQ(view->Model().Component(1), a);
    // This click lands on empty canvas and does one thing only, ending the mode. The menu check
    // below would fail if the same click were also handled as an ordinary right click.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, At(60, 60));
    EXPECT_FALSE(view->ComponentOrderMode());
    EXPECT_EQ(view->ContextMenu(), nullptr) << "the right click that ends the mode opens no menu";

    // Outside the mode the right click opens the menu with its commands.
    view->ClearSelection();
    // The selection was empty, so the right click itself has to select a; the front command below
    // acts on the selection.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, CentreOf(a));
    QMenu* menu = view->ContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("idc_119"));
    // The actions are looked up by object name, cmd_ followed by the command number, so these
    // names must stay as they are when the menu changes.
    for (int id : { 32819, 32820, 32821, 32850, 32884, 32885, 32854 })
        EXPECT_NE(menu->findChild<QAction*>(QStringLiteral("cmd_%1").arg(id)), nullptr) << id;
    // The order was c, a, b; bringing a to the front makes it c, b, a.
    menu->findChild<QAction*>(QStringLiteral("cmd_32884"))->trigger();
    EXPECT_EQ(view->Model().Component(2), a) << "front puts the selected on top";
    menu->close();
}

// The handle cursors: each handle of a box at the angles given, and a
// line's ends, against the rule of the angle bands.
TEST(HandleCursors, ChosenByKindHandleAndAngle)
{
    const Qt::CursorShape V = Qt::SizeVerCursor, H = Qt::SizeHorCursor, F = Qt::SizeFDiagCursor,
                          B = Qt::SizeBDiagCursor;
    // h15 stands for handles 1 and 5 and h37 for 3 and 7: opposite handles share a cursor because
    // a double arrow looks the same from both sides.
    struct Row {
        int angle;
        Qt::CursorShape h15, h37, h6, h4;
    };
    // The rows sit on the edges of the bands: 29 is still upright and 30 is the first turned
    // angle, as are 209 and 210. Near the full circle 330 is still turned and 331 is upright
    // again. Angles outside 0 to 359 are brought into range first: 440 acts as 80 and -30 as 330.
    const Row rows[] = {
        { 0, V, H, B, F },
        { 29, V, H, B, F },
        { 30, F, B, V, H },
        { 45, F, B, V, H },
        { 90, H, V, F, B },
        { 150, V, H, B, F },
        { 209, V, H, B, F },
        { 210, F, B, V, H },
        { 330, B, F, H, V },
        { 331, V, H, B, F },
        { 440, H, V, F, B },
        { -30, B, F, H, V },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.angle);
        for (int kind : { KIND_BOX, KIND_TEXT, KIND_CODEBAR, KIND_PICTURE, KIND_ELLIPSE }) {
            EXPECT_EQ(HandleCursorShape(kind, 1, row.angle), row.h15);
            EXPECT_EQ(HandleCursorShape(kind, 5, row.angle), row.h15);
            EXPECT_EQ(HandleCursorShape(kind, 3, row.angle), row.h37);
            EXPECT_EQ(HandleCursorShape(kind, 7, row.angle), row.h37);
            EXPECT_EQ(HandleCursorShape(kind, 6, row.angle), row.h6);
            EXPECT_EQ(HandleCursorShape(kind, 4, row.angle), row.h4);
            // Handle 2 is the rotation handle and has no arrow shape at any angle.
            EXPECT_EQ(HandleCursorShape(kind, 2, row.angle), std::nullopt);
        }
        // A line numbers its handles differently from a box: 1 and 3 take the shape of a box's
        // sides, 2 that of its top and bottom. An RFID component has no shape for its handle 1.
        EXPECT_EQ(HandleCursorShape(KIND_LINE, 1, row.angle), row.h37);
        EXPECT_EQ(HandleCursorShape(KIND_LINE, 3, row.angle), row.h37);
        EXPECT_EQ(HandleCursorShape(KIND_LINE, 2, row.angle), row.h15);
        EXPECT_EQ(HandleCursorShape(KIND_RFID, 1, row.angle), std::nullopt);
    }
}

TEST_F(MouseEditing, HoverCursorFollowsTheHandleUnderThePointer)
{
    // b is selected as well, so the search over the selected components must not let b's answer
    // overwrite the handle found on a.
    view->Model().SetSelection({ a, b });
    // Over a's handles, whatever b answers.
    for (int handle : { 1, 3, 4, 5, 6, 7 }) {
        SCOPED_TRACE(handle);
        // Handle 2 is left out of the loop because it leads to the rotation mode, not to
        // kToolOverHandle.
        const QPoint client = view->LabelOffset() + elemiq::QVZ_GetHandlePosition(a->Component(), handle)->toPoint();
        QTest::mouseMove(view->viewport(), client);
        // A second move one pixel on, still over the handle, must not drop the mode.
        QTest::mouseMove(view->viewport(), client + QPoint(1, 0));
        EXPECT_EQ(view->ToolMode(), kToolOverHandle);
        EXPECT_EQ(view->FocusHandle(), handle);
        EXPECT_EQ(view->CursorShapeNow(), *HandleCursorShape(KIND_BOX, handle, 0));
    }
    // Leaving the handle must restore both the mode and the arrow.
    QTest::mouseMove(view->viewport(), At(60, 60));
    EXPECT_EQ(view->ToolMode(), kToolSelect);
    EXPECT_EQ(view->CursorShapeNow(), Qt::ArrowCursor);
}

TEST_F(MouseEditing, SingleClickToolsPlaceNamedSelectedUndoableComponents)
{
    struct ToolCase {
        void (CLabelView::*tool)();
        ComponentKind kind;
        QString name;
    };
    // The RFID row has an empty name, which skips the name check below.
    const ToolCase cases[] = {
        { &CLabelView::SetTextTool, KIND_TEXT, QStringLiteral("Text0") },
        { &CLabelView::SetBarcodeTool, KIND_CODEBAR, QStringLiteral("CodeBar0") },
        { &CLabelView::SetPictureTool, KIND_PICTURE, QStringLiteral("Picture0") },
        { &CLabelView::SetRfidTool, KIND_RFID, QString() },
    };
    for (const ToolCase& test : cases) {
        SCOPED_TRACE(test.kind);
        const int before = view->Model().ComponentCount();
        (view.get()->*test.tool)();
        // The tool's own cursor appears as soon as the tool is chosen, before any click.
        EXPECT_EQ(view->CursorShapeNow(), Qt::BitmapCursor);
        Click(At(50, 50));
        // Must be an ASSERT: without a new component the index used next would be past the end.
        ASSERT_EQ(view->Model().ComponentCount(), before + 1);
        // New components go on top of the drawing order, so the old count is the index of the new
        // one.
        CComponentManager* added = view->Model().Component(before);
        EXPECT_EQ(added->Kind(), test.kind);
        if (!test.name.isEmpty()) {
            EXPECT_EQ(elemiq::QVZ_GetComponentName(added->Component()), test.name);
        }
        if (test.kind == KIND_CODEBAR || test.kind == KIND_RFID) {
            // Barcode and RFID components start with this default content.
            EXPECT_EQ(elemiq::QVZ_GetContent(added->Component()).value_or(QString()), QStringLiteral("12345678"));
        }
        EXPECT_EQ(view->Model().Selection(), ComponentManagerList { added });
        // These tools work for one click and then hand back to selecting, unlike the line tool.
        EXPECT_EQ(view->ToolMode(), kToolSelect);
        // The undo also restores the count for the next row.
        view->Undo();
        EXPECT_EQ(view->Model().ComponentCount(), before) << "one undo takes the new one away";
    }
}

TEST_F(MouseEditing, LineToolFollowsThePointerAndRecordsAtTheSecondClick)
{
    view->SetLineTool();
    Click(At(10, 40));
    // The first click already creates the line; it stays pending, with its end following the
    // pointer, until the second click.
    CComponentManager* line = view->PendingShape();
    ASSERT_NE(line, nullptr);
    // The id is kept because the undo loop at the end removes the line, after which the pointer
    // may no longer be used.
    const ComponentId lineId = view->Model().IdOf(line);
    EXPECT_FALSE(view->Document().UndoList().CanUndo()) << "not undoable before the second click";
    QTest::mouseMove(view->viewport(), At(30, 50));
    const QRectF following = elemiq::QVZ_GetCrisisRectMm(line->Component());
    // The end follows a plain move with no button held: the pointer is at 30 mm, so the right side
    // is too.
    EXPECT_NEAR(following.right(), 30.0, 0.5);
    Click(At(40, 60));
    EXPECT_EQ(view->PendingShape(), nullptr);
    EXPECT_TRUE(view->Document().UndoList().CanUndo());
    EXPECT_EQ(view->ToolMode(), kToolLine) << "the tool stays";

    // The next line; deleted between its clicks, nothing else changes.
    Click(At(10, 65));
    CComponentManager* second = view->PendingShape();
    ASSERT_NE(second, nullptr);
    // Deleting the waiting line must also clear the pending pointer, or the next mouse move would
    // reshape a component that is gone.
    view->OnDelete();
    EXPECT_EQ(view->PendingShape(), nullptr);
    const QRectF kept = elemiq::QVZ_GetCrisisRectMm(line->Component());
    QTest::mouseMove(view->viewport(), At(60, 70));
    Click(At(60, 70));
    EXPECT_EQ(elemiq::QVZ_GetCrisisRectMm(line->Component()), kept) << "another line is never reshaped";
    // An undo, a paste or another tool ends the waiting too.
    for (const auto& end : std::vector<std::function<void()>> {
             [&] { view->Undo(); }, [&] { view->Paste(); }, [&] { view->SetBoxTool(); } }) {
        view->SetLineTool();
        Click(At(5, 70));
        ASSERT_NE(view->PendingShape(), nullptr);
        // Copy runs before each ending so that the paste case has had a copy made first.
        view->Copy();
        end();
        EXPECT_EQ(view->PendingShape(), nullptr);
    }
    view->SetSelectTool();
    // The undo of the first line takes it away again.
    while (view->Document().UndoList().CanUndo())
        view->Undo();
    EXPECT_EQ(view->Model().FindComponent(lineId), nullptr);
}

TEST_F(MouseEditing, NewTextSizes)
{
    struct SizeCase {
        float width, height;
        int size;
        float defaultSize;
    };
    // The smaller side decides: 2 * 30 / (3 * 0.3527) is about 56.7, kept in full as the default
    // and cut to 56 for the font height. Both 100 x 30 and 30 x 100 give this. By the same formula
    // 72 x 76 would reach about 136, but it gets a flat 20.
    const SizeCase cases[] = {
        { 100, 30, 56, 2.0f * 30 / (3 * 0.3527f) },
        { 72, 76, 20, 20.0f },
        { 30, 100, 56, 2.0f * 30 / (3 * 0.3527f) },
    };
    for (const SizeCase& test : cases) {
        SCOPED_TRACE(test.width);
        // The default is a global that outlives a row, and 0 makes the next new text work it out
        // from the label again.
        g_DefaultFontSize = 0.0f;
        PageAttribBlock page = view->Model().PageAttrib();
        page.LabelSizeWidth = page.PageSizeWidth = test.width;
        page.LabelSizeHeight = page.PageSizeHeight = test.height;
        view->SetPageAttrib(page);
        CComponentManager* text = view->AddText(1, 1);
        EXPECT_EQ(elemiq::QVZ_GetLogFont(text->Component()).lfHeight, test.size);
        EXPECT_FLOAT_EQ(g_DefaultFontSize, test.defaultSize);
        // The next text takes the default at once.
        CComponentManager* next = view->AddText(1, 10);
        EXPECT_EQ(elemiq::QVZ_GetLogFont(next->Component()).lfHeight, test.size);
        EXPECT_EQ(next->GetTextStyle()->Style, 3);
    }
    // After the size box: the box's size.
    services.fontSizeText = QStringLiteral("12");
    // From here the default comes from the size box and the label's size no longer plays a part.
    view->ApplyFontSize();
    EXPECT_FLOAT_EQ(g_DefaultFontSize, 12.0f);
    EXPECT_EQ(elemiq::QVZ_GetLogFont(view->AddText(1, 1)->Component()).lfHeight, 12);
}

TEST_F(MouseEditing, NewTextIsOneUndoStep)
{
    // Creating the text also sets its content, font and style, and all of that must be undone
    // together.
    CComponentManager* text = view->AddText(5, 30);
    EXPECT_EQ(view->IsModified(), 1);
    view->Undo();
    // IdOf gives 0 for a manager that the model does not hold.
    EXPECT_EQ(view->Model().IdOf(text), 0u);
    EXPECT_FALSE(view->Document().UndoList().CanUndo());
    EXPECT_EQ(view->IsModified(), 0);
    view->Redo();
    ASSERT_EQ(view->Model().ComponentCount(), 4);
    // The text is fetched by index, not through the earlier pointer, as the redo need not bring
    // back the same object. Three boxes come before it, so it is number 3.
    EXPECT_EQ(view->Model().Component(3)->GetTextStyle()->Style, 3);
    EXPECT_FALSE(view->Document().UndoList().CanRedo());
}

} // namespace
