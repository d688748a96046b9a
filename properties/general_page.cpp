/*
 * Shows the name, print options, variable kind, date offset and split range of one component and
 * writes edits straight to its manager, or to a text style for the reverse flag; there is no apply
 * step. The manager and the print template have to be set before the page is first shown or
 * loaded, because InitOnce reads both and runs once. Load then copies the manager's values into
 * the controls. The six number fields share one route: a handler finds the field by its control
 * id, and StoreNumber picks the setter.
 */
#include "properties/general_page.h"

#include "platform/vocabra/vocabra.h"
#include "properties/attrib_texts.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

using namespace pellanor;
using attrib_ui::Caption;
using attrib_ui::Literal;

namespace {

// Limits the up arrow only; a typed number is not held to it here.
constexpr int kArrowMaximum = 200;
constexpr int kTypedMinimum = -65535;
constexpr int kNameBuffer = 128;

CSpinEditEx* WholeNumberField(QWidget* parent, int id)
{
    return attrib_ui::NumberField(parent, id, QString(), EDIT_UNSIGNED_INTEGER);
}

QString NumberText(int value)
{
    return QString::number(value);
}

} // namespace

CDlgChildNormal::CDlgChildNormal(AttribHostKind host, QWidget* parent) : CPropertyPage(parent), m_host(host)
{
    // The constructor only builds and connects the controls. No manager is known yet, so the
    // handlers test the pointer when they run.
    auto* layout = new QGridLayout(this);
    layout->addWidget(Caption(this, 30800, 1079), 0, 0);
    m_name = WithId(new QLineEdit(this), 1124);
    layout->addWidget(m_name, 0, 1, 1, 3);

    m_printed = WithId(new QCheckBox(Lang_Text(30802), this), 1084);
    m_printVariant = WithId(new QCheckBox(Lang_Text(30801), this), 1037);
    m_printAsCommand = WithId(new QCheckBox(Lang_Text(kTextPrintAsCommand), this), 1085);
    m_reverse = WithId(new QCheckBox(Lang_Text(30806), this), 1038);
    layout->addWidget(m_printed, 1, 0, 1, 2);
    layout->addWidget(m_reverse, 1, 2, 1, 2);
    layout->addWidget(m_printVariant, 2, 0, 1, 2);
    layout->addWidget(m_printAsCommand, 2, 2, 1, 2);

    m_linked = WithId(new QCheckBox(Lang_Text(kTextLinkedVariable), this), 1185);
    m_utf8 = WithId(new QCheckBox(Lang_Text(kTextUtf8Encoding), this), 1180);
    layout->addWidget(m_linked, 3, 0, 1, 2);
    layout->addWidget(m_utf8, 3, 2, 1, 2);
    layout->addWidget(Literal(this, Lang_Text(kTextVariableNumber), 1169), 4, 0);
    m_order = WholeNumberField(this, 1184);
    layout->addWidget(m_order, 4, 1);

    layout->addWidget(Caption(this, 30807, 1177), 5, 0);
    auto* kinds = new QHBoxLayout;
    m_kindRegular = WithId(new QRadioButton(Lang_Text(30808), this), 1175);
    m_kindDate = WithId(new QRadioButton(Lang_Text(30809), this), 1176);
    m_kindTime = WithId(new QRadioButton(Lang_Text(30810), this), 1018);
    kinds->addWidget(m_kindRegular);
    kinds->addWidget(m_kindDate);
    kinds->addWidget(m_kindTime);
    kinds->addStretch(1);
    layout->addLayout(kinds, 5, 1, 1, 3);

    m_direction = WithId(new QComboBox(this), 1181);
    // The positions matter: 0 is no offset, 1 forward and 2 backward. Load and OnDirectionChosen
    // both translate them to the stored 0, 1 and -1, so a new order must be followed in both.
    m_direction->addItems({ Lang_Text(kTextNoOffset), Lang_Text(kTextOffsetForward), Lang_Text(kTextOffsetBackward) });
    layout->addWidget(m_direction, 6, 1);
    auto* offsets = new QHBoxLayout;
    m_year = WholeNumberField(this, 1179);
    m_month = WholeNumberField(this, 1182);
    m_day = WholeNumberField(this, 1183);
    const QString units[] = { Lang_Text(kTextYears), Lang_Text(kTextMonths), Lang_Text(kTextDays) };
    // Must stay in the same order as the units, which are matched to the fields by index.
    CSpinEditEx* fields[] = { m_year, m_month, m_day };
    for (int i = 0; i < 3; ++i) {
        fields[i]->setMinimumWidth(60);
        offsets->addWidget(fields[i], 1);
        offsets->addWidget(Literal(this, units[i]));
    }
    layout->addLayout(offsets, 7, 1, 1, 3);

    m_split = WithId(new QCheckBox(Lang_Text(30803), this), 1164);
    layout->addWidget(m_split, 8, 0, 1, 2);
    m_startCaption = Caption(this, 30804, 1165);
    m_lengthCaption = Caption(this, 30805, 1166);
    m_start = WholeNumberField(this, 1167);
    m_length = WholeNumberField(this, 1168);
    layout->addWidget(m_startCaption, 9, 0);
    layout->addWidget(m_start, 9, 1);
    layout->addWidget(m_lengthCaption, 9, 2);
    layout->addWidget(m_length, 9, 3);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(10, 1);

    // textEdited is raised by typing only, so the setText in Load does not write the name back. At
    // most 127 characters are stored.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_manager)
            m_manager->SetName(text.left(kNameBuffer - 1));
    });
    // The check boxes and radio buttons use clicked for the same reason: setChecked, as called
    // while loading, does not raise it.
    connect(m_printVariant, &QCheckBox::clicked, this, &CDlgChildNormal::OnPrintVariantClicked);
    connect(m_printAsCommand, &QCheckBox::clicked, this, [this](bool on) {
        if (m_manager)
            m_manager->SetPrintAsInstruct(on ? 1 : 0);
    });
    connect(m_reverse, &QCheckBox::clicked, this, [this](bool on) {
        if (m_reverseTarget)
            m_reverseTarget->Inverse = on ? 1 : 0;
    });
    connect(m_linked, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_manager)
            return;
        m_manager->SetVariantIsAssociation(on ? 1 : 0);
        // Reads the flag back from the manager, so the field follows the value it now holds and
        // not merely the tick.
        m_order->EnableInput(m_manager->GetVariantIsAssociation() > 0);
    });
    connect(m_utf8, &QCheckBox::clicked, this, [this](bool on) {
        if (m_manager)
            m_manager->SetVariantUseUtf8(on ? 1 : 0);
    });
    connect(m_kindRegular, &QRadioButton::clicked, this, [this] { OnKindClicked(0); });
    connect(m_kindDate, &QRadioButton::clicked, this, [this] { OnKindClicked(1); });
    connect(m_kindTime, &QRadioButton::clicked, this, [this] { OnKindClicked(2); });
    // activated comes from a user's choice and not from setCurrentIndex, so loading does not store
    // the direction again.
    connect(m_direction, &QComboBox::activated, this, &CDlgChildNormal::OnDirectionChosen);
    connect(m_split, &QCheckBox::clicked, this, &CDlgChildNormal::OnCutVarClicked);
    // A new number field has to be added in four places: this list, the lists in OnSpinStep and
    // OnSpinChanged, and the switch in StoreNumber.
    for (CSpinEditEx* field : { m_order, m_year, m_month, m_day, m_start, m_length }) {
        connect(field, &CSpinEditEx::spinUp, this, [this](int id) { OnSpinStep(id, 1); });
        connect(field, &CSpinEditEx::spinDown, this, [this](int id) { OnSpinStep(id, -1); });
        connect(field, &CSpinEditEx::changed, this, &CDlgChildNormal::OnSpinChanged);
    }
}

