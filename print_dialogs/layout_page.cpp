/*
 * Edits the sheet layout in the page record: rows, columns, margins, cell size and gaps. The
 * kFields table drives both the building and the lookup of the number fields. A changed field is
 * written to the record, RecalculateLayout works on the record, and the results go back into the
 * fields; m_ready is 0 during that refill so that it does not start another round. m_autoSize and
 * m_autoGap decide which fields take input. Until m_page is set, nothing is loaded, stored or
 * recalculated; Load then fills the page.
 */
#include "print_dialogs/layout_page.h"

#include "platform/vocabra/vocabra.h"
#include "print_dialogs/page_setup_rules.h"
#include "print_dialogs/page_widgets.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace pellanor;

namespace {
constexpr int kRowsId = 1163;
constexpr int kColsId = 1164;
constexpr int kCellWidthId = 1117;
constexpr int kCellHeightId = 1118;
constexpr int kRowsSpaceId = 1119;
constexpr int kColsSpaceId = 1120;
constexpr int kTopId = 1165;
constexpr int kBottomId = 1166;
constexpr int kLeftId = 1167;
constexpr int kRightId = 1168;

// Ties a field's control to its caption, to the change code handed to RecalculateLayout, and to
// the range for stepping. The minimum and maximum are applied by StepField only; typed text does
// not pass through them.
struct LayoutField {
    int id;
    int captionId;
    int captionTextId;
    int change;
    int minimum;
    int maximum;
};

// In the order of the page's fields.
constexpr LayoutField kFields[] = {
    { kRowsId, 1182, 10123, LAYOUT_ROWS, kMinCells, kMaxCells },
    { kColsId, 1183, 10124, LAYOUT_COLS, kMinCells, kMaxCells },
    { kTopId, 1184, 10125, LAYOUT_TOP, 0, 2000 },
    { kBottomId, 1185, 10126, LAYOUT_BOTTOM, 0, 2000 },
    { kLeftId, 1186, 10127, LAYOUT_LEFT, 0, 2000 },
    { kRightId, 1187, 10128, LAYOUT_RIGHT, 0, 2000 },
    { kCellWidthId, 1188, 10129, LAYOUT_CELL_WIDTH, 0, 2000 },
    { kCellHeightId, 1189, 10130, LAYOUT_CELL_HEIGHT, 0, 2000 },
    { kRowsSpaceId, 1174, 10132, LAYOUT_ROWS_SPACE, 0, 2000 },
    { kColsSpaceId, 1175, 10131, LAYOUT_COLS_SPACE, 0, 2000 },
};

const LayoutField* FindField(int id)
{
    for (const LayoutField& field : kFields)
        if (field.id == id)
            return &field;
    return nullptr;
}

// A field's position in kFields is also its index in m_fields, because the constructor fills both
// in the same order.
int FieldIndex(int id)
{
    const LayoutField* field = FindField(id);
    return field ? static_cast<int>(field - kFields) : -1;
}
} // namespace

