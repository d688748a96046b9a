// The data-source page: its list, kind combo, buttons and kind pages over a
// working copy of a text component, with the post-processing panel beside it.
#include "tests/properties/properties_tests.h"
#include "tests/properties/test_host.h"

#include "common/records/db_connection_record.h"
#include "common/text/wide_field.h"
#include "platform/feedwel/feedwel.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "widgets/controls/selection_list.h"
#include "widgets/controls/symbol_edit.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>
#include <memory>

using namespace pellanor;

namespace {

// The label shared by the helpers and tests below. init makes a new one for each test and cleanup
// drops it, so nothing carries over. A Dialog keeps a reference to it and must be gone before
// cleanup, which holds for locals of a test.
std::unique_ptr<CLabelModel> g_label;

QStringList ListTexts(CDlgChildDataSource* page)
{
    QStringList texts;
    // The row for a new source is counted as well, so the result has one entry more than there are
    // sources.
    for (int i = 0; i < page->List()->topLevelItemCount(); ++i)
        texts.append(page->List()->topLevelItem(i)->text(0));
    return texts;
}

QString KindText(int kind)
{
    // Indexed by kind minus 7: kind 9 takes the third entry, 30603. Kind 12 meets the 0, and a
    // kind outside 7 to 16, such as 99, is never looked up; both get the unknown-kind text with
    // their number in it.
    static const int ids[] = { 30601, 30602, 30603, 30604, 30606, 0, 30605, 30608, 30609, 30610 };
    const int id = kind >= 7 && kind <= 16 ? ids[kind - 7] : 0;
    return id ? Lang_Text(id) : Lang_Text(kTextUnknownKind).arg(kind);
}

// The list texts of sources of these kinds and the new-source row.
QStringList Texts(std::initializer_list<int> kinds)
{
    QStringList texts;
    for (int kind : kinds)
        texts.append(KindText(kind));
    texts.append(Lang_Text(30620));
    return texts;
}

void ClickRow(CDlgChildDataSource* page, int row)
{
    // A real click on the middle of the row, so selection goes through the list's own mouse
    // handling. Item rectangles are in viewport coordinates, which is why the viewport gets the
    // click.
    CListCtrlAlwaysShowSelect* list = page->List();
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

void ChooseKind(CDlgChildDataSource* page, int kind)
{
    // Works only for kinds the combo offers. The page answers to the index change itself, so no
    // signal is sent by hand; choosing the kind already shown would change no index and do
    // nothing.
    const int index = page->KindCombo()->findText(KindText(kind));
    QVERIFY2(index >= 0, qPrintable(KindText(kind)));
    page->KindCombo()->setCurrentIndex(index);
}

// The bytes of a source: its record, then its sub-record.
QByteArray Bytes(const DataSource& source)
{
    // Comparing raw bytes catches a change in any field, including those that no control displays.
    QByteArray bytes(reinterpret_cast<const char*>(&source.Record()), sizeof(DataSourceRecord));
    const auto sub = source.SubRecordBytes();
    bytes.append(reinterpret_cast<const char*>(sub.data()), static_cast<qsizetype>(sub.size()));
    return bytes;
}

// A new source of a kind as the page makes it.
DataSource Fresh(int kind)
{
    DataSource source(kind);
    if (AiCodeStruct* ai = source.Get<AiCodeStruct>()) {
        int count = 0;
        const AiCodeStruct* list = DS_GetAiCodeList(&count);
        // A new AI code source starts with the fourth entry of the list, not with an empty record.
        // The other kinds are as their constructor leaves them.
        std::memcpy(ai, &list[3], sizeof *ai);
    }
    return source;
}

// A label component with the page open over its working copy. The component is a plain pointer to
// what the label created, while the host window belongs to this struct and closes with it.
struct Dialog {
    explicit Dialog(DataSourceList sources = {})
    {
        component = g_label->AddText(0, 0);
        host = std::make_unique<TestHost>(*g_label, component);
        // The sources go into the working copy before the window is shown, so the page starts out
        // with them already in its list.
        host->Sources() = std::move(sources);
        host->show();
        // Mouse and key events need a window that is on screen, so the tests start only after it
        // has been exposed.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    CDlgChildDataSource* page() const { return host->page; }
    CComponentManager* component = nullptr;
    std::unique_ptr<TestHost> host;
};

} // namespace

void DataSourcePageTest::init()
{
    g_label = std::make_unique<CLabelModel>();
}

void DataSourcePageTest::cleanup()
{
    g_label.reset();
}

void DataSourcePageTest::scenario()
{
    // One long walk in which each step starts from what the previous one left. Steps cannot be
    // reordered or dropped without recalculating the expectations after them.
    Dialog dialog;
    CDlgChildDataSource* page = dialog.page();
    struct Step {
        const char* name;
        std::function<void()> action;
        QStringList texts;
        // Counts the rows of the list with the new-source row included, so it may be equal to the
        // number of sources.
        int row;
        int combo; // the kind the combo shows; -1 none
        int shownKind; // the kind whose page shows; -1 the placeholder
        bool deleteEnabled;
    };
    const Step steps[] = {
        { "empty component", [] {}, Texts({}), 0, -1, -1, false },
        { "serial on the new row", [&] { ChooseKind(page, DSKIND_SERIAL); }, Texts({ 13 }), 0, 13, 13, false },
        { "new row selected", [&] { ClickRow(page, 1); }, Texts({ 13 }), 1, -1, -1, false },
        { "date appended", [&] { ChooseKind(page, DSKIND_DATE); }, Texts({ 13, 9 }), 1, 9, 9, true },
        { "up on the first",
            [&] {
                // The first source cannot go higher: order, selection and shown page must all stay
                // as they are.
                ClickRow(page, 0);
                QTest::mouseClick(page->UpButton(), Qt::LeftButton);
            },
            Texts({ 13, 9 }), 0, 13, 13, true },
        { "down on the last",
            [&] {
                ClickRow(page, 1);
                QTest::mouseClick(page->DownButton(), Qt::LeftButton);
            },
            Texts({ 13, 9 }), 1, 9, 9, true },
        { "down moves, the row stays",
            [&] {
                // The selection keeps its row number and does not follow the moved source. The
                // serial goes from row 0 to row 1, row 0 stays selected, and so the page now shows
                // the date.
                ClickRow(page, 0);
                QTest::mouseClick(page->DownButton(), Qt::LeftButton);
            },
            Texts({ 9, 13 }), 0, 9, 9, true },
        { "kind change", [&] { ChooseKind(page, DSKIND_SCREEN); }, Texts({ 7, 13 }), 0, 7, 7, true },
        { "up moves",
            [&] {
                // The same rule upwards: 7, 13 becomes 13, 7, and row 1 now holds the fixed text.
                // The next step therefore deletes that text, which leaves row 1 as the new-source
                // row, with an empty combo and Delete disabled.
                ClickRow(page, 1);
                QTest::mouseClick(page->UpButton(), Qt::LeftButton);
            },
            Texts({ 13, 7 }), 1, 7, 7, true },
        { "delete keeps the row", [&] { QTest::mouseClick(page->DeleteButton(), Qt::LeftButton); }, Texts({ 13 }), 1,
            -1, -1, false },
        { "delete disabled with one",
            [&] {
                // The click lands on a disabled button, so the only source stays.
                ClickRow(page, 0);
                QTest::mouseClick(page->DeleteButton(), Qt::LeftButton);
            },
            Texts({ 13 }), 0, 13, 13, false },
    };
    for (const Step& step : steps) {
        step.action();
        // Passed to each check as its message, since a line number alone would not tell which step
        // failed.
        const QByteArray context = step.name;
        QVERIFY2(ListTexts(page) == step.texts, context);
        QVERIFY2(page->SelectedRow() == step.row, context);
        QVERIFY2(page->List()->topLevelItem(step.row)->isSelected(), context);
        QVERIFY2(page->KindCombo()->currentText() == (step.combo < 0 ? QString() : KindText(step.combo)), context);
        QVERIFY2(page->ShownPage() == page->PageOfKind(step.shownKind), context);
        QVERIFY2(page->ShownPage()->isVisible(), context);
        QVERIFY2(page->DeleteButton()->isEnabled() == step.deleteEnabled, context);
        DataSource* selected = page->SelectedSource();
        // Only the last row has no source. With two sources there are three rows, and rows 0 and 1
        // must give one.
        QVERIFY2((selected != nullptr) == (step.row < page->List()->topLevelItemCount() - 1), context);
        // Addresses are compared, not contents: the page has to edit the element in the list, and
        // adding, moving or deleting sources can put another one at that place or move the whole
        // list in memory.
        QVERIFY2(!selected || page->ShownPage()->Source() == selected, context);
    }
    // The sources themselves after the whole walk.
    DataSourceList& sources = dialog.host->Sources();
    QCOMPARE(sources.size(), std::size_t(1));
    // The serial was moved down, up and past a deletion, and must still match a new one in every
    // byte.
    QVERIFY(Bytes(sources[0]) == Bytes(Fresh(DSKIND_SERIAL)));
}

void DataSourcePageTest::newSourceOfEachKind_data()
{
    QTest::addColumn<int>("kind");
    // One row for each kind the combo offers. Kind 12 lies inside the range but has no entry
    // there, so ChooseKind could not find it.
    for (int kind = DSKIND_SCREEN; kind <= DSKIND_KEYBOARD; ++kind)
        if (kind != DSKIND_KIND12)
            QTest::addRow("kind %d", kind) << kind;
}

void DataSourcePageTest::newSourceOfEachKind()
{
    QFETCH(int, kind);
    // One source is there from the start, so row 1 is the new-source row and the added source has
    // to appear at index 1, after it.
    Dialog dialog({ DataSource(DSKIND_SCREEN) });
    CDlgChildDataSource* page = dialog.page();
    ClickRow(page, 1);
    ChooseKind(page, kind);
    DataSourceList& sources = dialog.host->Sources();
    QCOMPARE(sources.size(), std::size_t(2));
    QCOMPARE(ListTexts(page), Texts({ 7, kind }));
    QCOMPARE(page->SelectedRow(), 1);
    // The address is taken after the source was added, because growing the list may move its
    // elements.
    QCOMPARE(page->SelectedSource(), &sources[1]);
    QCOMPARE(page->ShownPage(), page->PageOfKind(kind));
    QVERIFY(page->ShownPage()->isVisible());
    QVERIFY(Bytes(sources[1]) == Bytes(Fresh(kind)));
    if (const SerialStruct* serial = sources[1].Get<SerialStruct>()) {
        // A new serial number starts at 0001 with step 1. These values are spelled out because the
        // byte comparison above only sets the page against the constructor, and would not notice a
        // change made to both.
        QCOMPARE(ReadWideField(serial->CurValue), QStringLiteral("0001"));
        QCOMPARE(serial->IncreaseStep, 1);
        QCOMPARE(serial->IncreaseDir, 1);
        QCOMPARE(serial->ResetTh, 1000);
    }
    if (const AiCodeStruct* ai = sources[1].Get<AiCodeStruct>()) {
        int count = 0;
        const AiCodeStruct* list = DS_GetAiCodeList(&count);
        QVERIFY(std::memcmp(ai, &list[3], sizeof *ai) == 0);
    }
}

void DataSourcePageTest::kindChangeGivesAFreshSubRecord_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("serial to fixed text") << int(DSKIND_SERIAL) << int(DSKIND_SCREEN);
    QTest::newRow("fixed text to serial") << int(DSKIND_SCREEN) << int(DSKIND_SERIAL);
    QTest::newRow("date to time") << int(DSKIND_DATE) << int(DSKIND_TIME);
    QTest::newRow("database to AI code") << int(DSKIND_DATABASE) << int(DSKIND_AICODE);
    QTest::newRow("keyboard to object") << int(DSKIND_KEYBOARD) << int(DSKIND_OBJECT);
}

void DataSourcePageTest::kindChangeGivesAFreshSubRecord()
{
    QFETCH(int, from);
    QFETCH(int, to);
    DataSource old(from);
    // Fills the old sub-record with a pattern, so that any byte carried over into the new kind
    // shows up in the comparison.
    std::memset(old.SubRecordBytes().data(), 0x5A, old.SubRecordBytes().size());
    // These two fields sit in the main record, which stays when the kind changes; only the
    // sub-record is replaced.
    WriteWideField(old.Record().ObjContent, QStringLiteral("before"));
    WriteWideField(old.Record().Prefix, QStringLiteral("P"));
    Dialog dialog({ old });
    CDlgChildDataSource* page = dialog.page();
    ChooseKind(page, to);
    DataSource& changed = dialog.host->Sources()[0];
    QCOMPARE(changed.Kind(), to);
    const DataSource fresh = Fresh(to);
    // The sizes are compared first, since the memcmp below reads the fresh size from both sides.
    QVERIFY(changed.SubRecordBytes().size() == fresh.SubRecordBytes().size());
    QVERIFY(std::memcmp(changed.SubRecordBytes().data(), fresh.SubRecordBytes().data(), fresh.SubRecordBytes().size())
        == 0);
    // The stored content survives the change, except that turning to a fixed text puts the sample
    // text in its place. The prefix, checked next, is kept in every case.
    QCOMPARE(ReadWideField(changed.Record().ObjContent),
        to == DSKIND_SCREEN ? QStringLiteral("样本文本 工") : QStringLiteral("before"));
    QCOMPARE(ReadWideField(changed.Record().Prefix), QStringLiteral("P"));
    QCOMPARE(page->ShownPage(), page->PageOfKind(to));
    QCOMPARE(page->ShownPage()->Source(), &changed);
}

void DataSourcePageTest::unofferedKindsAreListedAndKept_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("spreadsheet cell") << int(DSKIND_EXCEL);
    QTest::newRow("unknown kind 99") << 99;
    QTest::newRow("kind 12") << int(DSKIND_KIND12);
}