// Only keeps the pointer; the controls change when Load is called. The handlers use it at later
// clicks, so the manager must stay alive until it is replaced here, and null makes them do
// nothing.
CDlgChildNormal* CDlgChildNormal::SetOwnerData(CComponentManager* manager)
{
    m_manager = manager;
    return this;
}

// Has to be called before InitOnce has run, since the value is used only there. 1 offers the split
// controls to texts and barcodes.
CDlgChildNormal* CDlgChildNormal::SetOwnerExtra(int printTemplate)
{
    m_printTemplate = printTemplate;
    return this;
}

// Null is accepted: the box is then unticked and clicking it stores nothing. Otherwise the style
// is written to directly and must outlive its use here.
void CDlgChildNormal::SetReverseTarget(TextStyleBlock* style)
{
    m_reverseTarget = style;
    m_reverse->setChecked(style && style->Inverse != 0);
}

void CDlgChildNormal::showEvent(QShowEvent* event)
{
    // Runs before the base class so that the controls this dialog does not offer are settled
    // first, even if Load has not been called.
    InitOnce();
    CPropertyPage::showEvent(event);
}

// What the page does once, before its first load: the split controls and
// their two fields, and the controls only some dialogs offer.
void CDlgChildNormal::InitOnce()
{
    if (m_initialised)
        return;
    m_initialised = true;
    // The start and length get their text here and not in Load, so the manager should be known by
    // now; without one both show 0.
    m_start->SetText(NumberText(m_manager ? m_manager->GetVarStartBit() : 0));
    m_length->SetText(NumberText(m_manager ? m_manager->GetVarLength() : 0));
    // The split controls are offered only while a print template's text or
    // barcode is edited, and stay disabled until printing as a variable is
    // chosen.
    const bool splitOffered
        = (m_host == AttribHostKind::Text || m_host == AttribHostKind::Barcode) && m_printTemplate == 1;
    // The list needs its type spelled out because it mixes check box, caption and number field
    // pointers.
    for (QWidget* control :
        std::initializer_list<QWidget*> { m_split, m_startCaption, m_lengthCaption, m_start, m_length })
        control->setVisible(splitOffered);
    if (splitOffered) {
        m_split->setEnabled(false);
        EnableSplitInputs(false);
    }
    // The reverse flag belongs to texts only.
    if (m_host != AttribHostKind::Text)
        m_reverse->hide();
}