CDlgChildPageLayout::CDlgChildPageLayout(QWidget* parent) : CPropertyPage(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* cellsBox = WithId(new QGroupBox(Lang_Text(10119), this), 1179);
    auto* cellsGrid = new QGridLayout(cellsBox);
    auto* marginBox = WithId(new QGroupBox(Lang_Text(10120), this), 1180);
    auto* marginGrid = new QGridLayout(marginBox);
    m_cellGroup = WithId(new QGroupBox(Lang_Text(10121), this), 1181);
    auto* cellGrid = new QGridLayout(m_cellGroup);
    m_gapGroup = WithId(new QGroupBox(Lang_Text(10122), this), 1173);
    auto* gapGrid = new QGridLayout(m_gapGroup);

    // These two lists run parallel to kFields, entry by entry. Moving or adding a row there needs
    // the same change here, in the loop's count and in its index limits.
    QGroupBox* boxes[] = { cellsBox, cellsBox, marginBox, marginBox, marginBox, marginBox, m_cellGroup, m_cellGroup,
        m_gapGroup, m_gapGroup };
    QGridLayout* grids[] = { cellsGrid, cellsGrid, marginGrid, marginGrid, marginGrid, marginGrid, cellGrid, cellGrid,
        gapGrid, gapGrid };
    int rowOf[4] = {};
    for (int i = 0; i < 10; ++i) {
        const LayoutField& spec = kFields[i];
        const int unit = (spec.id == kRowsId || spec.id == kColsId) ? 0 : 30006;
        const int mode = unit ? 2 : 4;
        // Entries 0-1 go to the cell counts, 2-5 to the margins, 6-7 to the cell size and 8-9 to
        // the gaps. The right margin, entry 5, lands in row (5 - 2) / 2 = 1 and column 1 * 2 = 2;
        // the other grids just count their rows up.
        const int grid = i < 2 ? 0 : i < 6 ? 1 : i < 8 ? 2 : 3;
        // The margins sit two by two.
        const int row = grid == 1 ? (i - 2) / 2 : rowOf[grid]++;
        const int col = grid == 1 ? ((i - 2) % 2) * 2 : 0;
        m_fields[static_cast<std::size_t>(i)] = AddField(
            boxes[i], grids[i], row, col, IdLabel(boxes[i], spec.captionId, spec.captionTextId), spec.id, unit, mode);
    }
    m_sizeByHand = WithId(new QCheckBox(Lang_Text(10133), m_cellGroup), 1169);
    // Rows 0 and 1 were taken by the two size fields in the loop; the gap box below is arranged
    // likewise.
    cellGrid->addWidget(m_sizeByHand, 2, 0, 1, 2);
    m_gapByHand = WithId(new QCheckBox(Lang_Text(10134), m_gapGroup), 1170);
    gapGrid->addWidget(m_gapByHand, 2, 0, 1, 2);
    top->addWidget(cellsBox);
    top->addWidget(marginBox, 1);
    column->addLayout(top);
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_gapGroup);
    lower->addWidget(m_cellGroup);
    lower->addStretch(1);
    column->addLayout(lower);
    m_individual = WithId(new QCheckBox(Lang_Text(40215), this), 1037);
    column->addWidget(m_individual);
    column->addStretch(1);

    // The cell size follows from the rest: its group is never shown.
    m_cellGroup->hide();
    // Hidden only to begin with: UpdateEnabling shows the gaps once the sheet has more than one
    // cell.
    m_gapGroup->hide();
    Field(kRowsSpaceId)->EnableInput(true);
    Field(kColsSpaceId)->EnableInput(true);
    Field(kCellWidthId)->EnableInput(m_autoSize == 0);
    Field(kCellHeightId)->EnableInput(m_autoSize == 0);
    m_sizeByHand->setChecked(m_autoSize == 0);
    m_gapByHand->setChecked(m_autoGap == 0);

    for (CSpinEditEx* field : m_fields) {
        connect(field, &CSpinEditEx::changed, this, &CDlgChildPageLayout::OnFieldChanged);
        connect(field, &CSpinEditEx::spinUp, this, [this](int id) { StepField(id, 1); });
        connect(field, &CSpinEditEx::spinDown, this, [this](int id) { StepField(id, -1); });
    }
    // clicked comes from the user's action only, so the setChecked calls in this class do not run
    // these handlers. The flag is the reverse of the tick: size by hand means m_autoSize is 0.
    connect(m_sizeByHand, &QCheckBox::clicked, this, [this](bool ticked) {
        m_autoSize = ticked ? 0 : 1;
        Field(kCellWidthId)->EnableInput(ticked);
        Field(kCellHeightId)->EnableInput(ticked);
    });
    connect(m_gapByHand, &QCheckBox::clicked, this, &CDlgChildPageLayout::OnGapByHand);
    connect(m_individual, &QCheckBox::clicked, this, [this](bool ticked) {
        if (m_page)
            m_page->MultiLabel = ticked ? 1 : 0;
    });
}

// Null for an id outside kFields. Callers here use the result unchecked, so they must pass ids
// from that table.
CSpinEditEx* CDlgChildPageLayout::Field(int controlId) const
{
    const int index = FieldIndex(controlId);
    return index < 0 ? nullptr : m_fields[static_cast<std::size_t>(index)];
}

// Needs m_page to be set. Null marks the row and column counts, which the callers handle apart
// from the float values.
float* CDlgChildPageLayout::RecordField(int id) const
{
    PageAttribBlock& page = *m_page;
    switch (id) {
    case kTopId: return &page.TopDis;
    case kBottomId: return &page.BottomDis;
    case kLeftId: return &page.LeftDis;
    case kRightId: return &page.RightDis;
    case kCellWidthId: return &page.PageSizeWidth;
    case kCellHeightId: return &page.PageSizeHeight;
    case kRowsSpaceId: return &page.RowsSpace;
    case kColsSpaceId: return &page.ColsSpace;
    default: return nullptr;
    }
}

void CDlgChildPageLayout::Load()
{
    if (!m_page)
        return;
    // With m_ready at 0 the fields are filled without a recalculation, so loading alone does not
    // run RecalculateLayout on the record.
    m_ready = 0;
    LoadFields();
    m_ready = 1;
    UpdateEnabling();
}

void CDlgChildPageLayout::LoadFields()
{
    LoadFields(false);
}

// With m_ready at 1 this also recalculates, and Recalculate calls back here with m_ready at 0, so
// the nesting ends after one level.
void CDlgChildPageLayout::LoadFields(bool keepMatching)
{
    if (!m_page)
        return;
    // After a recalculation a field that already reads as its value keeps
    // its text, so that typing in it is not disturbed.
    auto show = [keepMatching](CSpinEditEx* field, const QString& text, float value) {
        // Fields show one decimal. If 12.34 is typed and the record holds the same value, the text
        // stays; without this test it would turn into "12.3" under the user's cursor.
        if (!keepMatching || spin_text::ToFloat(spin_text::ReadableText(field->GetText())) != value)
            field->SetText(text);
    };
    show(Field(kRowsId), QString::number(m_page->Rows), static_cast<float>(m_page->Rows));
    show(Field(kColsId), QString::number(m_page->Cols), static_cast<float>(m_page->Cols));
    // Rows and columns have no float in the record, so the loop passes over them; they were shown
    // above as whole numbers.
    for (const LayoutField& spec : kFields)
        if (float* value = RecordField(spec.id))
            show(Field(spec.id), QString::asprintf("%0.1f", static_cast<double>(*value)), *value);
    m_individual->setChecked(m_page->MultiLabel != 0);
    if (m_ready == 1) {
        UpdateEnabling();
        Recalculate(LAYOUT_LOAD);
    }
}

