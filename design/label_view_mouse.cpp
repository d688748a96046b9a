// The label view's mouse editing: the tools, selecting by click and band,
// moving and stretching the selection, the handle cursors, the right-button
// menu and the two ordering modes.
#include "design/label_view.h"

#include "design/design_services.h"
#include "design/edit_cursors.h"
#include "model/component_factory.h"
#include "platform/vocabra/vocabra.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace pellanor {

namespace {

// Control and Shift mean the same thing throughout the mouse handling.
bool ModifierHeld(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
}

bool IsShapeTool(int mode)
{
    return mode == kToolBox || mode == kToolLine || mode == kToolEllipse;
}

bool Contains(const ComponentManagerList& list, const CComponentManager* m)
{
    return std::find(list.begin(), list.end(), m) != list.end();
}

// The regular interface font as a font record.
LOGFONTW InterfaceFont()
{
    LOGFONTW font {};
    const QFont ui = QApplication::font();
    // A font set in pixels reports a point size of -1; the lower bound keeps the height positive.
    font.lfHeight = std::max(1, ui.pointSize());
    font.lfWeight = 400;
    // The face name array holds 32 characters; at most 31 are copied, and the zeroed record
    // supplies the terminator.
    const QString family = ui.family().left(31);
    std::copy_n(reinterpret_cast<const char16_t*>(family.utf16()), family.size(), font.lfFaceName);
    return font;
}

// Text ids of the right-button menu.
constexpr int kMenuTexts[] = { 93001, 93002, 93003, 93004, 93005, 93006, 93007, 93008 };
// These values index kMenuTexts, so both must keep the same order: CutText is 0 and gives 93001,
// AttributeText is 7 and gives 93008.
enum MenuText { CutText, CopyText, PasteText, DeleteText, LayoutText, FrontText, BackText, AttributeText };

} // namespace

// A right press is noted at once so that its release can tell a click from a drag. It runs the
// press rules only with the select tool or in an ordering mode; with another tool it must not
// place a component.
void CLabelView::mousePressEvent(QMouseEvent* event)
{
    const QPoint client = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        MouseDown(client, Qt::LeftButton, event->modifiers());
    else if (event->button() == Qt::RightButton) {
        m_rightDragged = false;
        m_rightPress = client;
        if (m_toolMode == kToolSelect || m_componentOrder || m_variableOrder)
            MouseDown(client, Qt::RightButton, event->modifiers());
    }
    event->accept();
}

void CLabelView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint client = event->position().toPoint();
    if ((event->buttons() & Qt::RightButton) && client != m_rightPress)
        m_rightDragged = true;
    MouseMove(client, event->modifiers());
    event->accept();
}

void CLabelView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint client = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        MouseUp(client, event->modifiers());
    else if (event->button() == Qt::RightButton)
        RightButtonUp(client);
    event->accept();
}

void CLabelView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click runs no press rules: the first
    // press already selected what is under the pointer.
    if (event->button() == Qt::LeftButton)
        DoubleClick(event->position().toPoint());
    event->accept();
}

