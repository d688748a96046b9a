// The editing pages of the data-source kinds, each on a real source.
#include "tests/properties/properties_tests.h"

#include "common/records/db_connection_record.h"
#include "common/text/wide_field.h"
#include "model/label_model.h"
#include "model/managers.h"
#include "platform/feedwel/feedwel.h"
#include "widgets/glyphet/symbol_table.h"
#include "model/label_stream.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/rowvane.h"
#include "tests/properties/database_test_support.h"
#include "properties/data_source_page.h"
#include "widgets/controls/selection_list.h"
#include "widgets/controls/spin_edit_ex.h"
#include "widgets/controls/symbol_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <climits>
#include <cstring>
#include <memory>

using namespace pellanor;

namespace {

// Shows the editing pages of several data-source kinds over real sources, works their controls and
// reads the stored records back. A PageOn moves the sources into a text manager, hands that
// manager to the data-source page and shows it; find then reaches a control by its number, and
// source gives the live record. A change in a control goes straight into the record, so the checks
// follow it without an apply step. Tests that expect no change compare the raw bytes taken here,
// the record followed by its sub-record, before and after.
QByteArray KindBytes(const DataSource& source)
{
    QByteArray bytes(reinterpret_cast<const char*>(&source.Record()), sizeof(DataSourceRecord));
    const auto sub = source.SubRecordBytes();
    bytes.append(reinterpret_cast<const char*>(sub.data()), static_cast<qsizetype>(sub.size()));
    return bytes;
}

// The data-source page over an empty text manager holding sources; the first
// source is selected and its page shown.
struct PageOn {
    explicit PageOn(
        DataSourceList sources, std::vector<DbConnectionRecord> connections = {}, ComponentManagerList referable = {})
    {
        manager.GetDataSourceList() = std::move(sources);
        page.SetAdoAccessorList(connections);
        page.SetReferableComponents(referable);
        // Comes after the sources, connections and referable components are in place, so the first
        // kind page already has its lists to look things up in.
        page.SetOwnerData(&manager);
        page.resize(640, 480);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }
    // Gives a reference into the manager's list, not a copy, so a pointer taken from it sees what
    // the page writes later.
    DataSource& source(int index = 0) { return manager.GetDataSourceList()[index]; }
    // A control of the kind page shown now, else of the data-source page.
    template <class W = QWidget>
    W* find(int id)
    {
        // A number alone does not identify a control: 1103 is the prompt on the keyboard page and
        // the format list on the date page. Searching the shown page first picks the right one.
        const QString name = QStringLiteral("idc_%1").arg(id);
        if (W* own = page.ShownPage()->findChild<W*>(name))
            return own;
        return page.findChild<W*>(name);
    }
    // The number belongs to the spin control, while the text is held by the line edit inside it.
    // The control must exist, since the result of find is used unchecked.
    QLineEdit* spinEdit(int id) { return find(id)->findChild<QLineEdit*>(); }

