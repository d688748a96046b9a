/*
 * Lets the user add and delete a label's database connections and set the record counter of each,
 * working on a copy of the label's list. Tree items carry an item type and a list index; selecting
 * a type item points the counter page at that record in m_list, where its edits land directly.
 * BuildTree follows each change of the list and first detaches the counter page, because records
 * may have moved. m_labelHandles tells the label's own handles from those added here, which the
 * dialog must release itself if they are dropped. EditDatabaseSettings runs the dialog, hands the
 * list back on OK, then reads the connections again and refreshes the components after OK and
 * Cancel alike.
 */
#include "properties/db_settings.h"

#include "common/text/wide_field.h"
#include "model/label_model.h"
#include "model/label_stream.h"
#include "platform/rowvane/connection_text_rules.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "properties/db_texts.h"
#include "properties/db_wizard.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/property_host.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace pellanor {

namespace {

// One number edit of the counter page: its control id, the id and text of its caption, and the
// input it accepts. The control id is also the key by which Member finds the record's value.
struct CounterField {
    int id;
    int captionId;
    int textId;
    int inputMode;
};

// The order is the layout order: the constructor puts the direction combo after the first entry
// and the auto-reset box after the third. Each id needs a case in Member, because Load uses the
// result without a null check.
constexpr CounterField kCounterFields[] = {
    { 1105, 1003, 30413, EDIT_UNSIGNED_INTEGER },
    { 1109, 1005, 30416, EDIT_UNSIGNED_INTEGER },
    { 1107, 1006, 30415, EDIT_UNSIGNED_INTEGER },
    { 1093, 1007, 30419, EDIT_SIGNED_INTEGER },
    { 1111, 1008, 30420, EDIT_UNSIGNED_INTEGER },
};

// The most characters of a counter field that are read.
constexpr int kCounterDigits = 9;

// Compares count, order and raw bytes, so unused bytes in a text field count as well. Lists that
// read the same may therefore differ here, which merely marks the label as modified.
bool SameRecords(const std::vector<DbConnectionRecord>& a, const std::vector<DbConnectionRecord>& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](const DbConnectionRecord& x, const DbConnectionRecord& y) {
               return std::memcmp(&x, &y, sizeof x) == 0;
           });
}

} // namespace

// Record counter.

CDlgDbPrintSetting::CDlgDbPrintSetting(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("counterPage"));
    auto* layout = new QGridLayout(this);
    int row = 0;
    // Captures row by reference and advances it with the edit, so that a caption and its edit
    // share a row and the next control lands on the one below.
    auto addField = [&](const CounterField& field) {
        layout->addWidget(WithId(new QLabel(Lang_Text(field.textId), this), field.captionId), row, 0);
        auto* edit = new CSpinEditEx(this, field.id);
        edit->SetInputMode(field.inputMode);
        edit->SetUnit(QString());
        edit->setMinimumHeight(24);
        layout->addWidget(edit, row++, 1);
        m_fields.push_back(edit);
        connect(edit, &CSpinEditEx::changed, this, &CDlgDbPrintSetting::OnFieldChanged);
    };
    addField(kCounterFields[0]);
    layout->addWidget(WithId(new QLabel(Lang_Text(30414), this), 1004), row, 0);
    m_direction = WithId(new QComboBox(this), 1106);
    m_direction->addItems({ Lang_Text(30598), Lang_Text(30599) });
    layout->addWidget(m_direction, row++, 1);
    for (int i = 1; i < 3; ++i)
        addField(kCounterFields[i]);
    m_autoReset = WithId(new QCheckBox(Lang_Text(30418), this), 1108);
    layout->addWidget(m_autoReset, row++, 1);
    for (int i = 3; i < 5; ++i)
        addField(kCounterFields[i]);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(row, 1);
    // Index 0 stores 1 and index 1 stores -1. The m_loading test is needed because setCurrentIndex
    // in Load emits this signal too.
    connect(m_direction, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_record && !m_loading)
            m_record->IncreaseDir = index == 0 ? 1 : -1;
    });
    // Unlike a change signal, clicked is not emitted by setChecked, so Load cannot trigger this
    // and no m_loading test is needed.
    connect(m_autoReset, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_record)
            m_record->AutoReset = checked ? 1 : 0;
    });
}

