// The work area's commands: those it runs itself (printing, templates,
// maintenance dialogs, page and database settings) and those it repeats on
// every label view in the order of its panes.
#include "design/dialog_hooks.h"
#include "design/label_view.h"
#include "design/work_area_view.h"
#include "model/label_file.h"
#include "model/ui_prompts.h"
#include "printing/job/label_model_print.h"
#include "printing/job/print_session.h"

#include <algorithm>

namespace pellanor {

namespace {

// View toolbar commands the work area hands to its active label view.
constexpr int kZoomInCommand = 32782;
constexpr int kZoomOutCommand = 32824;
constexpr int kFitWindowCommand = 32785;
constexpr int kRotate90Command = 32896;
constexpr int kRotate180Command = 32900;
constexpr int kRotateLeft1Command = 32898;
constexpr int kRotateRight1Command = 32899;

} // namespace

void CWorkAreaView::OnPrint()
{
    LabelDialogHooks& hooks = LabelHooks();
    if (m_LabelPanes.empty() || !hooks.print)
        return;
    // One job per work area: a second print waits until the first has ended.
    if (m_print && m_print->IsRunning())
        return;
    m_print.reset();
    // Print may read the labels' databases first.
    const ReadingWait wait(*this);
    m_print = hooks.print(this, LabelModels());
    if (IsClosed())
        EndPrintJob();
}

void CWorkAreaView::OnPageSetup()
{
    if (CurrentLabelView())
        EditPageSetup();
}

void CWorkAreaView::OnDatabaseSettings()
{
    LabelDialogHooks& hooks = LabelHooks();
    if (!hooks.databaseSettings)
        return;
    // The settings read the databases again once they close.
    const ReadingWait wait(*this);
    for (CLabelView* view : LabelViews()) {
        // Database settings record no undo; the label is marked so that
        // closing asks.
        const bool accepted = hooks.databaseSettings(view->Model(), this);
        if (IsClosed())
            return;
        if (accepted)
            view->Model().SetModified(1);
    }
}

void CWorkAreaView::OnDownloadTemplate()
{
    if (!LabelHooks().downloadTemplate)
        return;
    for (int i = 0; i < PaneCount(); ++i)
        LabelHooks().downloadTemplate(this);
}

void CWorkAreaView::OnPrinterUpgrade()
{
    if (!m_LabelPanes.empty() && LabelHooks().printerUpgrade)
        LabelHooks().printerUpgrade(this);
}

void CWorkAreaView::OnGeneratePrintTemplate()
{
    // Asked once for every label of the work area, before any is saved.
    if (!AcceptRfidNotSaved(LabelModels()))
        return;
    const bool printTemplate = m_bPrintTemplate == 1;
    const QString filter
        = printTemplate ? QStringLiteral("Pellanor Template Files (*.PWB)") : QStringLiteral("Pellanor Files (*.PVB)");
    for (CLabelView* view : LabelViews()) {
        // Each label saves itself under its own path first; a label without
        // one asks for it.
        QString chosen;
        if (view->Model().FilePath().isEmpty())
            chosen = Prompts().ChooseSaveFile({}, {}, filter);
        GeneratePrintTemplate(view->Model(), chosen, printTemplate);
    }
}

void CWorkAreaView::OnComponentOrder()
{
    ForEachView([](CLabelView& view) { view.BeginComponentOrder(); });
}

void CWorkAreaView::OnPrintVariableOrder()
{
    ForEachView([](CLabelView& view) { view.BeginPrintVariableOrder(); });
}

void CWorkAreaView::RunViewCommand(int commandId)
{
    CLabelView* view = ActiveLabelView();
    if (!view)
        return;
    switch (commandId) {
    case kZoomInCommand: view->OnZoomIn(); break;
    case kZoomOutCommand: view->OnZoomOut(); break;
    case kFitWindowCommand: view->OnFitWindow(); break;
    case kRotate90Command: view->OnRotate90(); break;
    case kRotate180Command: view->OnRotate180(); break;
    case kRotateLeft1Command: view->OnRotateLeft1(); break;
    case kRotateRight1Command: view->OnRotateRight1(); break;
    default: break;
    }
}

// The editing commands: repeated on every label view, in the order of the panes.
void CWorkAreaView::Cut()
{
    ForEachView([](CLabelView& view) { view.Cut(); });
}

void CWorkAreaView::Copy()
{
    ForEachView([](CLabelView& view) { view.Copy(); });
}

void CWorkAreaView::Paste()
{
    ForEachView([](CLabelView& view) { view.Paste(); });
}

void CWorkAreaView::Undo()
{
    ForEachView([](CLabelView& view) { view.Undo(); });
}

void CWorkAreaView::Redo()
{
    ForEachView([](CLabelView& view) { view.Redo(); });
}

bool CWorkAreaView::CanUndo() const
{
    const std::vector<CLabelModel*> labels = LabelModels();
    return std::any_of(labels.begin(), labels.end(), [](CLabelModel* label) { return label->GetUndoState().canUndo; });
}

bool CWorkAreaView::CanRedo() const
{
    const std::vector<CLabelModel*> labels = LabelModels();
    return std::any_of(labels.begin(), labels.end(), [](CLabelModel* label) { return label->GetUndoState().canRedo; });
}

void CWorkAreaView::SetSelectTool()
{
    ForEachView([](CLabelView& view) { view.SetSelectTool(); });
}

void CWorkAreaView::SetBarcodeTool()
{
    ForEachView([](CLabelView& view) { view.SetBarcodeTool(); });
}

void CWorkAreaView::SetTextTool()
{
    ForEachView([](CLabelView& view) { view.SetTextTool(); });
}

void CWorkAreaView::SetLineTool()
{
    ForEachView([](CLabelView& view) { view.SetLineTool(); });
}

void CWorkAreaView::SetBoxTool()
{
    ForEachView([](CLabelView& view) { view.SetBoxTool(); });
}

void CWorkAreaView::SetEllipseTool()
{
    ForEachView([](CLabelView& view) { view.SetEllipseTool(); });
}

void CWorkAreaView::SetPictureTool()
{
    ForEachView([](CLabelView& view) { view.SetPictureTool(); });
}

void CWorkAreaView::SetRfidTool()
{
    ForEachView([](CLabelView& view) { view.SetRfidTool(); });
}

void CWorkAreaView::AlignLeft()
{
    ForEachView([](CLabelView& view) { view.AlignLeft(); });
}

void CWorkAreaView::AlignRight()
{
    ForEachView([](CLabelView& view) { view.AlignRight(); });
}

void CWorkAreaView::AlignTop()
{
    ForEachView([](CLabelView& view) { view.AlignTop(); });
}

void CWorkAreaView::AlignBottom()
{
    ForEachView([](CLabelView& view) { view.AlignBottom(); });
}

void CWorkAreaView::CenterVertically()
{
    ForEachView([](CLabelView& view) { view.CenterVertically(); });
}

void CWorkAreaView::CenterHorizontally()
{
    ForEachView([](CLabelView& view) { view.CenterHorizontally(); });
}

void CWorkAreaView::SpaceVertically()
{
    ForEachView([](CLabelView& view) { view.SpaceVertically(); });
}

void CWorkAreaView::SpaceHorizontally()
{
    ForEachView([](CLabelView& view) { view.SpaceHorizontally(); });
}

void CWorkAreaView::SetBold(bool on)
{
    ForEachView([on](CLabelView& view) { view.SetBold(on); });
}

void CWorkAreaView::SetUnderline(bool on)
{
    ForEachView([on](CLabelView& view) { view.SetUnderline(on); });
}

void CWorkAreaView::SetItalic(bool on)
{
    ForEachView([on](CLabelView& view) { view.SetItalic(on); });
}

} // namespace pellanor
