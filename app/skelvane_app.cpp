/*
 * Connects the main frame, the active document window's work area and the stored settings. A
 * command from a Ctrl key caught by eventFilter goes to RunCommand, which handles it itself, hands
 * it to the frame or passes it to the active work area, and then refreshes the actions. The shared
 * state is m_flags: work area changes and the setters update it, and RefreshCommandStates turns it
 * into enabled and checked actions. CreateMainFrame has to run before commands have an effect on
 * windows; until then the frame is null and the methods that use it do nothing or return empty
 * values.
 */
#include "app/skelvane_app.h"

#include "config/config_store.h"
#include "model/label_file.h"
#include "platform/vocabra/vocabra.h"
#include "app/about_dlg.h"
#include "app/child_frame.h"
#include "app/command_table.h"
#include "app/main_frame.h"
#include "app/app_texts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

namespace pellanor {

namespace {

// Set by the constructor and cleared by the destructor, so theApp() gives null before the object
// exists and after it is gone.
CSkelvaneApp* g_app = nullptr;

// The application's own Ctrl keys; they act before any key of a window.
// Ctrl+F4 closes the active document window with its save question; where
// the platform binds that key to the child window itself, the child's own
// key closes it the same way before the key gets here.
int CtrlKeyCommand(int key)
{
    // 0 stands for "no command of ours" and makes eventFilter let the key pass.
    switch (key) {
    case Qt::Key_F4: return cmd::Close;
    case Qt::Key_D: return cmd::DatabaseSettings;
    case Qt::Key_L: return cmd::PageSetup;
    case Qt::Key_N: return cmd::NewLabel;
    case Qt::Key_O: return cmd::Open;
    case Qt::Key_P: return cmd::Print;
    case Qt::Key_R: return cmd::Redo;
    case Qt::Key_Z: return cmd::Undo;
    default: return 0;
    }
}

} // namespace

CSkelvaneApp* theApp()
{
    return g_app;
}

CSkelvaneApp::CSkelvaneApp()
{
    g_app = this;
}

CSkelvaneApp::~CSkelvaneApp()
{
    // The QApplication may already be gone when this object is destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
    // Withdrawn before the frame is deleted, so that nothing torn down with the frame reaches this
    // object through the design services.
    SetDesignServices(nullptr);
    CMainFrame* frame = m_frame.data();
    // Cleared before the delete: a call that comes back here while the frame is being destroyed
    // then finds no frame and returns early, instead of using a half-destroyed one.
    m_frame = nullptr;
    delete frame;
    // A newer application object may have registered itself since; its pointer must stay.
    if (g_app == this)
        g_app = nullptr;
}

CMainFrame* CSkelvaneApp::CreateMainFrame(const QString& languageName)
{
    m_frame = new CMainFrame(*this, languageName);
    SetDesignServices(this);
    // Installed on the application, not on the frame, so the filter sees a key before the widget
    // it is meant for, whichever child has the focus.
    qApp->installEventFilter(this);
    RefreshCommandStates();
    return m_frame;
}

// Null without a frame or without an active document window, so callers check the result.
CWorkAreaBase* CSkelvaneApp::GetActiveWorkArea() const
{
    CChildFrame* child = m_frame ? m_frame->ActiveChild() : nullptr;
    return child ? child->WorkArea() : nullptr;
}

void CSkelvaneApp::RunCommand(int id)
{
    switch (id) {
    case cmd::NewLabel: OnCreateLabel(); break;
    case cmd::NewTemplate: OnCreateTemplate(); break;
    case cmd::Open: OnOpenLabel(); break;
    case cmd::About:
    case cmd::AboutButton: OnAbout(); break;
    case cmd::Help: OnHelp(); break;
    case cmd::Video: OnVideo(); break;
    case cmd::LanguageEnglish:
        if (m_frame)
            m_frame->OnLanguageEnglish();
        break;
    case cmd::LanguageChinese:
        if (m_frame)
            m_frame->OnLanguageChinese();
        break;
    case cmd::Close:
        // close() rather than a delete, so that the window can ask about saving and refuse.
        if (CChildFrame* child = m_frame ? m_frame->ActiveChild() : nullptr)
            child->close();
        break;
    case cmd::PrinterSetup:
        if (m_frame)
            m_frame->OnFilePrintSetup();
        break;
    case cmd::Customize:
        if (m_frame)
            m_frame->OnViewCustomize();
        break;
    case cmd::WindowList:
        if (m_frame)
            m_frame->OnWindowManager();
        break;
    default:
        // Commands not listed above need a document; with no active work area they do nothing.
        if (CWorkAreaBase* area = GetActiveWorkArea())
            RunWorkAreaCommand(id, *area);
        break;
    }
    // Runs after unknown ids and refused commands too, which brings the check marks back in line
    // with m_flags.
    RefreshCommandStates();
}

// Returns false for an id it does not know, and true once a command was passed on, whatever came
// of it.
bool CSkelvaneApp::RunWorkAreaCommand(int id, CWorkAreaBase& area)
{
    switch (id) {
    case cmd::Save: area.OnSave(); break;
    case cmd::SaveAs: area.OnSaveAs(); break;
    case cmd::GenerateTemplate: area.OnGeneratePrintTemplate(); break;
    case cmd::DownloadTemplate: area.OnDownloadTemplate(); break;
    case cmd::PrinterUpgrade: area.OnPrinterUpgrade(); break;
    case cmd::ComponentOrder: area.OnComponentOrder(); break;
    case cmd::PrintVariableOrder: area.OnPrintVariableOrder(); break;
    case cmd::PageSetup: area.OnPageSetup(); break;
    case cmd::DatabaseSettings: area.OnDatabaseSettings(); break;
    case cmd::Print: area.OnPrint(); break;
    case cmd::Cut: area.Cut(); break;
    case cmd::Copy: area.Copy(); break;
    case cmd::Paste: area.Paste(); break;
    case cmd::Undo: area.Undo(); break;
    case cmd::Redo: area.Redo(); break;
    case cmd::SelectTool: area.SetSelectTool(); break;
    case cmd::BarcodeTool: area.SetBarcodeTool(); break;
    case cmd::TextTool: area.SetTextTool(); break;
    case cmd::LineTool: area.SetLineTool(); break;
    case cmd::BoxTool: area.SetBoxTool(); break;
    case cmd::EllipseTool: area.SetEllipseTool(); break;
    case cmd::PictureTool: area.SetPictureTool(); break;
    case cmd::RfidTool: area.SetRfidTool(); break;
    // The style buttons turn their style over on every label view together.
    case cmd::Bold:
        // The flag is the master state, not the button: it is flipped first, its new value goes to
        // the work area, and the refresh in RunCommand then sets the check mark from it. With
        // boldChecked false, the first call sends true and the next one false.
        m_flags.boldChecked = !m_flags.boldChecked;
        area.SetBold(m_flags.boldChecked);
        break;
    case cmd::Underline:
        m_flags.underlineChecked = !m_flags.underlineChecked;
        area.SetUnderline(m_flags.underlineChecked);
        break;
    case cmd::Italic:
        m_flags.italicChecked = !m_flags.italicChecked;
        area.SetItalic(m_flags.italicChecked);
        break;
    case cmd::AlignLeft: area.AlignLeft(); break;
    case cmd::AlignRight: area.AlignRight(); break;
    case cmd::AlignTop: area.AlignTop(); break;
    case cmd::AlignBottom: area.AlignBottom(); break;
    case cmd::CenterHorizontalPrompt: area.CenterVertically(); break;
    case cmd::CenterVerticalPrompt: area.CenterHorizontally(); break;
    case cmd::SpaceVertically: area.SpaceVertically(); break;
    case cmd::SpaceHorizontally: area.SpaceHorizontally(); break;
    case cmd::ZoomIn:
    case cmd::ZoomOut:
    case cmd::FitWindow:
    case cmd::RotateLeft90:
    case cmd::RotateLeft180:
    case cmd::RotateLeft1:
    case cmd::RotateRight1: area.RunViewCommand(id); break;
    default: return false;
    }
    return true;
}

bool CSkelvaneApp::IsEnabled(int id) const
{
    // An id missing from the command table counts as disabled.
    const CommandInfo* command = FindCommand(id);
    if (!command)
        return false;
    switch (command->rule) {
    case EnableRule::Always: return true;
    case EnableRule::Never: return false;
    case EnableRule::Document: return m_flags.document;
    case EnableRule::Undo: return m_flags.undo;
    case EnableRule::Redo: return m_flags.redo;
    case EnableRule::Bold: return m_flags.boldEnabled;
    case EnableRule::Italic: return m_flags.italicEnabled;
    case EnableRule::Underline: return m_flags.underlineEnabled;
    case EnableRule::FontNameBox: return m_flags.fontNameBox;
    case EnableRule::FontSizeBox: return m_flags.fontSizeBox;
    case EnableRule::MultipleSelection: return m_flags.multipleSelection;
    }
    // Reached only by a rule value without a case above; a new EnableRule needs its own case, or
    // its commands stay disabled.
    return false;
}

void CSkelvaneApp::RefreshCommandStates()
{
    // Comes before the loop, because IsEnabled reads this flag for the commands that need a
    // document.
    m_flags.document = GetActiveWorkArea() != nullptr;
    if (!m_frame)
        return;
    for (const CommandInfo& command : Commands()) {
        // The pointer is used unchecked, so the frame must hold an action for each entry of
        // Commands().
        QAction* action = m_frame->Action(command.id);
        action->setEnabled(IsEnabled(command.id));
        if (!command.checkable)
            continue;
        switch (command.id) {
        case cmd::Bold: action->setChecked(m_flags.boldChecked); break;
        case cmd::Italic: action->setChecked(m_flags.italicChecked); break;
        case cmd::Underline: action->setChecked(m_flags.underlineChecked); break;
        // The language marks follow the frame's current language rather than a flag, so after a
        // switch one goes off as the other comes on; with any other language name both are off.
        case cmd::LanguageChinese: action->setChecked(m_frame->LanguageName() == QLatin1String("Chinese")); break;
        case cmd::LanguageEnglish: action->setChecked(m_frame->LanguageName() == QLatin1String("English")); break;
        default: break;
        }
    }
    m_frame->FontNameCombo()->setEnabled(m_flags.fontNameBox);
    m_frame->FontSizeCombo()->setEnabled(m_flags.fontSizeBox);
}

void CSkelvaneApp::OnActiveWorkAreaChanged()
{
    // With no window left the last states stay, as they do when a window closes.
    if (CWorkAreaBase* area = GetActiveWorkArea()) {
        // Undo and redo belong to a document, so the flags are taken over from the window that is
        // now active.
        m_flags.undo = area->CanUndo();
        m_flags.redo = area->CanRedo();
    }
    RefreshCommandStates();
}

bool CSkelvaneApp::eventFilter(QObject* watched, QEvent* event)
{
    // Sees the events of every object in the application's main thread, so the cheap test comes
    // first. The widget test also makes the cast to QWidget further down valid.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const int id = CtrlKeyCommand(key->key());
    // Only Ctrl is tested; other modifiers held with it make no difference, so Ctrl+Shift+Z runs
    // Undo as well.
    if (id == 0 || !(key->modifiers() & Qt::ControlModifier))
        return false;
    // Only for keys typed in the main window while no modal window is open;
    // a key that ran its command goes no further.
    if (QApplication::activeModalWidget() || !m_frame || static_cast<QWidget*>(watched)->window() != m_frame)
        return false;
    RunCommand(id);
    // True stops the delivery; otherwise the focused widget would act on the same key too, for
    // example a text field undoing its own typing on Ctrl+Z.
    return true;
}

void CSkelvaneApp::OpenLabelFile(const QString& path, int mode)
{
    // The file is loaded into the active window; a new one is made only when there is none. The
    // work area is fetched again afterwards, since it may come from that new window.
    if (!GetActiveWorkArea() && m_frame)
        m_frame->NewChild();
    // The work area reads the file before it asks about its own labels, so a
    // file that does not open leaves them as they are. What it kept of a
    // damaged file is tied to no file and named as a new window is.
    CWorkAreaBase* area = GetActiveWorkArea();
    if (area && area->OpenLabelFile(path, mode) == LabelFileOpened::DamagedFilesFirstLabels)
        area->SetTitle(TakeNewWindowTitle(LabelFileExtension(path) == u"PWB"));
}

// Labels and templates count separately. Each call uses up a number, even if no window takes the
// title, and numbers of closed windows are not given out again: with m_nextLabelNumber at 3, this
// title ends in 3 and the next in 4.
QString CSkelvaneApp::TakeNewWindowTitle(bool printTemplate)
{
    if (printTemplate)
        return Lang_Text(pellanor::kTextNewTemplateTitle).arg(m_nextTemplateNumber++);
    return Lang_Text(40203) + QString::number(m_nextLabelNumber++);
}

void CSkelvaneApp::OnCreateLabel()
{
    // The braces initialise the members not set below, such as CutterMode, so the page setup hook
    // does not get indeterminate values.
    PageAttribBlock page {};
    page.LabelSizeWidth = page.PageSizeWidth = static_cast<float>(Cfg_GetPageWidth());
    page.LabelSizeHeight = page.PageSizeHeight = static_cast<float>(Cfg_GetPageHeight());
    page.PageSizeWidthPI = static_cast<float>(Cfg_GetPageWidthPI());
    page.PageSizeHeightPI = static_cast<float>(Cfg_GetPageHeightPI());
    page.PageDir = 1;
    page.Rows = 1;
    page.Cols = 1;
    page.GapSize = Cfg_GetGap();
    page.PageType = Cfg_GetPageType();
    page.PrintMode1 = Cfg_GetPrintMode1();
    page.DPI = Cfg_GetDPI();
    page.Speed = Cfg_GetSpeed();
    page.Density = Cfg_GetDensity();
    page.ReferenceX = static_cast<float>(Cfg_GetPrintShiftX());
    page.ReferenceY = static_cast<float>(Cfg_GetPrintShiftY());

    // The hook works on a copy: if it changes values and then returns false, page still holds the
    // stored settings.
    PageAttribBlock chosen = page;
    if (m_hooks.pageSetup && m_hooks.pageSetup(chosen)) {
        page = chosen;
        // Stored as whole numbers, cut toward zero.
        Cfg_SetGap(page.GapSize);
        // Only the settings are rounded, not page: a width of 100.7 is stored as 100, while the
        // label made now gets 100.7. Rows, Cols and the label size are not stored, so the next new
        // label starts again with one row, one column and a label as large as the page.
        Cfg_SetPageType(page.PageType);
        Cfg_SetPrintMode1(page.PrintMode1);
        Cfg_SetSpeed(page.Speed);
        Cfg_SetDensity(page.Density);
        Cfg_SetPageWidth(static_cast<int>(page.PageSizeWidth));
        Cfg_SetPageHeight(static_cast<int>(page.PageSizeHeight));
        Cfg_SetPageWidthPI(static_cast<int>(page.PageSizeWidthPI));
        Cfg_SetPageHeightPI(static_cast<int>(page.PageSizeHeightPI));
        Cfg_SetPagePI(page.PageDir);
        Cfg_SetDPI(page.DPI);
        Cfg_SetPrintShiftX(static_cast<int>(page.ReferenceX));
        Cfg_SetPrintShiftY(static_cast<int>(page.ReferenceY));
        Cfg_SetCutterMode(page.CutterMode);
        Cfg_SetCutterNum(page.CutterNum);
    }
    // Cancelling page setup still makes the label, with the stored values.
    if (m_frame)
        m_frame->NewChild();
    const QString title = TakeNewWindowTitle(false);
    // Relies on NewChild leaving the new window active; otherwise title and page would go to
    // another document.
    if (CWorkAreaBase* area = GetActiveWorkArea()) {
        area->SetTitle(title);
        area->ApplyPage(page);
    }
}

// Unlike a label, a template skips page setup and gets no page from the stored settings here; the
// work area is only marked as a print template.
void CSkelvaneApp::OnCreateTemplate()
{
    if (m_frame)
        m_frame->NewChild();
    const QString title = TakeNewWindowTitle(true);
    if (CWorkAreaBase* area = GetActiveWorkArea()) {
        area->SetTitle(title);
        area->SetPrintTemplate(1);
    }
}

void CSkelvaneApp::OnOpenLabel()
{
    QString path;
    int fromTemplateLibrary = 0;
    // A missing hook or a cancelled choice opens nothing. The second value is passed on as the
    // mode of OpenLabelFile.
    if (m_hooks.openLabel && m_hooks.openLabel(path, fromTemplateLibrary))
        OpenLabelFile(path, fromTemplateLibrary);
}

void CSkelvaneApp::OnAbout()
{
    CAboutDlg dialog;
    // Blocks until the dialog closes; meanwhile eventFilter ignores the Ctrl keys, as a modal
    // window is up.
    dialog.exec();
}

void CSkelvaneApp::OnHelp()
{
    OpenHelpFile(QCoreApplication::applicationDirPath());
}

void CSkelvaneApp::OnVideo()
{
    OpenVideoPage();
}

void CSkelvaneApp::SetCursorPosText(float xMm, float yMm)
{
    if (m_frame)
        m_frame->SetCursorPosText(xMm, yMm);
}

void CSkelvaneApp::SetPaintTimeText(int milliseconds)
{
    if (m_frame)
        m_frame->SetPaintTimeText(&milliseconds);
}

QString CSkelvaneApp::CurrentFontName() const
{
    return m_frame ? m_frame->FontNameCombo()->currentText() : QString();
}

QString CSkelvaneApp::CurrentFontSizeText() const
{
    return m_frame ? m_frame->FontSizeCombo()->currentText() : QString();
}

QStringList CSkelvaneApp::GetFontNames() const
{
    return m_fontNames;
}

void CSkelvaneApp::SetSelectionCount(int count)
{
    // Needs at least three: a count of 2 leaves the flag off, 3 turns it on.
    m_flags.multipleSelection = count > 2;
    RefreshCommandStates();
}

void CSkelvaneApp::SetUndoEnabled(int enabled)
{
    m_flags.undo = enabled != 0;
    RefreshCommandStates();
}

void CSkelvaneApp::SetRedoEnabled(int enabled)
{
    m_flags.redo = enabled != 0;
    RefreshCommandStates();
}

QAction* CSkelvaneApp::CommandAction(int id) const
{
    return m_frame ? m_frame->Action(id) : nullptr;
}

void CSkelvaneApp::Trace(const char* text)
{
    (void)text;
}

} // namespace pellanor
