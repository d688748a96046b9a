// The database settings dialog and its record counter, run on labels with
// real connections, and a label's database text stepping through a CSV file
// with counters set in the dialog.
#include "tests/properties/database_test_support.h"
#include "tests/properties/database_tests.h"
#include "tests/support/csv_connection.h"
#include "tests/support/database_fixtures.h"

#include "common/text/wide_field.h"
#include "model/label_model.h"
#include "model/label_stream.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "properties/db_settings.h"
#include "properties/db_wizard.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstring>

using namespace pellanor;
using namespace dbtest;

namespace {

// Lives from initTestCase to cleanupTestCase. CsvPath reads through it, so it may be called only
// between the two.
QTemporaryDir* g_settingsFolder = nullptr;

QString CsvPath()
{
    return g_settingsFolder->filePath(QStringLiteral("records.csv"));
}

// Gives a described but unopened connection, enough for tests that look at the tree or the counter
// fields. The caller has to release the handle.
DbConnectionRecord Connection(int kind, const QString& alias, const QString& source, const QString& tables = {})
{
    DbConnectionRecord record = NewDbConnectionRecord();
    record.AdoHandle = Ado_CreateInstance();
    record.DbType = kind;
    Ado_SetDbType(record.AdoHandle, kind);
    WriteWideField(record.DbAlias, alias);
    WriteWideField(record.Source, source);
    WriteWideField(record.UsedTables, tables);
    return record;
}

// Unlike Connection, this also opens the file, for tests that read field values or the counter
// from Rowvane.
DbConnectionRecord OpenCsv(const QString& alias)
{
    DbConnectionRecord record = testing::CsvConnectionRecord(CsvPath(), alias);
    testing::OpenCsvConnection(record);
    return record;
}

// Every item's text, indented by depth.
QStringList TreeTexts(QTreeWidget* tree)
{
    QStringList texts;
    // A std::function because the walk calls itself, which a lambda declared with auto cannot do
    // in its own initializer. A parent is added before its children, two spaces per level, so the
    // list reads like the tree on screen.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        texts.append(QString(depth * 2, u' ') + item->text(0));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return texts;
}

// Each connection has its own type item under the root, even when two are of the same kind, so the
// index is the one in the connection list. An index beyond the last gives null.
QTreeWidgetItem* TypeItem(CDlgDbSetting& dialog, int index)
{
    return dialog.Tree()->topLevelItem(0)->child(index);
}

// Compares raw bytes, so a change in a field the test does not name is noticed as well. The sizes
// are compared first, which keeps memcmp within both lists.
bool Same(const std::vector<DbConnectionRecord>& a, const std::vector<DbConnectionRecord>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(DbConnectionRecord)) == 0;
}

// Walks the wizard through the CSV file to Finish under name.
void AddCsvInWizard(CDlgDBWizard* wizard, const QString& name)
{
    dbtest::ClickBox(wizard->PlatformPage()->Button(1023));
    QTest::mouseClick(wizard->NextButton(), Qt::LeftButton);
    wizard->TextPage()->FileEdit()->setText(CsvPath());
    // The first Next leads to the delimiter and the second to the title row, both left as they
    // open. Finish is pressed from there.
    QTest::mouseClick(wizard->NextButton(), Qt::LeftButton);
    QTest::mouseClick(wizard->NextButton(), Qt::LeftButton);
    // When the name is refused, FinishAs cancels the prompt and the wizard stays open on this
    // page, so a caller can try another name.
    FinishAs(*wizard, name);
}

} // namespace

// Five data rows below the header. CurRecord counts from 0, so 0 is r1 and 4 is r5.
void DbSettingsTest::initTestCase()
{
    g_settingsFolder = new QTemporaryDir;
    QVERIFY(testing::WriteBytes(CsvPath(), "name,qty\nr1,1\nr2,2\nr3,3\nr4,4\nr5,5\n"));
}

void DbSettingsTest::cleanupTestCase()
{
    // Deleting the object also removes the folder and the file in it.
    delete g_settingsFolder;
}

