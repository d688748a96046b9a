/*
 * Leads the user step by step to a finished connection record, keeping one live connection handle
 * throughout. The chosen kind is stored on that handle, not in the record, and GoNext and GoBack
 * read it to pick the branch. The Excel, Access and ODBC branches must connect before their tables
 * can be listed and picked, while the text branch only checks its file and collects delimiter,
 * title row and encoding. MoveTo does each change of step and refreshes the buttons, so state a
 * page shows has to be ready before it is called. Finish asks for a name, and BuildConnection then
 * turns the collected state into the record and describes it to the library.
 */
#include "properties/db_wizard.h"

#include "common/text/wide_field.h"
#include "model/ui_prompts.h"
#include "platform/rowvane/connection_text_rules.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "properties/db_texts.h"
#include "properties/text_file_preview.h"
#include "widgets/controls/property_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace pellanor {

namespace {

// Text ids indexed by step number, so entry 0 is a filler and the array needs kLastStep + 1
// entries. Steps 4 and 8 share both the caption 50041 and the tables page.
constexpr int kStepCaptions[] = { 0, 50002, 50003, 50030, 50041, 50042, 50040, 50004, 50041, kTextDbOdbcStep };
constexpr int kLastStep = 9;

// Capacities of the record's texts, in characters without the terminator.
constexpr int kAliasCapacity = static_cast<int>(std::size(DbConnectionRecord {}.DbAlias)) - 1;
constexpr int kSourceCapacity = static_cast<int>(std::size(DbConnectionRecord {}.Source)) - 1;
constexpr int kTablesCapacity = static_cast<int>(std::size(DbConnectionRecord {}.UsedTables)) - 1;
constexpr int kQueryCapacity = static_cast<int>(std::size(DbConnectionRecord {}.SqlString)) - 1;

// An empty path, a missing file and a directory all give false, so callers can show one message
// for the three cases.
bool IsFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

// SQL Server and Oracle count as ODBC here: they take the same step 9 and are reached through a
// data source.
bool IsOdbcKind(int kind)
{
    return kind == DbKindOdbc || kind == DbKindSqlServer || kind == DbKindOracle;
}

// A user name that a connection text can carry as one value.
bool IsPlainValue(const QString& value)
{
    // In a connection text a semicolon ends a pair, an equals sign parts key from value and braces
    // quote, so a value like a;b would be read as two parts. An empty value passes, which lets
    // ConnectOdbc accept a missing user.
    return !value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') && !value.contains(u'=');
}

void TooLong(const QString& what)
{
    Prompts().ShowMessage(Lang_Text(kTextDbTooLong).arg(what));
}

} // namespace

CDlgDBWizard::CDlgDBWizard(QWidget* parent) : QDialog(parent), m_record(NewDbConnectionRecord())
{
    // Made before the pages, which receive this wizard and may call back into it:
    // SetDbTypeFromName needs a handle to work on.
    m_record.AdoHandle = Ado_CreateInstance();
    setWindowTitle(Lang_Text(50001));
    auto* layout = new QVBoxLayout(this);
    m_caption = WithId(new QLabel(this), 1031);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    layout->addWidget(m_caption);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    m_pages = WithId(new QStackedWidget(this), 1012);
    layout->addWidget(m_pages, 1);

    m_platform = new CDlgChildDBPlat(this, m_pages);
    m_excel = new CDlgChildExcelSelectFile(this, m_pages);
    m_text = new CDlgChildSelectTxtFile(this, m_pages);
    m_tables = new CDlgChildExcelTable(this, m_pages);
    m_delimiterPage = new CDlgChildTxtDelimiter(this, m_pages);
    m_title = new CDlgChildTxtTitle(this, m_pages);
    m_access = new CDlgChildAccessSelectFile(this, m_pages);
    m_odbc = new CDlgChildOdbcSource(this, m_pages);
    // The casts give the list one element type; the pages are of different classes and the loop
    // could not deduce one without them.
    for (QWidget* page : { static_cast<QWidget*>(m_platform), static_cast<QWidget*>(m_excel),
             static_cast<QWidget*>(m_text), static_cast<QWidget*>(m_tables), static_cast<QWidget*>(m_delimiterPage),
             static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_access), static_cast<QWidget*>(m_odbc) })
        m_pages->addWidget(page);

    auto* buttons = new QHBoxLayout;
    m_back = WithId(new QPushButton(Lang_Text(50005), this), 1004);
    m_next = WithId(new QPushButton(Lang_Text(50006), this), 1013);
    m_finish = WithId(new QPushButton(Lang_Text(50007), this), 1014);
    auto* cancel = WithId(new QPushButton(Lang_Text(50008), this), 2);
    // No help button: the wizard has no help page to open.
    buttons->addStretch(1);
    for (QPushButton* button : { m_back, m_next, m_finish, cancel }) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a page's
        // field could then press one of them.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &CDlgDBWizard::GoBack);
    connect(m_next, &QPushButton::clicked, this, &CDlgDBWizard::GoNext);
    connect(m_finish, &QPushButton::clicked, this, &CDlgDBWizard::Finish);
    connect(cancel, &QPushButton::clicked, this, &CDlgDBWizard::reject);
    resize(600, 440);
    // Has to come last: MoveTo uses the caption, the pages and, through UpdateButtons, the three
    // navigation buttons.
    MoveTo(1);
}