void DataSourcePageTest::unofferedKindsAreListedAndKept()
{
    QFETCH(int, kind);
    // A kind outside 7 to 16 is not passed to the constructor. For 99 the source is built as kind
    // 0 and only its record is then marked 99, as if it had come from a file with a kind unknown
    // here.
    DataSource odd(kind >= 7 && kind <= 16 ? kind : 0);
    if (kind == 99)
        odd.Record().DsKind = 99;
    for (std::byte& b : odd.SubRecordBytes())
        b = std::byte { 0x33 };
    WriteWideField(odd.Record().ObjContent, QStringLiteral("kept"));
    // With the pattern in the sub-record and values in the main record, a rewrite of either part
    // would change the bytes taken below.
    odd.Record().FieldId = 77;
    const QByteArray before = Bytes(odd);
    Dialog dialog({ DataSource(DSKIND_SERIAL), odd });
    CDlgChildDataSource* page = dialog.page();
    // The combo offers the kinds that have an editing page, and no other.
    QStringList offered;
    for (int i = 0; i < page->KindCombo()->count(); ++i)
        offered << page->KindCombo()->itemText(i);
    // Texts adds the new-source row at its end; mid(0, 8) cuts it off, as the combo has only the
    // eight kinds.
    QCOMPARE(offered, Texts({ 7, 8, 9, 10, 11, 13, 14, 15 }).mid(0, 8));
    QCOMPARE(ListTexts(page)[1], KindText(kind));
    ClickRow(page, 1);
    // A kind without an entry leaves the combo empty instead of showing a wrong one.
    QCOMPARE(page->KindCombo()->currentIndex(), -1);
    QCOMPARE(page->ShownPage(), page->PageOfKind(-1));
    // The placeholder tells the source is kept, not to choose one.
    auto* placeholder = page->ShownPage()->findChild<QLabel*>(QStringLiteral("idc_1068"));
    QVERIFY(placeholder && placeholder->isVisible());
    QCOMPARE(placeholder->text(), Lang_Text(kTextKindKeptAsItIs));
    // Row 2 is the new-source row. It shares the placeholder page, but there the text has to
    // change to its other wording.
    ClickRow(page, 2);
    QCOMPARE(placeholder->text(), Lang_Text(30597));
    // Through the panel, the placeholder and back again: nothing written.
    QTest::mouseClick(page->MoreButton(), Qt::LeftButton);
    ClickRow(page, 0);
    ClickRow(page, 1);
    // A second click on the same button, so the kept source is selected through both changes of
    // the panel.
    QTest::mouseClick(page->MoreButton(), Qt::LeftButton);
    QVERIFY(Bytes(dialog.host->Sources()[1]) == before);
}

