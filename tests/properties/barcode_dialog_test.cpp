// The barcode dialog: the symbology list, the readable line, and the content
// check that every way to OK runs over the content the sources give, with
// the engine's own encoder.
#include "tests/properties/attrib_test_support.h"
#include "tests/properties/attrib_tests.h"

#include "common/text/wide_field.h"
#include "platform/vocabra/vocabra.h"
#include "properties/barcode_dialog.h"
#include "properties/data_source_page.h"
#include "widgets/controls/selection_list.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

using namespace pellanor;
using namespace attrib_test;

namespace {

// Gives a reference into the working copy, so a test can set fields before the dialog opens and
// see what the dialog writes later. The cast is unchecked: the edit must have been made for
// KIND_CODEBAR.
CodebarAttribBlock& RecordOf(Edit& edit)
{
    return *static_cast<CCodebarManager*>(edit.copy.get())->Attrib();
}

// Replaces the copy's sources with one source of kind holding text (a fixed
// text or a serial number's value).
void SetSource(Edit& edit, int kind, const QString& text)
{
    DataSourceList& sources = edit.copy->GetDataSourceList();
    // The old sources go first, so the content under test comes from the one new source alone.
    sources.clear();
    sources.emplace_back(kind);
    // Get answers null when the source has no sub-record of the asked type, so text lands only in
    // the record that fits the kind. For a kind with none of these three records, text is left
    // unused.
    if (ScreenStruct* screen = sources.back().Get<ScreenStruct>())
        WriteWideField(screen->String, text);
    if (ObjectStruct* object = sources.back().Get<ObjectStruct>())
        WriteWideField(object->ObjectName, text);
    if (SerialStruct* serial = sources.back().Get<SerialStruct>()) {
        WriteWideField(serial->CurValue, text);
        serial->IncreaseStep = 1;
    }
}

void ChooseSymbology(CDlgBarcodeAttrib& dialog, const QString& name)
{
    // Picks a symbology the way a user would. The name must be one the list offers. The function
    // has to return void because QVERIFY leaves it with a plain return on failure.
    QComboBox* list = dialog.SymbologyPage()->List();
    const int index = list->findText(name);
    QVERIFY(index >= 0);
    list->setCurrentIndex(index);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand.
    emit list->activated(index);
}

// These three are compared letter for letter with the prompt, and hold only while the Chinese
// language is loaded.
const QString kEanMessage = QStringLiteral("EAN码数据源应为7或12位，请核对！");
const QString kUpcAMessage = QStringLiteral("UPC-A码数据源应为11位，请核对！");
const QString kUpcEMessage = QStringLiteral("UPC-E码数据源应为6位，请核对！");

} // namespace

// The refusals speak the interface language.
void BarcodeDialogTest::refusalsInEnglish()
{
    Lang_LoadLanguage(QStringLiteral("English"));
    // A failing QCOMPARE returns from the function at once. The guard restores Chinese on that
    // path too, so the tests that follow still find the sentences they expect.
    const auto chinese = qScopeGuard([] { Lang_LoadLanguage(QStringLiteral("Chinese")); });
    CodebarAttribBlock record {};
    // Each content is a wrong length for its symbology: 5 digits where 7 or 12 are wanted, 10
    // where 11 are wanted, 5 where 6 are wanted. The refusal is asked for directly, without a
    // dialog.
    const struct {
        int symbology;
        const char* content;
        const char* message;
    } rows[] = {
        { 13, "12345", "The data source of an EAN code must give 7 or 12 digits. Please check it!" },
        { 34, "1234567890", "The data source of a UPC-A code must give 11 digits. Please check it!" },
        { 37, "12345", "The data source of a UPC-E code must give 6 digits. Please check it!" },
    };
    for (const auto& row : rows) {
        record.Zint.symbology = row.symbology;
        QCOMPARE(BarcodeContentRefusal(record, QString::fromLatin1(row.content)), QString::fromLatin1(row.message));
    }
}