CDlgDBWizard::~CDlgDBWizard()
{
    // Also covers an accepted wizard whose record was never taken. After TakeRecord the handle is
    // the caller's, and releasing it here would pull the connection from under the new owner.
    if (!m_handleTaken)
        Ado_Release(m_record.AdoHandle);
}

void CDlgDBWizard::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Escape and press the default button on Enter. Accepting the event
    // here keeps it from that handler and from travelling on to a parent.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

DbConnectionRecord CDlgDBWizard::TakeRecord()
{
    // The record returned is a copy, and m_record keeps the same handle number; this flag alone
    // stops the destructor from releasing it.
    m_handleTaken = true;
    return m_record;
}

QWidget* CDlgDBWizard::PageOfStep(int step) const
{
    switch (step) {
    case 1: return m_platform;
    case 2: return m_excel;
    case 3: return m_text;
    case 4:
    case 8: return m_tables;
    case 5: return m_delimiterPage;
    case 6: return m_title;
    case 7: return m_access;
    case 9: return m_odbc;
    default: return nullptr;
    }
}

void CDlgDBWizard::MoveTo(int step)
{
    // The check also guards the index into kStepCaptions; a step outside 1 to 9 leaves the wizard
    // where it is.
    if (step < 1 || step > kLastStep)
        return;
    if (step != m_step || m_previousStep < 0)
        m_previousStep = m_step;
    m_step = step;
    m_caption->setText(Lang_Text(kStepCaptions[step]));
    // The tables page is shared by two steps and shows the wizard's lists, so it is refilled on
    // each entry. LoadTables must therefore run before MoveTo.
    if (step == 4 || step == 8)
        m_tables->Rebuild();
    if (step == 9)
        m_odbc->FillNames();
    m_pages->setCurrentWidget(PageOfStep(step));
    UpdateButtons();
}

void CDlgDBWizard::UpdateButtons()
{
    // Steps 4, 6 and 8 end their branches, so Next is off there and Finish becomes possible. On
    // step 4 with no used table both are off; adding one turns Finish on, and step 6 needs no
    // table.
    const bool last = m_step == 4 || m_step == 6 || m_step == 8;
    m_back->setEnabled(m_step != 1);
    m_next->setEnabled(!last);
    // A table connection needs a table to read.
    m_finish->setEnabled(last && (m_step == 6 || !m_used.empty()));
}

void CDlgDBWizard::GoNext()
{
    // Each step that connects or checks moves on only for a result of 0, so a failure and a
    // cancelled reading both leave the user on the same page. On step 1 the kinds without a page
    // of their own show a message and stay.
    switch (m_step) {
    case 1: {
        const int kind = Ado_GetDbType(m_record.AdoHandle);
        if (kind == DbKindAccess)
            MoveTo(7);
        else if (kind == DbKindExcel)
            MoveTo(2);
        else if (kind == DbKindText)
            MoveTo(3);
        else if (IsOdbcKind(kind))
            MoveTo(9);
        else if (kind == DbKindOleDb || kind == DbKindUdl)
            Prompts().ShowMessage(Lang_Text(kTextDbUnreachable));
        break;
    }
    case 2:
        if (ConnectExcel() == 0) {
            LoadTables();
            MoveTo(4);
        }
        break;
    case 3:
        if (CheckTextFile() == 0)
            MoveTo(5);
        break;
    case 5: MoveTo(6); break;
    case 7:
        if (ConnectAccess() == 0) {
            LoadTables();
            MoveTo(8);
        }
        break;
    case 9:
        if (ConnectOdbc() == 0) {
            LoadTables();
            MoveTo(8);
        }
        break;
    default: break;
    }
}