    // Declared before the page and so destroyed after it, because the page was given a pointer to
    // this manager.
    CTextManager manager;
    CDlgChildDataSource page;
};

// A click on a check box's indicator.
void ClickBox(QWidget* box)
{
    // A check box answers to clicks on its indicator and label, not on the empty space beside
    // them, so a click in the middle of a wide box could miss.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

DataSource Keyboard(const QString& content, const QString& prompt)
{
    DataSource source(DSKIND_KEYBOARD);
    WriteWideField(source.Get<KeyboardStruct>()->Content, content);
    WriteWideField(source.Get<KeyboardStruct>()->Prompt, prompt);
    return source;
}

// A connection to the comma-separated file at path with a title row,
// described to the database library but not read.
DbConnectionRecord DescribedCsvConnection(const QString& path, const QString& alias)
{
    DbConnectionRecord record = NewDbConnectionRecord();
    record.DbType = DbKindText;
    WriteWideField(record.DbAlias, alias);
    WriteWideField(record.Source, path);
    WriteWideField(record.UsedTables, QStringLiteral(","));
    record.Hdr = 1;
    // The record only carries the handle, so whoever receives the record has to release it with
    // Ado_Release.
    record.AdoHandle = Ado_CreateInstance();
    // Made from the record, so the fields above must be filled in first.
    const AdoDbStruct description = MakeAdoDbStruct(record);
    Ado_SetDbStruct(record.AdoHandle, &description);
    return record;
}

DbConnectionRecord CsvConnection(const QTemporaryDir& dir, const QString& alias, const QByteArray& text)
{
    // The hash of the text is part of the file name, so that the two connections both named
    // "items" get a file each.
    const QString path = dir.filePath(alias + QString::number(qHash(text)) + QStringLiteral(".csv"));
    {
        // The inner scope closes the file, which also flushes it, before the connection opens it
        // below.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    const DbConnectionRecord record = DescribedCsvConnection(path, alias);
    // These are the steps DescribedCsvConnection leaves out. Once they are done the field names
    // are known and the first row can serve as the sample.
    Ado_Connect(record.AdoHandle);
    Ado_Open(record.AdoHandle, 0);
    Ado_UpdateRecord(record.AdoHandle);
    return record;
}

} // namespace

void KindPagesTest::fixedText()
{
    DataSource screen(DSKIND_SCREEN);
    WriteWideField(screen.Get<ScreenStruct>()->String, QStringLiteral("ab"));
    PageOn on({ screen });
    auto* edit = on.find<CSymbolEdit>(1102);
    QCOMPARE(edit->GetSymbolText(), QStringLiteral("ab"));
    QSignalSpy focus(&on.page, &CDlgChildDataSource::editFocus);
    edit->setFocus();
    QTRY_COMPARE(focus.count(), 1);
    // The cursor goes to the end so that the inserted character follows "ab" instead of preceding
    // it.
    edit->moveCursor(QTextCursor::End);
    // The picker's group separator goes in as the control character itself.
    edit->insertSymbol(glyphet::SymbolIndexOfCode(0x1D));
    QCOMPARE(ReadWideField(on.source().Get<ScreenStruct>()->String), QStringLiteral("ab\x1D"));
    edit->setPlainText(QString(3000, u'x'));
    // Text that is too long is cut, not refused: 3000 characters go in and 2047 are stored.
    QCOMPARE(ReadWideField(on.source().Get<ScreenStruct>()->String).size(), 2047);
    edit->clear();
    QCOMPARE(ReadWideField(on.source().Get<ScreenStruct>()->String), QString());
}

void KindPagesTest::objectNames()
{
    CLabelModel label;
    CComponentManager* a = label.AddText(0, 0);
    a->SetName(QStringLiteral("A"));
    CComponentManager* b = label.AddBarcode(0, 0);
    b->SetName(QStringLiteral("B"));
    b->PushAttrib();
    DataSource unmatched(DSKIND_OBJECT);
    // No component is called Z, so nothing is selected. Showing the page must still leave the
    // stored name alone until an entry is picked.
    WriteWideField(unmatched.Get<ObjectStruct>()->ObjectName, QStringLiteral("Z"));
    DataSource matched(DSKIND_OBJECT);
    WriteWideField(matched.Get<ObjectStruct>()->ObjectName, QStringLiteral("B"));
    PageOn on({ unmatched, matched }, {}, { a, b });
    auto* names = on.find<QComboBox>(1030);
    QCOMPARE(names->count(), 2);
    QCOMPARE(names->itemText(0), QStringLiteral("A"));
    QCOMPARE(names->currentIndex(), -1);
    QCOMPARE(ReadWideField(on.source(0).Get<ObjectStruct>()->ObjectName), QStringLiteral("Z"));
    names->setCurrentIndex(0);
    QCOMPARE(ReadWideField(on.source(0).Get<ObjectStruct>()->ObjectName), QStringLiteral("A"));
    // The choice is recorded by its name, with the link at 0.
    QCOMPARE(on.source(0).Get<ObjectStruct>()->ManagerLink, 0u);
    on.page.List()->setCurrentItem(on.page.List()->topLevelItem(1));
    // The same combo box serves both object sources, so the pointer taken for the first is still
    // good here and follows the newly selected source.
    QCOMPARE(names->currentIndex(), 1);
    QCOMPARE(ReadWideField(on.source(1).Get<ObjectStruct>()->ObjectName), QStringLiteral("B"));
}

void KindPagesTest::aiCodes()
{
    int count = 0;
    const AiCodeStruct* list = DS_GetAiCodeList(&count);
    // Rows 5 and 6 are used below, so the table needs at least seven entries.
    QVERIFY(count > 6);
    DataSource unknown(DSKIND_AICODE);
    WriteWideField(unknown.Get<AiCodeStruct>()->AiCode, QStringLiteral("ZZ"));
    DataSource known(DSKIND_AICODE);
    // Copies a complete table entry, so that this source matches row 5 when its page shows.
    std::memcpy(known.Get<AiCodeStruct>(), &list[5], sizeof(AiCodeStruct));
    const QByteArray unknownBefore = KindBytes(unknown);
    PageOn on({ unknown, known });
    auto* rows = on.find<CListCtrlAlwaysShowSelect>(1073);
    QCOMPARE(rows->topLevelItemCount(), count);
    QVERIFY(rows->selectedItems().isEmpty());
    QCOMPARE(on.find<QLineEdit>(1071)->text(), QStringLiteral("ZZ"));
    // A code missing from the table is shown as it stands and is not swapped for a listed one.
    QVERIFY(KindBytes(on.source(0)) == unknownBefore);
    on.page.List()->setCurrentItem(on.page.List()->topLevelItem(1));
    QCOMPARE(rows->selectedItems().size(), 1);
    QCOMPARE(rows->indexOfTopLevelItem(rows->selectedItems().first()), 5);
    // Picking a row copies its whole entry: code, description and sample.
    const QRect rect = rows->visualItemRect(rows->topLevelItem(6));
    // Item rectangles are in viewport coordinates, so the click is sent to the viewport and not to
    // the list itself.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(std::memcmp(on.source(1).Get<AiCodeStruct>(), &list[6], sizeof(AiCodeStruct)) == 0);
}

void KindPagesTest::keyboardData()
{
    const DataSource keyboard = Keyboard(QStringLiteral("sample"), QStringLiteral("prompt"));
    const QByteArray before = KindBytes(keyboard);
    PageOn on({ keyboard });
    QCOMPARE(on.find<QPlainTextEdit>(1142)->toPlainText(), QStringLiteral("sample"));
    QCOMPARE(on.find<QPlainTextEdit>(1103)->toPlainText(), QStringLiteral("prompt"));
    QVERIFY2(KindBytes(on.source()) == before, "showing the page changes nothing");
    on.find<QPlainTextEdit>(1142)->setPlainText(QString(1100, u'c'));
    on.find<QPlainTextEdit>(1103)->setPlainText(QString(200, u'p'));
    // Each field has its own limit: 1100 characters are cut to 1023 here, and 200 to 127 for the
    // prompt.
    QCOMPARE(ReadWideField(on.source().Get<KeyboardStruct>()->Content), QString(1023, u'c'));
    QCOMPARE(ReadWideField(on.source().Get<KeyboardStruct>()->Prompt), QString(127, u'p'));
}

void KindPagesTest::serialIntegers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    // The number ends at the first character that does not fit it, so "12ab" gives 12, and the
    // edit is rewritten to show what was stored.
    QTest::newRow("letters after digits") << "12ab" << 12 << "12";
    QTest::newRow("minus alone") << "-" << 0 << "0";
    QTest::newRow("empty") << "" << 0 << "0";
    QTest::newRow("signed") << "-40" << -40 << "-40";
    QTest::newRow("plus sign") << "+7" << 7 << "7";
    // A value beyond the range of int stops at the nearest limit instead of wrapping round; the
    // next row does the same at the negative end.
    QTest::newRow("25 digits") << "9999999999999999999999999" << INT_MAX << QString::number(INT_MAX);
    QTest::newRow("25 digits negative") << "-999999999999999999999999" << INT_MIN << QString::number(INT_MIN);
}

void KindPagesTest::serialIntegers()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    PageOn on({ DataSource(DSKIND_SERIAL) });
    auto* step = on.find<QLineEdit>(1107);
    QCOMPARE(step->text(), QStringLiteral("1"));
    // setText delivers the whole string as one change, so "12ab" is parsed as it stands and not
    // key by key.
    step->setText(typed);
    QCOMPARE(on.source().Get<SerialStruct>()->IncreaseStep, stored);
    QCOMPARE(step->text(), shown);
    // Rewriting the text must leave the cursor at its end, or the next digit typed would land in
    // the wrong place.
    QCOMPARE(step->cursorPosition(), shown.size());
}

