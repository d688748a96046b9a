/*
 * Tests the number entry controls from the single typed character up to the finished field in a
 * layout. The input filter is checked twice, first as the plain function EditAcceptsCharacter and
 * then through key presses on a real CEditEx. The CSpinEditEx tests cover GetInt and GetFloat,
 * which read a value and may also rewrite the text, and the signals that carry the id of the
 * field. The last tests look at the geometry of the inner widgets, found by their object names,
 * and at how a field replaces a placeholder.
 */
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"
#include "widgets/controls/static_ex.h"
#include "tests/widgets/controls/controls_tests.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// The number before the colon in a row name is the input mode. Equal selStart and selEnd mean a
// bare caret; otherwise the character would replace the text between them.
void EditAndSpinTest::filterTable_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<QChar>("character");
    QTest::addColumn<bool>("accepted");
    const QChar minus('-'), dot('.'), backspace(8);
    QTest::newRow("1: '-' with the caret at the start") << 1 << "12" << 0 << 0 << minus << true;
    QTest::newRow("1: '-' after the first digit") << 1 << "12" << 1 << 1 << minus << false;
    QTest::newRow("1: '-' over the whole text") << 1 << "12" << 0 << 2 << minus << false;
    QTest::newRow("1: a second '-'") << 1 << "-12" << 0 << 0 << minus << false;
    // In mode 1 the selected text still counts: the '.' would replace the only '.' in "1.5" and is
    // refused all the same.
    QTest::newRow("1: '.' with '.' selected") << 1 << "1.5" << 1 << 2 << dot << false;
    QTest::newRow("1: first '.'") << 1 << "15" << 1 << 1 << dot << true;
    QTest::newRow("1: letter") << 1 << "15" << 2 << 2 << QChar('a') << false;
    QTest::newRow("1: backspace") << 1 << "15" << 2 << 2 << backspace << true;
    // Unicode classes U+0663 as a digit, so this row fails if the filter relies on QChar::isDigit
    // instead of the range '0' to '9'.
    QTest::newRow("1: Arabic-Indic digit") << 1 << "" << 0 << 0 << QChar(0x0663) << false;
    QTest::newRow("2: '-' never") << 2 << "" << 0 << 0 << minus << false;
    QTest::newRow("2: '.'") << 2 << "3" << 1 << 1 << dot << true;
    QTest::newRow("3: '-' at 0 with '-5' there") << 3 << "-5" << 0 << 0 << minus << false;
    // Unlike mode 1, mode 3 lets a '-' replace a selection that starts at 0 and contains the old
    // sign. The rows around it show that a caret at 0 before "-5", or a selection starting at 1,
    // is not enough.
    QTest::newRow("3: '-' over '-5' selected") << 3 << "-5" << 0 << 2 << minus << true;
    QTest::newRow("3: '-' with the selection at 1") << 3 << "-5" << 1 << 2 << minus << false;
    QTest::newRow("3: '-' into '5' at the start") << 3 << "5" << 0 << 0 << minus << true;
    QTest::newRow("3: '.'") << 3 << "5" << 1 << 1 << dot << false;
    QTest::newRow("4: '-' never") << 4 << "" << 0 << 0 << minus << false;
    QTest::newRow("4: digit") << 4 << "" << 0 << 0 << QChar('7') << true;
    // Ctrl+V can arrive as the control character 0x16. A filtered mode has to refuse it, while
    // backspace (8) must pass, as the mode 1 row shows.
    QTest::newRow("4: Ctrl+V as a character") << 4 << "" << 0 << 0 << QChar(0x16) << false;
    QTest::newRow("5: anything") << 5 << "" << 0 << 0 << QChar('x') << true;
    QTest::newRow("0: other modes filter nothing") << 0 << "" << 0 << 0 << QChar('x') << true;
}

void EditAndSpinTest::filterTable()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    QFETCH(QChar, character);
    QFETCH(bool, accepted);
    QCOMPARE(EditAcceptsCharacter(mode, text, selStart, selEnd, character), accepted);
}