// Works on the record in place, then refills only the fields that no longer match it. m_ready is 0
// meanwhile, or the new texts could come back through OnFieldChanged and recalculate again. It is
// 1 afterwards, whatever it was before.
void CDlgChildPageLayout::Recalculate(int change)
{
    if (!m_page)
        return;
    RecalculateLayout(*m_page, m_autoSize == 1, m_autoGap == 1, change);
    m_ready = 0;
    LoadFields(true);
    m_ready = 1;
    emit redraw();
}

void CDlgChildPageLayout::UpdateEnabling()
{
    if (!m_page)
        return;
    const bool single = m_page->Cols == 1 && m_page->Rows == 1;
    m_gapGroup->setVisible(!single);
    auto enable = [this](int id, bool on) { Field(id)->EnableInput(on); };
    const bool byHand = m_autoSize == 0;
    enable(kCellWidthId, byHand);
    enable(kCellHeightId, byHand);
    // A single cell has no gaps. Either the cell size is typed and the bottom and right margins
    // are locked, or the other way round.
    if (single) {
        enable(kBottomId, !byHand);
        enable(kRightId, !byHand);
        return;
    }
    // With automatic gaps, the gap fields are locked and the bottom and right margins take input,
    // whatever m_autoSize says.
    if (m_autoGap == 1) {
        enable(kRowsSpaceId, false);
        enable(kColsSpaceId, false);
        enable(kBottomId, true);
        enable(kRightId, true);
        return;
    }
    enable(kRowsSpaceId, true);
    enable(kColsSpaceId, true);
    enable(kBottomId, !byHand);
    enable(kRightId, !byHand);
    // On a sheet of 1 row and 3 columns there is no gap between rows to type, so that field is
    // locked while the column gap stays open.
    if (byHand) {
        if (m_page->Rows == 1)
            enable(kRowsSpaceId, false);
        if (m_page->Cols == 1)
            enable(kColsSpaceId, false);
    }
}

void CDlgChildPageLayout::OnFieldChanged(int id)
{
    if (!m_page)
        return;
    const LayoutField* spec = FindField(id);
    if (!spec)
        return;
    // Rows and columns are the only entries of kFields without a float in the record. Once they
    // are handled here, the other branch can use RecordField without a null test.
    if (id == kRowsId || id == kColsId) {
        // No sheet has fewer than one or more than 200 cells a side.
        const int count = ClampCellCount(CSpinEditEx::GetInt(Field(id), -65535));
        (id == kRowsId ? m_page->Rows : m_page->Cols) = count;
        m_gapGroup->setVisible(m_page->Rows > 1 || m_page->Cols > 1);
    } else {
        *RecordField(id) = CSpinEditEx::GetFloat(Field(id), 1);
    }
    // The record has been updated even when m_ready is 0; only the recalculation is held back
    // during a refill.
    if (m_ready == 1)
        Recalculate(spec->change);
}

void CDlgChildPageLayout::StepField(int id, int delta)
{
    const LayoutField* spec = FindField(id);
    if (!m_page || !spec)
        return;
    // Steps count from the whole part: "12.7" goes up to 13 and down to 11. Text that is not a
    // number reads as 0. The value is bounded before the cast because converting a double outside
    // int's range is undefined.
    const double typed = std::clamp(std::trunc(Field(id)->GetText().toDouble()), -1e6, 1e6);
    const int value = std::clamp(static_cast<int>(typed) + delta, spec->minimum, spec->maximum);
    Field(id)->SetText(QString::number(value));
    // Stores the stepped value directly, so the record does not depend on the field reporting its
    // new text.
    if (float* field = RecordField(id))
        *field = static_cast<float>(value);
    else
        (id == kRowsId ? m_page->Rows : m_page->Cols) = value;
}

void CDlgChildPageLayout::OnGapByHand(bool ticked)
{
    m_autoGap = ticked ? 0 : 1;
    Field(kRowsSpaceId)->EnableInput(m_autoSize == 0);
    Field(kColsSpaceId)->EnableInput(m_autoSize == 0);
    if (m_autoGap == 1) {
        Field(kRowsSpaceId)->SetText(QStringLiteral("0"));
        Field(kColsSpaceId)->SetText(QStringLiteral("0"));
    }
    // With a page set and m_ready at 1, this runs UpdateEnabling, which on a sheet of several
    // cells replaces the input states set above, and recalculates once as a load. The call after
    // it recalculates again for the gap change itself.
    LoadFields();
    Recalculate(LAYOUT_GAP_CHECK);
}