void KindPagesTest::serialDirectionAndTexts()
{
    // The fixed-text source is there to be selected in between, so that the serial page has to be
    // shown afresh.
    PageOn on({ DataSource(DSKIND_SERIAL), DataSource(DSKIND_SCREEN) });
    // Taken once and read after every change below, so the page has to write into this same
    // record.
    SerialStruct* serial = on.source().Get<SerialStruct>();
    QCOMPARE(on.spinEdit(1105)->text(), QStringLiteral("0001"));
    auto* direction = on.find<QComboBox>(1106);
    QCOMPARE(direction->currentIndex(), 0);
    QVERIFY(!on.find<QCheckBox>(1108)->isChecked() && !on.find<QCheckBox>(1110)->isChecked());
    QVERIFY(!on.find(1109)->isVisible());
    // Starts with 1 because entry 0 is already selected, and choosing the current entry again
    // would signal no change.
    for (int index : { 1, 0, 1 }) {
        direction->setCurrentIndex(index);
        // The entries run opposite to the stored value: entry 0 stores 1 and entry 1 stores 0.
        QCOMPARE(serial->IncreaseDir, index == 0 ? 1 : 0);
        // Shown again, the page selects the same entry.
        on.page.List()->setCurrentItem(on.page.List()->topLevelItem(1));
        on.page.List()->setCurrentItem(on.page.List()->topLevelItem(0));
        QCOMPARE(direction->currentIndex(), index);
    }
    // The current value is kept as text, unlike the step in serialIntegers, so letters and leading
    // zeros stay as typed.
    on.spinEdit(1105)->setText(QStringLiteral("A-0042"));
    QCOMPARE(ReadWideField(serial->CurValue), QStringLiteral("A-0042"));
    // The arrows beside the current value change nothing.
    QTest::mouseClick(on.find(1105)->findChildren<QToolButton*>().first(), Qt::LeftButton);
    QCOMPARE(ReadWideField(serial->CurValue), QStringLiteral("A-0042"));
    on.find<QLineEdit>(1093)->setText(QString(200, u'9'));
    QCOMPARE(ReadWideField(serial->ResetThStr), QString(127, u'9'));
    on.find<QLineEdit>(1111)->setText(QStringLiteral("0100"));
    QCOMPARE(ReadWideField(serial->ResetValue), QStringLiteral("0100"));
    ClickBox(on.find(1108));
    ClickBox(on.find(1110));
    QCOMPARE(serial->AutoReset, 1);
    QCOMPARE(serial->KeepLength, 1);
    // The typed limit goes into ResetThStr alone: the row of nines leaves the number ResetTh at
    // 1000.
    QCOMPARE(serial->ResetTh, 1000);
}