void BarcodeDialogTest::symbologyListOrderAndNumbers()
{
    Edit edit(KIND_CODEBAR);
    CDlgBarcodeAttrib dialog(edit.context);
    Open(dialog);
    dialog.SelectTab(0);
    const QStringList names = { "Code 39-Full ASCII", "Code 93", "Code 128", "GS1 128", "HIBC 128", "Data Matrix",
        "EAN/JAN-8/13", "MicroPDF417", "Micro QR code", "PDF417", "QR code", "UPC-A", "UPC-E" };
    // Runs parallel to names: numbers[i] belongs to names[i], so an entry added, removed or moved
    // in one must be changed in the other as well.
    const int numbers[] = { 8, 25, 20, 16, 98, 71, 13, 84, 97, 55, 58, 34, 37 };
    QComboBox* list = dialog.SymbologyPage()->List();
    // The table knows 35 symbologies while the list offers only the 13 named above, so the two
    // counts are checked apart.
    QCOMPARE(SymbologyTable().size(), 35);
    QCOMPARE(list->count(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(list->itemText(i), names[i]);
        QCOMPARE(CDlgCodeBarType::SymbologyFromName(names[i]), numbers[i]);
        QCOMPARE(CDlgCodeBarType::IndexOfSymbology(numbers[i]), i);
        // The number must reach the working copy as soon as the entry is chosen, without OK being
        // pressed.
        ChooseSymbology(dialog, names[i]);
        QCOMPARE(RecordOf(edit).Zint.symbology, numbers[i]);
    }
    // Names and numbers outside the list both give -1, which is also the combo's index for no
    // selection.
    QCOMPARE(CDlgCodeBarType::SymbologyFromName(QStringLiteral("Codabar")), -1);
    QCOMPARE(CDlgCodeBarType::IndexOfSymbology(9), -1);
}

void BarcodeDialogTest::unknownSymbologySelectsNothing()
{
    Edit edit(KIND_CODEBAR);
    // Symbology 9 is not in the list. Opening must leave the combo empty and keep the 9, instead
    // of falling back to some listed entry and changing the barcode unasked.
    RecordOf(edit).Zint.symbology = 9;
    CDlgBarcodeAttrib dialog(edit.context);
    Open(dialog);
    QCOMPARE(dialog.SymbologyPage()->List()->currentIndex(), -1);
    QCOMPARE(RecordOf(edit).Zint.symbology, 9);
}

void BarcodeDialogTest::readableModeOnOpen_data()
{
    // stored is the mode in the record before opening and opened the mode right after. Mode 2 does
    // not survive: code 128 turns it into 1, and QR turns both 1 and 2 into 0.
    QTest::addColumn<int>("symbology");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("opened");
    QTest::addColumn<bool>("positionShown");
    QTest::newRow("code 128 fully shown") << 20 << 1 << 1 << true;
    QTest::newRow("code 128 not shown") << 20 << 0 << 0 << false;
    QTest::newRow("code 128 partly shown") << 20 << 2 << 1 << true;
    QTest::newRow("qr fully shown") << 58 << 1 << 0 << false;
    QTest::newRow("qr partly shown") << 58 << 2 << 0 << false;
}

void BarcodeDialogTest::readableModeOnOpen()
{
    QFETCH(int, symbology);
    QFETCH(int, stored);
    QFETCH(int, opened);
    QFETCH(bool, positionShown);
    Edit edit(KIND_CODEBAR);
    RecordOf(edit).Zint.symbology = symbology;
    RecordOf(edit).Zint.show_hrt = stored;
    CDlgBarcodeAttrib dialog(edit.context);
    Open(dialog);
    // Read before any click, so this shows that opening alone has already adjusted the mode in the
    // working copy.
    QCOMPARE(RecordOf(edit).Zint.show_hrt, opened);
    // isVisible is true only for a widget whose parents are shown too, so the page must be in
    // front before its controls are asked.
    dialog.SelectTab(1);
    QCOMPARE(Control(dialog.ReadabilityPage(), 1155)->isVisible(), positionShown);
    QVERIFY(!Control(dialog.ReadabilityPage(), 1148)->isVisible());
    // A click on a mode stores it and shows or hides the position controls.
    QTest::mouseClick(Control(dialog.ReadabilityPage(), positionShown ? 1146 : 1147), Qt::LeftButton);
    // The click goes to the opposite mode. With the position controls shown, button 1146 is
    // clicked and the mode goes from 1 to 0; with them hidden, button 1147 is clicked and it goes
    // from 0 to 1.
    QCOMPARE(RecordOf(edit).Zint.show_hrt, positionShown ? 0 : 1);
    QCOMPARE(Control(dialog.ReadabilityPage(), 1162)->isVisible(), !positionShown);
}

void BarcodeDialogTest::choosingQrHidesTheReadableLine()
{
    Edit edit(KIND_CODEBAR);
    RecordOf(edit).Zint.symbology = 20;
    RecordOf(edit).Zint.show_hrt = 1;
    CDlgBarcodeAttrib dialog(edit.context);
    Open(dialog);
    dialog.SelectTab(0);
    // One choice has to change two fields of the record: symbology goes from 20 to 58, and
    // show_hrt from 1 to 0.
    ChooseSymbology(dialog, QStringLiteral("QR code"));
    QCOMPARE(RecordOf(edit).Zint.symbology, 58);
    QCOMPARE(RecordOf(edit).Zint.show_hrt, 0);
}

void BarcodeDialogTest::qrBarHeightFollowsWidthOnOk()
{
    // Prompts raised while this object lives are collected in its list, where a test can read
    // them.
    PromptScope scope;
    Edit edit(KIND_CODEBAR);
    RecordOf(edit).Zint.symbology = 58;
    RecordOf(edit).BarWidth = 0.5f;
    RecordOf(edit).BarHeight = 12.0f;
    CDlgBarcodeAttrib dialog(edit.context);
    Open(dialog);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // OK replaces the height of 12 with the width of 0.5. The value 0.5 has an exact float form,
    // so comparing it directly holds no rounding trouble.
    QCOMPARE(RecordOf(edit).BarHeight, 0.5f);
}

void BarcodeDialogTest::okCheck_data()
{
    // The rows cover both stages of the check. Content of a wrong length, or with letters, meets
    // one of the fixed sentences; content of an accepted length can still be turned down by the
    // encoder.
    QTest::addColumn<int>("symbology");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: closes; "engine": the encoder's reason
    QTest::newRow("ean 7") << 13 << int(DSKIND_SCREEN) << "1234567"
                           << "";
    // An eighth digit is taken as the check digit. For 1234567 the weights 3, 1, 3, 1 and so on
    // sum to 60, which is already a multiple of ten, so 0 is right and 8 is not.
    QTest::newRow("ean 8, right check digit") << 13 << int(DSKIND_SCREEN) << "12345670"
                                              << "";
    QTest::newRow("ean 8, wrong check digit") << 13 << int(DSKIND_SCREEN) << "12345678"
                                              << "engine";
    QTest::newRow("ean 12") << 13 << int(DSKIND_SCREEN) << "123456789012"
                            << "";
    // With 13 digits the weights start at 1: the first twelve sum to 92, so the check digit that
    // fills up to 100 is 8, and 3 is refused.
    QTest::newRow("ean 13, right check digit") << 13 << int(DSKIND_SCREEN) << "1234567890128"
                                               << "";
    QTest::newRow("ean 13, wrong check digit") << 13 << int(DSKIND_SCREEN) << "1234567890123"
                                               << "engine";
    QTest::newRow("ean 5") << 13 << int(DSKIND_SCREEN) << "12345" << kEanMessage;
    // Seven characters, but no digits: the length alone must not let content through.
    QTest::newRow("ean letters") << 13 << int(DSKIND_SCREEN) << "ABCDEFG" << kEanMessage;
    // The leading zeros of a serial number count: 0000001 is seven digits and passes, while 00001
    // is five and is refused, although both stand for the number one.
    QTest::newRow("ean serial 0000001") << 13 << int(DSKIND_SERIAL) << "0000001"
                                        << "";
    QTest::newRow("ean serial 00001") << 13 << int(DSKIND_SERIAL) << "00001" << kEanMessage;
    // For an object source the text column holds a component's name. The digits checked are those
    // of the text component with that name, which okCheck creates.
    QTest::newRow("ean from a text of 12 digits") << 13 << int(DSKIND_OBJECT) << "Digits12"
                                                  << "";
    QTest::newRow("ean from a text of 5 digits") << 13 << int(DSKIND_OBJECT) << "Digits5" << kEanMessage;
    // A database source with no record gives no digits to judge, and this must not keep the dialog
    // from closing.
    QTest::newRow("ean database without record") << 13 << int(DSKIND_DATABASE) << ""
                                                 << "";
    QTest::newRow("upc-a 11") << 34 << int(DSKIND_SCREEN) << "12345678901"
                              << "";
    // The message asks for 11 digits, yet 12 pass when the last one is the right check digit:
    // 12345678901 sums to 98, so it is 2.
    QTest::newRow("upc-a 12") << 34 << int(DSKIND_SCREEN) << "123456789012"
                              << "";
    QTest::newRow("upc-a 10") << 34 << int(DSKIND_SCREEN) << "1234567890" << kUpcAMessage;
    QTest::newRow("upc-e 6") << 37 << int(DSKIND_SCREEN) << "123456"
                             << "";
    QTest::newRow("upc-e 5") << 37 << int(DSKIND_SCREEN) << "12345" << kUpcEMessage;
    QTest::newRow("upc-e 9") << 37 << int(DSKIND_SCREEN) << "123456789" << kUpcEMessage;
    QTest::newRow("code 128 letters") << 20 << int(DSKIND_SCREEN) << "ABC"
                                      << "";
}

void BarcodeDialogTest::okCheck()
{
    QFETCH(int, symbology);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, message);
    PromptScope scope;
    Edit edit(KIND_CODEBAR);
    // Two texts an object source can take its content from.
    for (const auto& [name, content] : { std::pair { "Digits12", "123456789012" }, std::pair { "Digits5", "12345" } }) {
        CComponentManager* other = edit.label.AddComponentOfKind(KIND_TEXT);
        other->SetName(QString::fromLatin1(name));
        DataSourceList& sources = other->GetDataSourceList();
        sources.clear();
        sources.emplace_back(DSKIND_SCREEN);
        WriteWideField(sources.back().Get<ScreenStruct>()->String, QString::fromLatin1(content));
        // The attributes are pushed once the source is filled, and the content is updated after
        // that, so the named text has its digits before an object source asks for them.
        other->PushAttrib();
        edit.label.UpdateContent(other);
    }
    edit.Reset();
    RecordOf(edit).Zint.symbology = symbology;
    SetSource(edit, kind, text);
    CDlgBarcodeAttrib dialog(edit.context);
    Open(dialog);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    // An accepted content means two things here: no prompt appeared, and the dialog closed as
    // accepted.
    if (message.isEmpty()) {
        QCOMPARE(scope.prompts.shown, QStringList());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        return;
    }
    // A refusal keeps the dialog open for correction and shows one prompt, not a second from the
    // encoder on top of the length message.
    QVERIFY(dialog.isVisible());
    QCOMPARE(scope.prompts.shown.size(), 1);
    // The encoder's wording is not fixed by this test. It is enough that a reason is given and
    // that it is not the sentence about the length.
    if (message == QLatin1String("engine")) {
        QVERIFY(!scope.prompts.shown[0].isEmpty());
        QVERIFY(scope.prompts.shown[0] != kEanMessage);
    } else {
        QCOMPARE(scope.prompts.shown[0], message);
    }
}

