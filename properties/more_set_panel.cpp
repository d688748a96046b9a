/*
 * Edits the post-processing settings of one data source record through pages of controls, writing
 * each change straight into the record. The panel passes its record pointer to its pages; a page
 * fills its controls from it, and its signal handlers write back through Editable(). That function
 * returns null while a page loads or has no record, so filling the controls does not write to the
 * record. Selecting a tab hands the record over again, which refreshes the page from the current
 * values. The record is not owned, so its holder must set another record or null before destroying
 * it.
 */
#include "properties/more_set_panel.h"

#include "common/text/wide_field.h"
#include "platform/vocabra/vocabra.h"
#include "properties/data_source_kind_pages.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace pellanor;

namespace {

constexpr int kFirstTabTextId = 32000;
constexpr int kTabCount = 6;
constexpr int kAffixMax = 15;
constexpr int kFillMax = 9;
// Nine digits at most, 999999999, still fit the int32_t fields of the record.
constexpr int kCountChars = 9;
constexpr int kCapacityMinimum = -65535;

QLabel* PanelCaption(QWidget* parent, int textId, int controlId)
{
    return WithId(new QLabel(Lang_Text(textId), parent), controlId);
}

} // namespace

// With null the controls keep what they last showed, but Editable() then returns null and edits go
// nowhere.
void CDlgChildDSPage::LoadRecord(DataSourceRecord* record)
{
    m_record = record;
    Load();
}

void CDlgChildDSPage::Load()
{
    if (!m_record)
        return;
    // Setting a text or a check state emits the same change signals as typing. The flag makes
    // Editable() return null meanwhile, so a half-loaded page cannot write cut or converted values
    // back.
    m_loading = true;
    LoadControls(*m_record);
    m_loading = false;
}

// Normal: case, prefix and suffix.

CDlgChildDSNormal::CDlgChildDSNormal(QWidget* parent) : CDlgChildDSPage(parent)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(PanelCaption(this, 32006, 1097), 0, 0);
    m_prefix = WithId(new QLineEdit(this), 1035);
    layout->addWidget(m_prefix, 0, 1);
    layout->addWidget(PanelCaption(this, 32007, 1098), 1, 0);
    m_suffix = WithId(new QLineEdit(this), 1034);
    layout->addWidget(m_suffix, 1, 1);
    m_upper = WithId(new QCheckBox(Lang_Text(32008), this), 1032);
    m_lower = WithId(new QCheckBox(Lang_Text(32009), this), 1033);
    layout->addWidget(m_upper, 2, 0, 1, 2);
    layout->addWidget(m_lower, 3, 0, 1, 2);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);

    // A click on either box clears the other: at most one of the two is set.
    auto caseClicked = [this](QCheckBox* own, QCheckBox* other, int32_t DataSourceRecord::*ownField,
                           int32_t DataSourceRecord::*otherField) {
        // setChecked() does not emit clicked, so clearing the other box does not run its handler
        // in turn.
        other->setChecked(false);
        if (DataSourceRecord* record = Editable()) {
            record->*otherField = 0;
            // A click on a box that was already set unchecks it, which leaves both fields 0.
            record->*ownField = own->isChecked() ? 1 : 0;
        }
    };
    connect(m_upper, &QCheckBox::clicked, this,
        [=, this] { caseClicked(m_upper, m_lower, &DataSourceRecord::Upper, &DataSourceRecord::Lower); });
    connect(m_lower, &QCheckBox::clicked, this,
        [=, this] { caseClicked(m_lower, m_upper, &DataSourceRecord::Lower, &DataSourceRecord::Upper); });
    // The edit itself has no length limit; the cut happens on storing, so of 20 characters typed
    // the first 15 reach the record.
    connect(m_prefix, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (DataSourceRecord* record = Editable())
            WriteWideField(record->Prefix, text.left(kAffixMax));
    });
    connect(m_suffix, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (DataSourceRecord* record = Editable())
            WriteWideField(record->Suffix, text.left(kAffixMax));
    });
}

void CDlgChildDSNormal::LoadControls(const DataSourceRecord& record)
{
    m_prefix->setText(ReadWideField(record.Prefix));
    m_suffix->setText(ReadWideField(record.Suffix));
    // If a record has both flags at 1, lower wins and only its box is shown checked. Values other
    // than 1 show as unchecked, and the record keeps them until a click.
    m_upper->setChecked(record.Upper == 1 && record.Lower != 1);
    m_lower->setChecked(record.Lower == 1);
}

// Trim: spaces, cut and keep.