void DataSourcePageTest::panelFollowsTheSelectionAcrossChanges()
{
    Dialog dialog({ DataSource(DSKIND_SCREEN), DataSource(DSKIND_SERIAL) });
    CDlgChildDataSource* page = dialog.page();
    TestHost& host = *dialog.host;
    QTest::mouseClick(page->MoreButton(), Qt::LeftButton);
    QVERIFY(host.MorePanelOpen());
    // The count field is on this tab and is checked to be visible, so the tab comes first.
    host.panel->SelectTab(3);
    auto* cutCount = host.panel->findChild<QLineEdit*>(QStringLiteral("idc_1030"));
    QVERIFY(cutCount && cutCount->isVisible());
    int written = 0;
    // After each change of the list the panel edits the source now selected.
    const std::function<void()> changes[] = {
        [&] {
            ClickRow(page, 2);
            ChooseKind(page, DSKIND_DATE);
        }, // appended: the list grew
        [&] {
            ClickRow(page, 0);
            QTest::mouseClick(page->DownButton(), Qt::LeftButton);
        },
        [&] { ChooseKind(page, DSKIND_KEYBOARD); },
        [&] { QTest::mouseClick(page->DeleteButton(), Qt::LeftButton); },
        [&] {
            ClickRow(page, 1);
            QTest::mouseClick(page->DeleteButton(), Qt::LeftButton);
        }, // the last source
        [&] { ClickRow(page, 0); },
    };
    for (const auto& change : changes) {
        change();
        DataSource* selected = page->SelectedSource();
        // The panel must hold the address of the selected source's own record, and null on the
        // new-source row. An old address would point at another source, or at memory the list has
        // given up.
        QCOMPARE(host.panel->Record(), selected ? &selected->Record() : nullptr);
        // Each round writes a number not used before, so a value left from an earlier round cannot
        // pass for a new one.
        cutCount->setText(QString::number(++written));
        if (selected)
            QCOMPARE(selected->Record().CutLeftCharCount, written);
    }
    for (const DataSource& source : host.Sources())
        QVERIFY(source.Record().CutLeftCharCount <= written);
}

