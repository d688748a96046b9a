// The connection wizard walked with real widgets over real files: a workbook,
// text files, a real Access database and an SQLite database reached through
// unixODBC with the test's own driver list.
#include "tests/properties/database_test_support.h"
#include "tests/properties/database_tests.h"
#include "tests/support/database_fixtures.h"

#include "common/text/wide_field.h"
#include "platform/rowvane/rowvane.h"
#include "properties/db_texts.h"
#include "properties/text_file_preview.h"
#include "platform/vocabra/vocabra.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace pellanor;
using namespace dbtest;

namespace {

// Shared by the whole test class: initTestCase creates it and cleanupTestCase deletes it. The
// _data functions may use it too, because Qt Test runs them after initTestCase.
QTemporaryDir* g_folder = nullptr;

// Only joins the name to the temporary folder's path and does not look at the disk, so it also
// serves for files that are meant to be missing. The name is read as UTF-8, and g_folder must
// already be set.
QString FixturePath(const char* name)
{
    return g_folder->filePath(QString::fromUtf8(name));
}

// What the finished record must hold after a walk. usedTables ends each name with ";", so two
// sheets read "A$;B$;". hdr is 1 when the first line of a text file was taken as its title row,
// and 0 otherwise.
struct Expected {
    int type;
    QString source;
    QString usedTables;
    QString query;
    int hdr;
};

using Walk = std::function<void(CDlgDBWizard&)>;

// Picks a platform by its button's control id and presses Next. It does not check the step
// reached, because some platforms are refused and leave the wizard on step 1; callers compare
// Step() themselves.
void Choose(CDlgDBWizard& wizard, int platform)
{
    ClickBox(wizard.PlatformPage()->Button(platform));
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
}

void Next(CDlgDBWizard& wizard)
{
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
}

// Selects the available table of that name and adds it.
void AddTable(CDlgDBWizard& wizard, const QString& name)
{
    QTreeWidget* available = wizard.TablesPage()->Available();
    const auto found = available->findItems(name, Qt::MatchExactly);
    // A failed check here returns from this helper only, and the calling test runs on. A caller
    // that must stop has to ask QTest::currentTestFailed(), as walks() does.
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    available->setCurrentItem(found.first());
    // The button acts on the tree's current item, so the item has to be made current before the
    // click.
    Click(wizard.TablesPage(), 1039);
}

// The reverse of AddTable: it searches the used list rather than the available one, so the table
// must have been added before.
void RemoveTable(CDlgDBWizard& wizard, const QString& name)
{
    QTreeWidget* used = wizard.TablesPage()->Used();
    const auto found = used->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    used->setCurrentItem(found.first());
    Click(wizard.TablesPage(), 1041);
}

// Builds a walk from the platform page through the workbook page (step 2) to the tables page (step
// 4), where it adds the tables in the order given and then takes one out if asked. It stops before
// Finish, so callers can still inspect the tables page.
Walk ExcelWalk(QStringList tables, QString removed = {})
{
    // Captured by value: the walk is stored in a test data row and runs long after the arguments
    // of this call are gone.
    return [tables, removed](CDlgDBWizard& wizard) {
        Choose(wizard, 1017);
        QCOMPARE(wizard.Step(), 2);
        QTest::keyClicks(wizard.ExcelPage()->FileEdit(), FixturePath("book.xlsx"));
        Next(wizard);
        QCOMPARE(wizard.Step(), 4);
        // A name may come twice. AddTable looks it up in the available list again, so that list
        // must still show a table that has already been added.
        for (const QString& table : tables)
            AddTable(wizard, table);
        if (!removed.isEmpty())
            RemoveTable(wizard, removed);
    };
}

// A text file with the delimiter entry chosen (custom text for entry 5) and
// the title row answer.
Walk TextWalk(const char* file, int delimiter, QString custom, bool titleRow)
{
    // The copy takes only the pointer in file, not its characters, so callers must pass a string
    // that outlives the walk, such as a literal.
    return [=](CDlgDBWizard& wizard) {
        Choose(wizard, 1023);
        QCOMPARE(wizard.Step(), 3);
        wizard.TextPage()->FileEdit()->setText(FixturePath(file));
        // Next on the file page leads to the delimiter page (step 5), and the Next after that to
        // the title row page (step 6), where the walk ends.
        Next(wizard);
        QCOMPARE(wizard.Step(), 5);
        wizard.DelimiterPage()->Choice()->setCurrentIndex(delimiter);
        if (!custom.isEmpty())
            QTest::keyClicks(wizard.DelimiterPage()->Custom(), custom);
        Next(wizard);
        QCOMPARE(wizard.Step(), 6);
        // Only "no" is clicked. With titleRow true the page is left untouched, so those rows also
        // prove that "yes" is the preset answer.
        if (!titleRow)
            dbtest::ClickBox(wizard.TitlePage()->No());
    };
}

} // namespace