// Keys sent to the real edit: clipboard and undo shortcuts are dead in the
// filtered modes, keys that type no character always work.
void EditAndSpinTest::keysOnTheWidget_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("textAfter");
    // Each row starts from "12" with the caret after the 1 and "x" on the clipboard.
    for (int mode = 1; mode <= 5; ++mode) {
        // Of the modes 1 to 5 only 5 filters nothing, so there the shortcuts work: pasting "x" at
        // the caret turns "12" into "1x2".
        const bool filtered = mode != 5;
        QTest::addRow("mode %d Ctrl+V", mode)
            << mode << int(Qt::Key_V) << int(Qt::ControlModifier) << (filtered ? QString("12") : QString("1x2"));
        // Ctrl+Z after typing a 3: undone only where nothing is filtered.
        QTest::addRow("mode %d Ctrl+Z", mode)
            << mode << int(Qt::Key_Z) << int(Qt::ControlModifier) << (filtered ? QString("132") : QString("12"));
        QTest::addRow("mode %d Delete", mode) << mode << int(Qt::Key_Delete) << 0 << QString("1");
        QTest::addRow("mode %d Home then 7", mode) << mode << int(Qt::Key_Home) << 0 << QString("712");
    }
    // Left moves the caret from 1 to 0, so the 7 lands in front: "712". Backspace removes the 1
    // before the caret and leaves "2".
    QTest::newRow("mode 4 Left then 7") << 4 << int(Qt::Key_Left) << 0 << QString("712");
    QTest::newRow("mode 4 Backspace") << 4 << int(Qt::Key_Backspace) << 0 << QString("2");
}

void EditAndSpinTest::keysOnTheWidget()
{
    QFETCH(int, mode);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, textAfter);
    CEditEx edit;
    edit.show();
    // Mode 5 keeps the copy shortcut and the letter "x" out of reach of the filter while the
    // clipboard is prepared. The mode under test is set only after that.
    edit.SetInputMode(5);
    edit.setText("x");
    edit.selectAll();
    edit.copy(); // "x" on the real clipboard
    edit.setText("12");
    edit.SetInputMode(mode);
    edit.setCursorPosition(1);
    // setText clears the undo history of a QLineEdit, so a 3 is typed first to give Ctrl+Z
    // something to undo: "12" becomes "132", and an undo brings back "12".
    if (key == Qt::Key_Z)
        QTest::keyClick(&edit, Qt::Key_3);
    QTest::keyClick(&edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Home and Left change no text, so a 7 typed afterwards shows where the caret went.
    if (key == Qt::Key_Home || key == Qt::Key_Left)
        QTest::keyClick(&edit, Qt::Key_7);
    QCOMPARE(edit.text(), textAfter);
}

// The column minimum is the lower bound given to GetInt, and changes counts the changed signals
// that the call itself causes, one for each rewrite of the text.
void EditAndSpinTest::getInt_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<int>("changes");
    // A lone '-' reads as 0 but stays in the field, so a user who has just typed the sign can go
    // on. An empty text, by contrast, is rewritten to "0".
    QTest::newRow("'-' stays") << 0 << "-" << 0 << "-" << 0;
    QTest::newRow("-5 raised to 0") << 0 << "-5" << 0 << "0" << 1;
    QTest::newRow("-5 above -65535") << -65535 << "-5" << -5 << "-5" << 0;
    QTest::newRow("007") << 0 << "007" << 7 << "7" << 1;
    QTest::newRow("12abc") << 0 << "12abc" << 12 << "12" << 1;
    QTest::newRow("empty") << 0 << "" << 0 << "0" << 1;
    QTest::newRow("leading blank") << 0 << " 42" << 42 << "42" << 1;
    // A number too large for int ends at 2147483647. In the negative row below, the lower bound
    // decides and gives -65535. In both cases the field then shows the value returned.
    QTest::newRow("overflow saturates") << 0 << "99999999999" << 2147483647 << "2147483647" << 1;
    QTest::newRow("negative overflow") << -65535 << "-99999999999" << -65535 << "-65535" << 1;
    // Text that already matches its value is not written again and sends no signal. The test of
    // the normalising page depends on this to come to an end.
    QTest::newRow("already normal") << 0 << "12" << 12 << "12" << 0;
}