void CDlgDBWizard::GoBack()
{
    // The step before each step, indexed by the current one, with 0 for no fixed answer. From 6
    // the way back is 5, 3, 1. Step 8 is reached from both 7 and 9, so its entry is 0 and the kind
    // decides.
    static constexpr int kBack[] = { 0, 0, 1, 1, 2, 3, 5, 1, 0, 1 };
    if (m_step == 8)
        MoveTo(Ado_GetDbType(m_record.AdoHandle) == DbKindAccess ? 7 : 9);
    else if (kBack[m_step] > 0)
        MoveTo(kBack[m_step]);
}

void CDlgDBWizard::SetDbTypeFromName(const QString& caption)
{
    // The captions are compared exactly and serve as keys, so they must stay the same as the
    // template captions whatever language the wizard shows. A caption not listed leaves the kind
    // unchanged.
    static const std::pair<const char16_t*, int> kinds[] = {
        { u"Microsoft Access", DbKindAccess },
        { u"Microsoft Excel", DbKindExcel },
        { u"Microsoft SQL Server", DbKindSqlServer },
        { u"Oracle", DbKindOracle },
        { u"常规OLE DB提供程序", DbKindOleDb },
        { u"通用数据链接(UDL)文件", DbKindUdl },
        { u"ODBC数据源", DbKindOdbc },
        { u"文本文件", DbKindText },
    };
    for (const auto& [name, kind] : kinds)
        if (caption == QString::fromUtf16(name))
            Ado_SetDbType(m_record.AdoHandle, kind);
}

bool CDlgDBWizard::CheckSourceLength(const QString& source)
{
    if (source.size() <= kSourceCapacity)
        return true;
    // Only the first 40 characters go into the message, since a source that fails this check is
    // too long to show whole.
    TooLong(source.left(40) + QStringLiteral("..."));
    return false;
}

int CDlgDBWizard::ConnectSource(const QString& source, const QString& password)
{
    // Password and source are set and the old state closed before Connect runs, so the attempt
    // works with the new values. The result is 0 only when Connect succeeded.
    const auto connection = rowvane::FindConnection(m_record.AdoHandle);
    if (!connection)
        return 1;
    // The password lives in the connection only: never in the record.
    connection->SetPassword(password);
    Ado_SetDbSource(m_record.AdoHandle, reinterpret_cast<const char16_t*>(source.utf16()));
    // Holds the whole source, which may be a driver or DSN text and not just a path;
    // BuildConnection stores it later.
    m_filePath = source;
    Ado_Close(m_record.AdoHandle);
    // Reading a big file or reaching a server takes a while: the windows
    // stay drawn meanwhile and the user may cancel.
    bool connected = false;
    // The lambda writes to a local by reference and the result is read right after the call, so
    // this relies on RunCancellable returning only once the work has ended.
    Prompts().RunCancellable(Lang_Text(kTextDbReading), [&](const std::atomic<bool>& cancel) {
        const rowvane::CancelScope scope(&cancel);
        connected = connection->Connect();
    });
    if (connected)
        return 0;
    // Cancelled, the wizard stays where it was; a failure says why.
    if (connection->LastError() == rowvane::ReadingCancelledMessage())
        return kConnectCancelled;
    Prompts().ShowMessage(connection->LastError());
    return 1;
}

int CDlgDBWizard::ConnectExcel()
{
    const QString path = m_excel->FileEdit()->text();
    if (!IsFile(path)) {
        Prompts().ShowMessage(Lang_Text(kTextFileMissing));
        return 1;
    }
    if (!CheckSourceLength(path))
        return 1;
    return ConnectSource(path, {});
}

int CDlgDBWizard::ConnectAccess()
{
    const QString path = m_access->FileEdit()->text();
    if (!IsFile(path)) {
        Prompts().ShowMessage(Lang_Text(kTextFileMissing));
        return 1;
    }
    // Check 1037 keeps the user name with the file; the password never.
    const QString user = m_access->UserEdit()->text().trimmed();
    // The bare path is the source unless the box is checked and a user is typed. Only then do path
    // and user become parts of a connection text and have to be plain values.
    QString source = path;
    if (m_access->KeepUser()->isChecked() && !user.isEmpty()) {
        if (!IsPlainValue(user) || !IsPlainValue(path)) {
            Prompts().ShowMessage(Lang_Text(kTextDbBadUser));
            return 1;
        }
        // The two-argument form of arg fills both places in one pass, so a path that itself
        // contains %2 is not replaced again. The path /d/a.mdb and user bob give
        // DRIVER={MDBTools};DBQ=/d/a.mdb;UID=bob.
        source = QStringLiteral("DRIVER={MDBTools};DBQ=%1;UID=%2").arg(path, user);
    }
    if (!CheckSourceLength(source))
        return 1;
    return ConnectSource(source, m_access->PasswordEdit()->text());
}