// Runs the press for the current tool. Positions are kept twice: in label pixels for hit tests and
// in millimetres for the engine, so pixel 80 at 8 pixels per millimetre is 10 mm. Many tools only
// change mode here, and MouseMove and MouseUp carry on from that mode.
void CLabelView::MouseDown(QPoint client, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    emit Activated(this);
    // The keys come to the view, unless the editor is typed in.
    if (!m_textEditorShown)
        setFocus(Qt::MouseFocusReason);
    const QPoint point = ClientToLabel(client);
    m_ptPress = point;
    m_dragged = false;
    m_doubleClicked = false;
    m_pressModifier = ModifierHeld(modifiers);
    m_mouseMmX = static_cast<float>(point.x()) / m_pixelsPerMmX;
    m_mouseMmY = static_cast<float>(point.y()) / m_pixelsPerMmY;
    // The ordering modes come before the tools and take every press. A right press does nothing
    // here, because its release is what ends the mode.
    if (m_componentOrder || m_variableOrder) {
        if (button == Qt::LeftButton)
            ClickInOrderMode(point);
        return;
    }
    const bool modifier = ModifierHeld(modifiers);
    switch (m_toolMode) {
    case kToolSelect:
    case kToolPressed:
    case kToolEditPending:
        m_band = QRect(point, point);
        ClickRules(HitTopMost(point), modifier);
        break;
    // The press only arms the handle that HoverHandles found; the stretch and its undo record
    // start with the first real movement in MouseMove.
    case kToolOverHandle: m_toolMode = kToolHandlePressed; break;
    case kToolOverRotation: m_toolMode = kToolRotationPressed; break;
    // The component is added with the position just computed, then the tool falls back to
    // selecting, so one click places one component.
    case kToolText: AddText(m_mouseMmX, m_mouseMmY), m_toolMode = kToolSelect; break;
    case kToolBarcode: AddBarcode(m_mouseMmX, m_mouseMmY), m_toolMode = kToolSelect; break;
    case kToolPicture: AddPicture(m_mouseMmX, m_mouseMmY), m_toolMode = kToolSelect; break;
    case kToolRfid: AddRfid(m_mouseMmX, m_mouseMmY), m_toolMode = kToolSelect; break;
    case kToolLine:
    case kToolBox:
    case kToolEllipse:
        // A shape needs two clicks. If the pending shape has left the label in the meantime its id
        // finds nothing, and the click counts as a first one again.
        if (!m_firstPointPlaced || !PendingShape()) {
            CComponentManager* shape = m_toolMode == kToolLine ? AddLine(m_mouseMmX, m_mouseMmY)
                : m_toolMode == kToolBox                       ? AddBox(m_mouseMmX, m_mouseMmY)
                                                               : AddEllipse(m_mouseMmX, m_mouseMmY);
            m_pendingShape = Model().IdOf(shape);
            m_firstPointPlaced = m_pendingShape != 0;
        } else {
            // The second click: the shape is recorded as added.
            CComponentManager* shape = PendingShape();
            // The shape is fetched before this call, which clears the id it is found by. The tool
            // stays as it is, so the next click starts another shape.
            EndPendingShape();
            shape->MoveFinish();
            Document().UndoList().PushUndo(shape, UNDO_ADDED);
            Model().ComponentEdited(shape);
        }
        break;
    case kToolZoomRect:
        if (!m_firstPointPlaced) {
            m_band = QRect(point, point);
            m_firstPointPlaced = true;
        } else {
            m_band.setBottomRight(point);
            m_firstPointPlaced = false;
            m_toolMode = kToolSelect;
            // The band was collected in label coordinates; the offset turns it back into view
            // coordinates for the zoom.
            const QRect band = m_band.translated(LabelOffset());
            ZoomToRect(band.left(), band.top(), band.right(), band.bottom());
        }
        break;
    default: break;
    }
    ShowSelectedFont();
    // A right press selects like a left one but never drags (the next left
    // release would otherwise end a move the right button began).
    m_buttonDown = button == Qt::LeftButton;
    UpdateCursor();
    RequestRender();
}

// Walks the list from its end, so where components overlap the one later in the list is hit. Null
// means the point is on no component.
CComponentManager* CLabelView::HitTopMost(QPoint point) const
{
    const std::vector<CComponentManager*> components = Model().Components();
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        if (elemiq::QVZ_PointInSelf((*it)->Component(), point.x(), point.y()) != 0)
            return *it;
    }
    return nullptr;
}

// Works out the new selection and the mode a press leads to. With A and B selected, a plain click
// on B gives B, A; a click on B with a modifier gives A alone. A plain click on an unselected C
// gives only C, and with a modifier A, B, C. A press on empty ground keeps the selection only when
// a modifier is held.
void CLabelView::ClickRules(CComponentManager* hit, bool modifier)
{
    ComponentManagerList selection = Model().Selection();
    if (!hit) {
        HideTextEditor();
        if (!modifier)
            ClearSelection();
        m_toolMode = kToolSelect;
        return;
    }
    const bool selected = Contains(selection, hit);
    // A plain click on a text that was already selected may lead to the in-place editor; MouseUp
    // starts the wait if no drag follows. An editor already open is left alone on this path.
    if (hit->Kind() == KIND_TEXT && selected && !modifier) {
        m_toolMode = kToolEditPending;
    } else {
        m_toolMode = kToolPressed;
        HideTextEditor();
    }
    if (!selected) {
        if (!modifier)
            selection.clear();
        selection.push_back(hit);
    } else if (!modifier) {
        // The clicked one becomes the reference of alignment.
        std::erase(selection, hit);
        selection.insert(selection.begin(), hit);
    } else {
        std::erase(selection, hit);
    }
    Model().SetSelection(selection);
}

