/*
 * Shows a component's data sources as rows, with a last row for adding one, and swaps in the
 * editing page that fits the selected source's kind. Adding, deleting, moving and kind changes end
 * in FillList, which rebuilds the rows and calls OnRowSelected. That sets m_row, sets the kind
 * combo to match, hands the source to its page through ShowKindPage and emits dataSourceSelected.
 * The selection is kept as an index and looked up again by SelectedSource, because a source
 * pointer may go stale when the list changes. The first fill waits for the first show, so the host
 * hands over its data before that.
 */
#include "properties/data_source_page.h"

#include "properties/more_set_panel.h"

#include "common/text/wide_field.h"
#include "platform/feedwel/feedwel.h"
#include "platform/vocabra/vocabra.h"
#include "widgets/controls/selection_list.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstring>
#include <utility>

using namespace pellanor;

namespace {

constexpr int kCaptionId = 313;
constexpr int kDeleteId = 30410;
constexpr int kUpId = 30411;
constexpr int kDownId = 30412;
constexpr int kColumnId = 30600;
constexpr int kNewSourceRowId = 30620;
// Entry of the AI code list a new AI-code source starts as.
constexpr int kDefaultAiEntry = 3;
constexpr char16_t kNewFixedText[] = u"样本文本 工";
// The button's caption is also its state: OnMore compares it with this text to learn whether the
// panel is closed, so the two captions must stay different.
const QString kOpenPanel = QStringLiteral(">>>");
const QString kClosePanel = QStringLiteral("<<<");

// The list and combo text of a kind; kind 12, which nothing creates or
// reads, and kinds outside 7 to 16 are named as unknown with their number.
QString KindText(int kind)
{
    // Indexed by kind minus 7, so the table needs exactly one entry for each kind from 7 to 16.
    // Kind 13 takes ids[6], which is 30605; kind 12 takes the 0 at ids[5] and so falls through to
    // the unknown text.
    static const int ids[] = { 30601, 30602, 30603, 30604, 30606, 0, 30605, 30608, 30609, 30610 };
    const int id = kind >= kFirstDsKind && kind <= kLastDsKind ? ids[kind - kFirstDsKind] : 0;
    return id ? Lang_Text(id) : Lang_Text(kTextUnknownKind).arg(kind);
}

// The kinds the combo offers: every kind with an editing page.
bool IsOfferedKind(int kind)
{
    return kind >= DSKIND_SCREEN && kind <= DSKIND_KEYBOARD && kind != DSKIND_KIND12;
}

// The values a new sub-record takes beyond those of DataSource::ChangeKind.
void SetNewSourceDefaults(DataSource& source)
{
    // Get gives null for a source of another kind, so callers can run this after any kind change
    // without testing the kind first.
    if (AiCodeStruct* ai = source.Get<AiCodeStruct>()) {
        int count = 0;
        const AiCodeStruct* entries = DS_GetAiCodeList(&count);
        // Index 3 needs a list of at least four entries; with a shorter one the sub-record keeps
        // the values it already has.
        if (count > kDefaultAiEntry)
            std::memcpy(ai, &entries[kDefaultAiEntry], sizeof *ai);
    }
}

} // namespace

