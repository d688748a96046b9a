/*
 * Edits sheet size, orientation, resolution and print method directly in the page record, and on a
 * second page the corner radius. The size fields are the hub: presets and the down arrow only set
 * their text, and OnFieldChanged moves it into the record when a field reports a change. The up
 * arrow and the orientation buttons write the record themselves. pageSize is emitted when the
 * layout has to follow a new sheet, redraw when a repaint is enough. SetPageAttrib must come
 * before Init, and without a record the handlers leave the page data alone.
 */
#include "print_dialogs/paper_page.h"

#include "platform/vocabra/vocabra.h"
#include "print_dialogs/page_setup_rules.h"
#include "print_dialogs/page_widgets.h"
#include "print_dialogs/printing_texts.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace pellanor;

namespace {
constexpr int kWidthId = 1117;
constexpr int kHeightId = 1118;
constexpr int kNoMinimum = -65535;
constexpr int kUnitMm = 30006;
} // namespace

CDlgChildPage::CDlgChildPage(QWidget* parent) : CPropertyPage(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* sizeBox = WithId(new QGroupBox(Lang_Text(10115), this), 1177);
    auto* sizeGrid = new QGridLayout(sizeBox);
    m_presets = WithId(new QComboBox(sizeBox), 1030);
    sizeGrid->addWidget(m_presets, 0, 0, 1, 2);
    m_width = AddField(sizeBox, sizeGrid, 1, 0, IdLabel(sizeBox, 1115, 10116), kWidthId, kUnitMm, 4);
    m_height = AddField(sizeBox, sizeGrid, 2, 0, IdLabel(sizeBox, 1116, 10117), kHeightId, kUnitMm, 4);
    m_portrait = WithId(new QRadioButton(Lang_Text(10189), sizeBox), 3017);
    m_landscape = WithId(new QRadioButton(Lang_Text(10190), sizeBox), 3016);
    m_rotate = WithId(new QCheckBox(Lang_Text(10197), sizeBox), 1276);
    sizeGrid->addWidget(m_portrait, 0, 2);
    sizeGrid->addWidget(m_landscape, 1, 2);
    sizeGrid->addWidget(m_rotate, 2, 2);
    auto* orientation = new QButtonGroup(this);
    orientation->addButton(m_portrait);
    orientation->addButton(m_landscape);
    column->addWidget(sizeBox);

    auto* lower = new QHBoxLayout;
    auto* dpiBox = WithId(new QGroupBox(Lang_Text(10118), this), 1178);
    auto* dpiLayout = new QVBoxLayout(dpiBox);
    m_dpi = WithId(new QComboBox(dpiBox), 1031);
    dpiLayout->addWidget(m_dpi);
    lower->addWidget(dpiBox);
    auto* wayBox = WithId(new QGroupBox(Lang_Text(kTextPrintMethod), this), 1179);
    auto* wayLayout = new QVBoxLayout(wayBox);
    m_printWay = WithId(new QComboBox(wayBox), 1032);
    wayLayout->addWidget(m_printWay);
    lower->addWidget(wayBox);
    column->addLayout(lower);

    m_twoPart = WithId(new QCheckBox(Lang_Text(40185), this), 1038);
    m_applyAll = WithId(new QCheckBox(Lang_Text(40186), this), 1037);
    column->addWidget(m_twoPart);
    column->addWidget(m_applyAll);
    // Both boxes start hidden; OnTwoPartClicked shows or hides the apply-to-all box.
    m_twoPart->hide();
    m_applyAll->hide();
    column->addStretch(1);

    connect(m_width, &CSpinEditEx::changed, this, &CDlgChildPage::OnFieldChanged);
    connect(m_height, &CSpinEditEx::changed, this, &CDlgChildPage::OnFieldChanged);
    connect(m_width, &CSpinEditEx::spinUp, this, &CDlgChildPage::OnSpinUp);
    connect(m_height, &CSpinEditEx::spinUp, this, &CDlgChildPage::OnSpinUp);
    connect(m_width, &CSpinEditEx::spinDown, this, &CDlgChildPage::OnSpinDown);
    connect(m_height, &CSpinEditEx::spinDown, this, &CDlgChildPage::OnSpinDown);
    connect(m_landscape, &QRadioButton::clicked, this, &CDlgChildPage::OnLandscape);
    connect(m_portrait, &QRadioButton::clicked, this, &CDlgChildPage::OnPortrait);
    // A choice checked without a click (an assistive tool's toggle) counts
    // as well; a click that checks it runs the choice once more, which
    // changes nothing further.
    connect(m_landscape, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked && m_orientation != 1)
            OnLandscape();
    });
    connect(m_portrait, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked && m_orientation != 0)
            OnPortrait();
    });
    // clicked is emitted for the user's clicks but not for setChecked, so loading the box in Init
    // does not write to the record. The other check boxes rely on this too.
    connect(m_rotate, &QCheckBox::clicked, this, [this](bool ticked) {
        if (m_page)
            m_page->Rotate180 = ticked ? 1 : 0;
    });
    // activated reports only a choice by the user. Filling the lists and setting their index in
    // Init therefore neither resets the size nor replaces a stored DPI.
    connect(m_presets, &QComboBox::activated, this, &CDlgChildPage::OnPresetChosen);
    connect(m_dpi, &QComboBox::activated, this, [this](int index) {
        if (m_page)
            m_page->DPI = DpiOfIndex(index);
    });
    connect(m_printWay, &QComboBox::activated, this, [this](int index) {
        if (m_page)
            m_page->PrintWay = index == 1 ? 1 : 0;
    });
    connect(m_applyAll, &QCheckBox::clicked, this, [this](bool ticked) { m_applyToAll = ticked ? 1 : 0; });
    connect(m_twoPart, &QCheckBox::clicked, this, &CDlgChildPage::OnTwoPartClicked);
}