// Sends the clicked component to place 0; in the variable ordering mode, components that are not
// print variants are passed over. The loop must stop after the move, since the order it walks has
// just changed.
void CLabelView::ClickInOrderMode(QPoint point)
{
    for (CComponentManager* m : Model().Components()) {
        if (m_variableOrder && m->IsPrintVariant() != 1)
            continue;
        if (elemiq::QVZ_PointInSelf(m->Component(), point.x(), point.y()) > 0) {
            Model().MoveComponent(m, 0);
            Model().SetModified(1);
            break;
        }
    }
    RequestRender();
}

// With the button down this turns an armed press into a drag and feeds it; with the button up it
// looks for handles and lets a half-placed shape or zoom band follow the pointer.
void CLabelView::MouseMove(QPoint client, Qt::KeyboardModifiers modifiers)
{
    emit MouseMarkerMoved(client);
    const QPoint point = ClientToLabel(client);
    m_mouseMmX = static_cast<float>(point.x()) / m_pixelsPerMmX;
    m_mouseMmY = static_cast<float>(point.y()) / m_pixelsPerMmY;
    Services().SetCursorPosText(m_mouseMmX, m_mouseMmY);
    const bool modifier = ModifierHeld(modifiers);
    const ComponentManagerList& selection = Model().Selection();
    if (m_buttonDown) {
        // A pointer still on the press point starts nothing, so a plain click makes no undo record
        // and stays a click for MouseUp.
        if (point == m_ptPress)
            return;
        m_dragged = true;
        if ((m_toolMode == kToolPressed || m_toolMode == kToolEditPending) && !selection.empty() && !modifier
            && !m_pressModifier) {
            // The record must be taken before the engine moves anything. The change of mode right
            // after it ensures this happens once per drag; FinishDrag adds the result. A modifier
            // held at the press or now prevents the move, as such a click was meant to alter the
            // selection.
            Document().UndoList().PushGroupUndo(selection, UNDO_ATTRIBUTES);
            m_toolMode = kToolMoving;
        } else if (m_toolMode == kToolHandlePressed || m_toolMode == kToolRotationPressed) {
            Document().UndoList().PushGroupUndo(selection, UNDO_ATTRIBUTES);
            m_toolMode = m_toolMode == kToolHandlePressed ? kToolStretching : kToolRotating;
        } else if (m_toolMode == kToolSelect) {
            m_toolMode = kToolRubberBand;
        }
        if (m_toolMode == kToolMoving) {
            // The distance is measured from the press, not from the previous move: a press at 100
            // and a pointer at 140 give 5 mm at 8 pixels per millimetre. MoveFinish settles the
            // move at the release.
            const float dx = static_cast<float>(point.x() - m_ptPress.x()) / m_pixelsPerMmX;
            const float dy = static_cast<float>(point.y() - m_ptPress.y()) / m_pixelsPerMmY;
            for (CComponentManager* m : selection)
                elemiq::QVZ_Moving(m->Component(), dx, dy);
            RequestRender();
        } else if ((m_toolMode == kToolStretching || m_toolMode == kToolRotating) && !selection.empty()) {
            // Only the first selected is stretched.
            elemiq::QVZ_Stretch(selection.front()->Component(), m_focusHandle,
                static_cast<float>(m_ptPress.x()) / m_pixelsPerMmX, static_cast<float>(m_ptPress.y()) / m_pixelsPerMmY,
                m_mouseMmX, m_mouseMmY, modifier ? 1 : 0);
            RequestRender();
        } else if (m_toolMode == kToolRubberBand) {
            SetBand(QRect(m_ptPress, point));
        }
        return;
    }
    HoverHandles(point);
    if (m_firstPointPlaced) {
        if (CComponentManager* shape = PendingShape(); shape && IsShapeTool(m_toolMode)) {
            // Here the second point follows the pointer with no button held, until the second
            // click fixes it.
            elemiq::QVZ_SetNextPoint(shape->Component(), static_cast<float>(point.x()) / m_pixelsPerMmX,
                static_cast<float>(point.y()) / m_pixelsPerMmY, modifier ? 1 : 0);
            RequestRender();
        } else if (m_toolMode == kToolZoomRect) {
            SetBand(QRect(m_band.topLeft(), point));
        }
    }
    UpdateCursor();
}