void DataSourcePageTest::sourcesBuiltThroughThePagesGiveTheContent()
{
    // The folder is removed when this object goes, so it is declared first and outlives the use of
    // the file in it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two columns and two records. The later checks rest on this: two fields to choose from,
        // Name as the first, and bolt in the first record.
        file.write("Name,Qty\nbolt,3\nnut,12\n");
    }
    DbConnectionRecord items = NewDbConnectionRecord();
    items.DbType = DbKindText;
    WriteWideField(items.DbAlias, QStringLiteral("items"));
    WriteWideField(items.Source, path);
    WriteWideField(items.UsedTables, QStringLiteral(","));
    // The first line of the file gives the field names, so bolt is the first record and Name is
    // not.
    items.Hdr = 1;
    items.AdoHandle = Ado_CreateInstance();
    const AdoDbStruct description = MakeAdoDbStruct(items);
    // The handle is given its description before it connects, and opened only once connected; the
    // record is read last.
    Ado_SetDbStruct(items.AdoHandle, &description);
    QCOMPARE(Ado_Connect(items.AdoHandle), 0);
    QCOMPARE(Ado_Open(items.AdoHandle, 0), 0);
    Ado_UpdateRecord(items.AdoHandle);
    g_label->SetConnections({ items });

    CComponentManager* named = g_label->AddText(0, 0);
    // The object source added below finds this component by its name, so it must have one before
    // the dialog opens.
    named->SetName(QStringLiteral("A"));
    named->GetDataSourceList() = { DataSource(DSKIND_SCREEN) };
    WriteWideField(named->GetDataSourceList()[0].Get<ScreenStruct>()->String, QStringLiteral("ABC"));
    // Pushed and refreshed before the dialog exists, so ABC is there for the object source to pick
    // up.
    named->PushAttrib();
    g_label->RefreshContents();

    Dialog dialog;
    CDlgChildDataSource* page = dialog.page();
    TestHost& host = *dialog.host;
    auto addKind = [&](int kind) {
        // The last row is the new-source row at any length of the list, so each call appends and
        // the sources stand in the order of the calls.
        ClickRow(page, page->List()->topLevelItemCount() - 1);
        ChooseKind(page, kind);
    };
    addKind(DSKIND_SCREEN);
    auto* screen = page->findChild<CSymbolEdit*>(QStringLiteral("idc_1102"));
    // A new fixed text comes with sample text in it, which would otherwise stand in front of the
    // typed characters.
    screen->clear();
    QTest::keyClicks(screen, QStringLiteral("x-"));
    addKind(DSKIND_SERIAL);
    QTest::mouseClick(page->MoreButton(), Qt::LeftButton);
    host.panel->SelectTab(0);
    QTest::keyClicks(host.panel->findChild<QLineEdit*>(QStringLiteral("idc_1035")), QStringLiteral("["));
    host.panel->SelectTab(5);
    QWidget* limit = host.panel->findChild<QWidget*>(QStringLiteral("idc_1040"));
    // Turns on the length limit for the serial. Together with the fill character * and the minimum
    // of 6 set below, 0001 becomes **0001, and the prefix [ goes in front without counting towards
    // the six.
    QTest::mouseClick(limit, Qt::LeftButton, {}, QPoint(8, limit->height() / 2));
    auto* fill = host.panel->findChild<QLineEdit*>(QStringLiteral("idc_1039"));
    QTest::keyClicks(fill, QStringLiteral("*"));
    // The control 1041 is a compound one; the keys have to go to the line edit inside it. Its old
    // number is selected first, so that 6 replaces it instead of being added to it.
    auto* minimum = host.panel->findChild<QWidget*>(QStringLiteral("idc_1041"))->findChild<QLineEdit*>();
    minimum->selectAll();
    QTest::keyClicks(minimum, QStringLiteral("6"));
    addKind(DSKIND_DATE);
    page->findChild<QComboBox*>(QStringLiteral("idc_1103"))->setCurrentIndex(12);
    addKind(DSKIND_AICODE);
    addKind(DSKIND_OBJECT);
    auto* names = page->findChild<QComboBox*>(QStringLiteral("idc_1030"));
    // A new object source names no component until the user picks one.
    QCOMPARE(names->currentIndex(), -1);
    names->setCurrentIndex(names->findText(QStringLiteral("A")));
    addKind(DSKIND_DATABASE);
    auto* fields = page->findChild<QComboBox*>(QStringLiteral("idc_1053"));
    QCOMPARE(fields->count(), 2);
    QCOMPARE(fields->currentText(), QStringLiteral("Name"));

    // Confirmed: the working copy goes back into the label.
    CopyComponentManager(dialog.component, host.copy.get());
    g_label->LinkObjectSources(dialog.component);
    g_label->BindDatabaseSources(dialog.component);
    dialog.component->PushAttrib();
    g_label->RefreshContents();
    QString content;
    dialog.component->GetContent(content);
    // The pieces in source order: x- from the fixed text, [**0001 from the serial with its panel
    // settings, ten characters of date, (10) from the untouched AI code, ABC from the named text
    // and bolt from the file. The date piece needs a clock set to a fixed day.
    QCOMPARE(content, QStringLiteral("x-[**00012024-03-05(10)ABCbolt"));
    // Comes last, since the label's connection was made from a record with this same handle, and
    // the content above is read through it.
    Ado_Release(items.AdoHandle);
}

