/*
 * Edits the printer parameters of a page block and picks the database field that governs cutting.
 * Init copies the block into the controls; after that each edit is written straight back, so there
 * is no separate apply step here. The spin buttons only change a field's text, and its changed
 * signal leads to OnFieldChanged, which stores the value. Choosing the cut-by-field entry opens
 * CDlgCutwithAdo, which works directly on the connection list lent to it by SetOwnerData; that
 * call must come before Init, and Init before the dialog is shown.
 */
#include "print_dialogs/printer_para_page.h"

#include "common/text/wide_field.h"
#include "model/label_stream.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/page_widgets.h"
#include "print_dialogs/printing_texts.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace pellanor;

namespace {
constexpr int kGapId = 1122;
constexpr int kDensityId = 1123;
constexpr int kOffsetId = 1124;
constexpr int kSpeedId = 1125;
constexpr int kOriginXId = 1126;
constexpr int kOriginYId = 1127;
constexpr int kCutterCountId = 1261;
constexpr int kParameterNoMinimum = -65535;
constexpr int kMaxDensity = 15;
constexpr int kMaxSpeed = 8;
constexpr int kCutByField = 3;

// The caption takes the given column and the list the next one, so a second pair in the same row
// starts at column 2.
QComboBox* AddList(QWidget* parent, QGridLayout* grid, int row, int column, QLabel* caption, int id)
{
    auto* list = WithId(new QComboBox(parent), id);
    grid->addWidget(caption, row, column);
    grid->addWidget(list, row, column + 1);
    return list;
}
} // namespace

CDlgChildPrinterPara::CDlgChildPrinterPara(QWidget* parent) : CPropertyPage(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_paperType = AddList(this, grid, 0, 0, IdLabel(this, 1193, 10145), 1030);
    m_printMethod = AddList(this, grid, 0, 2, IdLabel(this, 1194, 10146), 1031);
    m_gap = AddField(this, grid, 1, 0, IdLabel(this, 1195, 10147), kGapId, 30006, 4);
    m_speed = AddField(this, grid, 1, 2, IdLabel(this, 1196, 10148), kSpeedId, 0, 4);
    m_density = AddField(this, grid, 2, 0, IdLabel(this, 1197, 10149), kDensityId, 0, 4);
    m_offset = AddField(this, grid, 2, 2, IdLabel(this, 1198, 10150), kOffsetId, 30006, 1);
    m_originX = AddField(this, grid, 3, 0, IdLabel(this, 1199, 10151), kOriginXId, 30006, 1);
    m_originY = AddField(this, grid, 3, 2, IdLabel(this, 1200, 10152), kOriginYId, 30006, 1);
    m_cutter = AddList(this, grid, 4, 0, IdLabel(this, 1201, 10181), 1032);
    m_cutterCount = AddField(this, grid, 4, 2, IdLabel(this, 1260, 10198), kCutterCountId, 30008, 4);
    column->addLayout(grid);
    column->addStretch(1);

    // The seven fields share their handlers and are told apart by control id. A new field must be
    // added here, in Field and in the switch of OnFieldChanged.
    for (CSpinEditEx* field : { m_gap, m_density, m_offset, m_speed, m_originX, m_originY, m_cutterCount }) {
        connect(field, &CSpinEditEx::changed, this, &CDlgChildPrinterPara::OnFieldChanged);
        connect(field, &CSpinEditEx::spinUp, this, [this](int id) { OnSpin(id, 1); });
        connect(field, &CSpinEditEx::spinDown, this, [this](int id) { OnSpin(id, -1); });
    }
    // QComboBox raises activated only for a choice by the user, so Init can fill and set the lists
    // without running these handlers.
    connect(m_paperType, &QComboBox::activated, this, &CDlgChildPrinterPara::OnPaperType);
    connect(m_printMethod, &QComboBox::activated, this, [this](int index) {
        if (PageAttribBlock* page = Page())
            page->PrintMode1 = index;
    });
    connect(m_cutter, &QComboBox::activated, this, &CDlgChildPrinterPara::OnCutter);
}