void CLabelView::HoverHandles(QPoint point)
{
    const ComponentManagerList& selection = Model().Selection();
    // kToolPressed is included because a click leaves that mode behind after the release.
    // kToolEditPending is not: falling back to kToolSelect here would make OnEditorTimer give up
    // on the editor.
    const bool hovering = m_toolMode == kToolSelect || m_toolMode == kToolPressed || m_toolMode == kToolOverHandle
        || m_toolMode == kToolOverRotation;
    if (!hovering || selection.empty()) {
        if (m_toolMode == kToolOverHandle || m_toolMode == kToolOverRotation)
            m_toolMode = kToolSelect;
        return;
    }
    // Only the first selected has handles that act.
    CComponentManager* first = selection.front();
    const int handle = elemiq::QVZ_PointInFocus(first->Component(), point.x(), point.y());
    m_focusHandle = handle;
    // Both 0 and -1 mean that the pointer is on no handle.
    if (handle == 0 || handle == -1) {
        m_toolMode = kToolSelect;
        return;
    }
    m_focusKind = first->Kind();
    // Handle 2 rotates a component, except on a line, where it is an ordinary handle that
    // stretches.
    if (first->Kind() != KIND_LINE && handle == 2) {
        m_toolMode = kToolOverRotation;
        return;
    }
    // Whole degrees, with negative angles moved up by a turn: -90 becomes 270. UpdateCursor uses
    // this with the handle and kind to pick the cursor for the handle.
    int angle = static_cast<int>(elemiq::QVZ_GetComponentAngle(first->Component()));
    if (angle < 0)
        angle += 360;
    m_focusAngle = angle;
    m_toolMode = kToolOverHandle;
}

// Ends what the press began, according to the mode MouseMove left. A released text waiting for the
// editor starts the timer, unless this release belongs to a double click, whose first release
// already started it.
void CLabelView::MouseUp(QPoint, Qt::KeyboardModifiers)
{
    m_buttonDown = false;
    if ((m_toolMode == kToolMoving || m_toolMode == kToolStretching || m_toolMode == kToolRotating) && m_dragged) {
        FinishDrag();
    } else if (m_toolMode == kToolRubberBand) {
        m_toolMode = kToolSelect;
        SelectInRect();
        ShowSelectedFont();
        RequestRender();
    } else if (m_toolMode == kToolEditPending && !m_doubleClicked && !Model().Selection().empty()
        && Model().Selection().front()->Kind() == KIND_TEXT) {
        // The editor opens unless a double click comes within the wait.
        m_editorTarget = Model().IdOf(Model().Selection().front());
        m_editorTimer.start();
    }
    m_dragged = false;
    m_doubleClicked = false;
    UpdateCursor();
}

// Closes the drag that MouseMove recorded: each component is settled first and the group's result
// is added last, so the result holds the final positions. The whole selection was recorded at the
// start, so the whole selection is handed over here.
void CLabelView::FinishDrag()
{
    m_toolMode = kToolSelect;
    const ComponentManagerList selection = Model().Selection();
    const CLabelModel::ChangeBatch batch(Model());
    for (CComponentManager* m : selection) {
        m->MoveFinish();
        Model().ComponentEdited(m);
    }
    Document().UndoList().AddUndoResult(selection);
}

// In an ordering mode the release only ends that mode. Otherwise a drag with the right button
// opens nothing, and a click drops any half-placed shape, returns to selecting and opens the menu.
void CLabelView::RightButtonUp(QPoint client)
{
    if (m_componentOrder || m_variableOrder) {
        SetOrderModes(false, false);
        return;
    }
    m_buttonDown = false;
    if (m_rightDragged) {
        m_rightDragged = false;
        return;
    }
    EndPendingShape();
    m_toolMode = kToolSelect;
    UpdateCursor();
    OpenContextMenu(client);
}