CDlgChildDataSource::CDlgChildDataSource(QWidget* parent) : CPropertyPage(parent)
{
    auto* layout = new QGridLayout(this);
    m_list = WithId(new CListCtrlAlwaysShowSelect(this), 1045);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({ Lang_Text(kColumnId) });
    m_list->setMinimumHeight(110);
    layout->addWidget(m_list, 0, 0, 4, 2);

    m_delete = WithId(new QPushButton(Lang_Text(kDeleteId), this), 1055);
    m_up = WithId(new QPushButton(Lang_Text(kUpId), this), 1056);
    m_down = WithId(new QPushButton(Lang_Text(kDownId), this), 1057);
    m_more = WithId(new QPushButton(kOpenPanel, this), 1015);
    layout->addWidget(m_delete, 0, 2);
    layout->addWidget(m_up, 1, 2);
    layout->addWidget(m_down, 2, 2);
    layout->addWidget(m_more, 3, 2, Qt::AlignBottom);

    layout->addWidget(WithId(new QLabel(Lang_Text(kCaptionId), this), 1060), 4, 0);
    m_kinds = WithId(new QComboBox(this), 1054);
    // Kinds 7 to 15 but 12, the kind as item data; a stored source of kind
    // 12 or 16 is listed and kept but cannot be chosen.
    for (int kind = DSKIND_SCREEN; kind <= DSKIND_KEYBOARD; ++kind)
        if (IsOfferedKind(kind))
            m_kinds->addItem(KindText(kind), kind);
    // A combo box selects its first item by itself when that item is added, and -1 undoes this.
    // The signals are connected further down, so neither change reaches OnKindChosen.
    m_kinds->setCurrentIndex(-1);
    layout->addWidget(m_kinds, 4, 1);

    auto* frame = WithId(new QFrame(this), 1046);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    m_pages = new QStackedWidget(frame);
    frameLayout->addWidget(m_pages);
    layout->addWidget(frame, 5, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(5, 1);

    m_databasePage = new CDlgChildExtDbField(m_pages);
    m_keyboardPage = new CDlgChildKeyboardData(m_pages);
    m_screenPage = new CDlgChildScreenData(m_pages);
    m_serialPage = new CDlgChildSerialObject(m_pages);
    m_datePage = new CDlgChildDate(m_pages);
    m_timePage = new CDlgChildTime(m_pages);
    m_objectPage = new CDlgChildObject(m_pages);
    m_aiPage = new CDlgChildAiCode(m_pages);
    m_emptyPage = new CDlgEmpty(m_pages);
    for (QWidget* page : std::initializer_list<QWidget*> { m_emptyPage, m_databasePage, m_keyboardPage, m_screenPage,
             m_serialPage, m_datePage, m_timePage, m_objectPage, m_aiPage })
        m_pages->addWidget(page);
    m_pages->setCurrentWidget(m_emptyPage);
    // The page gets the address of the member, not a copy, so connections set later through
    // SetAdoAccessorList are seen without another call here.
    m_databasePage->SetConnections(&m_connections);

    connect(m_screenPage, &CDlgChildScreenData::screenTextChanged, this, &CDlgChildDataSource::SetScreenText);
    connect(m_screenPage, &CDlgChildScreenData::editFocus, this, &CDlgChildDataSource::editFocus);
    connect(m_datePage, &CDlgChildDateTime::formatChosen, this, &CDlgChildDataSource::SetDateFormat);
    connect(m_timePage, &CDlgChildDateTime::formatChosen, this, &CDlgChildDataSource::SetTimeFormat);
    // An emptied selection is ignored, so m_row keeps its value until another row is picked.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
        if (!selected.isEmpty())
            OnRowSelected(m_list->indexOfTopLevelItem(selected.first()));
    });
    // This signal also fires when code changes the index, which is why OnRowSelected blocks the
    // combo while it sets it.
    connect(m_kinds, &QComboBox::currentIndexChanged, this, &CDlgChildDataSource::OnKindChosen);
    connect(m_delete, &QPushButton::clicked, this, &CDlgChildDataSource::OnDelete);
    connect(m_up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(m_more, &QPushButton::clicked, this, &CDlgChildDataSource::OnMore);
}

// Before the first show this just keeps the manager, as showEvent does the filling. Afterwards the
// list is rebuilt at once on row 0, so m_row does not go on indexing the previous component's
// list. Returns the page itself so that calls can be chained.
CDlgChildDataSource* CDlgChildDataSource::SetOwnerData(CComponentManager* manager)
{
    m_manager = manager;
    if (m_filled)
        FillList(0);
    return this;
}

void CDlgChildDataSource::SetAdoAccessorList(const std::vector<DbConnectionRecord>& connections)
{
    m_connections = connections;
}

// Reaches the object page at the next ShowKindPage, not at once.
void CDlgChildDataSource::SetReferableComponents(const ComponentManagerList& components)
{
    m_referable = components;
}

// Null while there is no manager; FillList then counts zero sources and shows the new-source row
// alone.
DataSourceList* CDlgChildDataSource::Sources() const
{
    return m_manager ? &m_manager->GetDataSourceList() : nullptr;
}

// The range check turns both the initial -1 and the new-source row into null. With three sources,
// rows 0 to 2 give a source and row 3 gives none. The pointer is good until the list next changes.
DataSource* CDlgChildDataSource::SelectedSource() const
{
    DataSourceList* sources = Sources();
    return sources && m_row >= 0 && m_row < static_cast<int>(sources->size()) ? &(*sources)[m_row] : nullptr;
}