// Qt Test needs these to carry the two types through addColumn and QFETCH. The macro has to stand
// at global scope, outside the unnamed namespace that holds the types.
Q_DECLARE_METATYPE(Expected)
Q_DECLARE_METATYPE(Walk)

void DbWizardTest::initTestCase()
{
    g_folder = new QTemporaryDir;
    // Each sheet serves a case: A and B for order, duplicates and removal, the Chinese one for
    // names beyond ASCII, and "x;y" for the refusal of a semicolon. The wizard lists a sheet under
    // its name plus "$", so A is looked up as "A$".
    QVERIFY(testing::WriteXlsxWorkbook(FixturePath("book.xlsx"),
        { { QStringLiteral("A"), { { "Name", "Qty" }, { "bolt", "3" } } },
            { QStringLiteral("B"), { { "Colour" }, { "red" } } },
            { QStringLiteral("货品"), { { "名称" }, { "螺钉" } } }, { QStringLiteral("x;y"), { { "Z" }, { "1" } } } }));
    QVERIFY(testing::WriteBytes(FixturePath("items.csv"), "name,qty\nbolt,3\nnut,12\nwasher,7\n"));
    // The same condition guards the database rows in walks_data, so stock.db exists whenever the
    // row that opens it does.
    if (testing::UseOwnDriverList()) {
        QString why;
        QVERIFY2(testing::ExecuteSql(QStringLiteral("QSQLITE"), FixturePath("stock.db"),
                     { QStringLiteral("CREATE TABLE items (name TEXT, qty INTEGER)"),
                         QStringLiteral("INSERT INTO items VALUES ('bolt', 3)"),
                         QStringLiteral("CREATE TABLE other (v INTEGER)") },
                     &why),
            qPrintable(why));
    }
}

void DbWizardTest::cleanupTestCase()
{
    // Deleting the object also removes the folder and the fixtures written into it.
    delete g_folder;
}

