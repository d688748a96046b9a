// The pages of the connection wizard. Each page reaches the wizard through
// the pointer it was built with and keeps only what its controls show.
#include "model/ui_prompts.h"
#include "platform/rowvane/odbc_sources.h"
#include "platform/vocabra/vocabra.h"
#include "properties/db_texts.h"
#include "properties/db_wizard.h"
#include "widgets/controls/property_host.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace pellanor {

namespace {

QLabel* WizardCaption(QWidget* parent, int id, int textId)
{
    return WithId(new QLabel(Lang_Text(textId), parent), id);
}

// Keeps the button from being auto-default: inside a QDialog a push button is so from the start,
// and Enter typed in a line edit could press Browse or Test instead of the dialog's own default
// button.
QPushButton* Button(QWidget* parent, int id, const QString& text)
{
    auto* button = WithId(new QPushButton(text, parent), id);
    button->setAutoDefault(false);
    return button;
}

// Builds a two-entry file filter, with ";;" between the entries as Qt expects. With patterns
// "*.mdb *.accdb" it gives the translated name followed by "(*.mdb *.accdb)", then the all-files
// entry with "(*)". The three texts go in through one arg call, so a percent sign inside a
// translated name is not taken for a placeholder.
QString Filter(int nameId, const QString& patterns)
{
    return QStringLiteral("%1 (%2);;%3 (*)").arg(Lang_Text(nameId), patterns, Lang_Text(kTextDbAllFiles));
}

// A browse button that puts the chosen file into edit.
void BrowseInto(QPushButton* button, QLineEdit* edit, int filterNameId, const QString& patterns)
{
    // The lambda copies the pointers and the patterns, since it runs long after this function has
    // returned. With the edit as context, the connection ends when the edit is destroyed.
    QObject::connect(button, &QPushButton::clicked, edit, [=] {
        const QString path = Prompts().ChooseOpenFile(button->text(), edit->text(), Filter(filterNameId, patterns));
        // An empty answer leaves the path that was already in the edit.
        if (!path.isEmpty())
            edit->setText(path);
    });
}

// The test-connection button (caption "测试连接") with the line that tells
// its result.
QHBoxLayout* TestConnectionRow(QWidget* page, int buttonId, std::function<int()> connect, QLabel** result)
{
    // The row has no parent yet, so the caller must add it to a layout, which then owns it. The
    // button and the label already belong to the page.
    auto* row = new QHBoxLayout;
    auto* test = Button(page, buttonId, Lang_Text(40046));
    auto* said = new QLabel(page);
    said->setObjectName(QStringLiteral("testResult"));
    row->addWidget(test);
    row->addWidget(said, 1);
    // A cancelled test says nothing; the page may go while it reads.
    QObject::connect(test, &QPushButton::clicked, said, [said, connect] {
        // The guard is taken before connect runs and turns null if the label is destroyed
        // meanwhile. Using the captured pointer afterwards would touch a deleted label.
        const QPointer<QLabel> line(said);
        // The test runs at the click, not when the row is built. This number is local to the
        // lambda and has nothing to do with the out parameter of the same name.
        const int result = connect();
        if (line && result != CDlgDBWizard::kConnectCancelled)
            line->setText(result == 0 ? QStringLiteral("Success") : QStringLiteral("Failed"));
    });
    *result = said;
    return row;
}

// Pages ask for this button with the same id, 1089, so the id is unique only within one page and a
// search for it has to start from that page.
QPushButton* PreviewButton(QWidget* parent, CDlgDBWizard* wizard, int id)
{
    auto* button = Button(parent, id, Lang_Text(kTextDbViewFile));
    QObject::connect(button, &QPushButton::clicked, wizard, &CDlgDBWizard::PreviewTextFile);
    return button;
}

// Pairs a radio button with two texts: textId is the translated label the user reads,
// templateCaption the fixed text handed to the wizard. The choice of database type therefore does
// not depend on the interface language.
struct PlatformButton {
    int id;
    int textId;
    const char16_t* templateCaption;
};

// The order here is the order of the radio buttons on the page. The text ids do not run in step
// with the button ids (1016 has 50011, 1017 has 50010), so one cannot be computed from the other.
constexpr PlatformButton kPlatforms[] = {
    { 1016, 50011, u"Microsoft Access" },
    { 1017, 50010, u"Microsoft Excel" },
    { 1018, 50012, u"Microsoft SQL Server" },
    { 1019, 50013, u"Oracle" },
    { 1020, 50014, u"常规OLE DB提供程序" },
    { 1021, 50015, u"通用数据链接(UDL)文件" },
    { 1022, 50016, u"ODBC数据源" },
    { 1023, 50017, u"文本文件" },
};

} // namespace

