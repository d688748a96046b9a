/*
 * Runs the modeless dialog in which commands are dragged onto toolbars and toolbars are made,
 * renamed, deleted, reset, shown or hidden. The commands page lists what each menu holds; picking
 * a row there refills the command list, whose items carry the command id into the drag. The
 * toolbars page has one row per bar in the order of the frame's ToolBars(), and its handlers find
 * the bar by row number. The dialog keeps no copy of the bars: it acts on the frame's own, and the
 * frame's BarsChanged signal rebuilds the list.
 */
#include "app/customize_dlg.h"

#include "platform/vocabra/vocabra.h"
#include "app/app_texts.h"
#include "app/command_table.h"
#include "app/frame_toolbar.h"
#include "app/main_frame.h"
#include "app/toolbar_workspace.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pellanor {

namespace {

// The commands of each menu of the menu bar, sub-menus included, in menu order.
QList<QList<int>> CommandsByMenu()
{
    QList<QList<int>> menus;
    int depth = 0;
    for (const MenuEntry& entry : MenuBarEntries()) {
        switch (entry.row) {
        case MenuRow::PopupBegin:
            // Only a popup at the top level starts a list. File raises depth from 0 to 1 and does;
            // New inside it goes from 1 to 2 and does not, so its Label and Print Template join
            // File's list.
            if (depth++ == 0)
                menus.append(QList<int>());
            break;
        case MenuRow::PopupEnd: --depth; break;
        // Needs a list to exist, so the table must start with a PopupBegin.
        case MenuRow::Item: menus.last().append(entry.id); break;
        case MenuRow::Separator: break;
        }
    }
    return menus;
}

} // namespace

QStringList CommandListWidget::mimeTypes() const
{
    return { QString::fromLatin1(kCommandMime) };
}

// One command per drag: the first item's id, which ShowCategory stored under UserRole. Null for no
// items makes the view start no drag; otherwise the caller owns the data.
QMimeData* CommandListWidget::mimeData(const QList<QListWidgetItem*>& items) const
{
    return items.isEmpty() ? nullptr : CommandMimeData(items.first()->data(Qt::UserRole).toInt());
}

CToolBarCustomizeDlg::CToolBarCustomizeDlg(CMainFrame& frame) : QDialog(&frame), m_frame(frame)
{
    setObjectName(QStringLiteral("toolbar_customize"));
    setWindowTitle(Lang_Text(kTextCustomizeTitle));
    // Modeless, so the main window's toolbars stay reachable as drop targets.
    setModal(false);
    m_tabs = new QTabWidget(this);
    auto* commandsPage = new QWidget(m_tabs);
    auto* toolBarsPage = new QWidget(m_tabs);
    BuildCommandsPage(commandsPage);
    BuildToolBarsPage(toolBarsPage);
    m_tabs->addTab(commandsPage, Lang_Text(kTextCommandsTab));
    m_tabs->addTab(toolBarsPage, Lang_Text(kTextToolBarsTab));
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(close);
    // Connected once both pages exist, as FillToolBars works on m_toolBars and the buttons.
    connect(&m_frame, &CMainFrame::BarsChanged, this, &CToolBarCustomizeDlg::FillToolBars);
    FillToolBars();
    resize(sizeHint().expandedTo(QSize(560, 400)));
}