// Each row pairs a walk with the record it must produce. The walks are only built here; they run
// later in walks(), each on a wizard of its own.
void DbWizardTest::walks_data()
{
    QTest::addColumn<Walk>("walk");
    QTest::addColumn<Expected>("expected");
    const QString book = FixturePath("book.xlsx");
    const QString csv = FixturePath("items.csv");
    // Two sheets show both formats at once: the table list closes every name with ";", while the
    // query puts each name in brackets and separates them with commas, with none at the end.
    QTest::newRow("xlsx A$ B$") << ExcelWalk({ "A$", "B$" })
                                << Expected { DbKindExcel, book, "A$;B$;", "Select * from [A$],[B$]", 0 };
    QTest::newRow("xlsx Chinese sheet") << ExcelWalk({ "货品$" })
                                        << Expected { DbKindExcel, book, "货品$;", "Select * from [货品$]", 0 };
    // Adding B$ a second time succeeds as a click but must leave a single entry in both the list
    // and the query.
    QTest::newRow("xlsx a table once") << ExcelWalk({ "B$", "B$" })
                                       << Expected { DbKindExcel, book, "B$;", "Select * from [B$]", 0 };
    QTest::newRow("xlsx removed table gone")
        << ExcelWalk({ "A$", "B$" }, "A$") << Expected { DbKindExcel, book, "B$;", "Select * from [B$]", 0 };
    // For text files UsedTables holds the delimiter characters instead of table names, and the
    // query stays empty. Entry 0 gives comma then quote, entry 1 the same two in reverse order.
    QTest::newRow("csv defaults") << TextWalk("items.csv", 0, {}, true) << Expected { DbKindText, csv, ",\"", "", 1 };
    QTest::newRow("quote comma") << TextWalk("items.csv", 1, {}, true) << Expected { DbKindText, csv, "\",", "", 1 };
    QTest::newRow("comma") << TextWalk("items.csv", 2, {}, true) << Expected { DbKindText, csv, ",", "", 1 };
    QTest::newRow("tab") << TextWalk("items.csv", 3, {}, true) << Expected { DbKindText, csv, "\t", "", 1 };
    // Fixed width has no delimiter, so the stored field is empty.
    QTest::newRow("fixed width") << TextWalk("items.csv", 4, {}, true) << Expected { DbKindText, csv, "", "", 1 };
    QTest::newRow("custom |") << TextWalk("items.csv", 5, "|", true) << Expected { DbKindText, csv, "|", "", 1 };
    QTest::newRow("title row no") << TextWalk("items.csv", 0, {}, false) << Expected { DbKindText, csv, ",\"", "", 0 };
    // These rows need the test's own ODBC driver list. Without it they are not added at all,
    // rather than added and skipped.
    if (testing::UseOwnDriverList()) {
        const QString mdb = testing::AccessFixturePath();
        QTest::newRow("access file") << Walk([mdb](CDlgDBWizard& wizard) {
            Choose(wizard, 1016);
            // Access goes through its own page (step 7) to the database tables page (step 8). The
            // ODBC page is step 9 and leads to the same step 8, so the step number does not always
            // rise on Next.
            QCOMPARE(wizard.Step(), 7);
            wizard.AccessPage()->FileEdit()->setText(mdb);
            Next(wizard);
            QCOMPARE(wizard.Step(), 8);
            // The file's own table, none of Access's system tables.
            QTreeWidget* available = wizard.TablesPage()->Available();
            QCOMPARE(available->topLevelItemCount(), 1);
            QCOMPARE(available->topLevelItem(0)->text(0), QStringLiteral("Monitor_Authenticate"));
            AddTable(wizard, "Monitor_Authenticate");
        }) << Expected { DbKindAccess, mdb, "Monitor_Authenticate;", "Select * from Monitor_Authenticate", 0 };
        const QString db = FixturePath("stock.db");
        QTest::newRow("sqlite file") << Walk([db](CDlgDBWizard& wizard) {
            Choose(wizard, 1022);
            QCOMPARE(wizard.Step(), 9);
            // The ODBC page takes either a file or a data source name. This row chooses the file,
            // and the record's source is then the plain path.
            dbtest::ClickBox(wizard.OdbcPage()->ByFile());
            wizard.OdbcPage()->FileEdit()->setText(db);
            Next(wizard);
            QCOMPARE(wizard.Step(), 8);
            AddTable(wizard, "items");
        }) << Expected { DbKindOdbc, db, "items;", "Select * from items", 0 };
        // Chosen by name, the source is stored as "DSN=" plus the name instead of a path. The type
        // follows the platform button, here SQL Server, and not the driver behind the data source.
        QTest::newRow("stock dsn as SQL Server") << Walk([](CDlgDBWizard& wizard) {
            QString why;
            // Runs when the row is walked, before the wizard connects, so the tables page has a
            // table to offer. IF NOT EXISTS lets it pass when the table is already there.
            QVERIFY2(testing::ExecuteSql(QStringLiteral("QSQLITE"), testing::StockDsnPath(),
                         { QStringLiteral("CREATE TABLE IF NOT EXISTS stock (n TEXT)") }, &why),
                qPrintable(why));
            Choose(wizard, 1018);
            QCOMPARE(wizard.Step(), 9);
            const auto found = wizard.OdbcPage()->Names()->findItems(QStringLiteral("rowvane-stock"), Qt::MatchExactly);
            QVERIFY(!found.isEmpty());
            wizard.OdbcPage()->Names()->setCurrentItem(found.first());
            Next(wizard);
            QCOMPARE(wizard.Step(), 8);
            AddTable(wizard, "stock");
        }) << Expected { DbKindSqlServer, "DSN=rowvane-stock", "stock;", "Select * from stock", 0 };
    }
}