// A label without connections opens the wizard first and the settings after it. Cancelling both
// leaves the label without connections and unmodified.
void DbSettingsTest::emptyLabelStartsWithTheWizard()
{
    RecordingPrompts prompts;
    CLabelModel label;
    QStringList tree;
    bool wizardShown = false;
    WhenModal<CDlgDBWizard>([&](CDlgDBWizard* wizard) {
        wizardShown = true;
        // Set up while the wizard is still open, because the settings dialog appears only after
        // the wizard has been rejected.
        WhenModal<CDlgDbSetting>([&](CDlgDbSetting* dialog) {
            tree = TreeTexts(dialog->Tree());
            dialog->reject();
        });
        wizard->reject();
    });
    QVERIFY(!EditDatabaseSettings(label, nullptr));
    QVERIFY(wizardShown);
    QCOMPARE(tree, QStringList { QStringLiteral("所有数据库") });
    QVERIFY(label.Connections().empty());
    QCOMPARE(label.Modified(), 0);
}

// Checks the item texts and their order for records that are not opened, so the sources need not
// exist.
void DbSettingsTest::treeOfThreeKinds()
{
    CDlgDbSetting dialog;
    dialog.GetAdoAccessorList() = {
        Connection(DbKindExcel, QStringLiteral("book"), QStringLiteral("/data/book.xlsx"), QStringLiteral("A;B;")),
        Connection(DbKindText, QStringLiteral("items"), QStringLiteral("/data/items.csv"), QStringLiteral(",")),
        Connection(DbKindOdbc, QStringLiteral("pg"), QStringLiteral("DSN=pg;UID=tester;PWD=s3cret")),
        Connection(DbKindExcel, QStringLiteral("odd"), QStringLiteral("/data/odd.xlsx"), QStringLiteral("C;;D;E")),
    };
    dialog.show();
    QCOMPARE(TreeTexts(dialog.Tree()),
        (QStringList {
            "所有数据库",
            "  Excel文件",
            "    book(/*/data/book.xlsx*/)",
            "      A",
            "      B",
            "  文本文件",
            "    items(/*/data/items.csv*/)",
            "  ODBC数据源",
            "    pg(/*DSN=pg;UID=tester;PWD=****/)",
            "  Excel文件",
            "    odd(/*/data/odd.xlsx*/)",
            "      C",
        }));
    dialog.reject(); // releases nothing of these: they stand for the label's
    // The list can still be read after the dialog has closed. The handles must still be known to
    // Rowvane, and the test then releases them itself.
    for (const DbConnectionRecord& record : dialog.GetAdoAccessorList()) {
        QVERIFY(rowvane::FindConnection(record.AdoHandle));
        Ado_Release(record.AdoHandle);
    }
}

// In English the tree and the wizard's name prompt speak English.
void DbSettingsTest::treeAndNamePromptInEnglish()
{
    Lang_LoadLanguage(QStringLiteral("English"));
    // Runs when the function is left, also when a failed QCOMPARE returns early. Without it the
    // later tests would meet English texts.
    const auto chinese = qScopeGuard([] { Lang_LoadLanguage(QStringLiteral("Chinese")); });
    CDlgDbSetting dialog;
    dialog.GetAdoAccessorList() = {
        Connection(DbKindExcel, QStringLiteral("book"), QStringLiteral("/data/book.xlsx"), QStringLiteral("A;")),
        Connection(DbKindText, QStringLiteral("items"), QStringLiteral("/data/items.csv"), QStringLiteral(",")),
    };
    dialog.show();
    QCOMPARE(TreeTexts(dialog.Tree()),
        (QStringList {
            "All databases",
            "  Excel files",
            "    book(/*/data/book.xlsx*/)",
            "      A",
            "  Text files",
            "    items(/*/data/items.csv*/)",
        }));
    dialog.reject();
    for (const DbConnectionRecord& record : dialog.GetAdoAccessorList())
        Ado_Release(record.AdoHandle);
    // The prompt is built while the guard still holds, so its title comes from the English texts.
    QCOMPARE(CExtDbTableName().windowTitle(), QStringLiteral("Database name"));
}