int CDlgDBWizard::ConnectOdbc()
{
    QString source;
    QString password;
    // A file is passed as a bare path with an empty password; the user and password fields count
    // only for a named data source.
    if (m_odbc->ByFile()->isChecked()) {
        source = m_odbc->FileEdit()->text();
        if (!IsFile(source)) {
            Prompts().ShowMessage(Lang_Text(kTextFileMissing));
            return 1;
        }
    } else {
        const QListWidgetItem* item = m_odbc->Names()->currentItem();
        const QString user = m_odbc->UserEdit()->text().trimmed();
        if (!item || !IsPlainValue(item->text()) || !IsPlainValue(user)) {
            Prompts().ShowMessage(Lang_Text(kTextDbBadUser));
            return 1;
        }
        // The name Sales with user bob gives DSN=Sales;UID=bob, and without a user just DSN=Sales.
        // The password travels separately, so it never becomes part of the source text.
        source = QStringLiteral("DSN=") + item->text();
        if (!user.isEmpty())
            source += QStringLiteral(";UID=") + user;
        password = m_odbc->PasswordEdit()->text();
    }
    if (!CheckSourceLength(source))
        return 1;
    return ConnectSource(source, password);
}

void CDlgDBWizard::LoadTables()
{
    // The list the Connect just made under the reading dialog: nothing is
    // read here.
    const auto connection = rowvane::FindConnection(m_record.AdoHandle);
    // Replaces the whole list, so indexes taken from an earlier list no longer apply. An unknown
    // handle gives an empty list.
    m_available = connection ? connection->Tables() : std::vector<rowvane::TableInfo> {};
}

int CDlgDBWizard::CheckTextFile()
{
    const QString path = m_text->FileEdit()->text();
    if (!IsFile(path)) {
        Prompts().ShowMessage(Lang_Text(kTextFileMissing));
        return 1;
    }
    if (!CheckSourceLength(path))
        return 1;
    // No connection is made for a text file. The path waits here until BuildConnection writes it
    // into the record and describes the connection.
    m_filePath = path;
    return 0;
}

void CDlgDBWizard::SetDelimiter(const QString& delimiter)
{
    m_delimiter = delimiter;
    // A text file has no table list, so its delimiter is kept in the UsedTables field instead.
    WriteWideField(m_record.UsedTables, delimiter);
}

void CDlgDBWizard::SetTitleRow(int titleRow)
{
    m_titleRow = titleRow;
    // BuildConnection does not write Hdr again, so the value set here is the one that ends up in
    // the finished record.
    m_record.Hdr = titleRow;
}

QString CDlgDBWizard::UsedTablesText(const std::vector<rowvane::TableInfo>& used) const
{
    QString text;
    for (const rowvane::TableInfo& table : used)
        text += table.name + u';';
    return text;
}

QString CDlgDBWizard::QueryText(const std::vector<rowvane::TableInfo>& used) const
{
    if (used.empty())
        return {};
    // Excel names are put in brackets because sheet names such as Sheet1$ are not plain
    // identifiers. Two sheets give Select * from [Sheet1$],[Sheet2$]; other kinds give Select *
    // from A,B.
    const bool excel = Ado_GetDbType(m_record.AdoHandle) == DbKindExcel;
    QStringList names;
    for (const rowvane::TableInfo& table : used)
        names.append(excel ? QStringLiteral("[%1]").arg(table.name) : table.name);
    return QStringLiteral("Select * from %1").arg(names.join(u','));
}

bool CDlgDBWizard::UseTable(int availableIndex)
{
    if (availableIndex < 0 || availableIndex >= static_cast<int>(m_available.size()))
        return false;
    const rowvane::TableInfo& table = m_available[std::size_t(availableIndex)];
    // A repeat counts as success, so UseAllTables passes over tables already used instead of
    // stopping at them.
    if (std::find(m_used.begin(), m_used.end(), table) != m_used.end())
        return true; // a table is used once
    // The semicolon ends each name in the stored list, so a name containing one would read back as
    // two tables.
    if (table.name.contains(u';')) {
        Prompts().ShowMessage(Lang_Text(kTextDbTableSemicolon).arg(table.name));
        return false;
    }
    std::vector<rowvane::TableInfo> used = m_used;
    used.push_back(table);
    // Both texts are measured with the new table included, before m_used changes, so a refusal
    // leaves the choice as it was. Tables A and B need 4 characters as A;B; and 17 as Select *
    // from A,B.
    if (UsedTablesText(used).size() > kTablesCapacity || QueryText(used).size() > kQueryCapacity) {
        TooLong(table.name);
        return false;
    }
    m_used = std::move(used);
    m_tables->Rebuild();
    UpdateButtons();
    return true;
}