// Runs one walk, finishes the wizard under the name "stock", and compares the record field by
// field, then as a whole, and last the live connection behind its handle.
void DbWizardTest::walks()
{
    QFETCH(Walk, walk);
    QFETCH(Expected, expected);
    RecordingPrompts prompts;
    CDlgDBWizard wizard;
    wizard.show();
    walk(wizard);
    // A check that fails inside the walk only leaves the lambda. Without this test the wizard
    // would be finished from the wrong page and bury the first failure under later ones.
    if (QTest::currentTestFailed())
        return;
    FinishAs(wizard, QStringLiteral("stock"));
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QCOMPARE(prompts.messages, QStringList());
    // Taking the record also takes over its connection handle, which outlives the wizard and must
    // be released at the end.
    const DbConnectionRecord record = wizard.TakeRecord();
    QCOMPARE(record.DbType, expected.type);
    QCOMPARE(ReadWideField(record.Source), expected.source);
    QCOMPARE(ReadWideField(record.UsedTables), expected.usedTables);
    QCOMPARE(ReadWideField(record.SqlString), expected.query);
    QCOMPARE(record.Hdr, expected.hdr);
    QCOMPARE(ReadWideField(record.DbAlias), QStringLiteral("stock"));
    // Everything else is the new record's: zero, with the counter defaults.
    DbConnectionRecord rest = record;
    // Copies the fields a walk may set into a new record and compares the bytes, so a change to
    // any other field shows up. Whole arrays are copied, so what lies after a text's terminator is
    // equal on both sides. A field the wizard newly fills must be added here.
    DbConnectionRecord fresh = NewDbConnectionRecord();
    fresh.AdoHandle = rest.AdoHandle, fresh.DbType = rest.DbType, fresh.Hdr = rest.Hdr;
    std::memcpy(fresh.Source, rest.Source, sizeof rest.Source);
    std::memcpy(fresh.DbAlias, rest.DbAlias, sizeof rest.DbAlias);
    std::memcpy(fresh.UsedTables, rest.UsedTables, sizeof rest.UsedTables);
    std::memcpy(fresh.SqlString, rest.SqlString, sizeof rest.SqlString);
    QVERIFY(std::memcmp(&fresh, &rest, sizeof rest) == 0);
    // The connection is described as the record says.
    QCOMPARE(Ado_GetDbType(record.AdoHandle), expected.type);
    QCOMPARE(rowvane::FindConnection(record.AdoHandle)->CurrentDefinition().usedTables, expected.usedTables);
    Ado_Release(record.AdoHandle);
}