CDlgChildDSTrim::CDlgChildDSTrim(QWidget* parent) : CDlgChildDSPage(parent)
{
    auto* layout = new QGridLayout(this);
    m_trimLeft = WithId(new QCheckBox(Lang_Text(32010), this), 1020);
    m_trimRight = WithId(new QCheckBox(Lang_Text(32011), this), 1021);
    layout->addWidget(m_trimLeft, 0, 0, 1, 2);
    layout->addWidget(m_trimRight, 1, 0, 1, 2);
    // toggled also fires when loading sets the box, unlike clicked; Editable() filters that case
    // out.
    connect(m_trimLeft, &QCheckBox::toggled, this, [this](bool on) {
        if (DataSourceRecord* record = Editable())
            record->TrimLeftSpace = on ? 1 : 0;
    });
    connect(m_trimRight, &QCheckBox::toggled, this, [this](bool on) {
        if (DataSourceRecord* record = Editable())
            record->TrimRightSpace = on ? 1 : 0;
    });
    // One cut or keep setting: its ids and texts, and pointers to the two record members it edits.
    // This lets one loop build and connect four settings that differ only in their data.
    struct Spec {
        int boxId, boxText, captionId, captionText, editId;
        int32_t DataSourceRecord::*flag;
        int32_t DataSourceRecord::*value;
    };
    const Spec specs[] = {
        { 1022, 32012, 1100, 32016, 1030, &DataSourceRecord::CutLeftChar, &DataSourceRecord::CutLeftCharCount },
        { 1023, 32013, 1099, 32017, 1025, &DataSourceRecord::CutRightChar, &DataSourceRecord::CutRightCharCount },
        { 1026, 32014, 1101, 32018, 1027, &DataSourceRecord::ReserveLeftChar, &DataSourceRecord::ReserveLeftCharCount },
        { 1028, 32015, 1102, 32019, 1029, &DataSourceRecord::ReserveRightChar,
            &DataSourceRecord::ReserveRightCharCount },
    };
    // Rows 0 and 1 hold the space boxes. Each setting takes two rows, box above count, so the four
    // fill rows 2 to 9 and line ends at 10, the row that stretches.
    int line = 2;
    for (const Spec& spec : specs) {
        Row row { WithId(new QCheckBox(Lang_Text(spec.boxText), this), spec.boxId), spec.flag,
            WithId(new QLineEdit(this), spec.editId), spec.value };
        layout->addWidget(row.box, line++, 0, 1, 2);
        layout->addWidget(PanelCaption(this, spec.captionText, spec.captionId), line, 0);
        layout->addWidget(row.count, line++, 1);
        // The member pointer is captured by value because row is gone after this pass of the loop,
        // while the handler lives as long as the page.
        connect(row.box, &QCheckBox::toggled, this, [this, flag = row.flag](bool on) {
            if (DataSourceRecord* record = Editable())
                record->*flag = on ? 1 : 0;
        });
        connect(row.count, &QLineEdit::textChanged, this, [this, value = row.value](const QString& text) {
            if (DataSourceRecord* record = Editable())
                record->*value = ReadLeadingInt(text, kCountChars);
        });
        // The copy keeps each box and edit together with its members, so LoadControls reads
        // exactly the fields the handlers write.
        m_rows.push_back(row);
    }
    layout->setRowStretch(line, 1);
    layout->setColumnStretch(1, 1);
}

void CDlgChildDSTrim::LoadControls(const DataSourceRecord& record)
{
    m_trimLeft->setChecked(record.TrimLeftSpace != 0);
    m_trimRight->setChecked(record.TrimRightSpace != 0);
    for (const Row& row : m_rows) {
        row.box->setChecked(record.*row.flag != 0);
        row.count->setText(QString::number(record.*row.value));
    }
}

// Max and Min: the length limit.

CDlgChildDSLimit::CDlgChildDSLimit(bool minimum, QWidget* parent) : CDlgChildDSPage(parent), m_minimum(minimum)
{
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    outer->addWidget(group);
    outer->addStretch(1);
    auto* layout = new QGridLayout(group);
    m_enable = WithId(new QCheckBox(Lang_Text(minimum ? 40209 : 40206), group), minimum ? 1040 : 1042);
    layout->addWidget(m_enable, 0, 0, 1, 2);
    layout->addWidget(PanelCaption(group, minimum ? 40210 : 40207, minimum ? 1147 : 1143), 1, 0);
    m_capacity = new CSpinEditEx(group, minimum ? 1041 : 1043);
    m_capacity->SetInputMode(EDIT_UNSIGNED_INTEGER);
    layout->addWidget(m_capacity, 1, 1);
    layout->addWidget(PanelCaption(group, minimum ? 40211 : 40208, minimum ? 1148 : 1146), 2, 0);
    m_mode = WithId(new QComboBox(group), minimum ? 1038 : 1044);
    // The position in the list is the stored value, so the order of these entries must not change:
    // the first stores 0, the second 1.
    m_mode->addItems({ Lang_Text(40213), Lang_Text(40214) });
    layout->addWidget(m_mode, 2, 1);
    // Only the minimum page has a fill text. On the maximum page m_fill stays null, which
    // LoadControls checks.
    if (minimum) {
        layout->addWidget(PanelCaption(group, 40212, 1149), 3, 0);
        m_fill = WithId(new QLineEdit(group), 1039);
        layout->addWidget(m_fill, 3, 1);
        connect(m_fill, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (DataSourceRecord* record = Editable())
                WriteWideField(record->FillChar, text.left(kFillMax));
        });
    }
    layout->setColumnStretch(1, 1);

    connect(m_enable, &QCheckBox::toggled, this, [this](bool on) {
        if (DataSourceRecord* record = Editable())
            (m_minimum ? record->MinCapacityCtl : record->MaxCapacityCtl) = on ? 1 : 0;
    });
    // The arrows are not connected: they change nothing.
    connect(m_capacity, &CSpinEditEx::changed, this, [this] {
        if (DataSourceRecord* record = Editable())
            (m_minimum ? record->MinCapacity : record->MaxCapacity) = CSpinEditEx::GetInt(m_capacity, kCapacityMinimum);
    });
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected; that must not be stored as a mode.
        if (DataSourceRecord* record = Editable(); record && index >= 0)
            (m_minimum ? record->FillModeWhenMin : record->ReserveModeWhenMax) = index;
    });
}