void CToolBarCustomizeDlg::BuildCommandsPage(QWidget* page)
{
    m_categories = new QListWidget(page);
    m_categories->setObjectName(QStringLiteral("idc_categories"));
    m_commands = new CommandListWidget(page);
    m_commands->setObjectName(QStringLiteral("idc_commands"));
    m_commands->setDragEnabled(true);
    m_commands->setDragDropMode(QAbstractItemView::DragOnly);
    m_commands->setIconSize(QSize(20, 20));
    m_description = new QLabel(page);
    m_description->setObjectName(QStringLiteral("idc_description"));
    m_description->setWordWrap(true);
    auto* hint = new QLabel(Lang_Text(kTextDragHint), page);
    hint->setWordWrap(true);

    // The row number in m_categories is the index in m_categoryCommands, so both grow in the same
    // order: the menus first, then the list of all commands.
    m_categoryCommands = CommandsByMenu();
    for (int i = 0; i < m_categoryCommands.size(); ++i) {
        QMenu* menu = m_frame.MenuBarMenu(i);
        // A menu the frame does not give is named by its number, counted from 1, so that the rows
        // keep matching.
        m_categories->addItem(menu ? CommandLabel(menu->title()) : QString::number(i + 1));
    }
    QList<int> all;
    for (const QList<int>& menu : std::as_const(m_categoryCommands)) {
        for (int id : menu) {
            if (!all.contains(id))
                all.append(id);
        }
    }
    m_categoryCommands.append(all);
    m_categories->addItem(Lang_Text(kTextAllCommands));
    connect(m_categories, &QListWidget::currentRowChanged, this, &CToolBarCustomizeDlg::ShowCategory);
    connect(m_commands, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        QAction* command = item ? m_frame.Action(item->data(Qt::UserRole).toInt()) : nullptr;
        m_description->setText(command ? command->statusTip() : QString());
    });
    // Needs the connection above: the step from no row to row 0 runs ShowCategory, which fills the
    // command list for the first time.
    m_categories->setCurrentRow(0);

    auto* categoriesLabel = new QLabel(Lang_Text(kTextCategories), page);
    categoriesLabel->setBuddy(m_categories);
    auto* commandsLabel = new QLabel(Lang_Text(kTextCommands), page);
    commandsLabel->setBuddy(m_commands);
    auto* grid = new QGridLayout(page);
    grid->addWidget(categoriesLabel, 0, 0);
    grid->addWidget(commandsLabel, 0, 1);
    grid->addWidget(m_categories, 1, 0);
    grid->addWidget(m_commands, 1, 1);
    grid->addWidget(new QLabel(Lang_Text(kTextDescription), page), 2, 0, 1, 2);
    grid->addWidget(m_description, 3, 0, 1, 2);
    grid->addWidget(hint, 4, 0, 1, 2);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
}

// value() gives an empty list for a row out of range, including the -1 of no selection, so
// ShowCategory then just clears the list.
QList<int> CToolBarCustomizeDlg::CategoryCommands(int row) const
{
    return m_categoryCommands.value(row);
}

void CToolBarCustomizeDlg::ShowCategory(int row)
{
    m_commands->clear();
    for (int id : CategoryCommands(row)) {
        QAction* command = m_frame.Action(id);
        if (!command)
            continue;
        auto* item = new QListWidgetItem(command->icon(), CommandLabel(command->text()), m_commands);
        // A command without an action is skipped, so rows here can differ from positions in the
        // category; the id has to travel with the item.
        item->setData(Qt::UserRole, id);
        item->setToolTip(command->statusTip());
    }
}