// Inputs the wizard must turn down with a message while staying where it is. One recorder serves
// all the blocks, so each later block clears the messages before it counts or indexes them.
void DbWizardTest::refusals()
{
    RecordingPrompts prompts;
    const QString missing = FixturePath("none.xlsx");
    {
        // A missing file keeps the step.
        CDlgDBWizard wizard;
        wizard.show();
        Choose(wizard, 1017);
        wizard.ExcelPage()->FileEdit()->setText(missing);
        Next(wizard);
        QCOMPARE(wizard.Step(), 2);
        // value() gives an empty string when no message came, so the comparison fails cleanly
        // where operator[] would go out of range.
        QCOMPARE(prompts.messages.value(0), Lang_Text(kTextFileMissing));
        // Choose works on the platform page, so the wizard must go back to it before another
        // platform can be picked.
        QTest::mouseClick(wizard.BackButton(), Qt::LeftButton);
        Choose(wizard, 1023);
        wizard.TextPage()->FileEdit()->setText(g_folder->path()); // a folder is no file
        Next(wizard);
        QCOMPARE(wizard.Step(), 3);
        QCOMPARE(prompts.messages.value(1), Lang_Text(kTextFileMissing));
    }
    if (testing::UseOwnDriverList()) {
        // A file that is no Access database: a message, never the password
        // typed, and the step kept.
        prompts.messages.clear();
        // The file exists but its content is 4096 letters x, so it passes the check for a missing
        // file and fails only when it is opened.
        QVERIFY(testing::WriteBytes(FixturePath("junk.mdb"), QByteArray(4096, 'x')));
        CDlgDBWizard wizard;
        wizard.show();
        Choose(wizard, 1016);
        QCOMPARE(wizard.Step(), 7);
        wizard.AccessPage()->FileEdit()->setText(FixturePath("none.mdb"));
        Next(wizard);
        QCOMPARE(prompts.messages.value(0), Lang_Text(kTextFileMissing));
        wizard.AccessPage()->FileEdit()->setText(FixturePath("junk.mdb"));
        QTest::keyClicks(wizard.AccessPage()->UserEdit(), QStringLiteral("me"));
        QTest::keyClicks(wizard.AccessPage()->PasswordEdit(), QStringLiteral("hunter2"));
        ClickBox(wizard.AccessPage()->KeepUser());
        Next(wizard);
        QCOMPARE(wizard.Step(), 7);
        // Two messages: one for the missing none.mdb and one for junk.mdb. The count is checked
        // first because the next lines index the second.
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages[1],
            QStringLiteral("The database %1 cannot be reached: it is no Access database file.")
                .arg(FixturePath("junk.mdb")));
        QVERIFY(!prompts.messages[1].contains(QStringLiteral("hunter2")));
    }
    for (int platform : { 1020, 1021 }) {
        // OLE DB and UDL cannot be reached: a message, step 1.
        prompts.messages.clear();
        CDlgDBWizard wizard;
        wizard.show();
        Choose(wizard, platform);
        QCOMPARE(wizard.Step(), 1);
        QCOMPARE(prompts.messages, QStringList { Lang_Text(kTextDbUnreachable) });
        // The connection has already been given the chosen type although the wizard stayed on step
        // 1.
        QCOMPARE(Ado_GetDbType(wizard.Handle()), platform == 1020 ? int(DbKindOleDb) : int(DbKindUdl));
    }
    {
        // A sheet whose name holds ";" is not added.
        prompts.messages.clear();
        CDlgDBWizard wizard;
        wizard.show();
        // The used tables are stored as one text with ";" after each name, so a name that itself
        // holds ";" could not be told apart from two names.
        ExcelWalk({ "A$", "x;y$" })(wizard);
        QCOMPARE(prompts.messages, QStringList { Lang_Text(kTextDbTableSemicolon).arg("x;y$") });
        // The refusal concerns x;y$ alone; A$, added just before it, stays.
        QCOMPARE(wizard.TablesPage()->Used()->topLevelItemCount(), 1);
    }
}

void DbWizardTest::testConnection_data()
{
    QTest::addColumn<int>("platform");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("cancel"); // the reading dialog's Cancel pressed
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("message"); // how the message shown starts; empty: none
    const QString missing = Lang_Text(kTextFileMissing);
    QTest::newRow("workbook") << 1017 << "book.xlsx" << false << "Success"
                              << "";
    // A cancelled test is neither success nor failure: the result label stays empty and no message
    // appears.
    QTest::newRow("workbook, cancelled") << 1017 << "book.xlsx" << true << ""
                                         << "";
    QTest::newRow("unreadable workbook")
        << 1017 << "junk.xlsx" << false << "Failed"
        << QStringLiteral("The file %1 is not an Excel workbook").arg(FixturePath("junk.xlsx"));
    QTest::newRow("no workbook") << 1017 << "none.xlsx" << false << "Failed" << missing;
    QTest::newRow("no Access file") << 1016 << "none.mdb" << false << "Failed" << missing;
    if (testing::UseOwnDriverList())
        QTest::newRow("unreadable Access file")
            << 1016 << "junk.mdb" << false << "Failed"
            << QStringLiteral("The database %1 cannot be reached").arg(FixturePath("junk.mdb"));
}