void CDlgChildDSLimit::LoadControls(const DataSourceRecord& record)
{
    m_enable->setChecked((m_minimum ? record.MinCapacityCtl : record.MaxCapacityCtl) != 0);
    m_capacity->SetText(QString::number(m_minimum ? record.MinCapacity : record.MaxCapacity));
    const int mode = m_minimum ? record.FillModeWhenMin : record.ReserveModeWhenMax;
    // A stored mode other than 0 or 1 has no entry, so the box is left without a selection and the
    // record keeps its value until the user picks one.
    m_mode->setCurrentIndex(mode == 0 || mode == 1 ? mode : -1);
    if (m_fill)
        m_fill->setText(ReadWideField(record.FillChar));
}

// The panel.

CDlgChildMoreSet::CDlgChildMoreSet(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tabs = WithId(new QWidget(this), 1018);
    auto* tabRows = new QGridLayout(tabs);
    tabRows->setContentsMargins(0, 0, 0, 0);
    tabRows->setSpacing(2);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    m_stack = new QStackedWidget(this);
    // The index in m_pages is the tab number. Slots 1 and 2 stay null, and code that walks the
    // array has to skip them.
    m_pages[0] = new CDlgChildDSNormal(m_stack);
    m_pages[3] = new CDlgChildDSTrim(m_stack);
    m_pages[4] = new CDlgChildDSMaxLimit(m_stack);
    m_pages[5] = new CDlgChildDSMinLimit(m_stack);
    // Only the tabs with a page are offered, two to a row; a tab keeps its
    // number (and text) whether or not the tabs before it are there.
    int shown = 0;
    for (int i = 0; i < kTabCount; ++i) {
        if (!m_pages[i])
            continue;
        auto* button = new QPushButton(Lang_Text(kFirstTabTextId + i), tabs);
        button->setObjectName(QStringLiteral("moreset_tab_%1").arg(i));
        button->setCheckable(true);
        button->setFlat(true);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
        // The place counts shown tabs, not tab numbers: tabs 0, 3, 4 and 5 land in cells (0,0),
        // (0,1), (1,0) and (1,1).
        tabRows->addWidget(button, shown / 2, shown % 2);
        // The button's id is the tab number, which is what idClicked passes to SelectTab and
        // checkedId() returns.
        m_tabs->addButton(button, i);
        m_stack->addWidget(m_pages[i]);
        ++shown;
    }
    layout->addWidget(tabs);
    layout->addWidget(m_stack, 1);
    setMinimumWidth(300);
    connect(m_tabs, &QButtonGroup::idClicked, this, &CDlgChildMoreSet::SelectTab);
    // Must come after the loop, since it uses the button and page of tab 0. No record is set yet,
    // so the page stays unfilled.
    SelectTab(0);
}

void CDlgChildMoreSet::SetRecord(DataSourceRecord* record)
{
    m_record = record;
    // Every page keeps the record (or none) and shows its values.
    for (CDlgChildDSPage* page : m_pages)
        if (page)
            page->LoadRecord(record);
}

void CDlgChildMoreSet::SelectTab(int index)
{
    // The null check also keeps button(index) valid below, because buttons exist only for numbers
    // that have a page.
    if (index < 0 || index >= kTabCount || !m_pages[index])
        return;
    // Needed when the call comes from code rather than a click. It does not emit idClicked, so
    // this method is not entered again.
    m_tabs->button(index)->setChecked(true);
    // Reloads on each selection, so the page also shows values that changed in the record since it
    // was last filled.
    m_pages[index]->LoadRecord(m_record);
    m_stack->setCurrentWidget(m_pages[index]);
}

int CDlgChildMoreSet::CurrentTab() const
{
    return m_tabs->checkedId();
}

CDlgChildDSPage* CDlgChildMoreSet::ShownPage() const
{
    const int tab = CurrentTab();
    // checkedId() is -1 when no button is checked, which must not be used as an index.
    return tab >= 0 && tab < kTabCount ? m_pages[tab] : nullptr;
}
