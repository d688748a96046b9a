// The main window's bars beyond the fixed ones: the pane menu, the user's own
// toolbars, the customisation dialog, the workspace record of the bars, the
// window list and the printer setup.
#include "app/main_frame.h"

#include "design/work_area_base.h"
#include "platform/vocabra/vocabra.h"
#include "app/app_texts.h"
#include "app/command_table.h"
#include "app/customize_dlg.h"
#include "app/toolbar_workspace.h"
#include "app/window_list_dlg.h"

#include <QAction>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace pellanor {

namespace {

constexpr int kUserToolButtonSize = 40;

// Commands that stand in a menu: the ones the customisation dialog offers.
bool InMenus(int id)
{
    const auto entries = MenuBarEntries();
    return std::any_of(entries.begin(), entries.end(),
        [id](const MenuEntry& entry) { return entry.row == MenuRow::Item && entry.id == id; });
}

// Counts only the popups opened at depth 0, so submenus add nothing: begin, begin, end, end,
// begin, end gives 2.
int TopMenuCount()
{
    int count = 0;
    int depth = 0;
    for (const MenuEntry& entry : MenuBarEntries()) {
        // depth++ stands after && so that other rows leave the depth alone, yet it runs for nested
        // popups too, since each popup end takes one off.
        if (entry.row == MenuRow::PopupBegin && depth++ == 0)
            ++count;
        else if (entry.row == MenuRow::PopupEnd)
            --depth;
    }
    return count;
}

} // namespace

QList<CMyMfcToolBar*> CMainFrame::ToolBars() const
{
    QList<CMyMfcToolBar*> bars { m_menuBar };
    bars.append(QList<CMyMfcToolBar*>(m_toolBars.begin(), m_toolBars.end()));
    bars.append(QList<CMyMfcToolBar*>(m_userToolBars.begin(), m_userToolBars.end()));
    return bars;
}

QMenu* CMainFrame::MenuBarMenu(int index) const
{
    return index >= 0 && index < static_cast<int>(m_menus.size()) ? m_menus[index] : nullptr;
}

// One button per built menu, in menu order. The ids run down from -1, which keeps them apart from
// the command ids above 0: three menus give -1, -2 and -3, and MenuBarMenu takes the index -1 -
// id.
QList<ToolBarButton> CMainFrame::DefaultMenuBarButtons() const
{
    QList<ToolBarButton> buttons;
    for (int i = 0; i < static_cast<int>(m_menus.size()); ++i)
        buttons.append(ToolBarButton { -1 - i, {} });
    return buttons;
}

// The pointer clears itself once a closed dialog is destroyed; the visibility test covers the time
// between closing and that deletion.
bool CMainFrame::IsCustomizing() const
{
    return m_customizeDlg && m_customizeDlg->isVisible();
}

CMyMfcToolBar* CMainFrame::FindToolBar(const QString& name) const
{
    for (CMyMfcToolBar* bar : ToolBars()) {
        if (bar->objectName() == name)
            return bar;
    }
    return nullptr;
}

// The caller owns the returned menu, as Qt has it for this override. The menu bar is left out, so
// it cannot be hidden from here.
QMenu* CMainFrame::createPopupMenu()
{
    auto* menu = new QMenu(this);
    for (CMyMfcToolBar* bar : ToolBars()) {
        if (bar != m_menuBar)
            menu->addAction(bar->toggleViewAction());
    }
    menu->addSeparator();
    menu->addAction(Action(cmd::Customize));
    return menu;
}

CMyMfcToolBar* CMainFrame::OnToolbarCreateNew(const QString& title)
{
    // Takes the lowest free number: with 1 and 3 in use the new bar gets 2.
    int number = 1;
    while (FindToolBar(UserToolBarName(number)))
        ++number;
    auto* bar = new CMyMfcToolBar(CMyMfcToolBar::Kind::UserMade, *this, this);
    bar->setObjectName(UserToolBarName(number));
    bar->setWindowTitle(title);
    bar->setIconSize(QSize(kUserToolButtonSize, kUserToolButtonSize));
    bar->AddCustomizeButton(Action(cmd::Customize));
    addToolBar(Qt::TopToolBarArea, bar);
    bar->show();
    m_userToolBars.push_back(bar);
    ToolBarsChanged();
    return bar;
}