// Test connection reads the file's tables under the reading dialog: a file
// that is there is read with Cancel offered, and one that cannot be read
// says why; a Cancel says nothing.
void DbWizardTest::testConnection()
{
    QFETCH(int, platform);
    QFETCH(QString, file);
    QFETCH(bool, cancel);
    QFETCH(QString, result);
    QFETCH(QString, message);
    // Both unreadable files are written anew for every row, so the rows depend neither on each
    // other nor on refusals() having run.
    QVERIFY(testing::WriteBytes(FixturePath("junk.mdb"), QByteArray(4096, 'x')));
    QVERIFY(testing::WriteBytes(FixturePath("junk.xlsx"), QByteArray(4096, 'x')));
    RecordingPrompts prompts;
    prompts.cancelWork = cancel;
    CDlgDBWizard wizard;
    wizard.show();
    Choose(wizard, platform);
    // Taken after Choose, so it is the file page of the chosen platform: 2 for the workbook, 7 for
    // Access.
    const int step = wizard.Step();
    if (platform == 1016) {
        // qPrintable gives the local 8-bit encoding while FixturePath reads UTF-8. The two agree
        // here because the file names in the rows are plain ASCII.
        wizard.AccessPage()->FileEdit()->setText(FixturePath(qPrintable(file)));
        Click(wizard.AccessPage(), 1006);
        QCOMPARE(wizard.AccessPage()->TestResult()->text(), result);
    } else {
        wizard.ExcelPage()->FileEdit()->setText(FixturePath(qPrintable(file)));
        Click(wizard.ExcelPage(), 1035);
        QCOMPARE(wizard.ExcelPage()->TestResult()->text(), result);
    }
    QCOMPARE(prompts.messages.size(), message.isEmpty() ? 0 : 1);
    // Only the start is compared, since the text may go on with the reason the file could not be
    // read.
    if (!message.isEmpty())
        QVERIFY2(prompts.messages[0].startsWith(message), qPrintable(prompts.messages[0]));
    // The reading dialog must appear exactly once for a file that exists, even a junk one, and not
    // at all for a missing file, which is turned down before any reading starts.
    const bool there = QFileInfo::exists(FixturePath(qPrintable(file)));
    QCOMPARE(prompts.waits, there ? QStringList { Lang_Text(kTextDbReading) } : QStringList());
    QCOMPARE(wizard.Step(), step); // testing moves no step
}

void DbWizardTest::offersNoControlWithoutAction()
{
    // Help, the advanced settings of the Excel and Access pages and the
    // tables page's table types have nothing to do.
    CDlgDBWizard wizard;
    // Widgets carry their control id in the object name, as "idc_1015". findChild searches all
    // levels below the wizard, so a control on a nested page would be found too.
    for (int id : { 1015, 1034, 1005, 1028 })
        QVERIFY2(!wizard.findChild<QWidget*>(QStringLiteral("idc_%1").arg(id)), qPrintable(QString::number(id)));
}

