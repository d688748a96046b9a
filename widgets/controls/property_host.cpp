/*
 * Runs a tabbed dialog in which the tab index is the key to everything: AddPage appends to the tab
 * bar and to m_tabPages together, and SelectTab looks the page up there and brings it to the front
 * of the stack. A tab without a page shows a shared blank widget. The width without the side panel
 * is measured once, and ShowMorePanel computes both of its sizes from it.
 */
#include "widgets/controls/property_host.h"

#include "platform/vocabra/vocabra.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
constexpr int kOkTextId = 10010;
constexpr int kCancelTextId = 10012;
} // namespace

CPropertyPage::CPropertyPage(QWidget* parent) : QWidget(parent) { }

void CPropertyPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Switching tabs hides one page and shows another, so Load runs on each return to a page and
    // must bear being repeated.
    Load();
}

CPropertyHost::CPropertyHost(QWidget* parent) : QDialog(parent)
{
    m_outer = new QHBoxLayout(this);
    m_column = new QVBoxLayout;
    m_outer->addLayout(m_column, 0);
    m_tabs = new QTabBar(this);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    m_stack = new QStackedWidget(this);
    m_blank = new QWidget(m_stack);
    m_stack->addWidget(m_blank);
    m_column->addWidget(m_tabs);
    m_column->addWidget(m_stack, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = WithId(new QPushButton(Lang_Text(kOkTextId), this), 1);
    m_cancel = WithId(new QPushButton(Lang_Text(kCancelTextId), this), 2);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    m_column->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &CPropertyHost::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CPropertyHost::reject);
    connect(m_tabs, &QTabBar::currentChanged, this, &CPropertyHost::SelectTab);
}

int CPropertyHost::AddPage(const QString& title, QWidget* page)
{
    if (page)
        m_stack->addWidget(page);
    m_tabPages.append(QPointer<QWidget>(page));
    // The first addTab makes that tab current and would emit currentChanged; the signal is held
    // back and SelectTab is called directly instead.
    const QSignalBlocker block(m_tabs);
    const int index = m_tabs->addTab(title);
    if (m_tabs->count() == 1)
        SelectTab(0);
    return index;
}

void CPropertyHost::SelectTab(int index)
{
    if (m_tabs->currentIndex() != index) {
        // A call from code moves the tab bar too; without the block currentChanged would call
        // SelectTab a second time.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    QWidget* page = PageOfTab(index);
    // The stack shows one page at a time: every other page is hidden.
    m_stack->setCurrentWidget(page ? page : m_blank);
}

int CPropertyHost::CurrentTab() const
{
    return m_tabs->currentIndex();
}

QWidget* CPropertyHost::PageOfTab(int index) const
{
    // The QPointer turns null when a page is deleted elsewhere, and its tab then shows the blank
    // widget.
    return index >= 0 && index < m_tabPages.size() ? m_tabPages[index].data() : nullptr;
}

void CPropertyHost::SetSidePanel(QWidget* panel)
{
    m_panel = panel;
    panel->setParent(this);
    m_outer->addWidget(panel, 0);
    panel->hide();
}

void CPropertyHost::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_closedWidth == 0) {
        layout()->activate();
        m_closedWidth = width();
    }
}

void CPropertyHost::ShowMorePanel(bool open)
{
    m_panelOpen = open;
    if (!m_panel)
        return;
    // Opening before the first show measures here, while the panel is still hidden; showEvent then
    // finds a value other than 0 and does not take the wide size for the closed one.
    if (m_closedWidth == 0)
        m_closedWidth = width();
    const QPoint topLeft = pos();
    if (open) {
        // The panel keeps its own width; the pages keep theirs.
        m_panel->setFixedWidth(m_panel->sizeHint().width());
        m_panel->show();
        layout()->activate();
        // A closed width of 400, a spacing of 6 and a panel of 200 give 606.
        resize(m_closedWidth + m_outer->spacing() + m_panel->width(), height());
    } else {
        // The layout has to be activated without the panel before the resize, or its old minimum
        // width could keep the dialog wide.
        m_panel->hide();
        layout()->activate();
        resize(m_closedWidth, height());
    }
    move(topLeft);
}

void CPropertyHost::accept()
{
    if (OnOK())
        QDialog::accept();
}