void CDlgChildNormal::Load()
{
    if (!m_manager)
        return;
    // Has to come first: InitOnce disables the split controls, and the lines below enable them
    // again when the component prints as a variable.
    InitOnce();
    m_name->setText(m_manager->GetName());
    m_printVariant->setChecked(m_manager->IsPrintVariant() != 0);
    m_printAsCommand->setChecked(m_manager->IsPrintAsInstruct() != 0);
    m_printAsCommand->setVisible(m_hostMode > 0);
    m_utf8->setChecked(m_manager->GetVariantUseUtf8() != 0);
    const int linked = m_manager->GetVariantIsAssociation();
    m_linked->setChecked(linked != 0);
    m_order->EnableInput(linked > 0);
    if (m_manager->IsPrintVariant() != 0) {
        m_split->setEnabled(true);
        EnableSplitInputs(true);
    }
    // 1 is a date and 2 a time; another value shows as regular. The direction can be chosen for
    // dates only.
    const int kind = m_manager->GetPrintVariantKind();
    (kind == 1 ? m_kindDate : kind == 2 ? m_kindTime : m_kindRegular)->setChecked(true);
    m_direction->setEnabled(kind == 1);
    m_split->setChecked(m_manager->IsCutVar() != 0);
    m_year->SetText(NumberText(m_manager->GetDtVariantYearShift()));
    m_month->SetText(NumberText(m_manager->GetDtVariantMonthShift()));
    m_day->SetText(NumberText(m_manager->GetDtVariantDayShift()));
    m_order->SetText(NumberText(m_manager->GetVariantOrder()));
    const int direction = m_manager->GetDtVariantShiftDir();
    // Translates the stored sign to a list position, so -1 selects entry 2, backward. A value
    // other than 1 or -1 shows as no offset.
    m_direction->setCurrentIndex(direction == 1 ? 1 : direction == -1 ? 2 : 0);
    EnableOffsets(direction == 1 || direction == -1);
}