void DbWizardTest::finishNeedsATable()
{
    CDlgDBWizard wizard;
    wizard.show();
    // With no tables the walk stops on the tables page with nothing used, the state in which
    // Finish must be disabled.
    ExcelWalk({})(wizard);
    QCOMPARE(wizard.Step(), 4);
    QVERIFY(!wizard.FinishButton()->isEnabled());
    AddTable(wizard, "A$");
    QVERIFY(wizard.FinishButton()->isEnabled());
    // Finish has to follow the used list both ways: removing the last table disables it again, not
    // just adding the first one enables it.
    RemoveTable(wizard, "A$");
    QVERIFY(!wizard.FinishButton()->isEnabled());
    Click(wizard.TablesPage(), 1040); // add all
    QVERIFY(wizard.FinishButton()->isEnabled());
    Click(wizard.TablesPage(), 1027); // remove all
    QVERIFY(!wizard.FinishButton()->isEnabled());
}

void DbWizardTest::textEncodingChoice_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("readsTheNames");
    // The file has no byte-order mark, so detection is expected to miss its encoding: the names
    // come out wrong and no encoding is stored.
    QTest::newRow("found from the file") << 0 << QString() << false;
    QTest::newRow("UTF-16") << 3 << QStringLiteral("UTF-16") << true;
}

void DbWizardTest::textEncodingChoice()
{
    QFETCH(int, entry);
    QFETCH(QString, stored);
    QFETCH(bool, readsTheNames);
    QByteArray utf16le; // no byte-order mark
    // Writes each UTF-16 unit low byte first: 名 is U+540D and becomes the bytes 0D 54. Every
    // character here fits in one unit, so no surrogate pairs arise.
    for (const QChar c : QStringLiteral("名称,数量\n螺钉,7\n"))
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    QVERIFY(testing::WriteBytes(FixturePath("wide.txt"), utf16le));
    RecordingPrompts prompts;
    CDlgDBWizard wizard;
    wizard.show();
    Choose(wizard, 1023);
    QComboBox* encodings = wizard.TextPage()->EncodingList();
    QVERIFY(encodings->isEnabled());
    QCOMPARE(encodings->count(), 4);
    QCOMPARE(encodings->currentIndex(), 0);
    wizard.TextPage()->FileEdit()->setText(FixturePath("wide.txt"));
    encodings->setCurrentIndex(entry);
    Next(wizard);
    wizard.DelimiterPage()->Choice()->setCurrentIndex(2); // comma
    // The preview reads the file as chosen.
    Click(wizard.DelimiterPage(), 1089);
    auto* preview = wizard.findChild<CDlgTextFilePreview*>();
    QVERIFY(preview);
    // Compares two truths: the first header must equal 名称 when the row says the names are
    // readable, and must differ from it when it says they are not.
    QCOMPARE(preview->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString() == QStringLiteral("名称"),
        readsTheNames);
    preview->close();
    Next(wizard);
    FinishAs(wizard, QStringLiteral("wide"));
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    // The connection keeps the choice and reads with it.
    const DbConnectionRecord record = wizard.TakeRecord();
    // For a text file DbName carries the chosen encoding's name, and is empty when the encoding is
    // to be found from the file.
    QCOMPARE(ReadWideField(record.DbName), stored);
    QCOMPARE(rowvane::FindConnection(record.AdoHandle)->CurrentDefinition().dbName, stored);
    Ado_Release(record.AdoHandle);
}

void DbWizardTest::backFromTitleRow()
{
    CDlgDBWizard wizard;
    wizard.show();
    // The walk ends on the title row page, the last one for text files. Going back must restore
    // the caption and turn the buttons round, with Next usable and Finish not.
    TextWalk("items.csv", 0, {}, true)(wizard);
    QTest::mouseClick(wizard.BackButton(), Qt::LeftButton);
    QCOMPARE(wizard.Step(), 5);
    QCOMPARE(wizard.StepCaption()->text(), Lang_Text(50042));
    QVERIFY(wizard.NextButton()->isEnabled());
    QVERIFY(!wizard.FinishButton()->isEnabled());
}