CSpinEditEx* CDlgDbPrintSetting::Field(int id) const
{
    for (CSpinEditEx* field : m_fields)
        if (field->ControlId() == id)
            return field;
    return nullptr;
}

// Returns the address inside the current record, so that OnFieldChanged can write straight through
// it; null without a record or for an unknown id.
std::int32_t* CDlgDbPrintSetting::Member(int id) const
{
    if (!m_record)
        return nullptr;
    switch (id) {
    case 1105: return &m_record->CurRecord;
    case 1109: return &m_record->ChangeFreq;
    case 1107: return &m_record->IncreaseStep;
    case 1093: return &m_record->MaxLimit;
    case 1111: return &m_record->ResetVal;
    default: return nullptr;
    }
}

// Keeps the pointer without owning it, so the caller must replace it before the record moves or
// goes. A hidden page is loaded later by showEvent. With null the old values stay in the controls,
// but edits are stored nowhere.
void CDlgDbPrintSetting::SetRecord(DbConnectionRecord* record)
{
    m_record = record;
    if (isVisible())
        Load();
}

void CDlgDbPrintSetting::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Load();
}

void CDlgDbPrintSetting::Load()
{
    if (!m_record)
        return;
    // While this is set, the change signals caused by filling the controls are not written back to
    // the record.
    m_loading = true;
    // Values other than -1, 0 included, show as the first entry; the record itself is changed only
    // when the user picks a direction.
    m_direction->setCurrentIndex(m_record->IncreaseDir == -1 ? 1 : 0);
    m_autoReset->setChecked(m_record->AutoReset != 0);
    for (CSpinEditEx* field : m_fields)
        field->SetText(QString::number(*Member(field->ControlId())));
    m_loading = false;
}

void CDlgDbPrintSetting::OnFieldChanged(int id)
{
    // Reading at most nine characters keeps the number within 32 bits: 999999999 is below the
    // limit of 2147483647. A minus sign uses up one of the nine.
    std::int32_t* member = Member(id);
    CSpinEditEx* field = Field(id);
    if (!member || !field || m_loading)
        return;
    *member = spin_text::ToInt(field->GetText().left(kCounterDigits));
}

// Settings dialog.

CDlgDbSetting::CDlgDbSetting(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Lang_Text(kTextDbSettingsTitle));
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    m_tree = WithId(new QTreeWidget(this), 1096);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(260);
    // Long sources scroll sideways rather than being cut.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    body->addWidget(m_tree, 1);
    m_tabs = WithId(new QTabWidget(this), 1098);
    auto* tabPage = new QWidget(m_tabs);
    auto* tabLayout = new QVBoxLayout(tabPage);
    tabLayout->setContentsMargins(2, 2, 2, 2);
    m_counter = new CDlgDbPrintSetting(tabPage);
    m_counter->hide();
    tabLayout->addWidget(m_counter);
    tabLayout->addStretch(1);
    m_tabs->addTab(tabPage, Lang_Text(kTextDbPrintTab));
    m_tabs->setMinimumWidth(300);
    body->addWidget(m_tabs, 1);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    m_add = WithId(new QPushButton(Lang_Text(kTextDbAdd), this), 1097);
    m_delete = WithId(new QPushButton(Lang_Text(kTextDbDelete), this), 1055);
    auto* ok = WithId(new QPushButton(Lang_Text(10010), this), 1);
    auto* cancel = WithId(new QPushButton(Lang_Text(10012), this), 2);
    // An auto-default button becomes the default when it has the focus, so without this Enter
    // could press Add, Delete or Cancel instead of OK.
    for (QPushButton* button : { m_add, m_delete, cancel })
        button->setAutoDefault(false);
    ok->setDefault(true);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &CDlgDbSetting::AddConnection);
    connect(m_delete, &QPushButton::clicked, this, &CDlgDbSetting::DeleteSelected);
    connect(ok, &QPushButton::clicked, this, &CDlgDbSetting::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgDbSetting::reject);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CDlgDbSetting::OnSelectionChanged);
    resize(640, 400);
}