// Gives null for an id that is not one of the seven fields, which OnSpin tests for.
CSpinEditEx* CDlgChildPrinterPara::Field(int controlId) const
{
    for (CSpinEditEx* field : { m_gap, m_density, m_offset, m_speed, m_originX, m_originY, m_cutterCount })
        if (field->ControlId() == controlId)
            return field;
    return nullptr;
}

// Loads the controls from the page block and does nothing without one. It can run again for
// another page, as each list is cleared before it is filled.
void CDlgChildPrinterPara::Init()
{
    PageAttribBlock* page = Page();
    if (!page)
        return;
    m_gap->SetText(QString::number(page->GapSize));
    m_speed->SetText(QString::number(page->Speed));
    m_cutterCount->SetText(QString::number(page->CutterNum));
    m_density->SetText(QString::number(page->Density));
    m_offset->SetText(QString::asprintf("%0.1f", static_cast<double>(page->Offset)));
    m_originX->SetText(QString::asprintf("%0.2f", static_cast<double>(page->ReferenceX)));
    m_originY->SetText(QString::asprintf("%0.2f", static_cast<double>(page->ReferenceY)));

    m_paperType->clear();
    m_paperType->addItems({ Lang_Text(10142), Lang_Text(10143), Lang_Text(10144) });
    m_paperType->setCurrentIndex(page->PageType);
    // Paper type 0 has no gap to set: the field shows 0 and takes no input. The other types show
    // the stored gap and open the field.
    if (page->PageType == 0) {
        m_gap->SetText(QStringLiteral("0"));
        m_gap->EnableInput(false);
    } else {
        m_gap->SetText(QString::number(page->GapSize));
        m_gap->EnableInput(true);
    }
    m_printMethod->clear();
    m_printMethod->addItems({ Lang_Text(10153), Lang_Text(10154) });
    m_printMethod->setCurrentIndex(page->PrintMode1);
    m_cutter->clear();
    m_cutter->addItems({ Lang_Text(10182), Lang_Text(10183), Lang_Text(10184), Lang_Text(kTextCutByField) });
    m_cutter->setCurrentIndex(page->CutterMode);
    // The count can be entered only in cutter mode 1; OnCutter keeps the same rule when the mode
    // changes.
    m_cutterCount->EnableInput(page->CutterMode == 1);
}

// Stores the edited field in the page block. Density and speed also have an upper limit, and a
// value above it is replaced both in the block and in the field.
void CDlgChildPrinterPara::OnFieldChanged(int id)
{
    PageAttribBlock* page = Page();
    if (!page)
        return;
    CSpinEditEx* field = Field(id);
    switch (id) {
    case kGapId: page->GapSize = CSpinEditEx::GetInt(field, kParameterNoMinimum); break;
    case kDensityId:
        page->Density = CSpinEditEx::GetInt(field, kParameterNoMinimum);
        // Typing 20 stores 15 and rewrites the field as 15. If that rewrite raises changed again,
        // the second pass finds 15, which is not above the limit, so it does not go round further.
        if (page->Density > kMaxDensity) {
            page->Density = kMaxDensity;
            field->SetText(QString::number(kMaxDensity));
        }
        break;
    case kSpeedId:
        page->Speed = CSpinEditEx::GetInt(field, kParameterNoMinimum);
        if (page->Speed > kMaxSpeed) {
            page->Speed = kMaxSpeed;
            field->SetText(QString::number(kMaxSpeed));
        }
        break;
    case kOffsetId: page->Offset = CSpinEditEx::GetFloat(field, 1); break;
    case kOriginXId: page->ReferenceX = CSpinEditEx::GetFloat(field, 2); break;
    case kOriginYId: page->ReferenceY = CSpinEditEx::GetFloat(field, 2); break;
    case kCutterCountId: page->CutterNum = CSpinEditEx::GetInt(field, kParameterNoMinimum); break;
    default: break;
    }
}

