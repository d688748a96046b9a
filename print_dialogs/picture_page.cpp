/*
 * Edits the picture settings of a page record in place: ticks, typed values and spin steps go
 * straight into the PageAttribBlock that SetPageAttrib handed over. Init copies the record into
 * the controls, and from then on the handlers write single values back. The twelve number fields
 * share one index order across kFields, m_fields and RecordField, which is how a control id leads
 * to the right float. Chosen files are loaded whole into the PagePictureSet, and their byte counts
 * go into the matching size fields of the record. Until a record is set, Init and the handlers do
 * nothing.
 */
#include "print_dialogs/picture_page.h"

#include "common/app_folder.h"
#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/page_widgets.h"
#include "print_dialogs/printing_texts.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace pellanor;

namespace {
// One row per number field. A margin has -65535 as its typed minimum while the arrows stop at
// -2000; for border widths and heights both limits are 1.
struct PictureField {
    int id;
    int captionId;
    int captionTextId;
    int minimum; // smallest value typed
    int spinMinimum;
};

// In the order of the page's fields.
constexpr PictureField kFields[] = {
    { 1222, 1218, 40189, -65535, -2000 },
    { 1223, 1219, 40190, -65535, -2000 },
    { 1224, 1220, 40191, -65535, -2000 },
    { 1225, 1221, 40192, -65535, -2000 },
    { 1229, 1228, 40189, -65535, -2000 },
    { 1234, 1233, 40190, -65535, -2000 },
    { 1239, 1238, kTextTopMargin, -65535, -2000 },
    { 1244, 1243, kTextBottomMargin, -65535, -2000 },
    { 1231, 1230, 40201, 1, 1 },
    { 1236, 1235, 40202, 1, 1 },
    { 1241, 1240, kTextHeight, 1, 1 },
    { 1246, 1245, kTextHeight, 1, 1 },
};
// Upper end for the arrows alone; OnFieldChanged passes no maximum for typed values.
constexpr int kSpinMaximum = 2000;
// Both border id tables run left, right, top, bottom, the same order as the flag arrays below and
// picture slots 1 to 4.
constexpr int kBorderIds[4] = { 1037, 1038, 1039, 1040 };
constexpr int kBorderButtonIds[4] = { 1227, 1232, 1237, 1242 };

// Searches the table for a control id. The result is -1 for an unknown id, so callers test it
// before indexing m_fields or the record.
int FieldIndex(int id)
{
    for (int i = 0; i < 12; ++i)
        if (kFields[i].id == id)
            return i;
    return -1;
}

// The text is looked up on the first call and kept, so later calls return a reference to the same
// string.
const QString& PictureFilter()
{
    static const QString filter = Lang_Text(kTextPagePictureFilter);
    return filter;
}
} // namespace

namespace pellanor {

bool ReadPictureFile(const QString& path, std::vector<std::uint8_t>& slot)
{
    const QFileInfo info(path);
    // The upper limit matters because ChoosePicture stores the byte count in a 32-bit signed
    // field. An empty file is refused since an empty slot stands for no picture.
    if (!info.isFile() || info.size() <= 0 || info.size() > std::numeric_limits<std::int32_t>::max())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The bytes go into a local buffer first, so a failed or short read leaves the caller's slot
    // as it was.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.size()));
    const qint64 read = file.read(reinterpret_cast<char*>(bytes.data()), info.size());
    if (read != info.size())
        return false;
    slot.swap(bytes);
    return true;
}

} // namespace pellanor

