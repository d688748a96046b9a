// The work area's commands: those it runs itself (printing, templates,
// maintenance dialogs, page and database settings) and those it repeats on
// every label view in the order of its panes.
#include "design/dialog_hooks.h"
#include "design/label_view.h"
#include "design/work_area_view.h"
#include "model/ui_prompts.h"
#include "printing/job/label_model_print.h"
#include "printing/job/print_session.h"

namespace pellanor {

namespace {

// View toolbar commands the work area hands to its active label view.
constexpr int kZoomInCommand = 32782;
constexpr int kZoomOutCommand = 32824;
constexpr int kFitWindowCommand = 32785;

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
    m_print = hooks.print(this, LabelModels());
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
    for (CLabelView* view : LabelViews()) {
        // Database settings record no undo; the label is marked so that
        // closing asks.
        if (hooks.databaseSettings(view->Model(), this))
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
    const bool printTemplate = m_bPrintTemplate == 1;
    const QString filter
        = printTemplate ? QStringLiteral("Pellanor Template Files (*PWB)") : QStringLiteral("Pellanor Files (*PVB)");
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
    // Until the label view has its own command: the order mode without
    // selecting every component first.
    ForEachView([](CLabelView& view) { view.SetOrderModes(true, false); });
}

void CWorkAreaView::OnPrintVariableOrder()
{
    // Until the label view has its own command: the order mode alone.
    ForEachView([](CLabelView& view) { view.SetOrderModes(false, true); });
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
    // Rotation (32896, 32900, 32898, 32899): the label view has no rotation
    // command yet.
    default: break;
    }
}

// The editing commands below are repeated on every label view once the label
// view has them; until then each is a stub that does nothing.
void CWorkAreaView::Cut() { }
void CWorkAreaView::Copy() { }
void CWorkAreaView::Paste() { }
void CWorkAreaView::Undo() { }
void CWorkAreaView::Redo() { }
void CWorkAreaView::SetSelectTool() { }
void CWorkAreaView::SetBarcodeTool() { }
void CWorkAreaView::SetTextTool() { }
void CWorkAreaView::SetLineTool() { }
void CWorkAreaView::SetBoxTool() { }
void CWorkAreaView::SetEllipseTool() { }
void CWorkAreaView::SetPictureTool() { }
void CWorkAreaView::SetBold(bool) { }
void CWorkAreaView::SetUnderline(bool) { }
void CWorkAreaView::SetItalic(bool) { }
void CWorkAreaView::AlignLeft() { }
void CWorkAreaView::AlignRight() { }
void CWorkAreaView::AlignTop() { }
void CWorkAreaView::AlignBottom() { }
void CWorkAreaView::CenterVertically() { }
void CWorkAreaView::CenterHorizontally() { }
void CWorkAreaView::SpaceVertically() { }
void CWorkAreaView::SpaceHorizontally() { }

} // namespace pellanor
