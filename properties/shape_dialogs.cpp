/*
 * Lets the user edit boxes, ellipses and lines, each in a dialog with a page for its kind followed
 * by the shared position and general pages. Typed numbers go through the fields' changed signals
 * into the working copy at once, and Load relies on the same signals to set the values the pages
 * remember. A line's length is the exception: the page only keeps it until OnOK turns it, together
 * with a move made on the position page, into a new end point.
 */
#include "properties/shape_dialogs.h"

#include "properties/general_page.h"
#include "properties/position_page.h"

#include "platform/vocabra/vocabra.h"
#include "properties/attrib_texts.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

using namespace pellanor;
using attrib_ui::Caption;

namespace {

CSpinEditEx* MillimetreField(QWidget* parent, int id)
{
    return attrib_ui::NumberField(parent, id, attrib_ui::MillimetreUnit(), EDIT_SIGNED_DECIMAL);
}

float Distance(float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// Box and ellipse pages

CDlgChildShapeSize::CDlgChildShapeSize(CBoxManager* manager, QWidget* parent)
    : CPropertyPage(parent), m_manager(manager)
{
    m_grid = new QGridLayout(this);
    m_widthField = AddField(0, 1103, 32100, 1117);
    m_heightField = AddField(1, 1104, 32101, 1118);
    m_thicknessField = AddField(2, 1105, 32102, 1119);
    m_grid->setColumnStretch(2, 1);
    m_grid->setRowStretch(5, 1);
}

// Store is looked up when the signal arrives, not here, so a derived page's override also receives
// the three fields made in the base constructor.
CSpinEditEx* CDlgChildShapeSize::AddField(int row, int captionId, int captionTextId, int fieldId)
{
    CSpinEditEx* field = MillimetreField(this, fieldId);
    m_grid->addWidget(Caption(this, captionTextId, captionId), row, 0);
    m_grid->addWidget(field, row, 1);
    // The arrows do nothing; a typed value is stored at once.
    connect(field, &CSpinEditEx::changed, this, [this, field](int id) { Store(id, CSpinEditEx::GetFloat(field, 2)); });
    return field;
}

// Returns whether the id is one of this page's fields and there is a record to write to, which
// lets an override handle its own id and pass the rest on.
bool CDlgChildShapeSize::Store(int id, float value)
{
    BoxAttribBlock* record = m_manager ? m_manager->Attrib() : nullptr;
    if (!record)
        return false;
    switch (id) {
    case 1117:
        // Kept beside the record for the ellipse page, which copies it to the height when the
        // circle box is ticked.
        m_width = value;
        record->Common.Width = value;
        return true;
    case 1118: record->Common.Height = value; return true;
    case 1119: record->Thickness = value; return true;
    default: return false;
    }
}

void CDlgChildShapeSize::Load()
{
    const BoxAttribBlock* record = m_manager ? m_manager->Attrib() : nullptr;
    if (!record)
        return;
    // Copied out before the first SetText, because setting a field can come back through Store and
    // write to this same record.
    const float width = record->Common.Width;
    const float height = record->Common.Height;
    const float thickness = record->Thickness;
    m_widthField->SetText(attrib_ui::TwoDecimals(width));
    m_heightField->SetText(attrib_ui::TwoDecimals(height));
    m_thicknessField->SetText(attrib_ui::TwoDecimals(thickness));
    LoadMore();
}

CDlgChildBox::CDlgChildBox(CBoxManager* manager, QWidget* parent) : CDlgChildShapeSize(manager, parent)
{
    m_radiusField = AddField(3, 1106, 32103, 1120);
}

void CDlgChildBox::LoadMore()
{
    if (const BoxAttribBlock* record = m_manager ? m_manager->Attrib() : nullptr)
        m_radiusField->SetText(attrib_ui::TwoDecimals(record->Radius));
}

bool CDlgChildBox::Store(int id, float value)
{
    if (id == 1120 && m_manager && m_manager->Attrib()) {
        m_manager->Attrib()->Radius = value;
        return true;
    }
    return CDlgChildShapeSize::Store(id, value);
}

CDlgChildEllipse::CDlgChildEllipse(CEllipseManager* manager, QWidget* parent) : CDlgChildShapeSize(manager, parent)
{
    m_circle = WithId(new QCheckBox(Lang_Text(kTextCircle), this), 1037);
    Grid()->addWidget(m_circle, 3, 0, 1, 2);
    // Ticking the box with width 25.4 and height 10 puts 25.40 in the height field, whose change
    // signal then stores 25.4 as the height. Unticking only clears the flag and leaves the height
    // as it is.
    connect(m_circle, &QCheckBox::clicked, this, [this](bool on) {
        auto* ellipse = static_cast<CEllipseManager*>(m_manager);
        if (!ellipse || !ellipse->Attrib())
            return;
        // A circle is as high as it is wide; later width changes do not follow.
        if (on)
            m_heightField->SetText(attrib_ui::TwoDecimals(m_width));
        ellipse->SetCircle(on ? 1 : 0);
    });
}

void CDlgChildEllipse::LoadMore()
{
    auto* ellipse = static_cast<CEllipseManager*>(m_manager);
    // setChecked does not emit clicked, so loading a circle does not overwrite its height.
    m_circle->setChecked(ellipse && ellipse->GetCircle() == 1);
}

// Line page

CDlgChildLine::CDlgChildLine(CLineManager* manager, QWidget* parent) : CPropertyPage(parent), m_manager(manager)
{
    auto* column = new QVBoxLayout(this);
    const int pointIds[] = { 1143, 1144, 1145, 1146 };
    const int groupIds[] = { 1092, 1093 };
    const int groupTextIds[] = { 31004, 31005 };
    for (int group = 0; group < 2; ++group) {
        auto* box = WithId(new QGroupBox(Lang_Text(groupTextIds[group]), this), groupIds[group]);
        auto* grid = new QGridLayout(box);
        for (int axis = 0; axis < 2; ++axis) {
            // A reference into m_points, so the next line fills the slot: 0 and 1 are the start's
            // X and Y, 2 and 3 the end's. Load and OnPointChanged count on this order.
            CSpinEditEx*& field = m_points[group * 2 + axis];
            field = MillimetreField(box, pointIds[group * 2 + axis]);
            grid->addWidget(
                attrib_ui::Literal(box, axis == 0 ? QStringLiteral("X:") : QStringLiteral("Y:")), 0, axis * 2);
            grid->addWidget(field, 0, axis * 2 + 1);
            connect(field, &CSpinEditEx::changed, this, &CDlgChildLine::OnPointChanged);
        }
        grid->setColumnStretch(4, 1);
        column->addWidget(box);
    }
    auto* grid = new QGridLayout;
    m_lengthField = MillimetreField(this, 1147);
    m_thicknessField = MillimetreField(this, 1119);
    grid->addWidget(Caption(this, 31006, 1094), 0, 0);
    grid->addWidget(m_lengthField, 0, 1);
    grid->addWidget(Caption(this, 31007, 1095), 1, 0);
    grid->addWidget(m_thicknessField, 1, 1);
    m_dashed = WithId(new QCheckBox(Lang_Text(31009), this), 1037);
    grid->addWidget(m_dashed, 2, 0, 1, 2);
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);
    column->addStretch(1);

    if (const LineAttribBlock* record = m_manager ? m_manager->Attrib() : nullptr) {
        // Taken here so that start, end and length already agree before Load runs; otherwise OK
        // would work from values that do not belong to the line.
        m_startX = record->Common.Left;
        m_startY = record->Common.Top;
        m_endX = m_manager->GetRight();
        m_endY = m_manager->GetBottom();
        m_length = Distance(m_startX, m_startY, m_endX, m_endY);
    }
    // A typed length changes the line only on OK.
    connect(m_lengthField, &CSpinEditEx::changed, this, [this] { m_length = CSpinEditEx::GetFloat(m_lengthField, 2); });
    connect(m_thicknessField, &CSpinEditEx::changed, this, [this] {
        if (m_manager && m_manager->Attrib())
            m_manager->Attrib()->Thickness = CSpinEditEx::GetFloat(m_thicknessField, 2);
    });
    connect(m_dashed, &QCheckBox::clicked, this, [this](bool on) {
        if (m_manager && m_manager->Attrib())
            m_manager->Attrib()->VisualLine = on ? 1 : 0;
    });
}

void CDlgChildLine::Load()
{
    LineAttribBlock* record = m_manager ? m_manager->Attrib() : nullptr;
    if (!record)
        return;
    // Read before any field is set, as SetText can reach OnPointChanged and change the record. The
    // length field is not set here: OnPointChanged fills it, and the last point leaves the final
    // value.
    const float values[] = { record->Common.Left, record->Common.Top, m_manager->GetRight(), m_manager->GetBottom() };
    const float thickness = record->Thickness;
    for (int i = 0; i < 4; ++i)
        m_points[i]->SetText(attrib_ui::TwoDecimals(values[i]));
    m_thicknessField->SetText(attrib_ui::TwoDecimals(thickness));
    m_dashed->setChecked(record->VisualLine != 0);
}

void CDlgChildLine::OnPointChanged(int id)
{
    LineAttribBlock* record = m_manager ? m_manager->Attrib() : nullptr;
    if (!record)
        return;
    // All four fields are read for the length, but only the one named by id is stored, so fields
    // still empty during Load cannot overwrite a coordinate.
    const float values[] = { CSpinEditEx::GetFloat(m_points[0], 2), CSpinEditEx::GetFloat(m_points[1], 2),
        CSpinEditEx::GetFloat(m_points[2], 2), CSpinEditEx::GetFloat(m_points[3], 2) };
    switch (id) {
    case 1143: m_manager->SetLeft(m_startX = values[0]); break;
    case 1144: m_manager->SetTop(m_startY = values[1]); break;
    case 1145:
        m_manager->SetRight(m_endX = values[2]);
        record->Right = m_endX;
        break;
    case 1146:
        m_manager->SetBottom(m_endY = values[3]);
        record->Bottom = m_endY;
        break;
    default: return;
    }
    const float length = Distance(values[0], values[1], values[2], values[3]);
    // The order matters: SetText triggers the handler that puts the rounded text into m_length,
    // and the next line restores the exact value. From (0, 0) to (10, 10) the text is 14.14; kept
    // as the length, it would differ from the distance 14.142136 and OK would pull the end in to
    // about 9.9985 on both axes.
    m_lengthField->SetText(attrib_ui::TwoDecimals(length));
    m_length = length; // the exact distance, not the rounded text
}

// Finds the end in two steps: the line is first stretched or shrunk from its start to the given
// length, then the end is shifted as far as the start was moved. With start (0, 0), end (3, 4) and
// length 10 the distance is 5, so the end becomes (6, 8); a start moved to (2, 1) takes it to (8,
// 9).
LineEnd LineEndAfterOk(
    float startX, float startY, float endX, float endY, float length, bool moved, float movedX, float movedY)
{
    LineEnd end { endX, endY };
    const float distance = Distance(startX, startY, endX, endY);
    // A line without length has no direction to scale along.
    if (length != distance && distance > 0.0f) {
        end.x = startX + length * (endX - startX) / distance;
        end.y = startY + length * (endY - startY) / distance;
    }
    // Without the moved flag, the X and Y of a position page never shown, both 0, would look like
    // a move to the origin.
    if (moved && (movedX != startX || movedY != startY)) {
        end.x = movedX - startX + end.x;
        end.y = movedY - startY + end.y;
    }
    return end;
}

// Dialogs

CShapeAttribDialog::CShapeAttribDialog(AttribEditContext& context, AttribHostKind host, int titleId)
    : CAttribDialog(context), m_host(host)
{
    setWindowTitle(Lang_Text(titleId));
}

void CShapeAttribDialog::AddPages(QWidget* kindPage, int kindTabId, int positionTabId, int generalTabId)
{
    m_positionPage = (new CDlgChildPosition(m_host))->SetOwnerData(m_context.workingCopy);
    m_generalPage = (new CDlgChildNormal(m_host))->SetOwnerData(m_context.workingCopy);
    AddPage(Lang_Text(kindTabId), kindPage);
    AddPage(Lang_Text(positionTabId), m_positionPage);
    AddPage(Lang_Text(generalTabId), m_generalPage);
    SelectTab(0);
}

CDlgLineAttrib::CDlgLineAttrib(AttribEditContext& context)
    : CShapeAttribDialog(context, AttribHostKind::Line, 31000) { }

void CDlgLineAttrib::InitDialog()
{
    m_linePage = new CDlgChildLine(static_cast<CLineManager*>(m_context.workingCopy));
    AddPages(m_linePage, 31001, 31002, 31003);
}

bool CDlgLineAttrib::OnOK()
{
    auto* line = static_cast<CLineManager*>(m_context.workingCopy);
    // InitDialog sets the line page and the position page together, so testing the first also
    // covers the second, which is used below.
    if (!m_linePage || !line || !line->Attrib())
        return true;
    const LineEnd end
        = LineEndAfterOk(m_linePage->StartX(), m_linePage->StartY(), m_linePage->EndX(), m_linePage->EndY(),
            m_linePage->Length(), m_positionPage->PositionEdited(), m_positionPage->X(), m_positionPage->Y());
    if (end.x != line->GetRight() || end.y != line->GetBottom()) {
        line->SetRight(end.x);
        line->SetBottom(end.y);
        line->Attrib()->Right = end.x;
        line->Attrib()->Bottom = end.y;
    }
    return true;
}

CDlgBoxAttrib::CDlgBoxAttrib(AttribEditContext& context) : CShapeAttribDialog(context, AttribHostKind::Box, 32120) { }

// Neither this dialog nor the ellipse's needs a step on OK like the line's: their size fields are
// stored as they are typed.
void CDlgBoxAttrib::InitDialog()
{
    m_boxPage = new CDlgChildBox(static_cast<CBoxManager*>(m_context.workingCopy));
    AddPages(m_boxPage, 32121, 32122, 32123);
}

CDlgEllipseAttrib::CDlgEllipseAttrib(AttribEditContext& context)
    : CShapeAttribDialog(context, AttribHostKind::Ellipse, 32124)
{
}

void CDlgEllipseAttrib::InitDialog()
{
    m_ellipsePage = new CDlgChildEllipse(static_cast<CEllipseManager*>(m_context.workingCopy));
    AddPages(m_ellipsePage, 32125, 32122, 32123);
}
