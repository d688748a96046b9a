/*
 * Builds the common frame of the attribute dialogs and the small widgets their pages are made of.
 * A derived dialog is constructed with a context, and its pages come into being through InitDialog
 * when it is first made visible. The context is kept by reference and handed on to the pages, so
 * it has to outlive the dialog.
 */
#include "properties/attrib_dialog_base.h"

#include "properties/data_source_page.h"

#include "widgets/glyphet/glyphet.h"
#include "platform/vocabra/vocabra.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kSymbolButtonTextId = 30344;
constexpr int kMillimetreTextId = 30006;
} // namespace

CAttribDialog::CAttribDialog(pellanor::AttribEditContext& context) : CPropertyHost(context.parent), m_context(context)
{
}

void CAttribDialog::setVisible(bool visible)
{
    if (visible && !m_built) {
        // Set before InitDialog runs, so that a nested show during the building cannot add the
        // pages twice. InitDialog is pure virtual and could not be called from the constructor.
        m_built = true;
        InitDialog();
    }
    CPropertyHost::setVisible(visible);
}

QPushButton* CAttribDialog::AddSymbolButton()
{
    auto* button = WithId(new QPushButton(Lang_Text(kSymbolButtonTextId), this), 1014);
    // Push buttons in a dialog are auto-default at first; without this, Enter could open the
    // symbol picker.
    button->setAutoDefault(false);
    // The button row is the last item of the main column.
    QLayoutItem* row = MainColumn()->itemAt(MainColumn()->count() - 1);
    // Index 0 puts the button left of those already in the row. If the last item is no horizontal
    // layout, the button exists but is placed in none.
    if (auto* buttons = row ? qobject_cast<QHBoxLayout*>(row->layout()) : nullptr)
        buttons->insertWidget(0, button);
    connect(button, &QPushButton::clicked, this, [this] { ShowSymbolDlg(this); });
    return button;
}

CDlgChildDataSource* MakeDataSourcePage(pellanor::AttribEditContext& context)
{
    // Created without a parent: the caller has to give the page to a dialog, as the barcode dialog
    // does with AddPage.
    auto* page = new CDlgChildDataSource;
    page->SetAdoAccessorList(context.connections);
    page->SetReferableComponents(context.referable);
    page->SetOwnerData(context.workingCopy);
    return page;
}

namespace attrib_ui {

QLabel* Caption(QWidget* parent, int textId, int controlId)
{
    return Literal(parent, Lang_Text(textId), controlId);
}

QLabel* Literal(QWidget* parent, const QString& text, int controlId)
{
    auto* label = new QLabel(text, parent);
    // Id 0 stands for a caption nobody looks up, which therefore gets no object name.
    if (controlId)
        WithId(label, controlId);
    return label;
}

CSpinEditEx* NumberField(QWidget* parent, int controlId, const QString& unit, int inputMode)
{
    auto* field = new CSpinEditEx(parent, controlId);
    field->SetUnit(unit);
    field->SetInputMode(inputMode);
    // Room for a number of eight characters beside the unit and the arrows.
    field->setMinimumSize(field->fontMetrics().horizontalAdvance(QStringLiteral("00000.00"))
            + field->fontMetrics().horizontalAdvance(unit) + 40,
        24);
    field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return field;
}

QString MillimetreUnit()
{
    return Lang_Text(kMillimetreTextId);
}

QString TwoDecimals(float value)
{
    return QString::asprintf("%.2f", static_cast<double>(value));
}

} // namespace attrib_ui