void DataSourcePageTest::enterInAKindPageRunsTheHostsOk_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("control");
    QTest::addColumn<bool>("refuse");
    // Each row names one control on the page of its kind. The serial step is there twice, the
    // second time with a host that refuses OK.
    QTest::newRow("serial step") << int(DSKIND_SERIAL) << 1107 << false;
    QTest::newRow("serial step, OK refused") << int(DSKIND_SERIAL) << 1107 << true;
    QTest::newRow("keyboard prompt") << int(DSKIND_KEYBOARD) << 1103 << false;
    QTest::newRow("date offset") << int(DSKIND_DATE) << 1007 << false;
    QTest::newRow("AI search") << int(DSKIND_AICODE) << 1071 << false;
}

void DataSourcePageTest::enterInAKindPageRunsTheHostsOk()
{
    QFETCH(int, kind);
    QFETCH(int, control);
    QFETCH(bool, refuse);
    Dialog dialog({ DataSource(kind) });
    TestHost& host = *dialog.host;
    host.refuseOk = refuse;
    QWidget* target = dialog.page()->ShownPage()->findChild<QWidget*>(QStringLiteral("idc_%1").arg(control));
    QVERIFY(target && target->isVisible());
    // A compound control passes the focus to an editor inside it. The key goes to that one, as it
    // would for a user typing.
    if (QWidget* proxy = target->focusProxy())
        target = proxy;
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    // Exactly once: the key must not be answered by the field and then again by the dialog around
    // it.
    QCOMPARE(host.okCalls, 1);
    QCOMPARE(host.isVisible(), refuse);
    // When OK is refused the dialog was never finished, so its result is still the 0 it started
    // with.
    QCOMPARE(host.result(), refuse ? 0 : int(QDialog::Accepted));
    // In a field of several lines Return would normally start a new line. Here it has to mean OK,
    // and leave the text as it was.
    if (auto* text = qobject_cast<QPlainTextEdit*>(target))
        QVERIFY2(!text->toPlainText().contains(u'\n'), "no line break typed");
}
