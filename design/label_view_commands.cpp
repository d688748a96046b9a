// The label view's editing commands: tools, font styles and boxes, the
// clipboard, undo and redo, deleting, selecting all, nudges, saving the
// label alone, and the keys.
//
// Commands that change components without an undo record still keep each
// manager's record current and mark the label modified, so that nothing of
// them is lost by a later copy, undo or save.
#include "design/label_view.h"

#include "design/design_services.h"
#include "design/label_clipboard.h"
#include "model/component_factory.h"
#include "model/label_file.h"
#include "model/ui_prompts.h"
#include "printing/job/label_model_print.h"
#include "platform/vocabra/vocabra.h"

#include <QKeyEvent>

#include <algorithm>
#include <climits>

namespace pellanor {

namespace {

constexpr float kNudgeMm = 0.2f;
// Applied to x and y alike, so a pasted component does not hide the one it was copied from.
constexpr float kPasteOffsetMm = 5.0f;

// Limits the font name and size commands to the kinds they apply to; the bold, underline and
// italic commands do not use it.
bool IsTextOrBarcode(const CComponentManager* m)
{
    return m->Kind() == KIND_TEXT || m->Kind() == KIND_CODEBAR;
}

// Kinds not listed here are passed over by CopySelection and so never reach a clipboard.
bool IsCopiedKind(const CComponentManager* m)
{
    switch (m->Kind()) {
    case KIND_TEXT:
    case KIND_CODEBAR:
    case KIND_BOX:
    case KIND_LINE:
    case KIND_PICTURE:
    case KIND_ELLIPSE: return true;
    default: return false;
    }
}

// The leading decimal integer of a text (0 when it does not start with one).
int LeadingInteger(const QString& text)
{
    // Surrounding blanks are dropped first, then digits are read up to the first other character:
    // "12.5" gives 12, and "-3" gives 0 because the sign stops it at once.
    int value = 0;
    for (QChar c : text.trimmed()) {
        // The bound stops the loop before the next step could overflow. With a 32-bit int the
        // largest value let through is 214748354, which becomes at most 2147483549.
        if (!c.isDigit() || value > INT_MAX / 10 - 10)
            break;
        value = value * 10 + c.digitValue();
    }
    return value;
}

} // namespace

// For changes made directly on the engine component: the manager's record is refreshed first, then
// the model is told. It does not set the modified flag; callers do that once after their loop.
void CLabelView::MarkEdited(CComponentManager* manager)
{
    manager->PullAttrib();
    Model().ComponentEdited(manager);
}

// Tools.

void CLabelView::SetSelectTool()
{
    // Each tool setter starts this way, so a line, box or ellipse still waiting for its second
    // point does not outlive the tool that began it.
    EndPendingShape();
    m_toolMode = kToolSelect;
    UpdateCursor();
}

void CLabelView::SetTextTool()
{
    EndPendingShape();
    m_toolMode = kToolText;
    UpdateCursor();
}

void CLabelView::SetBarcodeTool()
{
    EndPendingShape();
    m_toolMode = kToolBarcode;
    UpdateCursor();
}

void CLabelView::SetBoxTool()
{
    EndPendingShape();
    m_toolMode = kToolBox;
    // Box, line and ellipse take two clicks, so each of their setters clears this flag and the new
    // shape starts without a first point.
    m_firstPointPlaced = false;
    UpdateCursor();
}

void CLabelView::SetLineTool()
{
    EndPendingShape();
    m_toolMode = kToolLine;
    m_firstPointPlaced = false;
    UpdateCursor();
}

void CLabelView::SetEllipseTool()
{
    EndPendingShape();
    m_toolMode = kToolEllipse;
    m_firstPointPlaced = false;
    UpdateCursor();
}

void CLabelView::SetPictureTool()
{
    EndPendingShape();
    m_toolMode = kToolPicture;
    UpdateCursor();
}

void CLabelView::SetRfidTool()
{
    EndPendingShape();
    m_toolMode = kToolRfid;
    UpdateCursor();
}

// Fonts.

void CLabelView::SetBold(bool on)
{
    // The style is set to the given state rather than toggled, so a mixed selection comes out
    // uniform. SetUnderline and SetItalic work the same way.
    for (CComponentManager* m : Model().Selection()) {
        elemiq::QVZ_SetFontBold(m->Component(), on ? 1 : 0);
        MarkEdited(m);
    }
    if (!Model().Selection().empty())
        Model().SetModified(1);
    RequestRender();
}

void CLabelView::SetUnderline(bool on)
{
    for (CComponentManager* m : Model().Selection()) {
        elemiq::QVZ_SetFontUnderLine(m->Component(), on ? 1 : 0);
        MarkEdited(m);
    }
    if (!Model().Selection().empty())
        Model().SetModified(1);
    RequestRender();
}

void CLabelView::SetItalic(bool on)
{
    for (CComponentManager* m : Model().Selection()) {
        elemiq::QVZ_SetFontItalic(m->Component(), on ? 1 : 0);
        MarkEdited(m);
    }
    if (!Model().Selection().empty())
        Model().SetModified(1);
    RequestRender();
}

// Gives the chosen font to the selected texts and barcodes. It asks for no frame itself;
// OnFontNameCombo does that afterwards.
void CLabelView::ApplyFontName()
{
    const QString name = Services().CurrentFontName();
    QString engineName;
    int height = 0;
    const int bitmap = Services().FindPrinterFont(name, &engineName, &height) ? 1 : 0;
    // A name that is not a printer font goes to the engine with an empty engine name and height 0,
    // whatever the lookup left in them.
    if (!bitmap) {
        engineName.clear();
        height = 0;
    }
    // The size list follows the chosen font even when nothing is selected.
    Services().ShowSizesForFont(bitmap, name, Model().PageAttrib().DPI);
    bool changed = false;
    for (CComponentManager* m : Model().Selection()) {
        if (!IsTextOrBarcode(m))
            continue;
        elemiq::QVZ_SetFontName(m->Component(), name, engineName, bitmap, height);
        MarkEdited(m);
        changed = true;
    }
    if (changed)
        Model().SetModified(1);
    ShowSelectedFont();
}

void CLabelView::ApplyFontSize()
{
    const int size = LeadingInteger(Services().CurrentFontSizeText());
    // An empty or non-numeric size box reads as 0 and changes nothing.
    if (size < 1)
        return;
    bool changed = false;
    for (CComponentManager* m : Model().Selection()) {
        if (IsTextOrBarcode(m)) {
            elemiq::QVZ_SetFontSize(m->Component(), size);
            MarkEdited(m);
            changed = true;
        }
        // New texts take over this size once something is selected, whatever its kind; with an
        // empty selection the default stays as it was.
        g_DefaultFontSize = static_cast<float>(size);
    }
    if (changed)
        Model().SetModified(1);
}

void CLabelView::OnFontNameCombo()
{
    ApplyFontName();
    RequestRender();
}

void CLabelView::OnFontSizeCombo()
{
    ApplyFontSize();
    RequestRender();
}

// The clipboard.

void CLabelView::CopySelection()
{
    // The old copies go first, so copying with nothing selected leaves this view's clipboard
    // empty.
    m_clipboard.clear();
    QStringList texts;
    for (CComponentManager* m : Model().Selection()) {
        if (!IsCopiedKind(m))
            continue;
        // Refreshes the record before cloning, so that the copy carries the component's present
        // state.
        m->PullAttrib();
        if (auto copy = CloneComponentManager(m))
            m_clipboard.push_back(std::move(copy));
        if (m->Kind() == KIND_TEXT) {
            QString content;
            m->GetContent(content);
            texts << content;
        }
    }
    // The contents of the selected texts go along as one string, joined by line breaks in
    // selection order.
    PutComponentsOnClipboard(m_clipboard, DotsPerMm(), texts.join(QLatin1Char('\n')));
}

void CLabelView::PasteClipboard()
{
    // The system clipboard holds the newest copy of any view; without one of
    // ours on it, this view's own copies.
    std::optional<ManagerCopies> fromSystem = ComponentsOnClipboard();
    const ManagerCopies& copies = fromSystem ? *fromSystem : m_clipboard;
    // Leaves before anything is touched: with nothing to paste, the selection, an open editor and
    // a half-drawn shape all stay.
    if (copies.empty())
        return;
    EndPendingShape();
    HideTextEditor();
    const CLabelUndo::Operation operation(Document().UndoList());
    const CLabelModel::ChangeBatch batch(Model());
    // The selection must start empty, because the loop selects each pasted component and the undo
    // record below is made from the selection.
    ClearSelection();
    for (const auto& copy : copies) {
        // Pastes a fresh clone at this view's scale and resolution, so the stored copies stay
        // unchanged and can be pasted again.
        auto clone = CloneComponentToLabel(copy.get(), m_pixelsPerMmX, m_pixelsPerMmY, static_cast<float>(DotsPerMm()));
        CComponentManager* m = Model().AppendComponent(std::move(clone));
        if (!m)
            continue;
        MakeUniqueName(m);
        Model().LinkObjectSources(m);
        if (m->Kind() == KIND_TEXT)
            Model().UpdateContent(m);
        // The offset counts from the copied position: a component copied at (10, 20) mm lands at
        // (15, 25). The stored copy is not moved, so a second paste of it lands on the first.
        elemiq::QVZ_Moving(m->Component(), kPasteOffsetMm, kPasteOffsetMm);
        m->MoveFinish();
        Model().Select(m);
    }
    // Pushed after naming, linking and moving, so that the record is made from the components in
    // their final state.
    Document().UndoList().PushGroupUndo(Model().Selection(), UNDO_ADDED);
    ShowSelectedFont();
    RequestRender();
}

void CLabelView::Cut()
{
    // Copying has to come first, since it reads the selection that the deletion empties.
    CopySelection();
    DeleteSelection();
}

void CLabelView::Copy()
{
    CopySelection();
}

void CLabelView::Paste()
{
    PasteClipboard();
}

void CLabelView::OnCut()
{
    Cut();
}

void CLabelView::OnCopy()
{
    Copy();
}

void CLabelView::OnPaste()
{
    Paste();
}

// Undo, deleting, selecting.

void CLabelView::Undo()
{
    // The editor and a half-drawn shape are ended before the step runs, as it may change or remove
    // the components they work on. Redo keeps the same order.
    HideTextEditor();
    EndPendingShape();
    // 0 steps back and 1, in Redo, steps forward; the scale lets restored components fit the
    // current zoom.
    Document().UndoList().UndoRedo(0, Scale());
    ShowSelectedFont();
    RequestRender();
}

void CLabelView::Redo()
{
    HideTextEditor();
    EndPendingShape();
    Document().UndoList().UndoRedo(1, Scale());
    ShowSelectedFont();
    RequestRender();
}

void CLabelView::DeleteSelection()
{
    // Closes the editor first, because the text it works on may be among the components deleted.
    HideTextEditor();
    Model().DeleteSelection();
    ShowSelectedFont();
    RequestRender();
}

void CLabelView::DeleteComponent(CComponentManager* manager)
{
    Model().DeleteComponent(manager);
    RequestRender();
}

void CLabelView::OnDelete()
{
    DeleteSelection();
}

void CLabelView::OnAttribute()
{
    EditSelectedAttrib();
}

void CLabelView::SelectAll()
{
    Model().SetSelection(Model().Components());
    ShowSelectedFont();
    RequestRender();
}

// Nudges.

void CLabelView::NudgeHorizontal(int dir)
{
    const CLabelModel::ChangeBatch batch(Model());
    for (CComponentManager* m : Model().Selection()) {
        // Direction 0 shifts by -0.2 mm and any other value by +0.2 mm; the Left key passes 0 and
        // the Right key 1.
        elemiq::QVZ_ShiftVert(m->Component(), dir == 0 ? -kNudgeMm : kNudgeMm);
        m->MoveFinish();
        Model().ComponentEdited(m);
    }
    if (!Model().Selection().empty())
        Model().SetModified(1);
    RequestRender();
}

// Works as NudgeHorizontal does, with 0 from the Up key and 1 from the Down key.
void CLabelView::NudgeVertical(int dir)
{
    const CLabelModel::ChangeBatch batch(Model());
    for (CComponentManager* m : Model().Selection()) {
        elemiq::QVZ_ShiftHori(m->Component(), dir == 0 ? -kNudgeMm : kNudgeMm);
        m->MoveFinish();
        Model().ComponentEdited(m);
    }
    if (!Model().Selection().empty())
        Model().SetModified(1);
    RequestRender();
}

// Saving this label alone.

void CLabelView::SaveLabel(int saveAs)
{
    // A refusal here ends the save before a file is asked for.
    if (!AcceptRfidNotSaved({ &Model() }))
        return;
    QString chosen;
    // The dialog opens only for a save under a new name or a label without a path. Otherwise the
    // chosen name stays empty and the label's own path is left to serve.
    if (saveAs || Model().FilePath().isEmpty()) {
        const QString extension = SingleLabelExtension(m_printTemplate);
        chosen = Prompts().ChooseSaveFile(
            Lang_Text(kTextReplaceCaption), Model().FilePath(), QStringLiteral("(*%1)").arg(extension));
    }
    SaveSingleLabel(Model(), saveAs != 0, chosen, m_printTemplate);
}

// Keys: a key this view acts on alone is accepted; every other goes on to
// the parent (never to the scroll area's key scrolling).
void CLabelView::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    // Ignored is the starting state, and only the branches that call accept keep the key from the
    // parent. Escape, the page keys and the Ctrl letters act here and still travel on.
    event->ignore();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EditSelectedAttrib();
        event->accept();
        return;
    // Going through the select tool also ends a half-drawn line, box or ellipse.
    case Qt::Key_Escape: SetSelectTool(); return;
    case Qt::Key_PageUp:
        if (ctrl)
            OnZoomIn();
        return;
    case Qt::Key_PageDown:
        if (ctrl)
            OnZoomOut();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // While the in-place editor is open, arrow keys must not move the component under it; the
        // event then stays ignored.
        if (!m_textEditorShown) {
            NudgeHorizontal(event->key() == Qt::Key_Left ? 0 : 1);
            event->accept();
        }
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!m_textEditorShown) {
            NudgeVertical(event->key() == Qt::Key_Up ? 0 : 1);
            event->accept();
        }
        return;
    case Qt::Key_Delete:
        if (!m_textEditorShown) {
            Document().UndoList().DeleteSelection();
            ShowSelectedFont();
            RequestRender();
        }
        return;
    default: break;
    }
    // The letters below are commands only with Ctrl held; a plain letter goes on to the parent
    // untouched.
    if (!ctrl)
        return;
    switch (event->key()) {
    case Qt::Key_A: SelectAll(); break;
    case Qt::Key_C: Copy(); break;
    case Qt::Key_S: SaveLabel(0); break;
    case Qt::Key_V: Paste(); break;
    case Qt::Key_X: Cut(); break;
    default: break;
    }
}

} // namespace pellanor