// Edits three counters one after the other and checks them only at the end, so a value written to
// a neighbour's record would show.
void DbSettingsTest::everyTypeItemEditsItsCounter()
{
    CDlgDbSetting dialog;
    for (int i = 0; i < 3; ++i)
        dialog.GetAdoAccessorList().push_back(Connection(DbKindText, QStringLiteral("c%1").arg(i), CsvPath(), ","));
    dialog.show();
    for (int i = 0; i < 3; ++i) {
        dialog.Tree()->setCurrentItem(TypeItem(dialog, i));
        QVERIFY(dialog.CounterPage()->isVisible());
        CSpinEditEx* current = dialog.CounterPage()->Field(1105);
        // Selecting the old number makes the typed one replace it. The values 10, 11 and 12
        // differ, so a mix-up between records cannot go unnoticed.
        current->Edit()->selectAll();
        QTest::keyClicks(current->Edit(), QString::number(10 + i));
    }
    for (int i = 0; i < 3; ++i)
        QCOMPARE(dialog.GetAdoAccessorList()[std::size_t(i)].CurRecord, 10 + i);
    // The root, a database item and a table item show no counter.
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0));
    QVERIFY(!dialog.CounterPage()->isVisible());
    // Child 0 of a type item is the database item. The counter page belongs to the type item alone
    // and hides when the selection moves below it.
    dialog.Tree()->setCurrentItem(TypeItem(dialog, 1)->child(0));
    QVERIFY(!dialog.CounterPage()->isVisible());
    dialog.reject();
    for (const DbConnectionRecord& record : dialog.GetAdoAccessorList())
        Ado_Release(record.AdoHandle);
}

// The rows name a field by its offset in the record, which lets one test body check different
// members. Field is the control's number, and stored is what the record must hold after typing.
void DbSettingsTest::counterFields_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("stored");
    const int current = offsetof(DbConnectionRecord, CurRecord);
    // The tenth digit is not accepted, so 1234567890 leaves 123456789.
    QTest::newRow("ten digits keep nine") << 1105 << "1234567890" << current << 123456789;
    // Types nothing after the field has been cleared: an empty field is stored as 0.
    QTest::newRow("emptied") << 1105 << "" << current << 0;
    QTest::newRow("frequency") << 1109 << "3" << int(offsetof(DbConnectionRecord, ChangeFreq)) << 3;
    QTest::newRow("step") << 1107 << "2" << int(offsetof(DbConnectionRecord, IncreaseStep)) << 2;
    QTest::newRow("negative limit") << 1093 << "-5" << int(offsetof(DbConnectionRecord, MaxLimit)) << -5;
    QTest::newRow("reset value") << 1111 << "7" << int(offsetof(DbConnectionRecord, ResetVal)) << 7;
    // The x is dropped while typing and the digits around it join to 42.
    QTest::newRow("letters filtered") << 1107 << "4x2" << int(offsetof(DbConnectionRecord, IncreaseStep)) << 42;
}

// Runs the counter page without its dialog. The page writes each edit straight into the record it
// was given, so there is no OK to press before reading the values.
void DbSettingsTest::counterFields()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(int, offset);
    QFETCH(int, stored);
    DbConnectionRecord record = NewDbConnectionRecord();
    record.IncreaseDir = -1;
    record.AutoReset = 1;
    record.MaxLimit = 50;
    CDlgDbPrintSetting page;
    // The page keeps working on this very record. It is declared before the page, so it is still
    // there when the page is destroyed.
    page.SetRecord(&record);
    page.show();
    // Opened from the record: the second direction for -1, the check set.
    QCOMPARE(page.Direction()->currentIndex(), 1);
    QVERIFY(page.AutoReset()->isChecked());
    QCOMPARE(page.Field(1093)->GetText(), QStringLiteral("50"));
    CEditEx* edit = page.Field(field)->Edit();
    edit->selectAll();
    // Deleting by key first makes sure the field is really emptied, also in the row that types
    // nothing.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, typed);
    std::int32_t value = 0;
    // Copies four bytes from the given offset, so the same line reads whichever member the row
    // names.
    std::memcpy(&value, reinterpret_cast<const char*>(&record) + offset, sizeof value);
    QCOMPARE(value, stored);
    // Index 0 stands for direction 1, as index 1 above stands for -1.
    page.Direction()->setCurrentIndex(0);
    QCOMPARE(record.IncreaseDir, 1);
    // The box was set from the record, so one click clears it and stores 0.
    dbtest::ClickBox(page.AutoReset());
    QCOMPARE(record.AutoReset, 0);
}