void CToolBarCustomizeDlg::BuildToolBarsPage(QWidget* page)
{
    m_toolBars = new QListWidget(page);
    m_toolBars->setObjectName(QStringLiteral("idc_toolbars"));
    m_new = new QPushButton(Lang_Text(kTextNewToolBar), page);
    m_new->setObjectName(QStringLiteral("idc_new_toolbar"));
    m_rename = new QPushButton(Lang_Text(kTextRenameToolBar), page);
    m_rename->setObjectName(QStringLiteral("idc_rename_toolbar"));
    m_delete = new QPushButton(Lang_Text(kTextDeleteToolBar), page);
    m_delete->setObjectName(QStringLiteral("idc_delete_toolbar"));
    m_reset = new QPushButton(Lang_Text(kTextResetToolBar), page);
    m_reset->setObjectName(QStringLiteral("idc_reset_toolbar"));
    m_textLabels = new QCheckBox(Lang_Text(kTextShowTextLabels), page);
    m_textLabels->setObjectName(QStringLiteral("idc_text_labels"));
    connect(m_new, &QPushButton::clicked, this, &CToolBarCustomizeDlg::OnNewToolBar);
    connect(m_rename, &QPushButton::clicked, this, &CToolBarCustomizeDlg::OnRenameToolBar);
    connect(m_delete, &QPushButton::clicked, this, &CToolBarCustomizeDlg::OnDeleteToolBar);
    connect(m_reset, &QPushButton::clicked, this, &CToolBarCustomizeDlg::OnResetToolBar);
    connect(m_textLabels, &QCheckBox::toggled, this, [this](bool on) {
        if (CMyMfcToolBar* bar = SelectedToolBar(); bar && bar->TextLabels() != on) {
            bar->SetTextLabels(on);
            m_frame.ToolBarsChanged();
        }
    });
    connect(m_toolBars, &QListWidget::currentRowChanged, this, &CToolBarCustomizeDlg::UpdateToolBarButtons);
    // itemChanged comes for other changes of an item too, not only its check mark. The row of the
    // menu bar is not checkable and must not hide the bar from here, hence the flag test.
    connect(m_toolBars, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const QList<CMyMfcToolBar*> bars = m_frame.ToolBars();
        const int row = m_toolBars->row(item);
        if (row >= 0 && row < bars.size() && (item->flags() & Qt::ItemIsUserCheckable))
            bars[row]->setVisible(item->checkState() == Qt::Checked);
    });

    auto* label = new QLabel(Lang_Text(kTextToolBars), page);
    label->setBuddy(m_toolBars);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : { m_new, m_rename, m_delete, m_reset })
        buttons->addWidget(button);
    buttons->addStretch();
    auto* grid = new QGridLayout(page);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_toolBars, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_textLabels, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
}

void CToolBarCustomizeDlg::FillToolBars()
{
    // Remembered by object name, since row numbers shift: with row 3 selected and the bar of row 2
    // deleted, the same bar is found again at row 2. If the selected bar itself is gone, row 0 is
    // taken.
    const QString selected = SelectedToolBar() ? SelectedToolBar()->objectName() : QString();
    // Without the blocker, setting check marks would run the itemChanged handler and touch the
    // bars' visibility while the list is half filled. It also holds back currentRowChanged, so the
    // buttons are updated by hand at the end.
    const QSignalBlocker blocker(m_toolBars);
    m_toolBars->clear();
    int selectedRow = 0;
    for (CMyMfcToolBar* bar : m_frame.ToolBars()) {
        auto* item = new QListWidgetItem(bar->windowTitle(), m_toolBars);
        // The menu bar is always there.
        if (bar != m_frame.MenuBar()) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // isHidden() tells whether the bar itself was hidden; isVisible() would also be false
            // while the main window is not shown.
            item->setCheckState(bar->isHidden() ? Qt::Unchecked : Qt::Checked);
        }
        if (bar->objectName() == selected)
            selectedRow = m_toolBars->count() - 1;
    }
    m_toolBars->setCurrentRow(selectedRow);
    UpdateToolBarButtons();
}

CMyMfcToolBar* CToolBarCustomizeDlg::SelectedToolBar() const
{
    const QList<CMyMfcToolBar*> bars = m_frame.ToolBars();
    const int row = m_toolBars ? m_toolBars->currentRow() : -1;
    return row >= 0 && row < bars.size() ? bars[row] : nullptr;
}

// The cast only serves indexOf, whose list holds non-const pointers. A bar the frame does not list
// gives -1 and keeps the selection.
void CToolBarCustomizeDlg::SelectToolBar(const CMyMfcToolBar* bar)
{
    const int row = static_cast<int>(m_frame.ToolBars().indexOf(const_cast<CMyMfcToolBar*>(bar)));
    if (row >= 0)
        m_toolBars->setCurrentRow(row);
}