void CDlgDbSetting::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    // The handles present at the first show count as the label's own, so the list must be filled
    // before the dialog is run. Later shows must not repeat this, or connections added meanwhile
    // would be taken for the label's.
    m_shown = true;
    for (const DbConnectionRecord& record : m_list)
        m_labelHandles.insert(record.AdoHandle);
    BuildTree();
    // A label without connections starts with the wizard, once the dialog shows.
    if (m_list.empty())
        QTimer::singleShot(0, this, &CDlgDbSetting::AddConnection);
}

// Builds four levels: the root, a type item for each connection, its database item and, for Excel,
// its tables. Items below the root store the connection's list index. The default for no selection
// matches no index and leaves the root chosen.
void CDlgDbSetting::BuildTree(int select)
{
    QSignalBlocker block(m_tree);
    // Detached before anything else, because the page may still point at a record that a change of
    // the list has moved or removed.
    m_counter->SetRecord(nullptr);
    m_counter->hide();
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, { Lang_Text(kTextDbAllDatabases) });
    root->setData(0, Qt::UserRole, kRootItem);
    QTreeWidgetItem* chosen = root;
    for (int index = 0; index < static_cast<int>(m_list.size()); ++index) {
        const DbConnectionRecord& record = m_list[std::size_t(index)];
        const int kind = Ado_GetDbType(record.AdoHandle);
        const bool known = kind >= DbKindAccess && kind <= DbKindText;
        // The kind texts follow the order of the kinds, so the kind after DbKindAccess uses
        // kTextDbKindFirst + 1. An unknown kind gets an empty caption but can still be selected
        // and deleted.
        auto* type
            = new QTreeWidgetItem(root, { known ? Lang_Text(kTextDbKindFirst + kind - DbKindAccess) : QString() });
        type->setData(0, Qt::UserRole, kTypeItem);
        type->setData(0, Qt::UserRole + 1, index);
        // The source as a connection text may name a user: never a password.
        const QString text
            = QStringLiteral("%1(/*%2*/)")
                  .arg(ReadWideField(record.DbAlias), rowvane::MaskPasswords(ReadWideField(record.Source)));
        auto* database = new QTreeWidgetItem(type, { text });
        database->setToolTip(0, text);
        database->setData(0, Qt::UserRole, kDatabaseItem);
        database->setData(0, Qt::UserRole + 1, index);
        if (kind == DbKindExcel) {
            // Every piece before a ";", up to the first empty one.
            const QStringList pieces = ReadWideField(record.UsedTables).split(u';');
            // The text "A;B;" splits into "A", "B" and an empty piece, and gives the tables A and
            // B. The last piece is skipped whatever it holds, so "A;B" gives A alone.
            for (qsizetype i = 0; i + 1 < pieces.size() && !pieces[i].isEmpty(); ++i) {
                auto* table = new QTreeWidgetItem(database, { pieces[i] });
                table->setData(0, Qt::UserRole, kTableItem);
                table->setData(0, Qt::UserRole + 1, index);
            }
        }
        if (index == select)
            chosen = type;
    }
    m_tree->expandAll();
    m_tree->setCurrentItem(chosen);
    // setCurrentItem ran with signals blocked, so the counter page and the Delete button are
    // brought up to date by hand.
    block.unblock();
    OnSelectionChanged();
}

void CDlgDbSetting::OnSelectionChanged()
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    const int kind = item ? item->data(0, Qt::UserRole).toInt() : 0;
    const int index = item ? item->data(0, Qt::UserRole + 1).toInt() : -1;
    const bool counter = kind == kTypeItem && index >= 0 && index < static_cast<int>(m_list.size());
    // The page gets the record before it is shown: if it is hidden, showing it loads the values,
    // and if it is already visible, SetRecord does.
    m_counter->SetRecord(counter ? &m_list[std::size_t(index)] : nullptr);
    m_counter->setVisible(counter);
    // The root item stores no index, and a missing value reads as 0. The item type has to be
    // tested too, or the root would pass for the first connection.
    m_delete->setEnabled(kind != kRootItem && index >= 0);
}