// Steps a field by writing new text into it. Density 15 stepped up becomes 16 for a moment, and
// OnFieldChanged brings it back to 15.
void CDlgChildPrinterPara::OnSpin(int id, int direction)
{
    CSpinEditEx* field = Field(id);
    if (!Page() || !field)
        return;
    // The offset and the two origins move by 0.5 and may go below zero: 0.0 stepped down gives
    // -0.5. Text that is not a number counts as 0, so a step up from it gives 0.5.
    if (id == kOffsetId || id == kOriginXId || id == kOriginYId) {
        const double value = field->GetText().toDouble() + 0.5 * direction;
        field->SetText(QString::asprintf("%.1f", value));
        return;
    }
    // The field's change rule stores the value (and holds density and speed).
    const long long typed = std::clamp<long long>(CSpinEditEx::GetInt(field, kParameterNoMinimum), -65535, 65535);
    // A step down stops at 1 for the cutter count and at 0 for the other whole numbers: a count of
    // 1 stays 1, and a gap of 0 stays 0.
    long long value = typed + direction;
    if (direction < 0)
        value = std::max<long long>(value, id == kCutterCountId ? 1 : 0);
    field->SetText(QString::number(value));
}

// A change of paper type discards the gap in the field: type 0 sets it to 0, the others start
// again from 2.
void CDlgChildPrinterPara::OnPaperType(int index)
{
    PageAttribBlock* page = Page();
    if (!page)
        return;
    page->PageType = index;
    m_gap->SetText(index == 0 ? QStringLiteral("0") : QStringLiteral("2"));
    m_gap->EnableInput(index != 0);
    // Read back from the field, so the block holds the same gap that the user now sees.
    page->GapSize = CSpinEditEx::GetInt(m_gap, kParameterNoMinimum);
}

// Stores the cutter mode and the count. For cutting by field, the database and field are asked for
// first.
void CDlgChildPrinterPara::OnCutter(int index)
{
    PageAttribBlock* page = Page();
    if (!page)
        return;
    m_cutterCount->EnableInput(index == 1);
    if (index == kCutByField) {
        CDlgCutwithAdo cutter(this);
        // The dialog gets the address of m_connections, not a copy, so its choices land in this
        // page's list. It lives only within this block, well within the lifetime of the list.
        cutter.SetOwnerData(&m_connections);
        cutter.Init();
        cutter.exec();
        // The host is handed the list as the dialog left it.
        m_host->OnCutterListChanged(m_connections);
    }
    page->CutterMode = index;
    page->CutterNum = CSpinEditEx::GetInt(m_cutterCount, kParameterNoMinimum);
}

// Builds the controls only; the lists stay empty until Init, as the connections are not known yet.
// The reason text and the read-again button start hidden, and OnDatabaseChosen shows them when
// there is something to tell.
CDlgCutwithAdo::CDlgCutwithAdo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("idd_504"));
    setWindowTitle(Lang_Text(kTextCutterFieldTitle));
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_databases = WithId(new QComboBox(this), 1030);
    m_fields = WithId(new QComboBox(this), 1031);
    m_databases->setMinimumWidth(180);
    grid->addWidget(new QLabel(Lang_Text(kTextCutterDatabase), this), 0, 0);
    grid->addWidget(m_databases, 0, 1);
    grid->addWidget(new QLabel(Lang_Text(kTextCutterField), this), 1, 0);
    grid->addWidget(m_fields, 1, 1);
    // A connection without records (its reading failed or was cancelled)
    // says why, and is read again only when the user asks.
    m_unread = new QLabel(this);
    m_unread->setWordWrap(true);
    m_unread->hide();
    grid->addWidget(m_unread, 2, 1);
    m_readAgain = WithId(new QPushButton(Lang_Text(kTextReadAgain), this), 1032);
    // Keeps Enter for the OK button, which is the dialog's default.
    m_readAgain->setAutoDefault(false);
    m_readAgain->hide();
    grid->addWidget(m_readAgain, 3, 1, Qt::AlignLeft);
    column->addLayout(grid);
    column->addWidget(new QLabel(Lang_Text(kTextCutterFieldNote), this));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = WithId(buttons->addButton(Lang_Text(10010), QDialogButtonBox::AcceptRole), 1);
    WithId(buttons->addButton(Lang_Text(10012), QDialogButtonBox::RejectRole), 2);
    ok->setDefault(true);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_databases, &QComboBox::activated, this, &CDlgCutwithAdo::OnDatabaseChosen);
    connect(m_fields, &QComboBox::activated, this, &CDlgCutwithAdo::OnFieldChosen);
    connect(m_readAgain, &QPushButton::clicked, this, &CDlgCutwithAdo::ReadAgain);
}