void CDlgChildPage::Init()
{
    if (!m_page)
        return;
    PageAttribBlock& page = *m_page;
    // This has to be set before the buttons are checked: setChecked emits toggled, and the
    // handlers there would otherwise run OnPortrait or OnLandscape and overwrite the record from
    // fields not yet filled. A PageDir other than 0 counts as landscape.
    m_orientation = page.PageDir == 0 ? 0 : 1;
    m_portrait->setChecked(m_orientation == 0);
    m_landscape->setChecked(m_orientation == 1);
    m_rotate->setChecked(page.Rotate180 != 0);
    // Clearing first lets Init run again without doubling the entries; the other two lists do the
    // same.
    m_dpi->clear();
    m_dpi->addItems({ QStringLiteral("200DPI"), QStringLiteral("300DPI"), QStringLiteral("600DPI") });
    m_width->SetText(QString::asprintf("%0.1f", page.LabelSizeWidth));
    m_height->SetText(QString::asprintf("%0.1f", page.LabelSizeHeight));
    // Shows the stored flag only. m_twoPartEdit and m_applyToAll change on a click, so they tell
    // what the user did in this dialog, not what the record held.
    m_twoPart->setChecked(page.TwoPart != 0);
    // A stored 203 shows as 200DPI, but the record keeps 203 until the user picks an entry.
    m_dpi->setCurrentIndex(DpiIndex(page.DPI));

    m_presets->clear();
    m_presets->addItems(PaperPresets());
    m_presets->addItem(Lang_Text(30007));
    // The casts drop the fraction, so a sheet of 60.4 by 40.2 selects 60×40. A size without a
    // preset selects the last entry, the custom one, and only then can the fields be typed in.
    const int preset = PaperPresetIndex(static_cast<int>(page.LabelSizeWidth), static_cast<int>(page.LabelSizeHeight));
    m_presets->setCurrentIndex(preset >= 0 ? preset : m_presets->count() - 1);
    m_width->EnableInput(preset < 0);
    m_height->EnableInput(preset < 0);

    m_printWay->clear();
    m_printWay->addItems({ Lang_Text(10158), Lang_Text(10159) });
    m_printWay->setCurrentIndex(page.PrintWay == 1 ? 1 : 0);
    m_width->SetFocus();
}