// Changes the second connection's counter and presses OK. The new value must reach the label, the
// modified mark and the open connection.
void DbSettingsTest::okHandsTheListBack()
{
    RecordingPrompts prompts;
    CLabelModel label;
    label.SetConnections({ OpenCsv(QStringLiteral("a")), OpenCsv(QStringLiteral("b")) });
    // Clears the mark after the setup, so that the 1 expected later can come only from the dialog.
    label.SetModified(0);
    // Noted before the dialog runs and used after it: OK keeps the connection's handle instead of
    // making a new one.
    const int second = label.Connections()[1].AdoHandle;
    WhenModal<CDlgDbSetting>([](CDlgDbSetting* dialog) {
        dialog->Tree()->setCurrentItem(TypeItem(*dialog, 1));
        // Counted from 0, so 2 stands for the third row, r3.
        dialog->CounterPage()->Field(1105)->SetText(QStringLiteral("2"));
        Click(dialog, 1);
    });
    QVERIFY(EditDatabaseSettings(label, nullptr));
    // The records are read again with the windows answering, under Cancel.
    QCOMPARE(prompts.waits, QStringList { Lang_Text(kTextReadingDatabases) });
    QCOMPARE(label.Connections().size(), std::size_t(2));
    QCOMPARE(label.Connections()[1].CurRecord, 2);
    QCOMPARE(label.Modified(), 1);
    // Handed to the database library again: the connection stands on record 3.
    QCOMPARE(rowvane::FindConnection(second)->Counter().CurRecord, 2);
    QCOMPARE(rowvane::FindConnection(second)->FieldValue(std::u16string_view(u"name")), std::u16string(u"r3"));

    // OK without a change leaves the label unmodified.
    label.SetModified(0);
    WhenModal<CDlgDbSetting>([](CDlgDbSetting* dialog) { Click(dialog, 1); });
    // The result is true although nothing changed: it tells that OK was pressed, and the modified
    // mark tells whether the list differs.
    QVERIFY(EditDatabaseSettings(label, nullptr));
    QCOMPARE(label.Modified(), 0);
}

// Cancels after one counter was edited and one connection added. The label's list must stay as it
// was to the byte, the added handle must be gone and the old connection must get its own counter
// back.
void DbSettingsTest::cancelKeepsTheListAndReleasesAdded()
{
    RecordingPrompts prompts;
    CLabelModel label;
    label.SetConnections({ OpenCsv(QStringLiteral("a")) });
    label.SetModified(0);
    const std::vector<DbConnectionRecord> before = label.Connections();
    const int handle = before[0].AdoHandle;
    // Rowvane's counter moved away from the record: Cancel describes it again.
    rowvane::RecordCounter moved;
    moved.CurRecord = 4;
    // The record still says 0 while Rowvane now says 4. The last check expects 0 again, which
    // shows that Cancel hands the label's record over anew.
    rowvane::FindConnection(handle)->SetCounter(moved);
    int added = 0;
    WhenModal<CDlgDbSetting>([&](CDlgDbSetting* dialog) {
        dialog->Tree()->setCurrentItem(TypeItem(*dialog, 0));
        dialog->CounterPage()->Field(1107)->SetText(QStringLiteral("3"));
        // Has to be set up before the click on 1097, because that click returns only after the
        // wizard has closed.
        WhenModal<CDlgDBWizard>([](CDlgDBWizard* wizard) { AddCsvInWizard(wizard, QStringLiteral("b")); });
        Click(dialog, 1097);
        QCOMPARE(dialog->GetAdoAccessorList().size(), std::size_t(2));
        // Noted here because the dialog and its list are gone by the time the release is checked.
        added = dialog->GetAdoAccessorList()[1].AdoHandle;
        Click(dialog, 2);
    });
    QVERIFY(!EditDatabaseSettings(label, nullptr));
    QVERIFY(Same(label.Connections(), before));
    QCOMPARE(label.Modified(), 0);
    QVERIFY(added != 0);
    QVERIFY(!rowvane::FindConnection(added));
    QCOMPARE(rowvane::FindConnection(handle)->Counter().CurRecord, 0);
}