void CDlgDBWizard::UseAllTables()
{
    for (int i = 0; i < static_cast<int>(m_available.size()); ++i)
        if (!UseTable(i))
            break;
}

void CDlgDBWizard::RemoveUsedTable(int usedIndex)
{
    if (usedIndex < 0 || usedIndex >= static_cast<int>(m_used.size()))
        return;
    m_used.erase(m_used.begin() + usedIndex);
    m_tables->Rebuild();
    // Removing the last used table has to turn Finish off again.
    UpdateButtons();
}

void CDlgDBWizard::RemoveAllUsedTables()
{
    m_used.clear();
    m_tables->Rebuild();
    UpdateButtons();
}

void CDlgDBWizard::PreviewTextFile()
{
    const QString path = m_text->FileEdit()->text();
    if (!IsFile(path)) {
        Prompts().ShowMessage(Lang_Text(kTextFileMissing));
        return;
    }
    // The preview takes the page's current path and choices, which need not have been confirmed
    // with Next. It lives on the heap because open returns at once; closing it deletes it.
    auto* preview = new CDlgTextFilePreview(path, m_delimiter, m_title->Yes()->isChecked(), m_text->Encoding(), this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->open();
}

void CDlgDBWizard::Finish()
{
    // Finish is public and can be called without the button, so the rule in UpdateButtons is
    // applied here as well.
    if (!m_finish->isEnabled())
        return;
    CExtDbTableName prompt(this);
    prompt.SetTakenNames(m_takenNames);
    // The wizard closes only when a name was accepted and the record could be built; otherwise it
    // stays open with its choices intact.
    if (prompt.exec() == QDialog::Accepted && BuildConnection(prompt.GetName()))
        accept();
}

bool CDlgDBWizard::BuildConnection(const QString& name)
{
    const int kind = Ado_GetDbType(m_record.AdoHandle);
    const QString source = rowvane::StripPasswords(m_filePath);
    // Both lengths are checked before the first write, so a refusal leaves the record untouched.
    // The name is measured again because this method can be called without the prompt.
    if (name.size() > kAliasCapacity || source.size() > kSourceCapacity) {
        TooLong(name.size() > kAliasCapacity ? name : source);
        return false;
    }
    m_record.DbType = kind;
    WriteWideField(m_record.Source, source);
    WriteWideField(m_record.DbAlias, name);
    if (kind == DbKindText) {
        WriteWideField(m_record.UsedTables, m_delimiter);
        WriteWideField(m_record.SqlString, QString());
        // For a text file the DbName field carries the name of the encoding.
        WriteWideField(m_record.DbName, rowvane::TextEncodingName(m_text->Encoding()));
    } else {
        // Overwrites a delimiter that SetDelimiter may have left in this field if the user tried
        // the text branch first.
        WriteWideField(m_record.UsedTables, UsedTablesText(m_used));
        WriteWideField(m_record.SqlString, QueryText(m_used));
    }
    // Built from the record, so it has to follow all the writes above.
    const AdoDbStruct description = MakeAdoDbStruct(m_record);
    Ado_SetDbStruct(m_record.AdoHandle, &description);
    return true;
}

// Name prompt.

CExtDbTableName::CExtDbTableName(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Lang_Text(kTextDbNameTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WithId(new QLabel(Lang_Text(50019), this), 1002));
    m_edit = WithId(new QLineEdit(this), 1042);
    layout->addWidget(m_edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = WithId(new QPushButton(Lang_Text(10010), this), 1043);
    auto* cancel = WithId(new QPushButton(Lang_Text(10012), this), 2);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CExtDbTableName::accept);
    connect(cancel, &QPushButton::clicked, this, &CExtDbTableName::reject);
    setMinimumWidth(320);
}

void CExtDbTableName::accept()
{
    const QString name = m_edit->text();
    // Trimming is for the emptiness test only: a name of blanks is refused, but blanks around a
    // real name are kept. Each refusal returns without calling the base accept, which keeps the
    // prompt open for another try.
    if (name.trimmed().isEmpty()) {
        Prompts().ShowMessage(Lang_Text(kTextDbNameEmpty));
        return;
    }
    if (name.size() > kAliasCapacity) {
        TooLong(name);
        return;
    }
    // The comparison is case-sensitive, so Sales and sales count as different names.
    if (m_taken.contains(name)) {
        Prompts().ShowMessage(Lang_Text(kTextDbNameTaken).arg(name));
        return;
    }
    m_name = name;
    QDialog::accept();
}

} // namespace pellanor