void CToolBarCustomizeDlg::UpdateToolBarButtons()
{
    CMyMfcToolBar* bar = SelectedToolBar();
    const bool userMade = bar && bar->BarKind() == CMyMfcToolBar::Kind::UserMade;
    m_new->setEnabled(CanAddToolBar());
    m_rename->setEnabled(userMade);
    m_delete->setEnabled(userMade);
    m_reset->setEnabled(bar && CMainFrame::CanReset(*bar));
    // Showing the bar's state must not act as a click on the box.
    const QSignalBlocker blocker(m_textLabels);
    m_textLabels->setEnabled(bar && bar != m_frame.MenuBar());
    m_textLabels->setChecked(bar && bar->TextLabels());
}

QString CToolBarCustomizeDlg::AskToolBarName(const QString& suggestion)
{
    // Over the main window, on the heap: this dialog deletes itself when it
    // is closed, which may happen while the question runs. Nothing of this
    // dialog is touched after the question.
    const QPointer<QInputDialog> dialog = new QInputDialog(&m_frame);
    dialog->setObjectName(QStringLiteral("toolbar_name"));
    dialog->setWindowTitle(Lang_Text(kTextCustomizeTitle));
    dialog->setLabelText(Lang_Text(kTextToolBarName));
    dialog->setTextValue(suggestion);
    // No longer than the saved workspace takes back.
    if (auto* field = dialog->findChild<QLineEdit*>())
        field->setMaxLength(kMaxToolBarTitleLength);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // Null when the dialog was destroyed during exec(), for instance together with the main
    // window, its parent.
    if (!dialog)
        return {};
    // Cancel and a name of blanks both give an empty string, which the callers take as no answer.
    const QString name = accepted ? dialog->textValue().trimmed() : QString();
    delete dialog.data();
    return name;
}

bool CToolBarCustomizeDlg::CanAddToolBar() const
{
    return m_frame.ToolBars().size() < kMaxWorkspaceBars;
}

void CToolBarCustomizeDlg::OnNewToolBar()
{
    if (!CanAddToolBar())
        return;
    int userMade = 0;
    for (CMyMfcToolBar* bar : m_frame.ToolBars())
        userMade += bar->BarKind() == CMyMfcToolBar::Kind::UserMade;
    // Taken before the question, because m_frame cannot be read once this dialog is gone. If the
    // main window goes too, the name comes back empty and frame is not used.
    CMainFrame& frame = m_frame;
    const QPointer<CToolBarCustomizeDlg> alive(this);
    const QString name = AskToolBarName(Lang_Text(kTextCustomToolBarName).arg(userMade + 1));
    if (name.isEmpty())
        return;
    CMyMfcToolBar* made = frame.OnToolbarCreateNew(name);
    if (alive) // closed meanwhile: the bar is made all the same
        SelectToolBar(made);
}

void CToolBarCustomizeDlg::OnRenameToolBar()
{
    // The bar can be deleted while the question runs; the QPointer then turns null and the new
    // name is dropped.
    const QPointer<CMyMfcToolBar> bar = SelectedToolBar();
    if (!bar || bar->BarKind() != CMyMfcToolBar::Kind::UserMade)
        return;
    CMainFrame& frame = m_frame;
    const QString name = AskToolBarName(bar->windowTitle());
    if (name.isEmpty() || !bar)
        return;
    bar->setWindowTitle(name);
    frame.ToolBarsChanged();
}

// Looks at the kind again, so a bar that is not user-made is kept even if the call does not come
// from the button.
void CToolBarCustomizeDlg::OnDeleteToolBar()
{
    if (CMyMfcToolBar* bar = SelectedToolBar(); bar && bar->BarKind() == CMyMfcToolBar::Kind::UserMade)
        m_frame.DeleteUserToolBar(bar);
}

void CToolBarCustomizeDlg::OnResetToolBar()
{
    m_frame.ResetToolBar(SelectedToolBar());
}

} // namespace pellanor