void BarcodeDialogTest::enterInTheDataSourcePageRunsTheCheck_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("closes");
    QTest::newRow("0000001") << "0000001" << true;
    QTest::newRow("00001") << "00001" << false;
}

void BarcodeDialogTest::enterInTheDataSourcePageRunsTheCheck()
{
    QFETCH(QString, serial);
    QFETCH(bool, closes);
    PromptScope scope;
    Edit edit(KIND_CODEBAR);
    RecordOf(edit).Zint.symbology = 13;
    SetSource(edit, DSKIND_SERIAL, serial);
    CDlgBarcodeAttrib dialog(edit.context);
    Open(dialog);
    // The dialog opens on the data-source tab by itself, so the page can be used below without
    // selecting it first.
    QCOMPARE(dialog.CurrentTab(), 2);
    CDlgChildDataSource* page = dialog.DataSourcePage();
    // The first row is the serial source. Selecting it brings up the page that holds the step
    // field 1107.
    page->List()->setCurrentItem(page->List()->topLevelItem(0));
    auto* step = Control<QLineEdit>(page, 1107);
    QVERIFY(step && step->isVisible());
    step->setFocus();
    // Return inside a field must take the same way as a click on OK, with the content check
    // included.
    QTest::keyClick(step, Qt::Key_Return);
    // One flag drives both comparisons: 0000001 closes the dialog without a prompt, 00001 leaves
    // it open with one.
    QCOMPARE(!dialog.isVisible(), closes);
    QCOMPARE(scope.prompts.shown.isEmpty(), closes);
}