void DbWizardTest::namePrompt()
{
    RecordingPrompts prompts;
    CDlgDBWizard wizard;
    // Names already in use, which the prompt must not accept again.
    wizard.SetTakenNames({ QStringLiteral("items") });
    wizard.show();
    TextWalk("items.csv", 0, {}, true)(wizard);
    // An empty name, one of blanks only, one already taken, and one of 128 characters. Each must
    // bring exactly one message and leave the wizard open on its last page, ready for the next
    // try.
    for (const QString& refused : { QString(), QStringLiteral("  "), QStringLiteral("items"), QString(128, u'n') }) {
        prompts.messages.clear();
        FinishAs(wizard, refused);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(wizard.isVisible());
        QCOMPARE(wizard.Step(), 6);
    }
    // The longest name allowed: 127 characters pass and come back uncut, while 128 were refused
    // above.
    FinishAs(wizard, QString(127, u'n'));
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QCOMPARE(ReadWideField(wizard.Record().DbAlias), QString(127, u'n'));
}

void DbWizardTest::cancelReleasesTheHandle()
{
    // Declared outside the block so that the handle can still be looked up after the wizard is
    // destroyed.
    int handle = 0;
    {
        CDlgDBWizard wizard;
        handle = wizard.Handle();
        QVERIFY(rowvane::FindConnection(handle));
        wizard.show();
        // Esc and Enter in a page neither cancel nor move on.
        QTest::keyClick(wizard.PlatformPage()->Button(1017), Qt::Key_Escape);
        QTest::keyClick(wizard.PlatformPage()->Button(1017), Qt::Key_Return);
        QVERIFY(wizard.isVisible());
        QCOMPARE(wizard.Step(), 1);
        Click(&wizard, 2);
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
    }
    QVERIFY(!rowvane::FindConnection(handle));
    // A record taken keeps its handle past the wizard.
    {
        CDlgDBWizard wizard;
        // No page is walked: the connection exists from construction on, and taking the record is
        // enough to pass its ownership to the caller, who then has to release it.
        handle = wizard.TakeRecord().AdoHandle;
    }
    QVERIFY(rowvane::FindConnection(handle));
    Ado_Release(handle);
}

void DbWizardTest::previewPagesThroughTheFile()
{
    RecordingPrompts prompts;
    QByteArray text = "name;qty\n";
    // Every record spans two lines because its second field is a quoted number followed by a line
    // break. Record 1 is item 1;"1 and then a closing quote on the next line, so its value is
    // "1\n".
    for (int i = 1; i <= 20000; ++i)
        text += "item " + QByteArray::number(i) + ";\"" + QByteArray::number(i) + "\n\"\n";
    QVERIFY(testing::WriteBytes(FixturePath("long.csv"), text));
    CDlgDBWizard wizard;
    wizard.show();
    Choose(wizard, 1023);
    wizard.TextPage()->FileEdit()->setText(FixturePath("long.csv"));
    Next(wizard);
    wizard.DelimiterPage()->Choice()->setCurrentIndex(5);
    // The custom text gives two characters: the semicolon separates the fields and the quote
    // encloses them.
    QTest::keyClicks(wizard.DelimiterPage()->Custom(), ";\"");
    Click(wizard.DelimiterPage(), 1089);
    auto* preview = wizard.findChild<CDlgTextFilePreview*>();
    QVERIFY(preview);
    CTextPreviewModel* model = preview->Model();
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("name"));
    QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("qty"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("1\n"));
    // Only a first piece is read; the rest comes as the view asks for it,
    // and a quoted line break at a piece's end never splits a record.
    QVERIFY(model->rowCount() < 20000);
    QVERIFY(model->canFetchMore({}));
    // Asks for piece after piece as a scrolling view would, until the model reports the end of the
    // file.
    while (model->canFetchMore({}))
        model->fetchMore({});
    // A record cut in two at a piece's end would change this count or shift the rows checked
    // below.
    QCOMPARE(model->rowCount(), 20000);
    QCOMPARE(model->index(19999, 0).data().toString(), QStringLiteral("item 20000"));
    // Rows count from 0 and leave out the title line, so row 12345 holds item 12346.
    QCOMPARE(model->index(12345, 1).data().toString(), QStringLiteral("12346\n"));
    preview->close();
}