void EditAndSpinTest::getInt()
{
    QFETCH(int, minimum);
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, textAfter);
    QFETCH(int, changes);
    CSpinEditEx field(nullptr, 1300);
    field.SetText(text);
    // The spy is attached after SetText, which sends a changed signal of its own, so only signals
    // caused by GetInt are counted.
    QSignalSpy changed(&field, &CSpinEditEx::changed);
    QCOMPARE(CSpinEditEx::GetInt(&field, minimum), value);
    QCOMPARE(field.GetText(), textAfter);
    QCOMPARE(changed.count(), changes);
    // The signal list is empty when nothing was rewritten, and first() must not be called on an
    // empty list.
    if (changes)
        QCOMPARE(changed.first().first().toInt(), 1300);
}

void EditAndSpinTest::getFloat_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("textAfter");
    QTest::newRow("1.2345 to 2") << 2 << "1.2345" << 1.23f << "1.23";
    // Cutting "1.230" to two decimals gives the same value, so the text stays, trailing zero
    // included. "1.2345" loses part of its value and is rewritten.
    QTest::newRow("1.230 keeps its text") << 2 << "1.230" << 1.23f << "1.230";
    QTest::newRow("12 stays") << 2 << "12" << 12.0f << "12";
    QTest::newRow("'-' stays") << 2 << "-" << 0.0f << "-";
    // With 0 decimals the value is cut to 1, yet the text is written with one decimal, as "1.0".
    QTest::newRow("1.5 to 0") << 0 << "1.5" << 1.0f << "1.0";
    QTest::newRow("6 decimals") << 6 << "0.12345678" << 0.123456f << "0.123456";
    // Value and text part ways here: the value keeps seven decimals, 0.1234567, while the text is
    // written with just one.
    QTest::newRow("7 decimals use one") << 7 << "0.123456789" << 0.1234567f << "0.1";
    QTest::newRow("truncates, never rounds") << 1 << "2.99" << 2.9f << "2.9";
    // The value stops at the largest float, but the text is left as typed.
    QTest::newRow("huge saturates") << 2 << "1e99" << 3.40282347e+38f << "1e99";
}

void EditAndSpinTest::getFloat()
{
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QFETCH(float, value);
    QFETCH(QString, textAfter);
    CSpinEditEx field(nullptr, 7);
    field.SetText(text);
    // QCOMPARE compares floats with a small relative tolerance, so the decimal literals in the
    // table need not match to the last bit.
    QCOMPARE(CSpinEditEx::GetFloat(&field, decimals), value);
    QCOMPARE(field.GetText(), textAfter);
    // A null field is allowed and reads as 0 in both functions.
    QCOMPARE(CSpinEditEx::GetFloat(nullptr, decimals), 0.0f);
    QCOMPARE(CSpinEditEx::GetInt(nullptr, 0), 0);
}

// A page that normalises inside its change handler sees its own rewrite once
// more and then writes nothing.
void EditAndSpinTest::normalisingPageStopsAfterOneExtraSignal()
{
    CSpinEditEx field(nullptr, 1044);
    int calls = 0;
    // The handler is called directly and therefore nests. "007" triggers call 1, GetInt writes
    // "7", that triggers call 2, and there GetInt finds nothing to rewrite. Without that stop the
    // two would call each other forever.
    QObject::connect(&field, &CSpinEditEx::changed, &field, [&](int) {
        ++calls;
        CSpinEditEx::GetInt(&field, 0);
    });
    field.SetText("007");
    QCOMPARE(calls, 2);
    QCOMPARE(field.GetText(), QString("7"));
    calls = 0;
    field.SetText("7"); // the same text is still a change the page hears of
    QCOMPARE(calls, 1);
}