void KindPagesTest::dateAndTimeSamples()
{
    DataSource date(DSKIND_DATE);
    WriteWideField(date.Get<DateStruct>()->DateType, QStringLiteral("(odd)|yyyy.mm"));
    PageOn on({ date, DataSource(DSKIND_TIME) });
    auto* dates = on.find<QComboBox>(1103);
    // The date page is the one shown, so this list is reached through find's fallback to the whole
    // data-source page, where the hidden time page already has its controls.
    auto* times = on.find<QComboBox>(1104);
    QCOMPARE(dates->count(), 20);
    QCOMPARE(times->count(), 9);
    // Each entry shows its sample, then its caption in the interface's
    // language (Chinese here).
    const QRegularExpression english(QStringLiteral("month|day|year|hour"));
    for (int i = 0; i < 20; ++i) {
        // Item i must line up with entry i of the format table, because the index chosen in the
        // list decides which entry is stored, as the check after choosing 16 shows.
        QVERIFY(dates->itemText(i).startsWith(DS_GetDate(DateFormatEntries()[i])));
        QVERIFY2(!dates->itemText(i).contains(english), qPrintable(dates->itemText(i)));
    }
    for (int i = 0; i < 9; ++i) {
        QVERIFY(times->itemText(i).startsWith(DS_GetTime(TimeFormatEntries()[i])));
        QVERIFY2(!times->itemText(i).contains(english), qPrintable(times->itemText(i)));
    }
    // These literals hold because the samples are made for a fixed moment, 5 March 2024 at five
    // minutes and nine seconds past three, and not for the time of the run.
    QCOMPARE(dates->itemText(12), QStringLiteral("2024-03-05(年-月-日)"));
    QCOMPARE(times->itemText(3), QStringLiteral("03:05:09(12小时制)"));
    // A stored entry that is not in the table: nothing selected, kept.
    QCOMPARE(dates->currentIndex(), -1);
    QCOMPARE(ReadWideField(on.source(0).Get<DateStruct>()->DateType), QStringLiteral("(odd)|yyyy.mm"));
    dates->setCurrentIndex(16);
    QCOMPARE(ReadWideField(on.source(0).Get<DateStruct>()->DateType), DateFormatEntries()[16]);
    on.page.List()->setCurrentItem(on.page.List()->topLevelItem(1));
    times->setCurrentIndex(8);
    QCOMPARE(ReadWideField(on.source(1).Get<TimeStruct>()->TimeType), TimeFormatEntries()[8]);
    on.find<QComboBox>(1005)->setCurrentIndex(2);
    QCOMPARE(on.source(1).Get<TimeStruct>()->ShiftUnit, 2);
    ClickBox(on.find(1006));
    QCOMPARE(on.source(1).Get<TimeStruct>()->EnShift, 1);
    // Work on the time source must not reach the date source, which keeps the entry chosen
    // earlier.
    QCOMPARE(ReadWideField(on.source(0).Get<DateStruct>()->DateType), DateFormatEntries()[16]);
}