// Adds a connection through the wizard and looks at the dialog while it is still open. The new
// entry must be listed, selected and editable without pressing OK.
void DbSettingsTest::addedConnectionShowsAtOnce()
{
    RecordingPrompts prompts;
    CDlgDbSetting dialog;
    dialog.GetAdoAccessorList() = { Connection(DbKindText, QStringLiteral("a"), CsvPath(), ",") };
    const int labelHandle = dialog.GetAdoAccessorList()[0].AdoHandle;
    dialog.show();
    WhenModal<CDlgDBWizard>([](CDlgDBWizard* wizard) {
        // The name of the label's connection is taken.
        AddCsvInWizard(wizard, QStringLiteral("a"));
        // The refused name closes only the prompt. The wizard is still on its last page, so Finish
        // can be pressed again with b.
        QVERIFY(wizard->isVisible());
        FinishAs(*wizard, QStringLiteral("b"));
    });
    Click(&dialog, 1097);
    QCOMPARE(prompts.messages, QStringList { Lang_Text(90602).arg("a") });
    // Five items: the root, two type items and one database item below each.
    QCOMPARE(TreeTexts(dialog.Tree()).size(), 5);
    QCOMPARE(dialog.Tree()->currentItem(), TypeItem(dialog, 1));
    QVERIFY(dialog.CounterPage()->isVisible());
    // Adding to the list may move its records in memory, so the page has to point at the record
    // where it lies now.
    QCOMPARE(dialog.CounterPage()->Record(), &dialog.GetAdoAccessorList()[1]);
    const int added = dialog.GetAdoAccessorList()[1].AdoHandle;
    QVERIFY(rowvane::FindConnection(added));
    // Cancelling releases the connection the dialog added but not the one it was given, which the
    // test releases itself.
    dialog.reject();
    QVERIFY(!rowvane::FindConnection(added));
    QVERIFY(rowvane::FindConnection(labelHandle));
    Ado_Release(labelHandle);
}

// Deletes the middle one of three connections, so that a and c must close up in their old order.
// Its handle is released only with OK, as Cancel would still need it.
void DbSettingsTest::deleteRemovesTheSelected()
{
    RecordingPrompts prompts;
    CLabelModel label;
    label.SetConnections({ OpenCsv(QStringLiteral("a")), OpenCsv(QStringLiteral("b")), OpenCsv(QStringLiteral("c")) });
    const int deleted = label.Connections()[1].AdoHandle;
    WhenModal<CDlgDbSetting>([&](CDlgDbSetting* dialog) {
        // Selects the database item, not the type item above it, and the whole connection is still
        // removed.
        dialog->Tree()->setCurrentItem(TypeItem(*dialog, 1)->child(0));
        Click(dialog, 1055);
        // Nothing of b is left: the root and two items for each of a and c.
        QCOMPARE(TreeTexts(dialog->Tree()).size(), 5);
        // Still the label's until OK hands the list back.
        QVERIFY(rowvane::FindConnection(deleted));
        Click(dialog, 1);
    });
    QVERIFY(EditDatabaseSettings(label, nullptr));
    QCOMPARE(label.Connections().size(), std::size_t(2));
    QCOMPARE(ReadWideField(label.Connections()[0].DbAlias), QStringLiteral("a"));
    QCOMPARE(ReadWideField(label.Connections()[1].DbAlias), QStringLiteral("c"));
    QVERIFY(!rowvane::FindConnection(deleted));
    QCOMPARE(label.Modified(), 1);
}