void CMainFrame::DeleteUserToolBar(CMyMfcToolBar* bar)
{
    const auto found = std::find(m_userToolBars.begin(), m_userToolBars.end(), bar);
    if (found == m_userToolBars.end())
        return;
    // The bar leaves the list before BarsChanged goes out, so listeners no longer get it from
    // ToolBars. The object itself lives on until control is back in the event loop.
    m_userToolBars.erase(found);
    removeToolBar(bar);
    bar->deleteLater();
    ToolBarsChanged();
}

void CMainFrame::ResetToolBar(CMyMfcToolBar* bar)
{
    if (bar && CanReset(*bar)) {
        bar->SetButtons(DefaultMenuBarButtons());
        ToolBarsChanged();
    }
}

void CMainFrame::ResetBars()
{
    // Ends because DeleteUserToolBar takes the last bar off the list each time; the loop over
    // ToolBars below then meets just the menu bar and the fixed bars.
    while (!m_userToolBars.empty())
        DeleteUserToolBar(m_userToolBars.back());
    ResetToolBar(m_menuBar);
    for (CMyMfcToolBar* bar : ToolBars())
        bar->SetTextLabels(false);
}

QByteArray CMainFrame::EncodedWorkspace() const
{
    WorkspaceRecord record;
    for (CMyMfcToolBar* bar : ToolBars()) {
        ToolBarRecord entry;
        entry.name = bar->objectName();
        entry.textLabels = bar->TextLabels();
        entry.userMade = bar->BarKind() == CMyMfcToolBar::Kind::UserMade;
        if (entry.userMade)
            entry.title = bar->windowTitle();
        // A locked bar is recorded without buttons, and ApplyWorkspace then leaves its buttons as
        // they are.
        entry.hasButtons = !bar->IsLocked();
        if (entry.hasButtons)
            entry.buttons = bar->Buttons();
        record.append(entry);
    }
    return EncodeWorkspace(record);
}

// The whole record is decoded before a bar is touched, so false means that nothing changed.
// User-made bars of the record are added to those already there; ResetBars is what removes old
// ones.
bool CMainFrame::ApplyWorkspace(const QByteArray& data)
{
    WorkspaceRules rules;
    for (CMyMfcToolBar* bar : m_toolBars)
        rules.fixedBars.append(bar->objectName());
    rules.menuBar = m_menuBar->objectName();
    const int menus = TopMenuCount();
    // Positive ids must stand in a menu. Negative ones belong on the menu bar alone and must name
    // a menu of the table: with 7 menus, -7 gives index 6 and passes, -8 gives 7 and fails.
    rules.knownButton = [menus](int id, bool onMenuBar) { return id > 0 ? InMenus(id) : onMenuBar && -1 - id < menus; };
    const std::optional<WorkspaceRecord> record = DecodeWorkspace(data, rules);
    if (!record)
        return false;
    for (const ToolBarRecord& entry : *record) {
        CMyMfcToolBar* bar = entry.userMade ? OnToolbarCreateNew(entry.title) : FindToolBar(entry.name);
        // OnToolbarCreateNew named the bar by the free numbers; the recorded name replaces that,
        // since Qt's saved window state finds toolbars by object name.
        if (entry.userMade)
            bar->setObjectName(entry.name);
        if (entry.hasButtons)
            bar->SetButtons(entry.buttons);
        bar->SetTextLabels(entry.textLabels);
    }
    return true;
}

void CMainFrame::OnViewCustomize()
{
    if (!m_customizeDlg) {
        m_customizeDlg = new CToolBarCustomizeDlg(*this);
        m_customizeDlg->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_customizeDlg->show();
    m_customizeDlg->raise();
    m_customizeDlg->activateWindow();
}

CToolBarCustomizeDlg* CMainFrame::CustomizeDialog() const
{
    return m_customizeDlg;
}

void CMainFrame::OnWindowManager()
{
    CWindowListDlg dialog(*this);
    dialog.exec();
}

void CMainFrame::OnFilePrintSetup()
{
    // One printer choice for the session, as the platform's printer setup
    // keeps it; labels are printed through their own connections.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setObjectName(QStringLiteral("printer_setup"));
    // Clears the options Qt sets by default, such as printing to a file or a page range.
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
    dialog.exec();
}

} // namespace pellanor