void CLabelView::OpenContextMenu(QPoint client)
{
    if (m_contextMenu)
        m_contextMenu->deleteLater();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("idc_119"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto text = [](MenuText which) { return Lang_Text(kMenuTexts[which]); };
    const auto add = [this](QMenu* into, int id, const QString& label, void (CLabelView::*slot)()) {
        QAction* action = into->addAction(label);
        // The command id appears only in the object's name, such as cmd_32819 for the first entry;
        // the action itself works through the connected slot.
        action->setObjectName(QStringLiteral("cmd_%1").arg(id));
        connect(action, &QAction::triggered, this, slot);
    };
    add(menu, 32819, text(CutText), &CLabelView::OnCut);
    add(menu, 32820, text(CopyText), &CLabelView::OnCopy);
    add(menu, 32821, text(PasteText), &CLabelView::OnPaste);
    add(menu, 32850, text(DeleteText), &CLabelView::OnDelete);
    QMenu* layout = menu->addMenu(text(LayoutText));
    add(layout, 32884, text(FrontText), &CLabelView::BringToFront);
    add(layout, 32885, text(BackText), &CLabelView::SendToBack);
    add(menu, 32854, text(AttributeText), &CLabelView::OnAttribute);
    m_contextMenu = menu;
    // Not modal: the menu closes itself when a choice is made or it loses
    // the pointer.
    menu->popup(viewport()->mapToGlobal(client));
}

void CLabelView::DoubleClick(QPoint client)
{
    // Set for the release that still follows, so MouseUp does not start the editor's wait again.
    // Stopping the timer comes before any dialog, as it could otherwise fire while the dialog is
    // open.
    m_doubleClicked = true;
    m_editorTimer.stop();
    m_mouseMmX = static_cast<float>(ClientToLabel(client).x()) / m_pixelsPerMmX;
    m_mouseMmY = static_cast<float>(ClientToLabel(client).y()) / m_pixelsPerMmY;
    // An empty selection means the first press hit no component, so the double click is taken as
    // meant for the page.
    if (Model().Selection().empty()) {
        emit PageSetupRequested(m_multiLabel ? 1 : 0);
        return;
    }
    HideTextEditor();
    EditSelectedAttrib();
}

// Adds the components the band catches to the selection and returns how many were new. It never
// clears: a press on empty ground without a modifier has already done so, which is why a band
// drawn with a modifier extends the selection.
int CLabelView::SelectInRect()
{
    const QRect band(m_band.topLeft(), m_band.bottomRight());
    // A band without width or height, as the press sets it up, selects nothing.
    if (m_band.left() == m_band.right() || m_band.top() == m_band.bottom())
        return 0;
    int added = 0;
    const CLabelModel::ChangeBatch batch(Model());
    for (CComponentManager* m : Model().Components()) {
        if (elemiq::QVZ_SelfInRect(m->Component(), band) != 0 && !Contains(Model().Selection(), m)) {
            Model().Select(m);
            ++added;
        }
    }
    return added;
}

void CLabelView::ClearSelection()
{
    Model().ClearSelection();
}

// Shows the font of the first text or barcode in the selection, even if another kind comes before
// it: a line, a barcode and a text show the barcode's font. Without one, the controls are given
// the interface font and a 0 in place of 1.
void CLabelView::ShowSelectedFont()
{
    const ComponentManagerList& selection = Model().Selection();
    if (selection.empty()) {
        Services().UpdateFontControls(0, InterfaceFont(), 0);
        Services().SetSelectionCount(0);
        return;
    }
    const int dpi = Model().PageAttrib().DPI;
    const auto text = std::find_if(selection.begin(), selection.end(),
        [](CComponentManager* m) { return m->Kind() == KIND_TEXT || m->Kind() == KIND_CODEBAR; });
    if (text != selection.end())
        Services().UpdateFontControls(1, elemiq::QVZ_GetLogFont((*text)->Component()), dpi);
    else
        Services().UpdateFontControls(0, InterfaceFont(), dpi);
    Services().SetSelectionCount(static_cast<int>(selection.size()));
}

// The shape is kept by id, not by pointer, so one removed between the two clicks gives null
// instead of a dangling pointer.
CComponentManager* CLabelView::PendingShape() const
{
    return Model().FindComponent(m_pendingShape);
}

// Clears only what the view remembers; the component itself stays in the model. The same flag
// serves the zoom band, so a half-drawn band ends here too.
void CLabelView::EndPendingShape()
{
    m_pendingShape = 0;
    m_firstPointPlaced = false;
}

// All three handle modes take their cursor from what HoverHandles last stored, so it stays the
// same throughout a stretch. When there is no shape for the handle the present cursor remains.
void CLabelView::UpdateCursor()
{
    switch (m_toolMode) {
    case kToolOverHandle:
    case kToolHandlePressed:
    case kToolStretching:
        if (const std::optional<Qt::CursorShape> shape = HandleCursorShape(m_focusKind, m_focusHandle, m_focusAngle))
            viewport()->setCursor(*shape);
        return;
    default: viewport()->setCursor(ToolModeCursor(m_toolMode)); return;
    }
}

Qt::CursorShape CLabelView::CursorShapeNow() const
{
    return viewport()->cursor().shape();
}

} // namespace pellanor
