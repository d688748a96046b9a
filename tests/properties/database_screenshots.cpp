// Renders every step of the connection wizard, the text file preview, the
// name prompt and the database settings with the record counter, once in
// Chinese and once in English, to <build>/screenshots/<window>-<zh|en>.png.
#include "tests/properties/database_test_support.h"
#include "tests/support/database_fixtures.h"
#include "tests/support/screenshot.h"

#include "common/text/wide_field.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "properties/db_settings.h"
#include "properties/text_file_preview.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace pellanor;

namespace {

// Joins the parts with a hyphen, so dbwizard-1-platform and zh become dbwizard-1-platform-zh. The
// result is SaveScreenshot's own, which lets callers collect it with &=.
bool Save(QWidget& window, const QString& name, const QString& language)
{
    return SaveScreenshot(window, name + QLatin1Char('-') + language);
}

// Clicks the middle of the button, which is enough for push buttons. Radio buttons go through
// dbtest::ClickBox instead, because only their indicator reacts.
void Press(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Takes the wizard down four paths, each with a new wizard in its own scope, so one window is gone
// before the next opens. Results are gathered with &=, so one failed picture does not keep the
// later ones from being taken, yet still makes the result false.
bool ShootWizard(const QTemporaryDir& folder, const QString& language)
{
    bool ok = true;
    // Declared ahead of the wizards so that it outlives them: its destructor sets the prompts back
    // to null. Messages raised on the way land in its list instead of opening a window that would
    // wait for an answer.
    dbtest::RecordingPrompts prompts;
    {
        CDlgDBWizard wizard;
        wizard.show();
        ok &= Save(wizard, QStringLiteral("dbwizard-1-platform"), language);
        dbtest::ClickBox(wizard.PlatformPage()->Button(1017));
        Press(wizard.NextButton());
        wizard.ExcelPage()->FileEdit()->setText(folder.filePath(QStringLiteral("book.xlsx")));
        Press(wizard.ExcelPage()->findChild<QPushButton*>(QStringLiteral("idc_1035")));
        ok &= Save(wizard, QStringLiteral("dbwizard-2-excel"), language);
        Press(wizard.NextButton());
        // The button idc_1039 acts on the current table, so the first one is selected before it is
        // pressed.
        QTreeWidget* available = wizard.TablesPage()->Available();
        available->setCurrentItem(available->topLevelItem(0));
        Press(wizard.TablesPage()->findChild<QPushButton*>(QStringLiteral("idc_1039")));
        ok &= Save(wizard, QStringLiteral("dbwizard-4-tables"), language);
    }
    {
        CDlgDBWizard wizard;
        wizard.show();
        dbtest::ClickBox(wizard.PlatformPage()->Button(1023));
        Press(wizard.NextButton());
        wizard.TextPage()->FileEdit()->setText(folder.filePath(QStringLiteral("items.csv")));
        ok &= Save(wizard, QStringLiteral("dbwizard-3-text"), language);
        Press(wizard.NextButton());
        ok &= Save(wizard, QStringLiteral("dbwizard-5-delimiter"), language);
        // Changed only after the delimiter picture is taken, so that picture shows the choice the
        // page opens with.
        wizard.DelimiterPage()->Choice()->setCurrentIndex(2);
        Press(wizard.NextButton());
        ok &= Save(wizard, QStringLiteral("dbwizard-6-title"), language);
        Press(wizard.TitlePage()->findChild<QPushButton*>(QStringLiteral("idc_1089")));
        // The preview is looked up among the wizard's children once the click has returned. If
        // none is open, its picture is skipped and ok stays as it was.
        if (auto* preview = wizard.findChild<CDlgTextFilePreview*>())
            ok &= Save(*preview, QStringLiteral("dbwizard-preview"), language);
        // Shown with show() instead of exec(), so the code runs on and can take the picture. Being
        // declared after the wizard, its parent, it is destroyed first and the wizard does not
        // delete it a second time.
        CExtDbTableName prompt(&wizard);
        prompt.NameEdit()->setText(QStringLiteral("items"));
        prompt.show();
        ok &= Save(prompt, QStringLiteral("dbwizard-name"), language);
    }
    {
        CDlgDBWizard wizard;
        wizard.show();
        dbtest::ClickBox(wizard.PlatformPage()->Button(1016));
        Press(wizard.NextButton());
        ok &= Save(wizard, QStringLiteral("dbwizard-7-access"), language);
        wizard.close();
    }
    {
        CDlgDBWizard wizard;
        wizard.show();
        dbtest::ClickBox(wizard.PlatformPage()->Button(1022));
        Press(wizard.NextButton());
        // User and password only fill the fields for the picture. The step forward uses the file
        // chosen below.
        wizard.OdbcPage()->UserEdit()->setText(QStringLiteral("tester"));
        wizard.OdbcPage()->PasswordEdit()->setText(QStringLiteral("secret"));
        ok &= Save(wizard, QStringLiteral("dbwizard-9-odbc"), language);
        // Switching to a file comes after the ODBC picture and before Next. The tables step then
        // lists what stock.db holds, the items and orders tables made in main.
        dbtest::ClickBox(wizard.OdbcPage()->ByFile());
        wizard.OdbcPage()->FileEdit()->setText(folder.filePath(QStringLiteral("stock.db")));
        Press(wizard.NextButton());
        ok &= Save(wizard, QStringLiteral("dbwizard-8-tables"), language);
    }
    return ok;
}

// Makes a record with a database instance of its own but opens nothing. The kind is set in the
// record and in the instance, so both agree. The caller owns the handle and has to release it.
DbConnectionRecord Connection(int kind, const QString& alias, const QString& source, const QString& tables)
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

// Shows the settings with one connection of each of three kinds. For the text file the tables
// field carries the delimiter, a comma, instead of table names.
bool ShootSettings(const QTemporaryDir& folder, const QString& language)
{
    CDlgDbSetting dialog;
    dialog.GetAdoAccessorList() = {
        Connection(DbKindExcel, QStringLiteral("book"), folder.filePath(QStringLiteral("book.xlsx")),
            QStringLiteral("A$;B$;")),
        Connection(
            DbKindText, QStringLiteral("items"), folder.filePath(QStringLiteral("items.csv")), QStringLiteral(",")),
        Connection(
            DbKindOdbc, QStringLiteral("pg"), QStringLiteral("DSN=pellanor-pg;UID=tester"), QStringLiteral("items;")),
    };
    // Direction and reset are set before the item is selected, because the counter page fills its
    // fields from the record at that moment.
    dialog.GetAdoAccessorList()[1].IncreaseDir = -1;
    dialog.GetAdoAccessorList()[1].AutoReset = 1;
    dialog.show();
    // The root has one type item per connection in list order, so child 1 belongs to the text file
    // changed above.
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0)->child(1));
    const bool ok = Save(dialog, QStringLiteral("dbsettings"), language);
    dialog.reject();
    // Rejecting the dialog releases only connections added while it was open. These three were put
    // in the list beforehand, so they are released here.
    for (const DbConnectionRecord& record : dialog.GetAdoAccessorList())
        Ado_Release(record.AdoHandle);
    return ok;
}

} // namespace