// Platform.

CDlgChildDBPlat::CDlgChildDBPlat(CDlgDBWizard* wizard, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WizardCaption(this, 1001, 50018));
    // The group makes the radio buttons exclusive and stores the control id as the group id, which
    // is what idClicked reports and Button looks up.
    m_group = new QButtonGroup(this);
    for (const PlatformButton& platform : kPlatforms) {
        auto* radio = WithId(new QRadioButton(Lang_Text(platform.textId), this), platform.id);
        m_group->addButton(radio, platform.id);
        layout->addWidget(radio);
    }
    layout->addStretch(1);
    connect(m_group, &QButtonGroup::idClicked, wizard,
        [wizard](int id) { wizard->SetDbTypeFromName(TemplateCaption(id)); });
    // Inside this class Button means the member that looks up a radio button; it hides the free
    // helper of the same name that creates push buttons.
    Button(1016)->setChecked(true);
    // Checking a button from code does not raise idClicked, so the wizard has to be told the
    // starting type here. Without this call the page would show Access while the wizard had not
    // heard of it.
    wizard->SetDbTypeFromName(TemplateCaption(1016));
}

// Gives null for an id that is not in the group, so callers must pass an id from kPlatforms.
QRadioButton* CDlgChildDBPlat::Button(int id) const
{
    return qobject_cast<QRadioButton*>(m_group->button(id));
}

// Searches the table for the fixed caption, so 1017 gives "Microsoft Excel". An id that is not in
// the table gives an empty string.
QString CDlgChildDBPlat::TemplateCaption(int id)
{
    for (const PlatformButton& platform : kPlatforms)
        if (platform.id == id)
            return QString::fromUtf16(platform.templateCaption);
    return {};
}

// Excel file.