void CDlgChildNormal::OnPrintVariantClicked(bool checked)
{
    if (!m_manager)
        return;
    m_manager->SetPrintVariant(checked ? 1 : 0);
    // setChecked raises no clicked signal, so OnCutVarClicked does not run and SetCutVar is not
    // called.
    if (!checked)
        m_split->setChecked(false); // the stored split flag keeps its value
    m_split->setEnabled(checked);
    EnableSplitInputs(checked);
}

void CDlgChildNormal::OnCutVarClicked(bool checked)
{
    if (!m_manager)
        return;
    m_manager->SetCutVar(checked ? 1 : 0);
    EnableSplitInputs(checked);
}

// The offset fields open only for a date whose stored direction is not 0. A date with direction -1
// opens them; changing to time closes them but leaves the direction and numbers in the manager.
void CDlgChildNormal::OnKindClicked(int kind)
{
    if (!m_manager)
        return;
    m_manager->SetPrintVariantKind(kind);
    m_direction->setEnabled(kind == 1);
    if (kind == 1)
        EnableOffsets(m_manager->GetDtVariantShiftDir() != 0);
    else
        EnableOffsets(false);
}

void CDlgChildNormal::OnDirectionChosen(int item)
{
    if (!m_manager)
        return;
    // The sign of the offset is kept here, apart from the year, month and day amounts, which are
    // entered in unsigned fields.
    m_manager->SetDtVariantShiftDir(item == 1 ? 1 : item == 2 ? -1 : 0);
    EnableOffsets(item == 1 || item == 2);
}

// Gives null when no field in the list has the id, and both callers then do nothing.
static CSpinEditEx* FieldOfId(std::initializer_list<CSpinEditEx*> fields, int id)
{
    for (CSpinEditEx* field : fields)
        if (field->ControlId() == id)
            return field;
    return nullptr;
}

void CDlgChildNormal::OnSpinStep(int id, int step)
{
    CSpinEditEx* field = FieldOfId({ m_order, m_year, m_month, m_day, m_start, m_length }, id);
    if (!field)
        return;
    // Starts from the text now in the field, so an arrow pressed after typing continues from the
    // typed number.
    const int typed = spin_text::ToInt(spin_text::ReadableText(field->GetText()));
    // The arrows stay within 0 and 200: up from 200 gives 200 and down from 0 gives 0. A typed 500
    // goes to 499 on down but straight to 200 on up.
    const int value = step > 0 ? std::min(typed + 1, kArrowMaximum) : std::max(typed - 1, 0);
    field->SetText(NumberText(value));
    StoreNumber(id, value);
}

// Stores what GetInt reads from the field, without the limits of the arrows.
void CDlgChildNormal::OnSpinChanged(int id)
{
    CSpinEditEx* field = FieldOfId({ m_order, m_year, m_month, m_day, m_start, m_length }, id);
    if (field)
        StoreNumber(id, CSpinEditEx::GetInt(field, kTypedMinimum));
}

void CDlgChildNormal::StoreNumber(int id, int value)
{
    if (!m_manager)
        return;
    // The ids must match those given to the fields in the constructor; an unknown id is ignored.
    switch (id) {
    case 1167: m_manager->SetVarStartBit(value); break;
    case 1168: m_manager->SetVarLength(value); break;
    case 1179: m_manager->SetDtVariantYearShift(value); break;
    case 1182: m_manager->SetDtVariantMonthShift(value); break;
    case 1183: m_manager->SetDtVariantDayShift(value); break;
    case 1184: m_manager->SetVariantOrder(value); break;
    default: break;
    }
}

// Opens or closes the fields for input only; the numbers stay in the fields and in the manager.
void CDlgChildNormal::EnableOffsets(bool enable)
{
    for (CSpinEditEx* field : { m_year, m_month, m_day })
        field->EnableInput(enable);
}

void CDlgChildNormal::EnableSplitInputs(bool enable)
{
    m_start->EnableInput(enable);
    m_length->EnableInput(enable);
}