// Builds the data files once and uses them for both languages. The exit code is 0 only if the CSV
// file, the workbook and the pictures were written.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QTemporaryDir folder;
    QByteArray csv = "name,qty,colour\n";
    // Sixty rows, from item 1,3,red to item 60,180,red, the quantity being three times the number.
    for (int i = 1; i <= 60; ++i)
        csv += "item " + QByteArray::number(i) + "," + QByteArray::number(i * 3) + ",red\n";
    bool ok = testing::WriteBytes(folder.filePath(QStringLiteral("items.csv")), csv);
    ok &= testing::WriteXlsxWorkbook(folder.filePath(QStringLiteral("book.xlsx")),
        { { QStringLiteral("A"), { { "Name" }, { "bolt" } } }, { QStringLiteral("B"), { { "Colour" }, { "red" } } },
            { QStringLiteral("货品"), { { "名称" }, { "螺钉" } } } });
    testing::UseOwnDriverList();
    QString why;
    testing::ExecuteSql(QStringLiteral("QSQLITE"), folder.filePath(QStringLiteral("stock.db")),
        { QStringLiteral("CREATE TABLE items (name TEXT)"), QStringLiteral("CREATE TABLE orders (n INTEGER)") }, &why);
    testing::AddDataSource(QStringLiteral("pellanor-pg"), { { "Driver", "PostgreSQL Unicode" } });
    for (const auto& [name, language] : { std::pair { "Chinese", "zh" }, std::pair { "English", "en" } }) {
        // The language is loaded before the windows of its pass are built, since they take their
        // texts from it. The first of the pair is the name to load, the second the ending of the
        // picture's name.
        Lang_LoadLanguage(QString::fromLatin1(name));
        ok &= ShootWizard(folder, QString::fromLatin1(language));
        ok &= ShootSettings(folder, QString::fromLatin1(language));
    }
    return ok ? 0 : 1;
}
