// The printer parameter page under page setup and under another host, and
// the cutter dialog over text-file connections.
#include "tests/print_dialogs/page_setup_support.h"
#include "tests/print_dialogs/page_setup_tests.h"

#include "common/text/wide_field.h"
#include "model/label_stream.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/printer_para_page.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pellanor;

namespace {
// A connection to a comma-separated file with a header line.
DbConnectionRecord TextConnection(const QTemporaryDir& dir, const QString& alias, const QByteArray& contents)
{
    // The alias also names the file, so two connections in one directory need different aliases or
    // the second overwrites the first one's contents.
    const QString path = dir.filePath(alias + QStringLiteral(".csv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
    // Closing flushes QFile's buffer to disk. The file is opened again by path below, and without
    // this the reading could find it empty.
    file.close();
    DbConnectionRecord record = NewDbConnectionRecord();
    record.DbType = DbKindText;
    // Matches the contents the tests pass: their first line holds the column names, such as
    // "code,name", which the cutter dialog later lists as fields.
    record.Hdr = 1;
    WriteWideField(record.DbAlias, alias);
    WriteWideField(record.Source, path);
    WriteWideField(record.UsedTables, QStringLiteral(","));
    record.AdoHandle = Ado_CreateInstance();
    // Built from the record, so the kind, header flag, alias and source have to be filled in
    // before this. The handle then takes the description first, connects and opens, in that order.
    const AdoDbStruct description = MakeAdoDbStruct(record);
    Ado_SetDbStruct(record.AdoHandle, &description);
    Ado_Connect(record.AdoHandle);
    Ado_Open(record.AdoHandle, 0);
    return record;
}

QStringList Entries(QComboBox* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->itemText(i));
    return entries;
}

// Gives one entry per connection in list order, so comparing the result checks the length of the
// list as well as the stored fields.
QStringList CutterFields(const DbConnectionList& list)
{
    QStringList fields;
    for (const DbConnectionRecord& record : list)
        fields.append(ReadWideField(record.DbField));
    return fields;
}

// A print dialog's side of the page: its own page copy, and the list it
// receives from the cutter.
class FakePrintHost final : public PageAttribHost {
public:
    // Hands out the address of the host's own member. The page writes its edits there and the test
    // reads them back through host.page, so the host has to outlive the page that uses it.
    PageAttribBlock* GetPageAttrib() override { return &page; }
    // Each call appends a copy, so the size of received counts the notifications and front() is
    // the list as it stood at the first one.
    void OnCutterListChanged(const DbConnectionList& list) override { received.push_back(list); }
    PageAttribBlock page = PlainPage(60, 40);
    std::vector<DbConnectionList> received;
};

// Chooses field entry in the cutter dialog once it runs, then closes it with OK
// or Cancel.
void AnswerCutter(int field, bool ok)
{
    // Captures by value, since the lambda runs after AnswerCutter has returned and its parameters
    // are gone.
    QTimer::singleShot(0, [field, ok] {
        auto* cutter = qobject_cast<CDlgCutwithAdo*>(QApplication::activeModalWidget());
        if (!cutter)
            return;
        Choose(cutter->Fields(), field);
        ok ? cutter->accept() : cutter->reject();
    });
}
} // namespace

void PrinterPageTest::fieldsAndLists()
{
    // Density 16 and speed 12 lie above what the page accepts. They come back as 15 and 8 in both
    // the field and the page data, while the cutter number 5 passes unchanged.
    PageAttribBlock start = PlainPage(60, 40);
    start.Density = 16;
    start.Speed = 12;
    start.CutterMode = 1;
    start.CutterNum = 5;
    start.Offset = 1.2f;
    auto dialog = OpenDialog(start);
    dialog->show();
    dialog->SelectTab(2);
    CDlgChildPrinterPara& page = *dialog->PrinterPage();
    // A reference to the dialog's working page, not a copy, so each later check sees what the
    // preceding input stored.
    PageAttribBlock& got = *dialog->GetPageAttrib();
    // Opening holds density and speed.
    QCOMPARE(TextOf(page.Field(1123)), QStringLiteral("15"));
    QCOMPARE(got.Density, 15);
    QCOMPARE(TextOf(page.Field(1125)), QStringLiteral("8"));
    QCOMPARE(got.Speed, 8);
    QCOMPARE(TextOf(page.Field(1261)), QStringLiteral("5"));
    QVERIFY(InputEnabled(page.Field(1261)));

    // Zero is the lower end for density: a step down stays at 0 and the next step up gives 1. The
    // cutter number below stops at 1 instead.
    Type(page.Field(1123), QStringLiteral("0"));
    ClickDown(page.Field(1123));
    QCOMPARE(got.Density, 0);
    QCOMPARE(TextOf(page.Field(1123)), QStringLiteral("0"));
    ClickUp(page.Field(1123));
    QCOMPARE(got.Density, 1);
    Type(page.Field(1261), QStringLiteral("1"));
    ClickDown(page.Field(1261));
    QCOMPARE(got.CutterNum, 1);

    // Paper type 1 puts a gap of 2 in the field and opens it for input. Type 0 sets the gap back
    // to 0 and locks the field, so no old gap stays behind in the page data.
    Choose(page.PaperType(), 1);
    QCOMPARE(TextOf(page.Field(1122)), QStringLiteral("2"));
    QVERIFY(InputEnabled(page.Field(1122)));
    QCOMPARE(got.GapSize, 2);
    Choose(page.PaperType(), 0);
    QCOMPARE(TextOf(page.Field(1122)), QStringLiteral("0"));
    QVERIFY(!InputEnabled(page.Field(1122)));
    QCOMPARE(got.GapSize, 0);
    QCOMPARE(got.PageType, 0);

    // One step is 0.5 here: the 1.2 set at the start becomes 1.7. QCOMPARE compares floats with a
    // tolerance, so the sum need not match to the last bit.
    ClickUp(page.Field(1124));
    QCOMPARE(TextOf(page.Field(1124)), QStringLiteral("1.7"));
    QCOMPARE(got.Offset, 1.7f);
    // Two decimals are kept and the third is dropped, not rounded up: 2.345 is stored as 2.34, not
    // 2.35.
    Type(page.Field(1126), QStringLiteral("2.345"));
    QCOMPARE(got.ReferenceX, 2.34f);

    // The number field was open in mode 1, as checked after opening. Mode 2 stores its index and
    // closes that field.
    Choose(page.Cutter(), 2);
    QCOMPARE(got.CutterMode, 2);
    QVERIFY(!InputEnabled(page.Field(1261)));
    Choose(page.PrintMethod(), 1);
    QCOMPARE(got.PrintMode1, 1);
}

void PrinterPageTest::cutterDialogOverTwoTextFiles()
{
    QTemporaryDir dir;
    DbConnectionList list = { TextConnection(dir, QStringLiteral("parts"), "code,name\n1,a\n"),
        TextConnection(dir, QStringLiteral("cuts"), "batch,cut,qty\n1,0,5\n") };
    CDlgCutwithAdo cutter;
    // The dialog gets a pointer to the test's list and writes into those records, which is why the
    // list is declared first and can be inspected without asking the dialog for a result. Init
    // follows, as it fills both combo boxes from this data.
    cutter.SetOwnerData(&list);
    cutter.Init();
    QCOMPARE(Entries(cutter.Databases()), QStringList({ QStringLiteral("parts"), QStringLiteral("cuts") }));
    // Of the two connections the last one is selected at first, so the fields listed are those of
    // "cuts".
    QCOMPARE(cutter.Databases()->currentText(), QStringLiteral("cuts"));
    QCOMPARE(Entries(cutter.Fields()),
        QStringList({ QStringLiteral("batch"), QStringLiteral("cut"), QStringLiteral("qty") }));
    // Entry 1 of batch, cut, qty is "cut". The choice goes into both records, including "parts",
    // which has no column of that name.
    Choose(cutter.Fields(), 1);
    QCOMPARE(CutterFields(list), QStringList({ QStringLiteral("cut"), QStringLiteral("cut") }));
    // Reopened, the stored field is chosen again.
    CDlgCutwithAdo again;
    again.SetOwnerData(&list);
    again.Init();
    QCOMPARE(again.Fields()->currentText(), QStringLiteral("cut"));
    // The other connection lists its own fields.
    Choose(again.Databases(), 0);
    QCOMPARE(Entries(again.Fields()), QStringList({ QStringLiteral("code"), QStringLiteral("name") }));
}

// A connection whose reading was cancelled is not read when the dialog
// opens: its stored field is kept, the dialog says why there are no others,
// and Read again reads it.
void PrinterPageTest::cutterDialogOverAConnectionNotRead()
{
    QTemporaryDir dir;
    DbConnectionList list = { TextConnection(dir, QStringLiteral("parts"), "code,name\n1,a\n"),
        TextConnection(dir, QStringLiteral("cuts"), "batch,cut,qty\n1,0,5\n") };
    for (DbConnectionRecord& record : list)
        WriteWideField(record.DbField, QStringLiteral("cut"));
    // The lookup by handle gives the test the connection object behind the second record, so it
    // can close and query the very connection the dialog works with.
    const auto cuts = rowvane::FindConnection(list[1].AdoHandle);
    // TextConnection has already opened and read it. Closing first makes the Open below start a
    // new reading that can be cancelled.
    cuts->Close();
    const std::atomic<bool> cancelled { true };
    {
        // The flag is already true when Open runs, so the reading is given up and Open returns
        // false. The inner block ends the scope before the dialog exists, which leaves Read again
        // free to succeed.
        const rowvane::CancelScope scope(&cancelled);
        QVERIFY(!cuts->Open());
    }
    CDlgCutwithAdo cutter;
    cutter.SetOwnerData(&list);
    cutter.Init();
    // Qt reports a child as not visible while its window is hidden, so the isVisible checks below
    // mean something only after show().
    cutter.show();
    QCOMPARE(cutter.Databases()->currentText(), QStringLiteral("cuts"));
    QCOMPARE(Entries(cutter.Fields()), QStringList { QStringLiteral("cut") });
    QVERIFY(!cuts->HasRecords());
    QVERIFY(cutter.UnreadMessage()->isVisible());
    QCOMPARE(cutter.UnreadMessage()->text(), Lang_Text(kTextConnectionNotRead));
    QTest::mouseClick(cutter.ReadAgainButton(), Qt::LeftButton);
    QVERIFY(cuts->HasRecords());
    QCOMPARE(Entries(cutter.Fields()),
        QStringList({ QStringLiteral("batch"), QStringLiteral("cut"), QStringLiteral("qty") }));
    // Refilling the list from one entry to three keeps "cut" selected, and the records checked
    // below still hold it, so reading again does not replace the stored choice.
    QCOMPARE(cutter.Fields()->currentText(), QStringLiteral("cut"));
    QVERIFY(!cutter.UnreadMessage()->isVisible());
    QVERIFY(!cutter.ReadAgainButton()->isVisible());
    QCOMPARE(CutterFields(list), QStringList({ QStringLiteral("cut"), QStringLiteral("cut") }));
    // The handles are released last, after the final check that goes through the connections.
    for (const DbConnectionRecord& record : list)
        Ado_Release(record.AdoHandle);
}

void PrinterPageTest::cutterDialogWithoutConnections()
{
    DbConnectionList none;
    CDlgCutwithAdo cutter;
    cutter.SetOwnerData(&none);
    cutter.Init();
    QCOMPARE(cutter.Databases()->count(), 0);
    QCOMPARE(cutter.Fields()->count(), 0);
    // Choosing an entry in an empty list must neither fail nor add a record to the caller's list.
    Choose(cutter.Fields(), 0);
    QVERIFY(none.empty());
}

void PrinterPageTest::cutterUnderAPrintHost()
{
    QTemporaryDir dir;
    FakePrintHost host;
    CDlgChildPrinterPara page;
    // The host is set before Init, and the connections are handed over before cutter entry 3 is
    // chosen, since that choice opens the dialog that lists their fields.
    page.SetHost(&host);
    page.Init();
    page.SetAdoAccessorList({ TextConnection(dir, QStringLiteral("cuts"), "batch,cut\n1,0\n") });
    // Armed first because the Choose below returns only once the dialog has closed. Field 1 of
    // batch, cut is "cut", and OK confirms it.
    AnswerCutter(1, true);
    Choose(page.Cutter(), 3);
    QCOMPARE(host.page.CutterMode, 3);
    // The print dialog has the list as soon as the cutter dialog closes.
    QCOMPARE(host.received.size(), std::size_t { 1 });
    QCOMPARE(CutterFields(host.received.front()), QStringList({ QStringLiteral("cut") }));
    QCOMPARE(CutterFields(page.GetAdoAccessorList()), QStringList({ QStringLiteral("cut") }));
}
