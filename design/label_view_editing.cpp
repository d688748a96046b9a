// The label view's creation of components and their attribute dialogs: new
// components with their defaults as one undo step, and a component's dialog
// over a working copy, copied back on OK as one undo step.
#include "design/label_view.h"

#include "design/design_services.h"
#include "design/dialog_hooks.h"
#include "design/inplace_text_editor.h"
#include "model/component_factory.h"
#include "platform/rowvane/rowvane.h"

#include <algorithm>
#include <cmath>

namespace pellanor {

// Size for the next new text, shared by every label view; 0 means none has been settled yet.
// ApplyNewTextFont fills it from the label's proportions at first use, and ShowTextEditor
// overwrites it with the height of the text being edited.
float g_DefaultFontSize = 0.0f;

namespace {

// The printer's resident font that a template's variable texts print in.
const QString kResidentFont = QStringLiteral("TSS24");
const QString kResidentFontFile = QStringLiteral("TSS24.BF2");
constexpr int kResidentFontHeight = 24;
constexpr int kQrCodeSymbology = 58;
constexpr int kStyleSingleLineAutoFill = 3;
constexpr int kStyleParagraph = 7;
// Inclusive: MakeUniqueName tries the numbers 0 to 9999.
constexpr int kMaxNameNumber = 9999;
constexpr float kPi = 3.1415927f;
constexpr float kFullTurn = 6.2831855f;

// How many of the label's connections hold records.
std::size_t ConnectionsHoldingRecords(const CLabelModel& label)
{
    // A connection whose handle is not found counts as holding no records. RunAttribDialog takes
    // this count before and after the dialog and refreshes the label when the two differ.
    return std::count_if(label.Connections().begin(), label.Connections().end(), [](const DbConnectionRecord& record) {
        const auto connection = rowvane::FindConnection(record.AdoHandle);
        return connection && connection->HasRecords();
    });
}

// A fresh manager of the component's kind with a copy of its record and
// sources (the copy function of the kind), and no engine component.
std::unique_ptr<CComponentManager> MakeWorkingCopy(CComponentManager& component)
{
    // The overload is picked by the manager's own class; the last one takes the base class and so
    // catches the kinds without a handler of their own. The copy functions take the target first
    // and the source second.
    return VisitManager(component,
        ManagerVisitor {
            [](CTextManager& m) -> std::unique_ptr<CComponentManager> {
                auto copy = std::make_unique<CTextManager>();
                CopyTextManager(copy.get(), &m);
                return copy;
            },
            [](CCodebarManager& m) -> std::unique_ptr<CComponentManager> {
                auto copy = std::make_unique<CCodebarManager>();
                CopyCodebarManager(copy.get(), &m);
                return copy;
            },
            [](CRfidManager& m) -> std::unique_ptr<CComponentManager> {
                auto copy = std::make_unique<CRfidManager>();
                CopyRfidManager(copy.get(), &m);
                return copy;
            },
            [](CComponentManager& m) -> std::unique_ptr<CComponentManager> { return CloneComponentManager(&m); },
        });
}

// Copies a working copy back into its component (the kind's copy function).
void CopyBack(CComponentManager& component, CComponentManager& copy)
{
    CopyComponentManager(&component, &copy);
}

// Kinds without a pattern give an empty string, which MakeUniqueName takes as leaving the name
// alone.
QString NamePattern(ComponentKind kind)
{
    switch (kind) {
    case KIND_TEXT: return QStringLiteral("Text%1");
    case KIND_CODEBAR: return QStringLiteral("CodeBar%1");
    case KIND_PICTURE: return QStringLiteral("Picture%1");
    default: return {};
    }
}

} // namespace

// The common end of the Add methods. A null component passes straight through, so callers can hand
// over a failed creation unchecked. The name is set before the undo record, so the record is taken
// of a component that already has its final name.
CComponentManager* CLabelView::FinishAdd(CComponentManager* added, bool recorded)
{
    if (!added)
        return nullptr;
    MakeUniqueName(added);
    if (recorded) {
        Document().UndoList().PushUndo(added, UNDO_ADDED);
        Model().LinkObjectSources(added);
    } else {
        // Recorded at the tool's second click; until then an edit without
        // a record.
        Model().SetModified(1);
    }
    Model().ComponentEdited(added);
    ShowSelectedFont();
    return added;
}

CComponentManager* CLabelView::AddText(float x, float y)
{
    // The operation spans the creation and the style pass, whose own operation in ReapplyText
    // nests inside it. The batch is declared second and therefore ends first, while the operation
    // is still open.
    const CLabelUndo::Operation operation(Document().UndoList());
    const CLabelModel::ChangeBatch batch(Model());
    ClearSelection();
    CComponentManager* text = Model().AddText(x, y, Scale());
    if (!text)
        return nullptr;
    ApplyNewTextFont(text);
    FinishAdd(text, true);
    // The style pass: single line with auto fill, through a working copy.
    const int style = kStyleSingleLineAutoFill;
    // Runs after FinishAdd, so the pair of attribute records it makes follows the record of the
    // added component within the same operation.
    ReapplyText(text, &style);
    return text;
}

// Gives a new text the current font and a size, written to the engine directly. The closing
// PullAttrib brings the manager's record in line with the engine; without it a later working copy
// would start from the old font.
void CLabelView::ApplyNewTextFont(CComponentManager* text)
{
    const elemiq::ComponentHandle handle = text->Component();
    const QString face = Services().CurrentFontName();
    if (!face.isEmpty())
        elemiq::QVZ_SetFontName(handle, face, QString(), 0, 0);
    // A size once settled wins over the label's proportions, even when the next text goes on a
    // label of another shape.
    if (g_DefaultFontSize != 0.0f) {
        elemiq::QVZ_SetFontSize(handle, static_cast<int>(g_DefaultFontSize));
    } else {
        const float w = Model().PageAttrib().LabelSizeWidth;
        const float h = Model().PageAttrib().LabelSizeHeight;
        // 20 unless one side is at least three times the other; then the short side decides. A
        // label 60 wide and 15 high has the ratio 4, so the size is 30 / 1.0581, about 28.35: the
        // engine gets 28, while the shared default keeps the fraction. The tests for a positive
        // side keep a zero width or height out of the divisions.
        float size = 20.0f;
        if (h > 0.0f && w / h >= 3.0f)
            size = 2.0f * h / (3.0f * 0.3527f);
        else if (w > 0.0f && h / w >= 3.0f)
            size = 2.0f * w / (3.0f * 0.3527f);
        elemiq::QVZ_SetFontSize(handle, static_cast<int>(size));
        g_DefaultFontSize = size;
    }
    text->PullAttrib();
}

CComponentManager* CLabelView::AddBarcode(float x, float y)
{
    const CLabelUndo::Operation operation(Document().UndoList());
    const CLabelModel::ChangeBatch batch(Model());
    ClearSelection();
    return FinishAdd(Model().AddBarcode(x, y, Scale()), true);
}

CComponentManager* CLabelView::AddPicture(float x, float y)
{
    const CLabelUndo::Operation operation(Document().UndoList());
    const CLabelModel::ChangeBatch batch(Model());
    ClearSelection();
    return FinishAdd(Model().AddPicture(x, y, Scale()), true);
}

CComponentManager* CLabelView::AddRfid(float x, float y)
{
    const CLabelUndo::Operation operation(Document().UndoList());
    const CLabelModel::ChangeBatch batch(Model());
    ClearSelection();
    // A new RFID component shows the same sample as a new barcode.
    const QString content = QStringLiteral("12345678");
    // Creation and selection are separate steps here, as the component comes from the factory and
    // is only then appended to the model.
    CComponentManager* rfid = Model().AppendComponent(
        CreateRfidComponent(x, y, m_pixelsPerMmX, m_pixelsPerMmY, static_cast<float>(Model().DotsPerMm()), &content));
    Model().Select(rfid);
    return FinishAdd(rfid, true);
}

CComponentManager* CLabelView::AddLine(float x, float y)
{
    // No undo operation is opened for a shape: it still lacks its second point, and MouseDown
    // pushes the UNDO_ADDED record when that point is clicked. The box and the ellipse work the
    // same way.
    const CLabelModel::ChangeBatch batch(Model());
    ClearSelection();
    return FinishAdd(Model().AddLine(x, y, Scale()), false);
}

CComponentManager* CLabelView::AddBox(float x, float y)
{
    const CLabelModel::ChangeBatch batch(Model());
    ClearSelection();
    return FinishAdd(Model().AddBox(x, y, Scale()), false);
}

CComponentManager* CLabelView::AddEllipse(float x, float y)
{
    const CLabelModel::ChangeBatch batch(Model());
    ClearSelection();
    return FinishAdd(Model().AddEllipse(x, y, Scale()), false);
}

// Gives the component the lowest free number among those of its own kind. With Text0 and Text2 on
// the label, a new text becomes Text1, so numbers freed by deletion are used again. When every
// number is taken the component keeps the name it has.
void CLabelView::MakeUniqueName(CComponentManager* manager)
{
    if (!manager)
        return;
    const QString pattern = NamePattern(manager->Kind());
    if (pattern.isEmpty())
        return;
    const std::vector<CComponentManager*> components = Model().Components();
    for (int i = 0; i <= kMaxNameNumber; ++i) {
        const QString name = pattern.arg(i);
        // Names are read from the engine, not from the managers' records. The component itself is
        // left out, or its present name would count as taken.
        const bool taken = std::any_of(components.begin(), components.end(), [&](CComponentManager* other) {
            return other != manager && other->Kind() == manager->Kind()
                && elemiq::QVZ_GetComponentName(other->Component()) == name;
        });
        if (!taken) {
            elemiq::QVZ_SetComponentName(manager->Component(), name);
            manager->PullAttrib();
            return;
        }
    }
}

// The context holds a plain pointer to the working copy; the caller keeps ownership and must keep
// the copy alive until the dialog has returned.
AttribEditContext CLabelView::MakeEditContext(CComponentManager* workingCopy)
{
    AttribEditContext context;
    context.workingCopy = workingCopy;
    context.printTemplate = m_printTemplate ? 1 : 0;
    context.connections = Model().Connections();
    context.dpi = Model().PageAttrib().DPI;
    context.parent = this;
    context.viewBuffer = &m_viewBuffer;
    return context;
}

// The frame shared by all attribute dialogs. The dialog changes only the working copy, so Cancel
// leaves the component's attributes as they were. The callback gets the component and the working
// copy after the copy back, for the steps that differ by kind. Returns true only when the changes
// were taken over.
bool CLabelView::RunAttribDialog(
    CComponentManager* manager, const std::function<void(CComponentManager&, CComponentManager&)>& afterCopyBack)
{
    if (!manager || !Model().IdOf(manager) || !LabelHooks().editAttrib)
        return false;
    // Closing the editor first also closes its undo session, so typed text does not mix with the
    // dialog's records. The pull after it makes the working copy start from the engine's present
    // values.
    HideTextEditor();
    manager->PullAttrib();
    std::unique_ptr<CComponentManager> working = MakeWorkingCopy(*manager);
    if (!working)
        return false;
    AttribEditContext context = MakeEditContext(working.get());
    Model().FindAllowDepended(manager, context.referable);
    const std::size_t heldBefore = ConnectionsHoldingRecords(Model());
    // From here until the IdOf check the manager may already be gone, so it must not be
    // dereferenced in between; the check looks it up in the model instead.
    const bool accepted = LabelHooks().editAttrib(context);
    // The dialog may have closed the label's components: the component must
    // still be there.
    if (!Model().IdOf(manager))
        return false;
    // A connection read again from the dialog (its data source page) gives
    // every database field of the label its value, OK or Cancel.
    if (ConnectionsHoldingRecords(Model()) != heldBefore)
        Model().RefreshContents();
    if (!accepted)
        return false;
    const CLabelUndo::Operation operation(Document().UndoList());
    const CLabelModel::ChangeBatch batch(Model());
    // The two pushes bracket the copy back: one takes the state before it, the other the state
    // after. Both must stay inside the operation to count as one step.
    Document().UndoList().PushUndo(manager, UNDO_ATTRIBUTES);
    CopyBack(*manager, *working);
    Document().UndoList().PushUndo(manager, UNDO_ATTRIBUTES);
    // Runs within the same operation and batch, so records the callback makes itself, as
    // TextAfterSteps does through ReapplyText, join the dialog's undo step.
    if (afterCopyBack)
        afterCopyBack(*manager, *working);
    Model().ComponentEdited(manager);
    RequestRender();
    return true;
}

bool CLabelView::EditTextAttrib(CComponentManager* manager)
{
    if (!manager || manager->Kind() != KIND_TEXT)
        return false;
    return RunAttribDialog(manager, [this](CComponentManager& text, CComponentManager&) { TextAfterSteps(&text); });
}

// Settles a text after its dialog: sources are linked and attributes pushed before the content is
// worked out, because the style and font choices below depend on that content. The text must be a
// CTextManager, which EditTextAttrib ensures by its check of the kind.
void CLabelView::TextAfterSteps(CComponentManager* text)
{
    Model().LinkObjectSources(text);
    text->PushAttrib();
    Model().UpdateContent(text);
    QString content;
    text->GetContent(content);
    // The test is on the resolved content, so a line break that comes from a data source counts
    // too. A content of "A", a carriage return and "B" switches the text to style 7, and the style
    // noted further down is then 7 as well.
    if (content.contains(QChar(13))) {
        static_cast<CTextManager*>(text)->SetStyle(kStyleParagraph);
        text->PushAttrib();
        Model().UpdateContent(text);
    }
    // In a print template a text with variable content is moved to the resident font whatever font
    // the dialog chose; the font controls are refreshed because they would otherwise show the
    // dialog's choice.
    if (m_printTemplate && text->IsPrintVariant()) {
        elemiq::QVZ_SetFontName(text->Component(), kResidentFont, kResidentFontFile, 1, kResidentFontHeight);
        text->PullAttrib();
        ShowSelectedFont();
    }
    // Two passes as through an untouched dialog; the second keeps the style
    // noted now.
    const int style = text->GetTextStyle() ? text->GetTextStyle()->Style : 0;
    ReapplyText(text, nullptr);
    ReapplyText(text, &style);
}

// Sends a text through a working copy and back, as an accepted dialog would. A null style keeps
// the text's own; otherwise the given style is set on the copy before it goes back. It opens its
// own operation, so it can run alone or inside a caller's.
void CLabelView::ReapplyText(CComponentManager* text, const int* style)
{
    auto working = std::make_unique<CTextManager>();
    CopyTextManager(working.get(), static_cast<CTextManager*>(text));
    if (style)
        working->SetStyle(*style);
    const CLabelUndo::Operation operation(Document().UndoList());
    Document().UndoList().PushUndo(text, UNDO_ATTRIBUTES);
    CopyTextManager(static_cast<CTextManager*>(text), working.get());
    Document().UndoList().PushUndo(text, UNDO_ATTRIBUTES);
    Model().LinkObjectSources(text);
    // The copy back changes only the manager, so the attributes must be pushed to the engine
    // before the content is worked out with them.
    text->PushAttrib();
    Model().UpdateContent(text);
    Model().ComponentEdited(text);
    RequestRender();
}

bool CLabelView::EditBarcodeAttrib(CComponentManager* manager)
{
    if (!manager || manager->Kind() != KIND_CODEBAR)
        return false;
    // Read before the dialog and captured by value: after the copy back the component already
    // carries the new symbology, and the change could no longer be seen.
    const int symbology = static_cast<CCodebarManager*>(manager)->GetSymbology();
    return RunAttribDialog(manager, [this, symbology](CComponentManager& component, CComponentManager& copy) {
        Model().LinkObjectSources(&component);
        Model().UpdateContent(&component);
        auto& barcode = static_cast<CCodebarManager&>(component);
        auto& working = static_cast<CCodebarManager&>(copy);
        if (barcode.GetSymbology() == symbology)
            return;
        // A new symbology takes the module width the engine worked out; an
        // engine that worked none out leaves the dialog's width.
        barcode.PullAttrib();
        // The negated comparison also turns away a NaN, which a plain test for zero or less would
        // let through; isfinite then turns away infinity.
        const float unit = barcode.Attrib()->UintWidth;
        if (!(unit > 0.0f) || !std::isfinite(unit))
            return;
        // The width goes into the working copy, which is then copied over the barcode a second
        // time, so the dialog's other values stay in force over those just pulled. For symbology
        // 58 the height takes the same value, which keeps the modules square.
        working.Attrib()->BarWidth = unit;
        if (barcode.GetSymbology() == kQrCodeSymbology)
            working.Attrib()->BarHeight = unit;
        CopyCodebarManager(&barcode, &working);
        Model().UpdateContent(&barcode);
    });
}

bool CLabelView::EditRfidAttrib(CComponentManager* manager)
{
    if (!manager || manager->Kind() != KIND_RFID)
        return false;
    return RunAttribDialog(manager, [this](CComponentManager& component, CComponentManager&) {
        Model().LinkObjectSources(&component);
        Model().UpdateContent(&component);
    });
}

bool CLabelView::EditPictureAttrib(CComponentManager* manager)
{
    if (!manager || manager->Kind() != KIND_PICTURE)
        return false;
    return RunAttribDialog(
        manager, [this](CComponentManager& component, CComponentManager&) { Model().UpdateContent(&component); });
}

bool CLabelView::EditLineAttrib(CComponentManager* manager)
{
    if (!manager || manager->Kind() != KIND_LINE)
        return false;
    // The copy back reaches only the manager's record; the push hands it to the engine. A line has
    // no content to update, and the same holds for the box and the ellipse.
    return RunAttribDialog(manager, [](CComponentManager& component, CComponentManager&) { component.PushAttrib(); });
}

bool CLabelView::EditBoxAttrib(CComponentManager* manager)
{
    if (!manager || manager->Kind() != KIND_BOX)
        return false;
    return RunAttribDialog(manager, [](CComponentManager& component, CComponentManager&) { component.PushAttrib(); });
}

bool CLabelView::EditEllipseAttrib(CComponentManager* manager)
{
    if (!manager || manager->Kind() != KIND_ELLIPSE)
        return false;
    return RunAttribDialog(manager, [](CComponentManager& component, CComponentManager&) { component.PushAttrib(); });
}

// With several components selected only the first gets its dialog; ClickRules puts a component
// clicked without a modifier in that place.
void CLabelView::EditSelectedAttrib()
{
    if (Model().Selection().empty())
        return;
    CComponentManager* first = Model().Selection().front();
    switch (first->Kind()) {
    case KIND_TEXT: EditTextAttrib(first); break;
    case KIND_CODEBAR: EditBarcodeAttrib(first); break;
    case KIND_LINE: EditLineAttrib(first); break;
    case KIND_BOX: EditBoxAttrib(first); break;
    case KIND_ELLIPSE: EditEllipseAttrib(first); break;
    case KIND_PICTURE: EditPictureAttrib(first); break;
    case KIND_RFID: EditRfidAttrib(first); break;
    default: break;
    }
}

// Rotation: texts and barcodes through a working copy, as their dialog
// would, with an undo record; other kinds in the engine only.
void CLabelView::RotateSelection(int stepDegrees)
{
    // A copy of the list, so the loop does not depend on the model's own selection while
    // components are being edited.
    const ComponentManagerList selection = Model().Selection();
    const CLabelUndo::Operation operation(Document().UndoList());
    const CLabelModel::ChangeBatch batch(Model());
    for (CComponentManager* m : selection) {
        const float angle = elemiq::QVZ_GetComponentAngle(m->Component());
        if (m->Kind() != KIND_TEXT && m->Kind() != KIND_CODEBAR) {
            // The engine reports angles in degrees but takes them in radians, hence the conversion
            // after the step is added.
            elemiq::QVZ_SetComponentAngle(m->Component(), (static_cast<float>(stepDegrees) + angle) / 180.0f * kPi);
            m->PullAttrib();
            Model().ComponentEdited(m);
            Model().SetModified(1);
            continue;
        }
        // Brings the sum back within one turn. A text at 300 degrees turned by 90 gives 390
        // degrees, about 6.807 radians; one subtraction leaves about 0.524, which is 30 degrees.
        float radians = (static_cast<float>(stepDegrees) + angle) / 180.0f * kPi;
        while (radians > kFullTurn)
            radians -= kFullTurn;
        m->PullAttrib();
        std::unique_ptr<CComponentManager> working = MakeWorkingCopy(*m);
        working->SetAngle(radians);
        Document().UndoList().PushUndo(m, UNDO_ATTRIBUTES);
        CopyBack(*m, *working);
        Document().UndoList().PushUndo(m, UNDO_ATTRIBUTES);
        Model().LinkObjectSources(m);
        if (m->Kind() == KIND_TEXT)
            m->PushAttrib();
        Model().UpdateContent(m);
        Model().ComponentEdited(m);
    }
    RequestRender();
}

void CLabelView::OnRotate90()
{
    RotateSelection(90);
}

void CLabelView::OnRotate180()
{
    RotateSelection(180);
}

void CLabelView::OnRotateLeft1()
{
    RotateSelection(1);
}

void CLabelView::OnRotateRight1()
{
    // 359 degrees is one degree the other way: a text at 10 degrees comes to 369, which is reduced
    // to 9.
    RotateSelection(359);
}

// The in-place text editor.

bool CLabelView::EditorQualifies() const
{
    if (Model().Selection().empty())
        return false;
    CComponentManager* text = Model().Selection().front();
    // Only the first selected component counts. It must be a text with exactly one data source of
    // the screen kind, because OnTextEditorChange writes what is typed into source 0 and nowhere
    // else.
    if (text->Kind() != KIND_TEXT || DS_GetDataSourceCount(text->DataSourceHandle()) != 1
        || GetFirstDataSourceKind(text) != DSKIND_SCREEN)
        return false;
    // A one-line box cannot show a content with line breaks.
    const QString content = DS_GetObjectContent(text->DataSourceHandle());
    return !content.contains(QChar(13)) && !content.contains(QChar(10));
}

// The wait between releasing the button on an already selected text and the opening of the editor;
// a double click within it stops the timer.
void CLabelView::SetDoubleClickWait(int milliseconds)
{
    m_editorTimer.setInterval(milliseconds);
}

void CLabelView::OnEditorTimer()
{
    // The label may have changed while the view waited.
    if (m_toolMode != kToolEditPending || Model().Selection().empty()
        || Model().IdOf(Model().Selection().front()) != m_editorTarget)
        return;
    ShowTextEditor();
}

void CLabelView::ShowTextEditor()
{
    if (!m_inputTextBox || !EditorQualifies())
        return;
    CComponentManager* text = Model().Selection().front();
    LOGFONTW font = elemiq::QVZ_GetLogFont(text->Component());
    // The box stays upright even over a rotated text, so the font's slant is taken out. The text's
    // height also becomes the size of the next new text.
    font.lfEscapement = 0;
    g_DefaultFontSize = static_cast<float>(font.lfHeight);
    m_inputTextBox->SetLogFont(font, m_pixelsPerMmY);
    // The text is filled in before m_textEditorShown is set, so when the editor was closed a
    // change signalled by the filling is ignored by OnTextEditorChange.
    m_inputTextBox->setText(DS_GetObjectContent(text->DataSourceHandle()));
    m_editorTarget = Model().IdOf(text);
    m_editorRecorded = false;
    MoveEditorTo(text);
    m_inputTextBox->show();
    m_textEditorShown = true;
    m_inputTextBox->selectAll();
    m_inputTextBox->setFocus(Qt::OtherFocusReason);
}

// Lays the box over the text, widened by the font's character width so there is room to type on,
// and never smaller than 20 by 10 pixels. A rectangle 12 wide with a character width of 5 gives
// 17, which is raised to 20.
void CLabelView::MoveEditorTo(CComponentManager* text)
{
    const QRect rect = elemiq::QVZ_GetCrisisRect(text->Component()).translated(LabelOffset());
    const int width = rect.width() + std::abs(elemiq::QVZ_GetLogFont(text->Component()).lfWidth);
    m_inputTextBox->setGeometry(rect.left(), rect.top(), std::max(width, 20), std::max(rect.height(), 10));
}

// Ends the editing session; it may be called when no editor is open. Focus returns to the view
// only if the box had it, and this is read before hiding, since a hidden widget loses its focus.
void CLabelView::HideTextEditor()
{
    if (m_inputTextBox) {
        const bool hadFocus = m_inputTextBox->hasFocus();
        m_inputTextBox->hide();
        if (hadFocus)
            setFocus(Qt::OtherFocusReason);
    }
    m_textEditorShown = false;
    // The session's edits are one undo step: what it left is its redo.
    if (m_editorRecorded) {
        // The target is looked up by its id, so a text deleted during the session is simply not
        // found and no result is added.
        m_editorRecorded = false;
        if (CComponentManager* text = Model().FindComponent(m_editorTarget))
            Document().UndoList().AddUndoResult({ text });
    }
}

// Takes each change of the box straight into the label. The id check keeps text typed for one
// component from reaching another that has since become the first selected.
void CLabelView::OnTextEditorChange(const QString& typed)
{
    if (!m_textEditorShown || !EditorQualifies() || Model().IdOf(Model().Selection().front()) != m_editorTarget)
        return;
    CComponentManager* text = Model().Selection().front();
    // The record is made at the first change of a session, not at its opening, so an editor opened
    // and closed without typing leaves no undo step. HideTextEditor adds the matching result.
    if (!m_editorRecorded) {
        Document().UndoList().PushUndo(text, UNDO_ATTRIBUTES);
        m_editorRecorded = true;
    }
    const CLabelModel::ChangeBatch batch(Model());
    DS_SetContent(text->DataSourceHandle(), 0, typed);
    text->PullDataSourceList();
    Model().UpdateContent(text);
    Model().ComponentEdited(text);
    MoveEditorTo(text);
    RequestRender();
}

} // namespace pellanor
