/*
 * Checks an edit that shows control characters as named tokens between two delimiter characters,
 * and the picker that inserts them. SetSymbolText turns raw text into the displayed form and
 * GetSymbolText turns it back, while setPlainText puts displayed text in directly, which lets the
 * deletion and caret tests count positions in displayed characters. A token has to act as one unit
 * there: it is deleted whole, and the caret does not rest inside it. The picker test adds focus
 * tracking across two edits in a live window.
 */
#include "widgets/glyphet/glyphet.h"
#include "widgets/controls/symbol_edit.h"
#include "tests/widgets/controls/controls_tests.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString O = QString(QChar(0x00F2));
const QString C = QString(QChar(0x00F3));

// Builds the displayed form of a control character. Tok("GS") is four characters long, which the
// positions in the tables below rely on.
QString Tok(const char* name)
{
    return O + QLatin1String(name) + C;
}

// Builds raw text from character codes, so that control characters can be listed as numbers.
QString Chars(std::initializer_list<int> codes)
{
    QString text;
    for (int code : codes)
        text += QChar(code);
    return text;
}

} // namespace

// Contents go through the edit and come back unchanged.
void SymbolEditTest::roundTrip_data()
{
    QTest::addColumn<QString>("content");
    QTest::newRow("A GS B CR LF C") << Chars({ 'A', 29, 'B', 13, 10, 'C' });
    QTest::newRow("DEL") << Chars({ 127 });
    // The display has only one kind of line break, and CR LF uses it. A lone CR or LF must
    // therefore be shown in some other way, or it would come back as a pair.
    QTest::newRow("lone CR") << Chars({ 'a', 13, 'b' });
    QTest::newRow("lone LF") << Chars({ 'a', 10, 'b' });
    // Only the second CR belongs to the LF; the first has to survive by itself.
    QTest::newRow("CR CR LF") << Chars({ 13, 13, 10 });
    // Text that merely looks like a token must not be converted or lose its delimiters. Names are
    // matched by case, so the next row is ordinary text as well.
    QTest::newRow("unknown name") << O + "XYZ" + C;
    QTest::newRow("lower-case name") << O + "gs" + C;
    QTest::newRow("lone open") << O;
    QTest::newRow("close alone") << C;
    // Qt's toPlainText() returns U+00A0 as an ordinary space, so this row fails if the edit reads
    // its contents through that call alone.
    QTest::newRow("no-break space") << QString("a") + QChar(0xA0) + "b";
    // Covers 1 to 31 and 127. Code 0 is left out. In this order neither CR nor LF has the other
    // beside it, so both are lone.
    QTest::newRow("every code") << [] {
        QString all;
        for (int code = 1; code < 32; ++code)
            all += QChar(code);
        return all + QChar(127);
    }();
}

void SymbolEditTest::roundTrip()
{
    QFETCH(QString, content);
    CSymbolEdit edit;
    edit.SetSymbolText(content);
    QCOMPARE(edit.GetSymbolText(), content);
}

void SymbolEditTest::display()
{
    CSymbolEdit edit;
    edit.SetSymbolText(Chars({ 'A', 29, 'B', 13, 10, 'C' }));
    QCOMPARE(edit.toPlainText(), "A" + Tok("GS") + "B\nC");
    edit.SetSymbolText(Chars({ 13, 'x', 10 }));
    QCOMPARE(edit.toPlainText(), Tok("CR") + "x" + Tok("LF"));
    QCOMPARE(symbol_text::FromDisplay(O + "XYZ" + C + Tok("RS")), O + "XYZ" + C + QChar(30));
    // An open delimiter without its close starts over at the next one.
    QCOMPARE(symbol_text::FromDisplay(O + "x" + Tok("GS")), O + "x" + QChar(29));
}

void SymbolEditTest::deletion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<int>("caretAfter");
    const QString gs = Tok("GS");
    // The token fills positions 1 to 5, so one key press removes four characters and leaves the
    // caret at 1, whether it comes from behind or from in front.
    QTest::newRow("Backspace after a token") << "a" + gs + "b" << 5 << int(Qt::Key_Backspace) << "ab" << 1;
    QTest::newRow("Delete before a token") << "a" + gs + "b" << 1 << int(Qt::Key_Delete) << "ab" << 1;
    QTest::newRow("Backspace after a letter") << "a" + gs + "b" << 6 << int(Qt::Key_Backspace) << "a" + gs << 5;
    // The open delimiter at 0 already has its close at 3. A backward search that ignored this
    // would pair it with the stray close and delete all seven characters instead of one.
    QTest::newRow("stray close after a token") << gs + "ab" + C << 7 << int(Qt::Key_Backspace) << gs + "ab" << 6;
    QTest::newRow("close without any open") << "se" + C << 3 << int(Qt::Key_Backspace) << "se" << 2;
    QTest::newRow("unknown name deletes one") << O + "XY" + C << 4 << int(Qt::Key_Backspace) << O + "XY" << 3;
    QTest::newRow("Delete at an unclosed open") << O + "GS" << 0 << int(Qt::Key_Delete) << "GS" << 0;
}