void CDlgChildPage::SetFieldText(CSpinEditEx* field, const QString& text)
{
    field->SetText(text);
}

void CDlgChildPage::OnFieldChanged(int id)
{
    if (!m_page)
        return;
    PageAttribBlock& page = *m_page;
    const bool isWidth = id == kWidthId;
    CSpinEditEx* field = isWidth ? m_width : m_height;
    const int value = CSpinEditEx::GetInt(field, kNoMinimum);
    float& sheet = isWidth ? page.LabelSizeWidth : page.LabelSizeHeight;
    // Stops here when the record already has this size, so setting a field to its current value
    // does not start another layout run.
    if (static_cast<float>(value) == sheet)
        return;
    float& paper = isWidth ? page.PageSizeWidthPI : page.PageSizeHeightPI;
    // Sheet, paper and cell all take the new value. The cell size is only a start; the layout run
    // set off by pageSize works it out again from rows, columns and margins.
    sheet = paper = static_cast<float>(value);
    (isWidth ? page.PageSizeWidth : page.PageSizeHeight) = static_cast<float>(value);
    // The long side across the head is held to the widest paper.
    const int acrossDir = isWidth ? 1 : 0;
    // Applies to the width in landscape and the height in portrait. An entry of 180 puts 115 in
    // the field and in the paper size.
    if (page.PageDir == acrossDir && value >= kWidestPaper) {
        SetFieldText(field, QStringLiteral("115"));
        paper = kWidestPaper;
    }
    // Emitted last, because the listener reads the record and not just these two numbers.
    emit pageSize(static_cast<int>(page.LabelSizeWidth), static_cast<int>(page.LabelSizeHeight));
}

void CDlgChildPage::OnSpinUp(int id)
{
    if (!m_page)
        return;
    PageAttribBlock& page = *m_page;
    const bool isWidth = id == kWidthId;
    CSpinEditEx* field = isWidth ? m_width : m_height;
    const int value = CSpinEditEx::GetInt(field, kNoMinimum) + 1;
    SetFieldText(field, QString::asprintf("%f", static_cast<double>(value)));
    float& sheet = isWidth ? page.LabelSizeWidth : page.LabelSizeHeight;
    float& cell = isWidth ? page.PageSizeWidth : page.PageSizeHeight;
    float& paper = isWidth ? page.PageSizeWidthPI : page.PageSizeHeightPI;
    sheet = cell = paper = static_cast<float>(value);
    // The record may hold a direction other than 0 or 1; m_orientation is always one of the two,
    // which the comparison below depends on.
    page.PageDir = m_orientation;
    const int alongDir = isWidth ? 0 : 1;
    // Applies to the width in portrait and the height in landscape. Paper and sheet can part here:
    // a step from 109 to 110 leaves the paper at 110 while sheet and cell are cut to 108. At 115
    // or more the field and the paper are held at 115 as well.
    if (page.PageDir == alongDir) {
        if (value >= kWidestPaper) {
            SetFieldText(field, QStringLiteral("115"));
            paper = kWidestPaper;
        }
        if (value > kWidestPrintedLabel)
            sheet = cell = kWidestPrintedLabel;
    }
    emit redraw();
}

void CDlgChildPage::OnSpinDown(int id)
{
    CSpinEditEx* field = id == kWidthId ? m_width : m_height;
    // Only the text changes here; the record and the layout follow through OnFieldChanged once the
    // field reports the change.
    SetFieldText(field, QString::asprintf("%f", static_cast<double>(CSpinEditEx::GetInt(field, kNoMinimum) - 1)));
}

