/*
 * Shows a component's left edge, top edge and angle in three text fields and writes each edit
 * straight back to the component. SetOwnerData has to run before Load, as both Load and OnChanged
 * give up without a manager. Load only fills the fields; the change signals this raises lead to
 * OnChanged, which stores the values and sets the X and Y that the line dialog reads on OK.
 */
#include "properties/position_page.h"

#include "platform/vocabra/vocabra.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace pellanor;
using attrib_ui::Caption;

namespace {
constexpr int kTextBuffer = 100;

float ReadField(const CSpinEditEx& field)
{
    // Keeps at most 99 characters, one less than kTextBuffer, before the number is read.
    return spin_text::ToFloat(field.GetText().left(kTextBuffer - 1));
}
} // namespace

namespace position_text {

QString DegreesText(float radians)
{
    // Worked out in double and only then rounded to one decimal: 1.5707963 radians times 180 over
    // kPi gives "90.0".
    const double degrees = static_cast<double>(radians) * 180.0 / CDlgChildPosition::kPi;
    return QString::asprintf("%0.1f", degrees);
}

float RadiansOf(float degrees)
{
    // The inverse of DegreesText up to its rounding: 90 becomes about 1.5707963.
    return static_cast<float>(static_cast<double>(degrees) * CDlgChildPosition::kPi / 180.0);
}

} // namespace position_text

CDlgChildPosition::CDlgChildPosition(AttribHostKind host, QWidget* parent) : CPropertyPage(parent), m_host(host)
{
    auto* column = new QVBoxLayout(this);
    auto* position = WithId(new QGroupBox(Lang_Text(30400), this), 1055);
    auto* grid = new QGridLayout(position);
    m_left = attrib_ui::NumberField(position, 1050, attrib_ui::MillimetreUnit(), EDIT_UNSIGNED_DECIMAL);
    m_top = attrib_ui::NumberField(position, 1051, attrib_ui::MillimetreUnit(), EDIT_SIGNED_DECIMAL);
    grid->addWidget(Caption(position, 30403, 1058), 0, 0);
    grid->addWidget(m_left, 0, 1);
    grid->addWidget(Caption(position, 30404, 1059), 1, 0);
    grid->addWidget(m_top, 1, 1);
    grid->setColumnStretch(2, 1);
    column->addWidget(position);

    auto* rotation = WithId(new QGroupBox(Lang_Text(30401), this), 1056);
    auto* rotationGrid = new QGridLayout(rotation);
    m_angle = attrib_ui::NumberField(rotation, 1052, QString(), EDIT_SIGNED_DECIMAL);
    rotationGrid->addWidget(Caption(rotation, 30402, 1057), 0, 0);
    rotationGrid->addWidget(m_angle, 0, 1);
    rotationGrid->setColumnStretch(2, 1);
    column->addWidget(rotation);
    column->addStretch(1);
    m_rotationGroup = rotation;
    // A line has no rotation of its own: its direction follows its points.
    if (m_host == AttribHostKind::Line)
        rotation->hide();

    // The arrows are not connected: they do not step the values.
    for (CSpinEditEx* field : { m_left, m_top, m_angle })
        connect(field, &CSpinEditEx::changed, this, &CDlgChildPosition::OnChanged);
}

CDlgChildPosition* CDlgChildPosition::SetOwnerData(CComponentManager* manager)
{
    m_manager = manager;
    if (m_manager && m_host == AttribHostKind::Line)
        m_manager->SetAngle(0.0f);
    // Returns the page itself so that a dialog can create it and hand over the component in one
    // expression.
    return this;
}

void CDlgChildPosition::Load()
{
    if (!m_manager)
        return;
    // Marks the changes made by SetText below as not the user's, so filling the fields leaves
    // m_positionEdited as it was.
    m_loading = true;
    m_left->SetText(QString::asprintf("%.2f", static_cast<double>(m_manager->GetLeft())));
    m_top->SetText(QString::asprintf("%.2f", static_cast<double>(m_manager->GetTop())));
    const float angle = m_host == AttribHostKind::Line ? 0.0f : m_manager->GetAngle();
    m_angle->SetText(position_text::DegreesText(angle));
    m_loading = false;
}

void CDlgChildPosition::OnChanged(int id)
{
    if (!m_manager)
        return;
    switch (id) {
    case 1050:
        m_x = ReadField(*m_left);
        m_manager->SetLeft(m_x);
        break;
    case 1051:
        m_y = ReadField(*m_top);
        m_manager->SetTop(m_y);
        break;
    case 1052:
        if (m_host != AttribHostKind::Line)
            m_manager->SetAngle(position_text::RadiansOf(ReadField(*m_angle)));
        // Leaves before the flag is set at the end: a new angle does not count as a change of
        // position.
        return;
    default: return;
    }
    if (!m_loading)
        m_positionEdited = true;
}