void KindPagesTest::offsets_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    // Both kinds run through the same three rows; the kind's number in the row name keeps the
    // names distinct.
    for (int kind : { int(DSKIND_DATE), int(DSKIND_TIME) }) {
        QTest::addRow("%d below the limit", kind) << kind << "-70000" << -65535 << "-65535";
        // A lone minus stays visible while 0 is stored, because it may be the start of a negative
        // number. The step in serialIntegers turns it into "0" at once.
        QTest::addRow("%d minus alone", kind) << kind << "-" << 0 << "-";
        QTest::addRow("%d positive", kind) << kind << "30" << 30 << "30";
    }
}

void KindPagesTest::offsets()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    PageOn on({ DataSource(kind) });
    QLineEdit* edit = on.spinEdit(1007);
    // Typed over the selected "0" the page showed.
    QCOMPARE(edit->text(), QStringLiteral("0"));
    edit->selectAll();
    // The keys arrive one by one, so the value is checked on the way: "-7000" is within range, and
    // the last zero makes it -70000, which becomes -65535 in both record and edit.
    QTest::keyClicks(edit, typed);
    const int32_t shift
        = kind == DSKIND_DATE ? on.source().Get<DateStruct>()->Shift : on.source().Get<TimeStruct>()->Shift;
    QCOMPARE(shift, stored);
    QCOMPARE(edit->text(), shown);
    // The arrows change nothing.
    QTest::mouseClick(on.find(1007)->findChildren<QToolButton*>().first(), Qt::LeftButton);
    QCOMPARE(edit->text(), shown);
}