void SymbolEditTest::deletion()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(QString, textAfter);
    QFETCH(int, caretAfter);
    CSymbolEdit edit;
    // The text goes in as displayed, without conversion, so malformed delimiters reach the key
    // handling just as the row spells them.
    edit.setPlainText(text);
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(caret);
    edit.setTextCursor(cursor);
    QTest::keyClick(&edit, Qt::Key(key));
    QCOMPARE(edit.toPlainText(), textAfter);
    QCOMPARE(edit.textCursor().position(), caretAfter);
}

void SymbolEditTest::caret_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("caretAfter");
    const QString text = "ab" + Tok("ETX") + "cd"; // token from 2 to 7
    QTest::newRow("before the open stays") << text << 2 << 2 << 2;
    QTest::newRow("after the close stays") << text << 7 << 7 << 7;
    // A caret inside a token moves to the nearer end: from 3 it is 1 step to 2 but 4 steps to 7.
    QTest::newRow("near the start") << text << 3 << 3 << 2;
    QTest::newRow("near the end") << text << 6 << 6 << 7;
    // This token runs from 1 to 5, so position 3 is two steps from either end.
    QTest::newRow("two-letter tie goes to the start") << "x" + Tok("GS") << 3 << 3 << 1;
    // The moving end of the selection decides: 6 is nearest to 7.
    QTest::newRow("selection inside a token") << text << 5 << 6 << 7;
    QTest::newRow("ordinary text") << text << 1 << 1 << 1;
}

void SymbolEditTest::caret()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, caretAfter);
    CSymbolEdit edit;
    edit.setPlainText(text);
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(start);
    // KeepAnchor leaves the anchor at start. Where start equals end, this selects nothing.
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    edit.AdjustCaret();
    QCOMPARE(edit.textCursor().position(), caretAfter);
    // When the caret has moved, the anchor must have moved with it, or a selection would remain.
    // Rows whose caret stays at start pass without this check.
    QVERIFY(!edit.textCursor().hasSelection() || caretAfter == start);
}

void SymbolEditTest::insertOverSelection()
{
    CSymbolEdit edit;
    edit.setPlainText("abcd");
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    // The index is one below the code here, 28 for 29. The token replaces the selected "bc", and
    // the caret ends in front of it, at 1, not behind it.
    edit.insertSymbol(28); // GS
    QCOMPARE(edit.toPlainText(), "a" + Tok("GS") + "d");
    QCOMPARE(edit.textCursor().position(), 1);
    QCOMPARE(edit.GetSymbolText(), Chars({ 'a', 29, 'd' }));
}

void SymbolEditTest::insertIndexOutOfRange()
{
    CSymbolEdit edit;
    edit.setPlainText("ab");
    // Both indexes lie just outside the range and must change nothing. The last valid one, 31,
    // stands for 127 rather than 32, and its token lands in front because the caret is still at 0.
    edit.insertSymbol(-1);
    edit.insertSymbol(32);
    QCOMPARE(edit.toPlainText(), QString("ab"));
    edit.insertSymbol(31);
    QCOMPARE(edit.GetSymbolText(), Chars({ 127, 'a', 'b' }));
}

void SymbolEditTest::bufferForm()
{
    CSymbolEdit edit;
    edit.SetSymbolText(Chars({ 'A', 29, 'B' }));
    // The size counts the terminator, so three units hold 'A', 29 and the null, and 'B' is
    // dropped. Codes are counted, not the longer displayed tokens. The x filling makes a missing
    // terminator show up.
    char16_t buffer[3] = { u'x', u'x', u'x' };
    edit.GetSymbolText(buffer, 3);
    QCOMPARE(QString::fromUtf16(buffer), Chars({ 'A', 29 }));
    CSymbolEdit empty;
    char16_t one[2] = { u'x', u'x' };
    empty.GetSymbolText(one, 2);
    QCOMPARE(one[0], u'\0');
}

// The picker inserts into the edit that last had the focus, and into nothing
// once that edit is gone.
void SymbolEditTest::pickerFollowsFocus()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new CSymbolEdit(&window);
    auto* second = new CSymbolEdit(&window);
    auto* plain = new QLineEdit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(plain);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ShowSymbolDlg(&window);
    QWidget* picker = glyphet::SymbolDialog();
    QVERIFY(picker);
    // The buttons are found by object name, which carries the same index as insertSymbol: 26 gives
    // code 27.
    auto* esc = picker->findChild<QToolButton*>("symbol_26");
    QVERIFY(esc);

    first->setFocus();
    // The picker's target is polled because focus changes arrive through events. Clicking before
    // it has changed would insert into the previous edit.
    QTRY_COMPARE(glyphet::SymbolDialogTarget(), first);
    esc->click();
    QCOMPARE(first->GetSymbolText(), Chars({ 27 }));

    second->setFocus();
    QTRY_COMPARE(glyphet::SymbolDialogTarget(), second);
    esc->click();
    QCOMPARE(second->GetSymbolText(), Chars({ 27 }));
    QCOMPARE(first->GetSymbolText(), Chars({ 27 }));

    delete second;
    // The target must be null as soon as the edit is deleted, with no event processing in between.
    // It does not fall back to the first edit, whose text stays a single ESC.
    QCOMPARE(glyphet::SymbolDialogTarget(), nullptr);
    esc->click(); // nothing to insert into, nothing happens
    QCOMPARE(first->GetSymbolText(), Chars({ 27 }));
    picker->close();
}
