// A PostgreSQL data source of the driver manager's list, reached with a
// password typed in the wizard: the password works for the session and is in
// no record, label file, tree text or message.
#include "tests/properties/database_test_support.h"
#include "tests/properties/database_tests.h"
#include "tests/support/database_fixtures.h"

#include "common/text/wide_field.h"
#include "model/label_file.h"
#include "model/label_model.h"
#include "model/label_stream.h"
#include "model/xml/xml_label_file.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "properties/db_settings.h"

#include <QListWidget>
#include <QTreeWidget>

using namespace pellanor;
using namespace dbtest;

namespace {

// Keeps no user or password, so a connection works only with what is typed in the wizard.
const QString kDsn = QStringLiteral("pellanor-pg");
// Stores user and password in the data source itself. Its name begins with kDsn, which is why the
// list is searched below with an exact match.
const QString kDsnWithPassword = QStringLiteral("pellanor-pg-kept");

// Looks for the secret as UTF-8 and as UTF-16 in the machine's byte order, since wide fields hold
// the second form. On a little-endian machine "ab" is sought as 61 62 and as 61 00 62 00. An empty
// secret counts as found.
bool Holds(const QByteArray& bytes, const QString& secret)
{
    const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
    return bytes.contains(secret.toUtf8()) || bytes.contains(utf16);
}

// Takes the whole record as raw bytes, including what lies behind the end of a text in its field,
// so a leftover of the password there would be found too.
QByteArray Bytes(const DbConnectionRecord& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

QByteArray Bytes(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Without a password the Username and Password entries are left out altogether, so the driver gets
// them only from the connection string.
std::vector<std::pair<QString, QString>> PgDataSource(int port, const QString& password = {})
{
    std::vector<std::pair<QString, QString>> entries = { { "Driver", "PostgreSQL Unicode" },
        { "Servername", "127.0.0.1" }, { "Port", QString::number(port) }, { "Database", "postgres" } };
    if (!password.isEmpty()) {
        entries.push_back({ "Username", "tester" });
        entries.push_back({ "Password", password });
    }
    return entries;
}

} // namespace

// Follows one password from the wizard through the record, the settings tree and both label file
// formats, then reopens the label without it. The typed password must work as long as the handle
// lives and must not turn up in anything stored or shown.
void DbPasswordTest::postgresPasswordStaysInMemory()
{
    if (!testing::UseOwnDriverList())
        QSKIP("no ODBC drivers installed");
    testing::PostgresServer server;
    QString why;
    QVERIFY2(server.Start(&why), qPrintable(why));
    QVERIFY2(testing::ExecuteSql(QStringLiteral("QODBC"), server.SourceWithPassword(),
                 { QStringLiteral("CREATE TABLE items (name VARCHAR(40), qty INTEGER)"),
                     QStringLiteral("INSERT INTO items VALUES ('bolt', 3), ('nut', 12)") },
                 &why),
        qPrintable(why));
    const QString password = testing::PostgresServer::kPassword;
    QVERIFY(testing::AddDataSource(kDsn, PgDataSource(server.Port())));
    QVERIFY(testing::AddDataSource(kDsnWithPassword, PgDataSource(server.Port(), password)));

    // Installed before the wizard exists, so the messages counted below include those from its
    // first step on.
    RecordingPrompts prompts;
    CDlgDBWizard wizard;
    wizard.show();
    dbtest::ClickBox(wizard.PlatformPage()->Button(1022));
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
    QCOMPARE(wizard.Step(), 9);
    const auto found = wizard.OdbcPage()->Names()->findItems(kDsn, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    wizard.OdbcPage()->Names()->setCurrentItem(found.first());
    QTest::keyClicks(wizard.OdbcPage()->UserEdit(), QStringLiteral("tester"));
    // A wrong password: the server's refusal, without the password.
    QTest::keyClicks(wizard.OdbcPage()->PasswordEdit(), QStringLiteral("wrong-pw"));
    // The refused login keeps the wizard on step 9 and gives exactly one message.
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
    QCOMPARE(wizard.Step(), 9);
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(
        prompts.messages[0].startsWith(QStringLiteral("The database DSN=pellanor-pg;UID=tester cannot be reached")));
    QVERIFY(!prompts.messages[0].contains(QStringLiteral("wrong-pw")));
    // setText replaces the wrong password, where further key clicks would be appended to it.
    wizard.OdbcPage()->PasswordEdit()->setText(password);
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
    QCOMPARE(wizard.Step(), 8);
    QTreeWidget* available = wizard.TablesPage()->Available();
    // value(0) gives null instead of reading past the end when the table is not listed.
    available->setCurrentItem(available->findItems(QStringLiteral("items"), Qt::MatchExactly).value(0));
    Click(wizard.TablesPage(), 1039);
    FinishAs(wizard, QStringLiteral("pg"));
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    DbConnectionRecord record = wizard.TakeRecord();
    QCOMPARE(record.DbType, int(DbKindOdbc));
    // The source keeps the data source and the user but has no PWD part, so the password has to
    // live with the handle.
    QCOMPARE(ReadWideField(record.Source), QStringLiteral("DSN=pellanor-pg;UID=tester"));
    QCOMPARE(ReadWideField(record.UsedTables), QStringLiteral("items;"));
    QVERIFY(!Holds(Bytes(record), password));

    // For the session the connection reads with the password it was given.
    Ado_UpdateRecord(record.AdoHandle);
    QCOMPARE(
        rowvane::FindConnection(record.AdoHandle)->FieldValue(std::u16string_view(u"name")), std::u16string(u"bolt"));

    CLabelModel label;
    label.SetConnections({ record });
    QStringList tree;
    // Set up before EditDatabaseSettings, which returns only when the dialog has closed. The
    // action then runs from a timer inside the dialog's own event loop.
    WhenModal<CDlgDbSetting>([&](CDlgDbSetting* dialog) {
        // An empty text with MatchContains matches every item, and MatchRecursive adds the nested
        // ones.
        for (QTreeWidgetItem* item : dialog->Tree()->findItems(QString(), Qt::MatchContains | Qt::MatchRecursive))
            tree.append(item->text(0));
        Click(dialog, 1);
    });
    QVERIFY(EditDatabaseSettings(label, nullptr));
    QVERIFY2(tree.contains(QStringLiteral("pg(/*DSN=pellanor-pg;UID=tester*/)")), qPrintable(tree.join(u'|')));
    // OK reads the databases again, so this shows that the typed password survives that second
    // reading.
    QCOMPARE(
        rowvane::FindConnection(record.AdoHandle)->FieldValue(std::u16string_view(u"name")), std::u16string(u"bolt"));
    for (const QString& message : prompts.messages)
        QVERIFY(!message.contains(password));

    // Both formats are built from the same label while its connection is still open with the
    // password.
    const std::vector<std::uint8_t> pvb = BuildBinaryLabelFile({ &label });
    const std::vector<std::uint8_t> pvx = BuildXmlLabelFile({ &label });
    QVERIFY(!Holds(Bytes(pvb), password));
    QVERIFY(!Holds(Bytes(pvx), password));

    // Reopened, the label connects with the data source's own credentials:
    // none at first, so the server refuses and the error says so.
    LabelReadOptions options;
    options.reconnectDatabases = true;
    // A connection that fails does not stop the label from opening: there is still one label with
    // its record, and the failure is reported beside it.
    for (const auto& opened : { ReadBinaryLabelFile(pvb, options), ReadXmlLabelFile(pvx, options) }) {
        QCOMPARE(opened.labels.size(), std::size_t(1));
        const DbConnectionRecord& reopened = opened.labels[0]->Connections()[0];
        QVERIFY(!Holds(Bytes(reopened), password));
        const QString error = rowvane::FindConnection(reopened.AdoHandle)->LastError();
        QVERIFY2(error.startsWith(QStringLiteral("The database DSN=pellanor-pg;UID=tester cannot be reached")),
            qPrintable(error));
        // The entry joins the alias pg with the same error text the connection itself returns.
        QCOMPARE(opened.failedConnections,
            QStringList { Lang_Text(kTextConnectionFailedBecause).arg(QStringLiteral("pg"), error) });
    }
    // A data source that keeps the password itself gives it: such a label
    // connects when reopened.
    DbConnectionRecord kept = label.Connections()[0];
    WriteWideField(kept.Source, QStringLiteral("DSN=%1;UID=tester").arg(kDsnWithPassword));
    // A new handle, so the record does not share the connection that was given the typed password.
    kept.AdoHandle = Ado_CreateInstance();
    label.SetConnections({ kept });
    // Written and read back with nothing typed, so success can only come from the credentials in
    // the data source.
    const OpenedLabelFile opened = ReadBinaryLabelFile(BuildBinaryLabelFile({ &label }), options);
    QVERIFY2(opened.failedConnections.isEmpty(),
        qPrintable(rowvane::FindConnection(opened.labels[0]->Connections()[0].AdoHandle)->LastError()));
    const int handle = opened.labels[0]->Connections()[0].AdoHandle;
    QCOMPARE(rowvane::FindConnection(handle)->FieldValue(std::u16string_view(u"name")), std::u16string(u"bolt"));
}