// Later shows leave the rows and the selection as they were, because m_filled stays set.
void CDlgChildDataSource::showEvent(QShowEvent* event)
{
    CPropertyPage::showEvent(event);
    if (!m_filled) {
        // Everything is at hand before the first show: fill and select row 0.
        m_filled = true;
        FillList(0);
    }
}

// Rebuilds the rows and selects the given one. An index below 0 or above the count selects the
// new-source row, whose index equals the count.
void CDlgChildDataSource::FillList(int row)
{
    DataSourceList* sources = Sources();
    const int count = sources ? static_cast<int>(sources->size()) : 0;
    {
        // Clearing the list and setting the current item would emit selection signals in the
        // middle of the rebuild. They are blocked, and the explicit OnRowSelected call at the end
        // reports the result once.
        const QSignalBlocker block(m_list);
        m_list->clear();
        QList<QTreeWidgetItem*> rows;
        for (int i = 0; i < count; ++i) {
            auto* item = new QTreeWidgetItem({ KindText((*sources)[i].Kind()) });
            item->setData(0, Qt::UserRole, (*sources)[i].Kind());
            rows.append(item);
        }
        auto* newRow = new QTreeWidgetItem({ Lang_Text(kNewSourceRowId) });
        newRow->setData(0, Qt::UserRole, -1);
        rows.append(newRow);
        m_list->addTopLevelItems(rows);
        if (row < 0 || row > count)
            row = count;
        m_list->setCurrentItem(m_list->topLevelItem(row));
    }
    // The last remaining source cannot be deleted with the button.
    m_delete->setEnabled(count > 1);
    // Called even when the row number is the same as before, since a different source may now
    // stand at that index.
    OnRowSelected(row);
}

void CDlgChildDataSource::OnRowSelected(int row)
{
    // Must come first: SelectedSource reads m_row.
    m_row = row;
    DataSource* source = SelectedSource();
    {
        const QSignalBlocker block(m_kinds);
        // findData gives -1 for a kind the combo does not offer, so such a source leaves the combo
        // blank. Without the blocker this would run OnKindChosen and load the page a second time.
        m_kinds->setCurrentIndex(source ? m_kinds->findData(source->Kind()) : -1);
    }
    ShowKindPage();
    emit dataSourceSelected(source);
}

// Handles three cases: another kind for an existing source changes it in its place, a kind on the
// new-source row appends a source, and anything else just shows the page again.
void CDlgChildDataSource::OnKindChosen(int comboIndex)
{
    const int kind = comboIndex < 0 ? -1 : m_kinds->itemData(comboIndex).toInt();
    DataSourceList* sources = Sources();
    DataSource* source = SelectedSource();
    if (kind != -1 && source && kind != source->Kind()) {
        source->ChangeKind(kind);
        SetNewSourceDefaults(*source);
        if (kind == DSKIND_SCREEN)
            WriteWideField(source->Record().ObjContent, std::size(source->Record().ObjContent),
                std::u16string_view(kNewFixedText));
        FillList(m_row);
        return;
    }
    if (kind != -1 && !source && sources) {
        // Appending may move the stored sources, so no earlier source pointer is used past this
        // point. With two sources the new one gets index 2, and FillList(2) selects it and passes
        // out its current address.
        sources->emplace_back(kind);
        SetNewSourceDefaults(sources->back());
        FillList(static_cast<int>(sources->size()) - 1);
        return;
    }
    ShowKindPage();
}

// The default case takes -1 for no source as well as kinds without a page, such as 12 and 16.
CDataSourceKindPage* CDlgChildDataSource::PageOfKind(int kind) const
{
    switch (kind) {
    case DSKIND_SCREEN: return m_screenPage;
    case DSKIND_DATABASE: return m_databasePage;
    case DSKIND_DATE: return m_datePage;
    case DSKIND_TIME: return m_timePage;
    case DSKIND_OBJECT: return m_objectPage;
    case DSKIND_SERIAL: return m_serialPage;
    case DSKIND_AICODE: return m_aiPage;
    case DSKIND_KEYBOARD: return m_keyboardPage;
    default: return m_emptyPage;
    }
}