void KindPagesTest::databaseField()
{
    QTemporaryDir dir;
    // Two connections share a name: the first is the one sources bind to.
    const std::vector<DbConnectionRecord> connections = {
        CsvConnection(dir, QStringLiteral("items"), "Name,Qty\nbolt,3\n"),
        CsvConnection(dir, QStringLiteral("other"), "X,Qty\n1,2\n"),
        CsvConnection(dir, QStringLiteral("items"), "Z\nq\n"),
    };
    struct Case {
        const char* alias;
        const char* field;
        int connection; // chosen in the combo
        const char* stored; // DbField after showing
    };
    // "Gone" is not among Name and Qty, so the first field, Name, takes its place. "nowhere"
    // matches no connection, so connection 0 is chosen, and its Qty is kept. For "items" the
    // expected index is 0 and not 2, although both carry that name.
    const Case cases[] = {
        { "items", "Qty", 0, "Qty" },
        { "items", "Gone", 0, "Name" },
        { "other", "Qty", 1, "Qty" },
        { "nowhere", "Qty", 0, "Qty" },
    };
    for (const Case& c : cases) {
        DataSource source(DSKIND_DATABASE);
        WriteWideField(source.Get<DatabaseStruct>()->DbAlias, QString::fromUtf8(c.alias));
        WriteWideField(source.Get<DatabaseStruct>()->DbField, QString::fromUtf8(c.field));
        PageOn on({ source }, connections);
        DatabaseStruct* database = on.source().Get<DatabaseStruct>();
        QCOMPARE(on.find<QComboBox>(1049)->count(), 3);
        QCOMPARE(on.find<QComboBox>(1049)->currentIndex(), c.connection);
        QCOMPARE(ReadWideField(database->DbField), QString::fromUtf8(c.stored));
        // Showing the page binds the source: handle and name are both written from the chosen
        // connection, so "nowhere" has become "items" by now.
        QCOMPARE(database->ConnectionHandle, static_cast<uint32_t>(connections[c.connection].AdoHandle));
        QCOMPARE(ReadWideField(database->DbAlias), ReadWideField(connections[c.connection].DbAlias));
    }
    // Another connection keeps a field of the same name, else takes its
    // first; the sample shows the chosen field of the current record.
    DataSource source(DSKIND_DATABASE);
    WriteWideField(source.Get<DatabaseStruct>()->DbAlias, QStringLiteral("items"));
    WriteWideField(source.Get<DatabaseStruct>()->DbField, QStringLiteral("Qty"));
    PageOn on({ source }, connections);
    auto* databases = on.find<QComboBox>(1049);
    DatabaseStruct* database = on.source().Get<DatabaseStruct>();
    auto* sample = on.find<QLineEdit>(1024);
    QCOMPARE(sample->text(), QStringLiteral("3"));
    QVERIFY(sample->isReadOnly());
    QVERIFY(!on.find<QPushButton>(1134)->isEnabled());
    databases->setCurrentIndex(1);
    QCOMPARE(ReadWideField(database->DbField), QStringLiteral("Qty"));
    QCOMPARE(sample->text(), QStringLiteral("2"));
    // The fields of "other" are X and Qty, so index 0 is X, and the sample moves from 2 to 1
    // within the same row.
    on.find<QComboBox>(1053)->setCurrentIndex(0);
    QCOMPARE(ReadWideField(database->DbField), QStringLiteral("X"));
    QCOMPARE(sample->text(), QStringLiteral("1"));
    databases->setCurrentIndex(0);
    // X does not exist in the first connection, so its first field is taken, and the sample
    // becomes "bolt".
    QCOMPARE(ReadWideField(database->DbField), QStringLiteral("Name"));
    QCOMPARE(sample->text(), QStringLiteral("bolt"));
    QCOMPARE(database->ConnectionHandle, static_cast<uint32_t>(connections[0].AdoHandle));

    // Without connections both lists stay empty and the source is unchanged.
    const QByteArray before = KindBytes(source);
    PageOn none({ source });
    QCOMPARE(none.find<QComboBox>(1049)->count(), 0);
    QCOMPARE(none.find<QComboBox>(1053)->count(), 0);
    QVERIFY(none.find<QLineEdit>(1024)->text().isEmpty());
    QVERIFY(KindBytes(none.source()) == before);
    for (const DbConnectionRecord& connection : connections)
        Ado_Release(connection.AdoHandle);
}