CDlgChildExcelSelectFile::CDlgChildExcelSelectFile(CDlgDBWizard* wizard, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(WizardCaption(this, 1012, 50043), 0, 0, 1, 3);
    layout->addWidget(WizardCaption(this, 1013, 45002), 1, 0);
    m_file = WithId(new QLineEdit(this), 1033);
    // The limit also holds for text set from code, so a chosen path longer than 511 characters is
    // cut to 511.
    m_file->setMaxLength(511);
    layout->addWidget(m_file, 1, 1);
    auto* browse = Button(this, 1032, Lang_Text(50044));
    layout->addWidget(browse, 1, 2);
    // No "高级..." button: a workbook has no further connection settings.
    layout->addLayout(TestConnectionRow(
                          this, 1035, [wizard] { return wizard->ConnectExcel(); }, &m_result),
        2, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    // Row 3 is empty and takes the spare height, which keeps the controls together at the top. It
    // has to stay below the last used row if rows are added.
    layout->setRowStretch(3, 1);
    // The last pattern is the widest and also lets through other workbook kinds, such as .xlsm.
    BrowseInto(browse, m_file, kTextDbExcelFilter, QStringLiteral("*.xlsx *.xls *.xl*"));
}

// Access file.

CDlgChildAccessSelectFile::CDlgChildAccessSelectFile(CDlgDBWizard* wizard, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(WizardCaption(this, 1007, kTextDbAccessFile), 0, 0);
    m_file = WithId(new QLineEdit(this), 1024);
    m_file->setMaxLength(511);
    layout->addWidget(m_file, 0, 1);
    auto* browse = Button(this, 1004, Lang_Text(50044));
    layout->addWidget(browse, 0, 2);
    layout->addWidget(WizardCaption(this, 1002, kTextDbUser), 1, 0);
    // Nothing is connected to the user, password and keep-user controls here. What is entered
    // stays in them until it is read.
    m_user = WithId(new QLineEdit(this), 1008);
    layout->addWidget(m_user, 1, 1);
    layout->addWidget(WizardCaption(this, 1003, kTextDbPassword), 2, 0);
    m_password = WithId(new QLineEdit(this), 1036);
    // Only the display is masked; text() still returns the password as typed.
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_password, 2, 1);
    m_keepUser = WithId(new QCheckBox(Lang_Text(kTextDbKeepUser), this), 1037);
    layout->addWidget(m_keepUser, 3, 1);
    // No "高级..." button: the driver takes no further settings from here.
    layout->addLayout(TestConnectionRow(
                          this, 1006, [wizard] { return wizard->ConnectAccess(); }, &m_result),
        4, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(5, 1);
    BrowseInto(browse, m_file, kTextDbAccessFilter, QStringLiteral("*.mdb *.accdb"));
}

// Text file.

CDlgChildSelectTxtFile::CDlgChildSelectTxtFile(CDlgDBWizard* wizard, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(WizardCaption(this, 1001, kTextDbTextFile), 0, 0);
    m_file = WithId(new QLineEdit(this), 1090);
    m_file->setMaxLength(511);
    layout->addWidget(m_file, 0, 1);
    auto* choose = Button(this, 1088, Lang_Text(50044));
    layout->addWidget(choose, 0, 2);
    layout->addWidget(WizardCaption(this, 1002, kTextDbEncoding), 1, 0);
    // Found from the file (as connections made before the choice are read),
    // or one the text reader knows; the item data is the encoding.
    m_encoding = WithId(new QComboBox(this), 1091);
    // The first item added to an empty combo box becomes the current one, so detection is the
    // default. The encoding travels as item data, not as the item's position, so entries may be
    // reordered without changing what Encoding returns.
    m_encoding->addItem(Lang_Text(kTextDbEncodingDetect), int(rowvane::TextEncoding::Detect));
    m_encoding->addItem(QStringLiteral("UTF-8"), int(rowvane::TextEncoding::Utf8));
    m_encoding->addItem(QStringLiteral("GB18030 (GBK)"), int(rowvane::TextEncoding::Gb18030));
    m_encoding->addItem(QStringLiteral("UTF-16"), int(rowvane::TextEncoding::Utf16));
    layout->addWidget(m_encoding, 1, 1);
    layout->addWidget(PreviewButton(this, wizard, 1089), 2, 1, Qt::AlignLeft);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);
    connect(choose, &QPushButton::clicked, m_file, [this, choose] {
        // Built by hand because Filter makes only two entries and this choice has three: text
        // files, CSV files and all files.
        const QString filter = QStringLiteral("%1 (*.txt);;CSV (*.csv);;%2 (*)")
                                   .arg(Lang_Text(kTextDbTextFilter), Lang_Text(kTextDbAllFiles));
        const QString path = Prompts().ChooseOpenFile(choose->text(), m_file->text(), filter);
        if (!path.isEmpty())
            m_file->setText(path);
    });
}

// Turns the int stored as item data back into the enum, so the items must keep storing enum values
// cast to int.
rowvane::TextEncoding CDlgChildSelectTxtFile::Encoding() const
{
    return static_cast<rowvane::TextEncoding>(m_encoding->currentData().toInt());
}

// Tables.

