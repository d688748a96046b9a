/*
 * Builds the RFID dialog: four tabs, a symbol button and a side panel, with the working copy or
 * its context handed to the pages as they are made. The first page holds a single check box that
 * writes the show-content setting to the component as soon as it is clicked.
 */
#include "properties/rfid_dialog.h"

#include "properties/data_source_page.h"
#include "properties/general_page.h"
#include "properties/more_set_panel.h"
#include "properties/position_page.h"

#include "platform/vocabra/vocabra.h"

#include <QCheckBox>
#include <QVBoxLayout>

using namespace pellanor;

CDlgChildRfid::CDlgChildRfid(CComponentManager* manager, QWidget* parent) : CPropertyPage(parent), m_manager(manager)
{
    auto* column = new QVBoxLayout(this);
    m_showContent = WithId(new QCheckBox(Lang_Text(45018), this), 1036);
    column->addWidget(m_showContent);
    column->addStretch(1);
    // Any non-zero value shows as ticked. setChecked does not emit clicked, so this never writes
    // back to the component.
    m_showContent->setChecked(m_manager && m_manager->GetShowContent() != 0);
    connect(m_showContent, &QCheckBox::clicked, this, [this](bool on) {
        if (m_manager)
            m_manager->SetShowContent(on ? 1 : 0);
    });
}

CDlgRfidAttrib::CDlgRfidAttrib(AttribEditContext& context) : CContentAttribDialog(context)
{
    setWindowTitle(QStringLiteral("RFID"));
}

void CDlgRfidAttrib::InitDialog()
{
    CComponentManager* copy = m_context.workingCopy;
    m_dataSourcePage = MakeDataSourcePage(m_context);
    m_rfidPage = new CDlgChildRfid(copy);
    m_positionPage = (new CDlgChildPosition(AttribHostKind::Rfid))->SetOwnerData(copy);
    m_generalPage = (new CDlgChildNormal(AttribHostKind::Rfid))->SetOwnerData(copy);
    AddPage(QStringLiteral("RFID"), m_rfidPage);
    AddPage(Lang_Text(30313), m_dataSourcePage);
    AddPage(Lang_Text(30314), m_positionPage);
    AddPage(Lang_Text(30315), m_generalPage);
    AddSymbolButton();
    // The panel is there but the page's requests for it reach nobody, so the
    // dialog keeps its width.
    m_panel = new CDlgChildMoreSet;
    SetSidePanel(m_panel);
    // Tabs count from 0 in the order added above, so 1 opens the dialog on the data sources.
    SelectTab(1);
}