CDlgChildPagePattern::CDlgChildPagePattern(QWidget* parent) : CPropertyPage(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* backgroundBox = WithId(new QGroupBox(Lang_Text(40187), this), 1217);
    auto* backgroundGrid = new QGridLayout(backgroundBox);
    m_haveBackground = WithId(new QCheckBox(Lang_Text(40188), backgroundBox), 1041);
    m_chooseBackground = WithId(new QPushButton(Lang_Text(40196), backgroundBox), 1157);
    m_notPrint = WithId(new QCheckBox(Lang_Text(40216), backgroundBox), 1265);
    backgroundGrid->addWidget(m_haveBackground, 0, 0, 1, 2);
    backgroundGrid->addWidget(m_chooseBackground, 0, 2, 1, 2);
    backgroundGrid->addWidget(m_notPrint, 1, 0, 1, 2);
    column->addWidget(backgroundBox);

    // The border section is kept for the record's sake but not shown.
    auto* borderBox = WithId(new QGroupBox(Lang_Text(40050), this), 1226);
    auto* borderGrid = new QGridLayout(borderBox);
    const int borderTexts[4] = { 40051, 40052, kTextTop, kTextBottom };
    for (int b = 0; b < 4; ++b) {
        m_haveBorder[static_cast<std::size_t>(b)]
            = WithId(new QCheckBox(Lang_Text(borderTexts[b]), borderBox), kBorderIds[b]);
        const QString choose = b < 2 ? Lang_Text(40196) : Lang_Text(kTextChoose);
        m_chooseBorder[static_cast<std::size_t>(b)] = WithId(new QPushButton(choose, borderBox), kBorderButtonIds[b]);
        borderGrid->addWidget(m_haveBorder[static_cast<std::size_t>(b)], b, 0);
        borderGrid->addWidget(m_chooseBorder[static_cast<std::size_t>(b)], b, 5);
    }
    // Fields 0 to 3 are the background margins, two to a row below the ticks: field 3 lands in row
    // 3, column 2. Fields 4 to 7 (border margins) and 8 to 11 (border widths and heights) fill one
    // row per border, so field 9 lands in row 1, column 3, beside the right border's tick.
    for (int i = 0; i < 12; ++i) {
        const PictureField& spec = kFields[i];
        QWidget* box = i < 4 ? static_cast<QWidget*>(backgroundBox) : borderBox;
        QGridLayout* grid = i < 4 ? backgroundGrid : borderGrid;
        QLabel* caption = IdLabel(box, spec.captionId, spec.captionTextId);
        const int row = i < 4 ? 2 + i / 2 : (i - 4) % 4;
        const int col = i < 4 ? (i % 2) * 2 : (i < 8 ? 1 : 3);
        m_fields[static_cast<std::size_t>(i)] = AddField(box, grid, row, col, caption, spec.id, 30006, 2);
    }
    column->addWidget(borderBox);
    // Hiding the box leaves its controls alive, so Init and the handlers can still index all
    // twelve fields and four borders.
    borderBox->hide();
    column->addStretch(1);

    // The clicked signal comes from the user's clicks and not from setChecked, which is why Init
    // calls the handlers itself after setting the ticks.
    connect(m_haveBackground, &QCheckBox::clicked, this, &CDlgChildPagePattern::OnHaveBackground);
    connect(m_notPrint, &QCheckBox::clicked, this, [this](bool ticked) {
        if (m_page)
            m_page->NotPrintBackgroundImage = ticked ? 1 : 0;
    });
    connect(m_chooseBackground, &QPushButton::clicked, this, [this] { ChoosePicture(0); });
    for (int b = 0; b < 4; ++b) {
        connect(m_haveBorder[static_cast<std::size_t>(b)], &QCheckBox::clicked, this,
            [this, b](bool ticked) { OnHaveBorder(b, ticked); });
        connect(m_chooseBorder[static_cast<std::size_t>(b)], &QPushButton::clicked, this,
            [this, b] { ChoosePicture(b + 1); });
    }
    for (CSpinEditEx* field : m_fields) {
        connect(field, &CSpinEditEx::changed, this, &CDlgChildPagePattern::OnFieldChanged);
        connect(field, &CSpinEditEx::spinUp, this, [this](int id) { StepField(id, 1); });
        connect(field, &CSpinEditEx::spinDown, this, [this](int id) { StepField(id, -1); });
    }
}

// Only the pointers are kept, so both objects must outlive their use here. With null pictures the
// fields still work, but ChoosePicture returns at once.
void CDlgChildPagePattern::SetPageAttrib(PageAttribBlock* page, PagePictureSet* pictures)
{
    m_page = page;
    m_pictures = pictures;
}

CSpinEditEx* CDlgChildPagePattern::Field(int controlId) const
{
    const int index = FieldIndex(controlId);
    return index < 0 ? nullptr : m_fields[static_cast<std::size_t>(index)];
}

// Gives the address of a float inside the record, so writing through it changes the record
// directly. It dereferences m_page unchecked: callers make sure a record is set and the index is 0
// to 11. The array must keep the order of kFields.
float* CDlgChildPagePattern::RecordField(int index) const
{
    PageAttribBlock& p = *m_page;
    float* fields[12] = { &p.BkImageLeftMargin, &p.BkImageRightMargin, &p.BkImageTopMargin, &p.BkImageBottomMargin,
        &p.LeftLaceMargin, &p.RightLaceMargin, &p.TopLaceMargin, &p.BottomLaceMargin, &p.LeftLaceWidth,
        &p.RightLaceWidth, &p.TopLaceHeight, &p.BottomLaceHeight };
    return fields[index];
}