void KindPagesTest::databaseFieldWithoutRecords_data()
{
    QTest::addColumn<bool>("failed");
    QTest::newRow("reading cancelled") << false;
    QTest::newRow("reading failed") << true;
}

// A connection whose reading was cancelled or failed is not read when its
// page shows: the source keeps its field, the page says why the field list
// is empty, and Read again reads it under the reading dialog.
void KindPagesTest::databaseFieldWithoutRecords()
{
    QFETCH(bool, failed);
    dbtest::RecordingPrompts prompts;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.csv"));
    const auto writeTable = [&path] {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Name,Qty\nbolt,3\n");
    };
    // The failing row starts without a file, so opening it must fail. The file is written later,
    // before the last reading.
    if (!failed)
        writeTable();
    const DbConnectionRecord record = DescribedCsvConnection(path, QStringLiteral("items"));
    // A guard, because a failed check leaves the function early. Being declared before the page,
    // it also releases the handle after the page is gone.
    const auto releaseConnection = qScopeGuard([&record] { Ado_Release(record.AdoHandle); });
    const auto connection = rowvane::FindConnection(record.AdoHandle);
    {
        const std::atomic<bool> cancelled { true };
        // For the cancelled row the flag is true before reading starts, so the file is there but
        // opening it gives up. The scope ends with this block, so later readings are not affected
        // by the flag.
        const rowvane::CancelScope scope(failed ? nullptr : &cancelled);
        QVERIFY(!connection->Open());
    }
    // Kept from the first attempt, so that the page's text and the later message can be compared
    // with the same reason.
    const QString why = connection->LastError();

    DataSource source(DSKIND_DATABASE);
    WriteWideField(source.Get<DatabaseStruct>()->DbAlias, QStringLiteral("items"));
    WriteWideField(source.Get<DatabaseStruct>()->DbField, QStringLiteral("Qty"));
    PageOn on({ source }, { record });
    auto* page = qobject_cast<CDlgChildExtDbField*>(on.page.ShownPage());
    QVERIFY(page);
    auto* fields = on.find<QComboBox>(1053);
    QVERIFY(!connection->HasRecords());
    // With no field list to offer, the one entry is the field the source already names, so showing
    // the page does not lose it.
    QCOMPARE(fields->count(), 1);
    QCOMPARE(fields->currentText(), QStringLiteral("Qty"));
    QCOMPARE(ReadWideField(on.source().Get<DatabaseStruct>()->DbField), QStringLiteral("Qty"));
    QVERIFY(on.find<QLineEdit>(1024)->text().isEmpty());
    QVERIFY(page->UnreadMessage()->isVisible());
    QCOMPARE(page->UnreadMessage()->text(),
        failed ? Lang_Text(kTextConnectionUnreadable).arg(why) : Lang_Text(kTextConnectionNotRead));
    QVERIFY(page->ReadAgainButton()->isVisible());

    if (failed) {
        // Read again, failing again: it says why in a message.
        QTest::mouseClick(page->ReadAgainButton(), Qt::LeftButton);
        QCOMPARE(prompts.messages,
            QStringList { Lang_Text(kTextConnectionFailedBecause).arg(QStringLiteral("items"), why) });
        QCOMPARE(page->UnreadMessage()->text(), Lang_Text(kTextConnectionUnreadable).arg(why));
        // Written only after the second failure, so that the next press of the button finds a
        // table to read.
        writeTable();
    } else {
        // Read again, cancelled: still nothing read, and nothing to say.
        prompts.cancelWork = true;
        QTest::mouseClick(page->ReadAgainButton(), Qt::LeftButton);
        QVERIFY(!connection->HasRecords());
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(page->UnreadMessage()->text(), Lang_Text(kTextConnectionNotRead));
        // Taken back so that the press below can read to the end.
        prompts.cancelWork = false;
    }
    // Both branches have pressed the button once by now, so one wait is expected either way.
    QCOMPARE(prompts.waits, QStringList { Lang_Text(kTextReadingDatabases) });
    // The file exists and nothing cancels, so the same button now succeeds: two fields are listed,
    // Qty is still selected, and its value 3 is the sample.
    QTest::mouseClick(page->ReadAgainButton(), Qt::LeftButton);
    QVERIFY2(connection->HasRecords(), qPrintable(connection->LastError()));
    QCOMPARE(fields->count(), 2);
    QCOMPARE(fields->currentText(), QStringLiteral("Qty"));
    QCOMPARE(on.find<QLineEdit>(1024)->text(), QStringLiteral("3"));
    QVERIFY(!page->UnreadMessage()->isVisible());
    QVERIFY(!page->ReadAgainButton()->isVisible());
}