void CDlgDbSetting::AddConnection()
{
    CDlgDBWizard wizard(this);
    QStringList names;
    for (const DbConnectionRecord& record : m_list)
        names.append(ReadWideField(record.DbAlias));
    // Gives the wizard the aliases already in the list.
    wizard.SetTakenNames(names);
    if (wizard.exec() != QDialog::Accepted)
        return;
    // Growing the vector may move its records while the counter page still points at one, so
    // BuildTree has to follow directly. It also selects the new connection.
    m_list.push_back(wizard.TakeRecord());
    BuildTree(static_cast<int>(m_list.size()) - 1);
}

void CDlgDbSetting::DeleteSelected()
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || item->data(0, Qt::UserRole).toInt() == kRootItem)
        return;
    // Database and table items carry their connection's index as well, so deleting on any level
    // below the root removes the whole connection.
    const int index = item->data(0, Qt::UserRole + 1).toInt();
    if (index < 0 || index >= static_cast<int>(m_list.size()))
        return;
    // Copied out first, because the record is gone after the erase.
    const std::int32_t handle = m_list[std::size_t(index)].AdoHandle;
    m_list.erase(m_list.begin() + index);
    // One added here is nobody else's; the label's own go when OK hands the
    // list back.
    if (!m_labelHandles.count(handle))
        Ado_Release(handle);
    // Selects the connection that moved into the gap, or the new last one: deleting index 2 of
    // three gives min(2, 1) = 1. Deleting the sole connection gives -1, which selects the root.
    BuildTree(std::min(index, static_cast<int>(m_list.size()) - 1));
}

// Releases the handles added here that are still in the list. Those added and deleted again were
// released by DeleteSelected and have left the list, so no handle is released twice.
void CDlgDbSetting::ReleaseAdded()
{
    for (const DbConnectionRecord& record : m_list)
        if (!m_labelHandles.count(record.AdoHandle))
            Ado_Release(record.AdoHandle);
}

// Esc and the window's close button end here as well as Cancel. OK skips the release, because the
// added handles then pass to the label with the list.
void CDlgDbSetting::reject()
{
    ReleaseAdded();
    QDialog::reject();
}

bool EditDatabaseSettings(CLabelModel& label, QWidget* parent)
{
    // Lives until the function returns, so it spans both the new list and the refresh at the end.
    const CLabelModel::ChangeBatch batch(label);
    bool accepted = false;
    {
        CDlgDbSetting dialog(parent);
        // Has to be filled before exec, since the first show notes these handles as the label's
        // own.
        dialog.GetAdoAccessorList() = label.Connections();
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted) {
            // Compared before SetConnections, after which the two lists could no longer show a
            // difference.
            const bool changed = !SameRecords(dialog.GetAdoAccessorList(), label.Connections());
            label.SetConnections(dialog.GetAdoAccessorList());
            if (changed)
                label.SetModified(1);
        }
    }
    // From here on the steps also run after Cancel, on the list the label still has. Each record
    // is applied to its handle first, and the handles are collected so that they can be read
    // together.
    std::vector<int> handles;
    for (const DbConnectionRecord& record : label.Connections()) {
        ApplyDbConnection(record.AdoHandle, record);
        handles.push_back(record.AdoHandle);
    }
    // Connections whose rows must be read again are reached all at once,
    // the windows drawn and answering meanwhile; a cancelled connection keeps
    // its fields empty until it is read again.
    ReadConnectionsCancellable(handles);
    // Binding waits until the reading above is over, and the contents are refreshed once, after
    // the last component has been bound.
    for (CComponentManager* component : label.Components()) {
        label.BindDatabaseSources(component);
        component->PushAttrib();
    }
    label.RefreshContents();
    return accepted;
}

} // namespace pellanor