void CDlgChildPagePattern::Init()
{
    if (!m_page)
        return;
    m_haveBackground->setChecked(m_page->HaveBackgroundImage != 0);
    OnHaveBackground(m_haveBackground->isChecked());
    const std::int32_t have[4]
        = { m_page->HaveLeftLace, m_page->HaveRightLace, m_page->HaveTopLace, m_page->HaveBottomLace };
    for (int b = 0; b < 4; ++b) {
        m_haveBorder[static_cast<std::size_t>(b)]->setChecked(have[b] != 0);
        OnHaveBorder(b, have[b] != 0);
    }
    m_notPrint->setChecked(m_page->NotPrintBackgroundImage != 0);
    for (int i = 0; i < 12; ++i) {
        // The comparison below is written as "not greater than zero" so that NaN is replaced as
        // well as zero and negative widths.
        float value = *RecordField(i);
        // A border without a width is drawn 8 mm wide.
        if (i >= 8 && !(value > 0))
            value = 8;
        m_fields[static_cast<std::size_t>(i)]->SetText(QString::asprintf("%.1f", static_cast<double>(value)));
    }
}

void CDlgChildPagePattern::OnHaveBackground(bool ticked)
{
    if (!m_page)
        return;
    m_page->HaveBackgroundImage = ticked ? 1 : 0;
    m_chooseBackground->setEnabled(ticked);
    m_notPrint->setEnabled(ticked);
    for (int i = 0; i < 4; ++i)
        m_fields[static_cast<std::size_t>(i)]->EnableInput(ticked);
}

// Stores the flag and enables the border's button, its margin (field 4 + border) and its width or
// height (field 8 + border). For the top border, 2, these are fields 6 and 10.
void CDlgChildPagePattern::OnHaveBorder(int border, bool ticked)
{
    if (!m_page)
        return;
    std::int32_t* have[4]
        = { &m_page->HaveLeftLace, &m_page->HaveRightLace, &m_page->HaveTopLace, &m_page->HaveBottomLace };
    *have[border] = ticked ? 1 : 0;
    m_chooseBorder[static_cast<std::size_t>(border)]->setEnabled(ticked);
    m_fields[static_cast<std::size_t>(4 + border)]->EnableInput(ticked);
    m_fields[static_cast<std::size_t>(8 + border)]->EnableInput(ticked);
}

void CDlgChildPagePattern::ChoosePicture(int slot)
{
    if (!m_page || !m_pictures || slot < 0 || slot > 4)
        return;
    const QString folder = slot == 0 ? ProgramDataFile(QStringLiteral("pic")) : QString();
    const QString path = Prompts().ChooseOpenFile(QString(), folder, PictureFilter());
    if (path.isEmpty())
        return;
    // A failed read returns before the size is touched, so the old picture and its recorded size
    // stay together.
    std::vector<std::uint8_t>& picture = (*m_pictures)[static_cast<std::size_t>(slot)];
    if (!ReadPictureFile(path, picture))
        return;
    std::int32_t* sizes[5] = { &m_page->BackgroundImageSize, &m_page->LeftLaceSize, &m_page->RightLaceSize,
        &m_page->TopLaceSize, &m_page->BottomLaceSize };
    *sizes[slot] = static_cast<std::int32_t>(picture.size());
    if (slot == 0)
        m_page->NotPrintBackgroundImage = m_notPrint->isChecked() ? 1 : 0;
}

void CDlgChildPagePattern::OnFieldChanged(int id)
{
    const int index = FieldIndex(id);
    if (!m_page || index < 0)
        return;
    *RecordField(index)
        = static_cast<float>(CSpinEditEx::GetInt(m_fields[static_cast<std::size_t>(index)], kFields[index].minimum));
}

void CDlgChildPagePattern::StepField(int id, int delta)
{
    const int index = FieldIndex(id);
    if (!m_page || index < 0)
        return;
    CSpinEditEx* field = m_fields[static_cast<std::size_t>(index)];
    // Steps start from the whole part, so 12.7 goes up to 13 and down to 11. Text that is no
    // number counts as 0. The first clamp keeps a huge typed number within what an int can hold
    // before the cast.
    const double typed = std::clamp(std::trunc(field->GetText().toDouble()), -1e6, 1e6);
    const int value = std::clamp(static_cast<int>(typed) + delta, kFields[index].spinMinimum, kSpinMaximum);
    field->SetText(QString::number(value));
    *RecordField(index) = static_cast<float>(value);
}