namespace {

// Both table lists are made here so that they look and select alike. They are flat: no branch
// marks are drawn, and one row at a time can be picked.
QTreeWidget* TableView(QWidget* parent, int id)
{
    auto* view = WithId(new QTreeWidget(parent), id);
    view->setRootIsDecorated(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setHeaderLabels({ Lang_Text(50028), Lang_Text(50029) });
    view->header()->setDefaultAlignment(Qt::AlignCenter);
    view->setColumnWidth(0, 150);
    // A tree view's header stretches its last section, so this width gives way to whatever space
    // is left beside the name column.
    view->setColumnWidth(1, 50);
    return view;
}

// Adds the rows in the order of the vector, so a row's index is also the table's index in the
// wizard's list. The add and remove buttons rely on this; sorting the view would make them act on
// the wrong table.
void Fill(QTreeWidget* view, const std::vector<rowvane::TableInfo>& tables)
{
    view->clear();
    for (const rowvane::TableInfo& table : tables) {
        auto* item = new QTreeWidgetItem(view, { table.name, table.type });
        // The name column is narrow, so the full name is also offered as a tooltip.
        item->setToolTip(0, table.name);
    }
}

} // namespace

CDlgChildExcelTable::CDlgChildExcelTable(CDlgDBWizard* wizard, QWidget* parent) : QWidget(parent), m_wizard(wizard)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(WizardCaption(this, 1011, 50023), 0, 0, 1, 3);
    layout->addWidget(WizardCaption(this, 1009, 50020), 1, 0);
    layout->addWidget(WizardCaption(this, 1010, 50022), 1, 2);
    m_available = TableView(this, 1025);
    m_used = TableView(this, 1026);
    layout->addWidget(m_available, 2, 0);
    layout->addWidget(m_used, 2, 2);
    auto* buttons = new QVBoxLayout;
    auto* add = Button(this, 1039, Lang_Text(50024));
    auto* addAll = Button(this, 1040, Lang_Text(50026));
    auto* remove = Button(this, 1041, Lang_Text(50025));
    auto* removeAll = Button(this, 1027, Lang_Text(50027));
    buttons->addStretch(1);
    for (QPushButton* button : { add, addAll, remove, removeAll })
        buttons->addWidget(button);
    buttons->addStretch(1);
    layout->addLayout(buttons, 2, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(2, 1);
    // The handlers only tell the wizard what to do and change no rows themselves. The lists show
    // the result once Rebuild is called.
    connect(add, &QPushButton::clicked, this, [this] {
        // There is no current item in an empty list or before a row is picked, and the click then
        // does nothing.
        if (auto* item = m_available->currentItem())
            m_wizard->UseTable(m_available->indexOfTopLevelItem(item));
    });
    connect(addAll, &QPushButton::clicked, wizard, &CDlgDBWizard::UseAllTables);
    connect(remove, &QPushButton::clicked, this, [this] {
        if (auto* item = m_used->currentItem())
            m_wizard->RemoveUsedTable(m_used->indexOfTopLevelItem(item));
    });
    connect(removeAll, &QPushButton::clicked, wizard, &CDlgDBWizard::RemoveAllUsedTables);
}

// Refills both lists from the wizard, so that they agree after a table has moved. The old items
// are deleted, so the current rows are lost and item pointers must not be kept across this call.
void CDlgChildExcelTable::Rebuild()
{
    Fill(m_available, m_wizard->AvailableTables());
    Fill(m_used, m_wizard->UsedTables());
}

// Delimiter.

QString CDlgChildTxtDelimiter::FixedDelimiter(int index)
{
    // The entries follow the first five choices of the combo box: index 0 is a comma and a quote,
    // 2 a lone comma, 3 a tab. A change of order here needs the same change in the texts counted
    // from kTextDbDelimiterFirst.
    static const QString fixed[]
        = { QStringLiteral(",\""), QStringLiteral("\","), QStringLiteral(","), QStringLiteral("\t"), QString() };
    // The range check also covers -1, which a combo box reports when nothing is selected.
    return index >= 0 && index < 5 ? fixed[index] : QString();
}

CDlgChildTxtDelimiter::CDlgChildTxtDelimiter(CDlgDBWizard* wizard, QWidget* parent) : QWidget(parent), m_wizard(wizard)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(WizardCaption(this, 1001, kTextDbDelimiter), 0, 0);
    m_choice = WithId(new QComboBox(this), 1092);
    // The six captions must have consecutive text ids. Five stand for fixed delimiters and the
    // last one for the user's own.
    for (int i = 0; i < 6; ++i)
        m_choice->addItem(Lang_Text(kTextDbDelimiterFirst + i));
    layout->addWidget(m_choice, 0, 1);
    m_custom = WithId(new QLineEdit(this), 1093);
    m_custom->setMaxLength(255);
    m_custom->setEnabled(false);
    QLabel* customCaption = WizardCaption(this, 1096, kTextDbCustomDelimiter);
    customCaption->setBuddy(m_custom);
    layout->addWidget(customCaption, 1, 0);
    layout->addWidget(m_custom, 1, 1);
    layout->addWidget(PreviewButton(this, wizard, 1089), 2, 1, Qt::AlignLeft);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);
    // Connected after the items are added, because the first item moves the index from -1 to 0 and
    // would already call OnChoice.
    connect(m_choice, &QComboBox::currentIndexChanged, this, &CDlgChildTxtDelimiter::OnChoice);
    connect(m_custom, &QLineEdit::textChanged, wizard, &CDlgDBWizard::SetDelimiter);
    // No signal has reached the wizard by now, so the delimiter of the first choice is stored by
    // hand.
    wizard->SetDelimiter(FixedDelimiter(0));
}

void CDlgChildTxtDelimiter::OnChoice(int index)
{
    // Index 5 is the sixth choice, the one without an entry in FixedDelimiter; it opens the text
    // box for typing.
    const bool custom = index == 5;
    m_custom->setEnabled(custom);
    if (!custom)
        m_wizard->SetDelimiter(FixedDelimiter(index));
}

// Title row.