// The cast relies on the stack holding nothing but kind pages; ShowKindPage's loop depends on the
// same rule.
CDataSourceKindPage* CDlgChildDataSource::ShownPage() const
{
    return static_cast<CDataSourceKindPage*>(m_pages->currentWidget());
}

void CDlgChildDataSource::ShowKindPage()
{
    DataSource* source = SelectedSource();
    CDataSourceKindPage* shown = PageOfKind(source ? source->Kind() : -1);
    // Only the shown page holds the source; the others hold none.
    for (int i = 0; i < m_pages->count(); ++i)
        if (auto* page = static_cast<CDataSourceKindPage*>(m_pages->widget(i)); page != shown)
            page->SetSource(nullptr);
    m_objectPage->SetCandidates(m_referable);
    // The page is made current before it gets its source, because SetSource loads a page when it
    // is shown. The candidates go in earlier still, so that the object page has them when it
    // loads.
    m_pages->setCurrentWidget(shown);
    shown->SetSource(source);
    if (shown == m_screenPage && source)
        if (const ScreenStruct* screen = source->Get<ScreenStruct>())
            m_screenPage->SetScreenStruct(*screen);
}

// Writes to whichever sub-record the source has, fixed text or cell text; for a source of another
// kind the text is dropped.
void CDlgChildDataSource::SetScreenText(const QString& text)
{
    DataSource* source = SelectedSource();
    if (!source)
        return;
    if (ScreenStruct* screen = source->Get<ScreenStruct>())
        WriteWideField(screen->String, text);
    else if (ExcelStruct* excel = source->Get<ExcelStruct>())
        WriteWideField(excel->ExcelContent, text);
}

void CDlgChildDataSource::SetDateFormat(const QString& entry)
{
    if (DataSource* source = SelectedSource())
        if (DateStruct* date = source->Get<DateStruct>())
            WriteWideField(date->DateType, entry);
}

void CDlgChildDataSource::SetTimeFormat(const QString& entry)
{
    if (DataSource* source = SelectedSource())
        if (TimeStruct* time = source->Get<TimeStruct>())
            WriteWideField(time->TimeType, entry);
}

void CDlgChildDataSource::OnDelete()
{
    // A non-null SelectedSource also proves that the list exists and that m_row is inside it, so
    // the erase below needs no check of its own.
    DataSourceList* sources = Sources();
    if (!SelectedSource())
        return;
    // The row stays selected: the next source, or the new-source row.
    sources->erase(sources->begin() + m_row);
    FillList(m_row);
}

void CDlgChildDataSource::OnMove(int step)
{
    DataSourceList* sources = Sources();
    if (!SelectedSource())
        return;
    // The range test keeps sources from trading places with the new-source row. With three
    // sources, moving row 2 down gives target 3, and nothing is swapped.
    const int target = m_row + step;
    if (target >= 0 && target < static_cast<int>(sources->size()))
        std::swap((*sources)[m_row], (*sources)[target]);
    // The selection stays on the row, not on the moved source.
    FillList(m_row);
}

void CDlgChildDataSource::OnMore()
{
    if (m_more->text() == kOpenPanel) {
        m_more->setText(kClosePanel);
        emit morePanelRequested(true, SelectedSource());
    } else {
        // Closing sends null, so the panel lets go of its record.
        m_more->setText(kOpenPanel);
        emit morePanelRequested(false, nullptr);
    }
}

// The lambdas hold the host and the panel by reference, so the panel must live as long as the page
// can emit to the host. The host is the context object, so both connections end when it is
// destroyed.
void AttachMorePanel(CPropertyHost& host, CDlgChildDataSource& page, CDlgChildMoreSet& panel)
{
    if (host.SidePanel() != &panel)
        host.SetSidePanel(&panel);
    QObject::connect(
        &page, &CDlgChildDataSource::morePanelRequested, &host, [&host, &panel](bool open, DataSource* source) {
            host.ShowMorePanel(open);
            panel.SetRecord(source ? &source->Record() : nullptr);
        });
    // The panel's record lies inside the source list, so it needs a fresh pointer after each add,
    // delete, move or kind change, not just when the button is pressed.
    QObject::connect(&page, &CDlgChildDataSource::dataSourceSelected, &host,
        [&panel](DataSource* source) { panel.SetRecord(source ? &source->Record() : nullptr); });
}