// Each row gives the settings made in the dialog and the six texts the label must then show, one
// per step. Records count from 0, so r1 is record 0.
void DbSettingsTest::recordsStepEndToEnd_data()
{
    QTest::addColumn<QStringList>("fields"); // field id=text, "1106=1" for the direction, "1108" to check
    QTest::addColumn<QStringList>("contents");
    // The text a label shows when its counter stands outside the file.
    const QString none = QStringLiteral("<空>");
    QTest::newRow("forward") << QStringList {} << QStringList { "r1", "r2", "r3", "r4", "r5", none };
    // Visits records 0, 2 and 4. The next would be 6, beyond the five rows, so the rest stay
    // empty.
    QTest::newRow("step 2") << QStringList { "1107=2" } << QStringList { "r1", "r3", "r5", none, none, none };
    // Starts on record 4 and counts down to 0. The sixth step falls before the first row.
    QTest::newRow("backward") << QStringList { "1105=4", "1106=1" }
                              << QStringList { "r5", "r4", "r3", "r2", "r1", none };
    // The counter moves on after every second label, so each record is shown twice and six labels
    // reach only r3.
    QTest::newRow("frequency 2") << QStringList { "1109=2" } << QStringList { "r1", "r1", "r2", "r2", "r3", "r3" };
    // The counter goes back as soon as it would reach the limit: after 0 and 1 comes 0 instead of
    // 2, so r3 is not shown.
    QTest::newRow("reset at limit") << QStringList { "1093=2", "1108" }
                                    << QStringList { "r1", "r2", "r1", "r2", "r1", "r2" };
    // Starts on record 3 and shows 3 and 4. At 5 it goes back to the reset value 3, not to 0.
    QTest::newRow("reset to 3") << QStringList { "1093=5", "1111=3", "1105=3", "1108" }
                                << QStringList { "r4", "r5", "r4", "r5", "r4", "r5" };
}

// Joins the parts: a text bound to the name column, a counter set in the dialog, then six labels
// stepped as in printing.
void DbSettingsTest::recordsStepEndToEnd()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, contents);
    RecordingPrompts prompts;
    CLabelModel label;
    label.SetConnections({ OpenCsv(QStringLiteral("records")) });
    CComponentManager* text = label.AddText(0, 0);
    text->GetDataSourceList() = { DataSource(DSKIND_DATABASE) };
    // Points into the text's own list, so alias and field are written in place. This comes before
    // BindDatabaseSources, which needs the alias to find the connection.
    DatabaseStruct* database = text->GetDataSourceList()[0].Get<DatabaseStruct>();
    WriteWideField(database->DbAlias, QStringLiteral("records"));
    WriteWideField(database->DbField, QStringLiteral("name"));
    label.BindDatabaseSources(text);
    text->PushAttrib();
    label.RefreshContents();

    WhenModal<CDlgDbSetting>([&](CDlgDbSetting* dialog) {
        dialog->Tree()->setCurrentItem(TypeItem(*dialog, 0));
        CDlgDbPrintSetting* page = dialog->CounterPage();
        for (const QString& field : fields) {
            const QStringList parts = field.split(u'=');
            // Handled first because 1108 stands without a value: it has no second part, and
            // reading parts[1] would go past the end.
            if (parts[0] == QStringLiteral("1108"))
                dbtest::ClickBox(page->AutoReset());
            else if (parts[0] == QStringLiteral("1106"))
                page->Direction()->setCurrentIndex(parts[1].toInt());
            else
                page->Field(parts[0].toInt())->SetText(parts[1]);
        }
        Click(dialog, 1);
    });
    QVERIFY(EditDatabaseSettings(label, nullptr));
    QStringList shown;
    QList<int> printable;
    for (int i = 0; i < contents.size(); ++i) {
        QString content;
        // Content and printability are read before the step, so the first entry is the starting
        // record itself.
        text->GetContent(content);
        shown.append(content);
        printable.append(label.CanPrintRecord());
        // As a print job does after each label: step, then evaluate again.
        label.AdvanceRecords();
        label.RefreshContents();
    }
    QCOMPARE(shown, contents);
    // A label may be printed exactly while its counter stands on a record, so 0 is expected only
    // where the text is the empty mark.
    for (int i = 0; i < contents.size(); ++i)
        QCOMPARE(printable[i], contents[i] == QStringLiteral("<空>") ? 0 : 1);
}
