/*
 * Holds the copies being edited and lets the tabs and the preview work on them through pointers,
 * so a value written by one tab is at once visible to the others. Signals carry no data that
 * matters here; they only say when to recalculate the layout or repaint. The order is SetPage and
 * SetAdoAccessorList, then exec, which runs Init, then OnOK, after which RunPageSetup copies the
 * results to the caller.
 */
#include "print_dialogs/page_setting_dialog.h"

#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/layout_page.h"
#include "print_dialogs/page_setup_rules.h"
#include "print_dialogs/paper_page.h"
#include "print_dialogs/printing_texts.h"
#include "widgets/controls/preview_static.h"

#include <QEvent>
#include <QTabBar>
#include <QVBoxLayout>

using namespace pellanor;

namespace {
constexpr int kEmptyCellTextId = 91000;
constexpr int kPreviewHeight = 150;
} // namespace

CDlgPageSetting::CDlgPageSetting(QWidget* parent, void* owner) : CPropertyHost(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("idd_401"));
    setWindowTitle(Lang_Text(10110));
    TabBar()->setObjectName(QStringLiteral("idc_1114"));
    m_preview = WithId(new CPreviewStatic(this), 1170);
    m_preview->setFixedHeight(kPreviewHeight);
    MainColumn()->insertWidget(MainColumn()->count() - 1, m_preview);
    m_preview->SetPage(&m_page);
    m_preview->installEventFilter(this);

    m_layout = new CDlgChildPageLayout;
    // This page gets the dialog as its parent because it is not added as a tab; it stays hidden
    // but still loads the radius in Init.
    m_shape = new CDlgChildShape(this);
    m_shape->hide();
    m_paper = new CDlgChildPage;
    m_printer = new CDlgChildPrinterPara;
    m_pattern = new CDlgChildPagePattern;
    AddPage(Lang_Text(10111), m_paper);
    AddPage(Lang_Text(10112), m_layout);
    AddPage(Lang_Text(10114), m_printer);
    AddPage(Lang_Text(10185), m_pattern);

    m_layout->SetOwnerExtra(&m_page);
    m_shape->SetPageAttrib(&m_page);
    m_paper->SetPageAttrib(&m_page);
    m_printer->SetHost(this);
    m_pattern->SetPageAttrib(&m_page, &m_pictures);
    connect(m_paper, &CDlgChildPage::redraw, m_preview, qOverload<>(&QWidget::update));
    connect(m_layout, &CDlgChildPageLayout::redraw, m_preview, qOverload<>(&QWidget::update));
    // The record already holds the new size when pageSize arrives. LAYOUT_CELL_WIDTH makes the
    // layout fit that size while keeping the gaps as its starting point, where a row or column
    // change would set them to 0.
    connect(m_paper, &CDlgChildPage::pageSize, this, [this] {
        m_layout->Recalculate(LAYOUT_CELL_WIDTH);
        m_preview->update();
    });
    resize(560, 520);
}

void CDlgPageSetting::SetPage(const PageAttribBlock& page, const PagePictureSet& pictures)
{
    m_page = page;
    m_pictures = pictures;
}

void CDlgPageSetting::Init()
{
    // The layout page first: the paper page's loading already reports the
    // sheet size, which recalculates the layout.
    m_shape->Init();
    m_paper->Init();
    m_printer->Init();
    // The list is handed over just once, so a list set on the dialog after Init would not reach
    // the page and would be replaced in OnOK.
    m_printer->SetAdoAccessorList(m_connections);
    m_pattern->Init();
    SelectTab(0);
    m_ready = true;
}

int CDlgPageSetting::exec()
{
    // Pages load on the first run only; a second exec shows them as they were left.
    if (!m_ready)
        Init();
    return CPropertyHost::exec();
}

bool CDlgPageSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_preview && event->type() == QEvent::Resize)
        m_preview->CreateBuffer();
    return CPropertyHost::eventFilter(watched, event);
}

int CDlgPageSetting::IsApplyToAll() const
{
    return m_paper->IsApplyToAll();
}

int CDlgPageSetting::IsTwoPart() const
{
    return m_paper->IsTwoPartEdit();
}

bool CDlgPageSetting::OnOK()
{
    // Margins or gaps as wide as the sheet leave no room for a label.
    if (HasEmptyCell(m_page)) {
        Prompts().ShowMessage(Lang_Text(kEmptyCellTextId));
        return false;
    }
    // Unlike the empty cell above, paper that is too wide only brings a message, and the dialog
    // still closes.
    if (PaperWiderThanHead(m_page))
        Prompts().ShowMessage(Lang_Text(kTextGreyAreaNotPrinted));
    m_connections = m_printer->GetAdoAccessorList();
    return true;
}

namespace pellanor {

bool RunPageSetup(QWidget* parent, PageAttribBlock& page, PagePictureSet* pictures, DbConnectionList* connections,
    PageSetupResult* result)
{
    CDlgPageSetting dialog(parent);
    dialog.SetPage(page, pictures ? *pictures : PagePictureSet {});
    if (connections)
        dialog.SetAdoAccessorList(*connections);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    page = *dialog.GetPageAttrib();
    // Moving is fine because the dialog ends with this function. On cancel none of the caller's
    // objects has been touched.
    if (pictures)
        *pictures = std::move(dialog.Pictures());
    if (connections)
        *connections = *dialog.GetAdoAccessorList();
    if (result) {
        result->applyToAll = dialog.IsApplyToAll();
        result->twoPart = dialog.IsTwoPart();
    }
    return true;
}

} // namespace pellanor