void CDlgChildPage::OnLandscape()
{
    if (!m_page)
        return;
    PageAttribBlock& page = *m_page;
    m_orientation = 1;
    // The direction goes into the record before any field text is set, because OnFieldChanged
    // compares it to decide which side is limited.
    page.PageDir = 1;
    const int width = CSpinEditEx::GetInt(m_width, kNoMinimum);
    const int height = CSpinEditEx::GetInt(m_height, kNoMinimum);
    page.LabelSizeHeight = page.PageSizeHeight = page.PageSizeHeightPI = static_cast<float>(height);
    page.LabelSizeWidth = page.PageSizeWidth = static_cast<float>(width);
    // Landscape limits the width, portrait the height. The sheet is assigned first, and this step
    // itself cuts only the field text and the paper size.
    if (width >= kWidestPaper) {
        SetFieldText(m_width, QStringLiteral("115"));
        page.PageSizeWidthPI = kWidestPaper;
    }
    emit redraw();
}

void CDlgChildPage::OnPortrait()
{
    if (!m_page)
        return;
    PageAttribBlock& page = *m_page;
    m_orientation = 0;
    page.PageDir = 0;
    const int width = CSpinEditEx::GetInt(m_width, kNoMinimum);
    const int height = CSpinEditEx::GetInt(m_height, kNoMinimum);
    page.LabelSizeWidth = page.PageSizeWidth = page.PageSizeWidthPI = static_cast<float>(width);
    // The cell height stays: the layout page owns it.
    page.LabelSizeHeight = page.PageSizeHeightPI = static_cast<float>(height);
    if (height >= kWidestPaper) {
        SetFieldText(m_height, QStringLiteral("115"));
        page.PageSizeHeightPI = kWidestPaper;
    }
    emit redraw();
}

void CDlgChildPage::OnPresetChosen(int index)
{
    // The custom entry stands after the 14 presets, at index 14. It unlocks both fields and offers
    // 72 by 76 as a starting size.
    if (index == m_presets->count() - 1) {
        m_width->EnableInput(true);
        m_height->EnableInput(true);
        SetFieldText(m_width, QStringLiteral("72"));
        m_width->SetFocus();
        SetFieldText(m_height, QStringLiteral("76"));
        return;
    }
    QString width;
    QString height;
    // A text without × leaves the fields as they were, neither locked nor changed.
    if (!SplitPaperPreset(m_presets->itemText(index).left(100), width, height))
        return;
    // A preset locks the fields so that their numbers keep matching the chosen entry.
    m_width->EnableInput(false);
    SetFieldText(m_width, width);
    m_height->EnableInput(false);
    SetFieldText(m_height, height);
}

void CDlgChildPage::OnTwoPartClicked(bool ticked)
{
    if (m_page)
        m_page->TwoPart = ticked ? 1 : 0;
    // Ticking two-part also turns on apply-to-all; a later click in that box replaces the value
    // with the box's own state. Unticking clears both flags, even if apply-to-all had been ticked
    // by hand.
    m_applyToAll = ticked ? 1 : 0;
    m_twoPartEdit = ticked ? 1 : 0;
    m_applyAll->setVisible(ticked);
}

CDlgChildShape::CDlgChildShape(QWidget* parent) : CPropertyPage(parent)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(WithId(new QRadioButton(Lang_Text(10137), this), 1016), 0, 0);
    grid->addWidget(WithId(new QRadioButton(Lang_Text(10138), this), 1017), 1, 0);
    grid->addWidget(WithId(new QRadioButton(Lang_Text(10139), this), 1018), 2, 0);
    grid->addWidget(WithId(new QCheckBox(Lang_Text(10141), this), 1037), 3, 0);
    m_radius = AddField(this, grid, 4, 0, IdLabel(this, 1192, 10140), 1172, kUnitMm, 2);
    connect(m_radius, &CSpinEditEx::changed, this, [this] {
        // The record takes the radius as the field shows it, so the one decimal written by Init
        // also limits what is stored once the field reports a change: 2.37 becomes 2.4.
        if (m_page)
            m_page->Radius = CSpinEditEx::GetFloat(m_radius, 1);
    });
}

void CDlgChildShape::Init()
{
    if (m_page)
        m_radius->SetText(QString::asprintf("%0.1f", static_cast<double>(m_page->Radius)));
}
