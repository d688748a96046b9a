/*
 * Builds the dialog that edits a text component. The style page writes a clicked button's number
 * straight into the style block it was handed, and its Load shows that block's current number.
 * InitDialog takes the block from the working copy and gives it to both the style page and the
 * general page, so the two edit the same data. Pages are added in tab order, and the side panel is
 * tied to the data-source page after both exist.
 */
#include "properties/text_dialog.h"

#include "properties/data_source_page.h"
#include "properties/general_page.h"
#include "properties/more_set_panel.h"
#include "properties/position_page.h"

#include "platform/vocabra/vocabra.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace pellanor;

namespace {
// The style buttons by style number 1 to 8: control and text id.
struct StyleButton {
    int id;
    int textId;
};
// The position in the table is the style number less one, so the order must stay: style 4 is the
// fourth entry, control 1071, although the control ids do not run in sequence.
constexpr StyleButton kStyleButtons[] = { { 1070, 30700 }, { 1073, 30701 }, { 1074, 30702 }, { 1071, 30703 },
    { 1075, 30704 }, { 1076, 30705 }, { 1077, 30706 }, { 1072, 30707 } };
constexpr int kArcStyle = 8;
} // namespace

CDlgChildTextStyle::CDlgChildTextStyle(QWidget* parent) : CPropertyPage(parent)
{
    auto* column = new QVBoxLayout(this);
    column->addWidget(attrib_ui::Caption(this, 30708, 1078));
    for (int style = 1; style <= kArcStyle; ++style) {
        const StyleButton& entry = kStyleButtons[style - 1];
        auto* button = WithId(new QRadioButton(Lang_Text(entry.textId), this), entry.id);
        m_buttons[style - 1] = button;
        column->addWidget(button);
        if (style == kArcStyle) {
            button->hide();
            continue; // an arc is never chosen here
        }
        // clicked follows the user's action and not setChecked, so Load can set the buttons
        // without writing back into the block.
        connect(button, &QRadioButton::clicked, this, [this, style] {
            if (m_style)
                m_style->Style = style;
        });
    }
    column->addStretch(1);
}

CDlgChildTextStyle* CDlgChildTextStyle::SetOwnerData(TextStyleBlock* style)
{
    m_style = style;
    return this;
}

QRadioButton* CDlgChildTextStyle::ButtonOfStyle(int style) const
{
    return style >= 1 && style <= kArcStyle ? m_buttons[style - 1] : nullptr;
}

void CDlgChildTextStyle::Load()
{
    if (!m_style)
        return;
    for (QRadioButton* button : m_buttons) {
        // Auto-exclusive buttons cannot all be cleared while exclusive.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    // A number outside 1 to 8 gives null and leaves every button clear; style 8 checks the hidden
    // button, so none of the visible ones looks chosen.
    if (QRadioButton* button = ButtonOfStyle(m_style->Style))
        button->setChecked(true);
}

CDlgTextAttrib::CDlgTextAttrib(AttribEditContext& context) : CContentAttribDialog(context)
{
    setWindowTitle(Lang_Text(30310));
}

void CDlgTextAttrib::InitDialog()
{
    CComponentManager* copy = m_context.workingCopy;
    TextStyleBlock* style = copy->GetTextStyle();
    m_stylePage = (new CDlgChildTextStyle)->SetOwnerData(style);
    m_dataSourcePage = MakeDataSourcePage(m_context);
    m_positionPage = (new CDlgChildPosition(AttribHostKind::Text))->SetOwnerData(copy);
    m_generalPage
        = (new CDlgChildNormal(AttribHostKind::Text))->SetOwnerData(copy)->SetOwnerExtra(m_context.printTemplate);
    m_generalPage->SetReverseTarget(style);
    AddPage(Lang_Text(30312), m_stylePage);
    AddPage(Lang_Text(30313), m_dataSourcePage);
    AddPage(Lang_Text(30314), m_positionPage);
    AddPage(Lang_Text(30315), m_generalPage);
    AddSymbolButton();
    m_panel = new CDlgChildMoreSet;
    AttachMorePanel(*this, *m_dataSourcePage, *m_panel);
    // Tabs count from 0, so 1 is the data-source page added second.
    SelectTab(1);
}