CDlgChildTxtTitle::CDlgChildTxtTitle(CDlgDBWizard* wizard, QWidget* parent) : QWidget(parent), m_wizard(wizard)
{
    auto* layout = new QVBoxLayout(this);
    m_yes = WithId(new QRadioButton(Lang_Text(kTextDbTitleYes), this), 1094);
    m_no = WithId(new QRadioButton(Lang_Text(kTextDbTitleNo), this), 1095);
    m_yes->setChecked(true);
    layout->addWidget(m_yes);
    layout->addWidget(m_no);
    layout->addWidget(PreviewButton(this, wizard, 1089), 0, Qt::AlignLeft);
    layout->addStretch(1);
    // These connections report clicks only, so the button checked above does not reach the wizard
    // from here; showEvent passes it on.
    connect(m_yes, &QRadioButton::clicked, wizard, [wizard] { wizard->SetTitleRow(1); });
    connect(m_no, &QRadioButton::clicked, wizard, [wizard] { wizard->SetTitleRow(0); });
}

// Passes on the answer whenever the page appears, so a user who accepts the default without a
// click still has it stored. It sends 1 when the first row holds titles and 0 when it does not.
void CDlgChildTxtTitle::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_wizard->SetTitleRow(m_yes->isChecked() ? 1 : 0);
}

// ODBC data source or SQLite file.

CDlgChildOdbcSource::CDlgChildOdbcSource(CDlgDBWizard* wizard, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    m_byName = new QRadioButton(Lang_Text(kTextDbOdbcSource), this);
    m_byName->setObjectName(QStringLiteral("odbcByName"));
    m_byFile = new QRadioButton(Lang_Text(kTextDbSqliteFile), this);
    m_byFile->setObjectName(QStringLiteral("odbcByFile"));
    m_names = new QListWidget(this);
    m_names->setObjectName(QStringLiteral("odbcNames"));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("odbcFile"));
    m_file->setMaxLength(511);
    // The id is 0 because the controls of this page are told apart by object name.
    m_browse = Button(this, 0, Lang_Text(50044));
    m_browse->setObjectName(QStringLiteral("odbcBrowse"));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("odbcUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("odbcPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_byName, 0, 0, 1, 3);
    layout->addWidget(m_names, 1, 0, 1, 3);
    layout->addWidget(m_byFile, 2, 0);
    layout->addWidget(m_file, 2, 1);
    layout->addWidget(m_browse, 2, 2);
    layout->addWidget(new QLabel(Lang_Text(kTextDbUser), this), 3, 0);
    layout->addWidget(m_user, 3, 1, 1, 2);
    layout->addWidget(new QLabel(Lang_Text(kTextDbPassword), this), 4, 0);
    layout->addWidget(m_password, 4, 1, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
    m_byName->setChecked(true);
    BrowseInto(m_browse, m_file, kTextDbSqliteFilter, QStringLiteral("*.db *.sqlite *.sqlite3"));
    // The two radio buttons share a parent and exclude each other, so one toggled signal covers
    // both directions. It is connected after the first button is checked, which is why
    // UpdateEnables is called once by hand.
    connect(m_byName, &QRadioButton::toggled, this, &CDlgChildOdbcSource::UpdateEnables);
    UpdateEnables();
    (void)wizard;
}

// Reads the data source names afresh and keeps the selection by name, since a position may have
// shifted. With B chosen from A and B, a new list A, A2, B selects row 2. The constructor does not
// call this, so the list is empty until someone does.
void CDlgChildOdbcSource::FillNames()
{
    // The text is copied before clear, which deletes the items.
    const QString chosen = m_names->currentItem() ? m_names->currentItem()->text() : QString();
    m_names->clear();
    m_names->addItems(rowvane::OdbcDataSourceNames());
    const auto found = m_names->findItems(chosen, Qt::MatchExactly);
    // If the old name is gone, or none was chosen, the first row is taken. In an empty list row 0
    // does not exist and nothing is selected.
    m_names->setCurrentRow(found.isEmpty() ? 0 : m_names->row(found.first()));
}

// User and password go with a named data source, and the file with its browse button is the
// alternative. Disabling keeps the contents, so switching back and forth loses nothing.
void CDlgChildOdbcSource::UpdateEnables()
{
    const bool byName = m_byName->isChecked();
    m_names->setEnabled(byName);
    m_file->setEnabled(!byName);
    m_browse->setEnabled(!byName);
    m_user->setEnabled(byName);
    m_password->setEnabled(byName);
}

} // namespace pellanor