// Without connections the database list stays empty and nothing is chosen.
void CDlgCutwithAdo::Init()
{
    m_databases->clear();
    if (!m_list || m_list->empty())
        return;
    for (const DbConnectionRecord& record : *m_list)
        m_databases->addItem(ReadWideField(record.DbAlias));
    // The last connection is chosen at the start. Setting the index by code does not raise
    // activated, so the two handlers are called by hand, fields first, because OnFieldChosen reads
    // the field list that OnDatabaseChosen fills.
    m_databases->setCurrentIndex(m_databases->count() - 1);
    OnDatabaseChosen();
    OnFieldChosen();
}

// Finds the connection by the alias shown in the list. If two records share an alias, the first
// one's handle is returned; 0 means no list or no match.
int CDlgCutwithAdo::ChosenHandle() const
{
    if (!m_list)
        return 0;
    const QString alias = m_databases->currentText();
    for (const DbConnectionRecord& record : *m_list)
        if (ReadWideField(record.DbAlias) == alias)
            return record.AdoHandle;
    return 0;
}

// Rebuilds the field list for the chosen database, and shows the reason and the read-again button
// only when that connection is unread.
void CDlgCutwithAdo::OnDatabaseChosen()
{
    m_fields->clear();
    if (!m_list || m_list->empty())
        return;
    // OnFieldChosen writes one field name into all records, so the first record can speak for the
    // whole list.
    const QString current = ReadWideField(m_list->front().DbField);
    const int handle = ChosenHandle();
    // The names of the records held (the list reads nothing); without
    // records the chosen field is the one name known.
    std::vector<AdoFieldEntry> fields;
    Ado_GetDbFieldList(handle, fields);
    for (const AdoFieldEntry& entry : fields)
        m_fields->addItem(ReadWideField(entry.FieldName));
    if (fields.empty() && !current.isEmpty())
        m_fields->addItem(current);
    // findText gives -1 for a name not in the list, which max turns into 0. With the fields Name
    // and Qty, a stored Qty selects entry 1, and an unknown name selects Name.
    m_fields->setCurrentIndex(std::max(0, m_fields->findText(current)));
    const QString why = WhyConnectionUnread(handle);
    m_unread->setText(why);
    m_unread->setVisible(!why.isEmpty());
    m_readAgain->setVisible(!why.isEmpty());
}

// Reads the chosen connection once more, then builds the field list from the records now held.
void CDlgCutwithAdo::ReadAgain()
{
    const QPointer<CDlgCutwithAdo> dialog(this); // the program may end while it reads
    ReadConnectionAgain(ChosenHandle(), m_databases->currentText());
    if (!dialog)
        return;
    // The order matters: the fields must be listed again before the selected one is written to the
    // records.
    OnDatabaseChosen();
    OnFieldChosen();
}

// The field goes into every connection in the list, not just the chosen one; OnDatabaseChosen
// relies on this when it reads the first record.
void CDlgCutwithAdo::OnFieldChosen()
{
    if (!m_list)
        return;
    const QString field = m_fields->currentText();
    // Taken by reference, as the records themselves must change; a copy would lose the field.
    for (DbConnectionRecord& record : *m_list)
        WriteWideField(record.DbField, field);
}
