/*
 * Shows the frame's open child windows by title and runs activate, save or close on the selected
 * ones. Fill copies the frame's children into two parallel lists, the visible rows and the guarded
 * pointers in m_entries, so a row number is valid in both. The button handlers go through Chosen,
 * which checks those rows against the frame again before a window is touched. Saving and closing
 * end in a new Fill, while activating ends the dialog.
 */
#include "app/window_list_dlg.h"

#include "design/work_area_base.h"
#include "platform/vocabra/vocabra.h"
#include "app/app_texts.h"
#include "app/child_frame.h"
#include "app/main_frame.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellanor {

namespace {

QString WindowName(const CChildFrame& child)
{
    QString title = child.windowTitle();
    // Qt keeps the "[*]" marker for unsaved changes in the title text and replaces it only when
    // drawing the title bar, so a list row would show it literally.
    title.remove(QStringLiteral("[*]"));
    return title;
}

} // namespace

CWindowListDlg::CWindowListDlg(CMainFrame& frame, QWidget* parent) : QDialog(parent ? parent : &frame), m_frame(frame)
{
    setWindowTitle(Lang_Text(kTextWindowListTitle));
    setObjectName(QStringLiteral("window_list"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("idc_window_list"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setMinimumSize(320, 200);
    auto* label = new QLabel(Lang_Text(kTextWindowListLabel), this);
    label->setBuddy(m_list);

    m_activate = new QPushButton(Lang_Text(kTextActivate), this);
    m_activate->setObjectName(QStringLiteral("idc_activate"));
    m_save = new QPushButton(Lang_Text(kTextSaveWindows), this);
    m_save->setObjectName(QStringLiteral("idc_save"));
    m_close = new QPushButton(Lang_Text(kTextCloseWindows), this);
    m_close->setObjectName(QStringLiteral("idc_close_windows"));
    auto* done = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Vertical, this);
    connect(done, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_activate, &QPushButton::clicked, this, &CWindowListDlg::OnActivate);
    connect(m_save, &QPushButton::clicked, this, &CWindowListDlg::OnSave);
    connect(m_close, &QPushButton::clicked, this, &CWindowListDlg::OnCloseWindows);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CWindowListDlg::UpdateButtons);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CWindowListDlg::OnActivate);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_activate);
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    buttons->addStretch();
    buttons->addWidget(done);
    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_list);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    // Fill ends in UpdateButtons, which uses all three buttons, so they have to exist by now.
    Fill();
    // The active work area is chosen at first.
    if (CChildFrame* active = m_frame.ActiveChild()) {
        // The index among the children is also the row, because Fill has just added the rows in
        // that same order.
        const int row = static_cast<int>(m_frame.Children().indexOf(active));
        m_list->setCurrentRow(row);
    }
    UpdateButtons();
}

void CWindowListDlg::Fill()
{
    m_list->clear();
    m_entries.clear();
    for (CChildFrame* child : m_frame.Children()) {
        m_list->addItem(WindowName(*child));
        m_entries.append(child);
    }
    UpdateButtons();
}

QList<CChildFrame*> CWindowListDlg::Chosen() const
{
    // A window can go after the list was filled. One already deleted leaves a null QPointer, and
    // one no longer among the frame's children is left out too.
    const QList<CChildFrame*> open = m_frame.Children();
    QList<CChildFrame*> chosen;
    for (int row = 0; row < m_list->count() && row < m_entries.size(); ++row) {
        CChildFrame* child = m_entries[row];
        if (m_list->item(row)->isSelected() && child && open.contains(child))
            chosen.append(child);
    }
    return chosen;
}

void CWindowListDlg::UpdateButtons()
{
    const qsizetype chosen = m_list->selectedItems().size();
    m_activate->setEnabled(chosen == 1);
    m_save->setEnabled(chosen > 0);
    m_close->setEnabled(chosen > 0);
}

void CWindowListDlg::OnActivate()
{
    const QList<CChildFrame*> chosen = Chosen();
    // The button state counts selected rows, while Chosen drops windows that have gone, so the
    // count can be 0 here although the button was enabled.
    if (chosen.size() != 1)
        return;
    m_frame.MdiArea()->setActiveSubWindow(chosen.first());
    accept();
}

void CWindowListDlg::OnSave()
{
    for (CChildFrame* child : Chosen()) {
        if (CWorkAreaBase* area = child->WorkArea())
            area->OnSave();
    }
    // Filling again rereads the titles and drops the selection, so the buttons are disabled until
    // a row is chosen again.
    Fill();
}

void CWindowListDlg::OnCloseWindows()
{
    // Each close asks about its changed labels; Cancel keeps that one open
    // and stops there.
    for (CChildFrame* child : Chosen()) {
        if (!child->close())
            break;
    }
    // Reached after a refused close as well: with three chosen and the second refused, the third
    // is never asked, and the rows are rebuilt from the children the frame still has.
    Fill();
}

} // namespace pellanor