void EditAndSpinTest::arrowsReportTheirFieldEveryTime()
{
    CSpinEditEx field(nullptr, 1066);
    field.resize(120, 24);
    field.show();
    QSignalSpy up(&field, &CSpinEditEx::spinUp);
    QSignalSpy down(&field, &CSpinEditEx::spinDown);
    auto* upButton = field.findChild<QToolButton*>("spin_up");
    auto* downButton = field.findChild<QToolButton*>("spin_down");
    // A failed QVERIFY leaves the test function, so the buttons are not used when one was not
    // found.
    QVERIFY(upButton && downButton);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(upButton, Qt::LeftButton);
    QTest::mouseClick(downButton, Qt::LeftButton);
    QCOMPARE(up.count(), 3);
    QCOMPARE(down.count(), 1);
    QCOMPARE(up.last().first().toInt(), 1066);
    QCOMPARE(down.first().first().toInt(), 1066);
    // Disabling the input must also silence the arrows: the count stays at 3 after a fourth click.
    field.EnableInput(false);
    QTest::mouseClick(upButton, Qt::LeftButton);
    QCOMPARE(up.count(), 3);
}

void EditAndSpinTest::unitWidthAndCaret()
{
    CSpinEditEx field(nullptr, 1);
    field.resize(150, 24);
    auto* edit = field.findChild<QLineEdit*>("idc_1002");
    auto* unit = field.findChild<CStaticEx*>("idc_1001");
    auto* arrows = field.findChild<QWidget*>("idc_1000");
    QVERIFY(edit && unit && arrows);
    // Without a unit the edit takes everything but the 20 pixels of the arrows: 150 - 20 = 130.
    field.SetUnit("");
    QCOMPARE(edit->width(), 130);
    QCOMPARE(arrows->geometry(), QRect(130, 0, 20, 24));
    field.SetUnit("mm");
    const int u = unit->GetTextWidth();
    QVERIFY(u > 0);
    // The unit takes its text width u from the edit, not from the arrows. With u = 22, for
    // example, the edit would be 108 wide and the unit would start at 108.
    QCOMPARE(edit->width(), 150 - u - 20);
    QCOMPARE(unit->geometry(), QRect(150 - u - 20, 0, u, 24));
    field.SetText("12.5");
    // SetText leaves the caret behind the last of the four characters.
    QCOMPARE(edit->cursorPosition(), 4);
}

void EditAndSpinTest::placeOverTakesThePlaceholder()
{
    QWidget page;
    auto* placeholder = new QWidget(&page);
    placeholder->setObjectName("idc_1123");
    placeholder->setGeometry(10, 20, 90, 22);
    // The new field takes over parent, geometry and object name, and its id 1123 is the number in
    // the name "idc_1123".
    CSpinEditEx* field = CSpinEditEx::placeOver(placeholder);
    QCOMPARE(field->ControlId(), 1123);
    QCOMPARE(field->geometry(), QRect(10, 20, 90, 22));
    QCOMPARE(page.findChild<CSpinEditEx*>("idc_1123"), field);
    // No event loop runs here, so the queued deletion of the placeholder is carried out by hand.
    // Only then is the field the one widget left with that name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(page.findChildren<QWidget*>("idc_1123").size(), 1);
}

void EditAndSpinTest::aLayoutGivesTheFieldRoomForDigitsUnitAndArrows()
{
    // A field in a grid row beside a caption, squeezed as far as the layout allows.
    QWidget page;
    auto* grid = new QGridLayout(&page);
    grid->addWidget(new QLabel("Current value:", &page), 0, 0);
    auto* field = new CSpinEditEx(&page, 1105);
    field->SetUnit("mm");
    grid->addWidget(field, 0, 1);
    // The smallest size the layout permits, so the field gets no more than it asks for through its
    // size hints.
    page.resize(page.minimumSizeHint());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(field->height() >= CSpinEditEx::kMinimumHeight);
    auto* edit = field->findChild<QLineEdit*>("idc_1002");
    // Even then, four digits must fit in the edit beside the unit and the arrows.
    QVERIFY(edit->width() >= field->fontMetrics().horizontalAdvance("0000"));
    // A longer unit asks for more room.
    const int narrow = field->minimumSizeHint().width();
    // The size hint has to follow the unit, otherwise a layout would let the longer text eat into
    // the room for the digits.
    field->SetUnit("labels");
    QVERIFY(field->minimumSizeHint().width() > narrow);
}