void KindPagesTest::withoutSourceNothingIsWritten()
{
    // Every kind page, handed a source of another kind or none, ignores its
    // controls.
    std::vector<std::unique_ptr<CDataSourceKindPage>> pages;
    pages.emplace_back(new CDlgChildScreenData);
    pages.emplace_back(new CDlgChildObject);
    pages.emplace_back(new CDlgChildAiCode);
    pages.emplace_back(new CDlgChildKeyboardData);
    pages.emplace_back(new CDlgChildSerialObject);
    pages.emplace_back(new CDlgChildDate);
    pages.emplace_back(new CDlgChildTime);
    pages.emplace_back(new CDlgChildExtDbField);
    // A kind that none of these eight pages edits, so each page has to notice the mismatch by
    // itself.
    DataSource other(DSKIND_EXCEL);
    const QByteArray before = KindBytes(other);
    for (auto& page : pages) {
        // The null turn comes second and the bytes are compared after both, so a page that went on
        // writing to its earlier source would be caught.
        for (DataSource* source : { &other, static_cast<DataSource*>(nullptr) }) {
            page->SetSource(source);
            page->show();
            for (QLineEdit* edit : page->findChildren<QLineEdit*>())
                edit->setText(QStringLiteral("42x"));
            for (QPlainTextEdit* edit : page->findChildren<QPlainTextEdit*>())
                edit->setPlainText(QStringLiteral("text"));
            for (QCheckBox* box : page->findChildren<QCheckBox*>())
                box->toggle();
            // Takes the last entry. In an empty list count() - 1 is -1, which selects nothing.
            for (QComboBox* combo : page->findChildren<QComboBox*>())
                combo->setCurrentIndex(combo->count() - 1);
            // Hidden again so that the next source is met by a fresh showing of the page.
            page->hide();
        }
        // The class name in the message tells which page wrote, since they share one loop.
        QVERIFY2(KindBytes(other) == before, page->metaObject()->className());
    }
}
