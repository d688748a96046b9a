/*
 * Translates between content with raw control characters and a display text where they appear as
 * tokens, and makes editing treat tokens as units. The symbol_text functions work on plain strings
 * and positions. CSymbolEdit passes them DisplayText, whose positions match the cursor's, and
 * applies the ranges and positions they return. Mouse releases, arrow keys and a timer started on
 * focus lead to AdjustCaret, while gaining focus also makes the edit the picker's target.
 */
#include "widgets/controls/symbol_edit.h"

#include "widgets/glyphet/glyphet.h"
#include "widgets/glyphet/symbol_table.h"

#include <QKeyEvent>
#include <QTextBlock>

namespace symbol_text {

namespace {

constexpr QChar kCr = QChar(13);
constexpr QChar kLf = QChar(10);

// The code must have a table entry: for others the index is -1, outside the table. ToDisplay
// checks this before calling.
QString Token(int code)
{
    const int index = glyphet::SymbolIndexOfCode(code);
    return kOpen + QString::fromUtf16(glyphet::SymbolTokenTable[index].name) + kClose;
}

// open and close are the positions of the delimiters themselves: with 0 and 3, the name is the two
// characters from 1.
bool IsTokenName(const QString& text, int open, int close)
{
    return glyphet::SymbolCodeOfName(QStringView(text).mid(open + 1, close - open - 1)) >= 0;
}

} // namespace

QString ToDisplay(const QString& content)
{
    QString display;
    display.reserve(content.size());
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar character = content[i];
        // The pair has to be tested before the token branch, which would otherwise turn CR and LF
        // into two tokens.
        if (character == kCr && i + 1 < content.size() && content[i + 1] == kLf) {
            display += QLatin1Char('\n');
            ++i;
        } else if (character.unicode() == 0) {
            // A NUL ends the content; what follows it is not shown.
            break;
        } else if (glyphet::SymbolIndexOfCode(character.unicode()) >= 0) {
            display += Token(character.unicode());
        } else {
            display += character;
        }
    }
    return display;
}

QString FromDisplay(const QString& display)
{
    QString content;
    content.reserve(display.size());
    qsizetype i = 0;
    while (i < display.size()) {
        const QChar character = display[i];
        // The document's raw text separates blocks with U+2029 and soft breaks with U+2028; '\n'
        // comes from ToDisplay.
        if (character == QLatin1Char('\n') || character == QChar::ParagraphSeparator
            || character == QChar::LineSeparator) {
            content += kCr;
            content += kLf;
            ++i;
            continue;
        }
        if (character != kOpen) {
            content += character;
            ++i;
            continue;
        }
        // Look for the close delimiter; another open delimiter starts over.
        qsizetype stop = i + 1;
        while (stop < display.size() && display[stop] != kClose && display[stop] != kOpen)
            ++stop;
        if (stop < display.size() && display[stop] == kClose) {
            // For "òLFó" at i = 0, stop is 3, the name is "LF", code 10 is added and reading goes
            // on at 4.
            const int code = glyphet::SymbolCodeOfName(QStringView(display).mid(i + 1, stop - i - 1));
            if (code >= 0) {
                content += QChar(code);
                i = stop + 1;
                continue;
            }
        }
        // The character at stop is left for the next round, since it may open a real token:
        // "òòLFó" gives a plain ò, then LF. stop is at least i + 1, so the loop always advances.
        content += display.mid(i, stop - i);
        i = stop;
    }
    return content;
}

Removal TokenRemoval(const QString& text, int start, bool backspace)
{
    const int n = static_cast<int>(text.size());
    if (backspace) {
        // Backspace counts only directly after a close delimiter. In "aòLFó" with start 5 the
        // result is { 1, 5 }.
        if (start <= 0 || start > n || text[start - 1] != kClose)
            return {};
        // The search starts before the close delimiter. It is held at 0 because lastIndexOf counts
        // a negative start from the end of the text.
        const int open = static_cast<int>(text.lastIndexOf(kOpen, start - 2 >= 0 ? start - 2 : 0));
        if (open < 0 || start - 2 < 0 || !IsTokenName(text, open, start - 1))
            return {};
        return { open, start };
    }
    if (start < 0 || start >= n || text[start] != kOpen)
        return {};
    const int close = static_cast<int>(text.indexOf(kClose, start + 1));
    if (close < 0 || !IsTokenName(text, start, close))
        return {};
    return { start, close + 1 };
}

// Looks right for a close and left for an open delimiter; meeting the opposite kind first means
// the caret is outside. The name between them is not looked up.
int AdjustedCaret(const QString& text, int start)
{
    const int n = static_cast<int>(text.size());
    int right = -1;
    for (int j = start; j < n; ++j) {
        if (text[j] == kOpen)
            return start;
        if (text[j] == kClose) {
            right = j + 1;
            break;
        }
    }
    if (right < 0)
        return start;
    int left = -1;
    for (int i = std::min(start, n) - 1; i >= 0; --i) {
        if (text[i] == kClose)
            return start;
        if (text[i] == kOpen) {
            left = i;
            break;
        }
    }
    if (left < 0)
        return start;
    // The nearer edge wins and a tie goes left. In "òSOHó" (edges 0 and 5) a caret at 3 goes to 5
    // and one at 2 goes to 0; in "òLFó" a caret at 2 goes to 0.
    return right - start < start - left ? right : left;
}

} // namespace symbol_text

CSymbolEdit::CSymbolEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

void CSymbolEdit::SetSymbolText(const QString& content)
{
    setPlainText(symbol_text::ToDisplay(content));
}

QString CSymbolEdit::GetSymbolText() const
{
    return symbol_text::FromDisplay(DisplayText());
}

void CSymbolEdit::GetSymbolText(char16_t* out, int capacity) const
{
    if (!out || capacity <= 0)
        return;
    // capacity counts the terminator, so 4 leaves room for three characters.
    const QString content = GetSymbolText().left(capacity - 1);
    std::copy(content.utf16(), content.utf16() + content.size(), out);
    out[content.size()] = u'\0';
}

void CSymbolEdit::insertSymbol(int index)
{
    if (index < 0 || index >= glyphet::kSymbolTokenCount)
        return;
    QTextCursor cursor = textCursor();
    // Read before the insertion, which replaces the selection and moves the cursor past the new
    // token.
    const int start = cursor.selectionStart();
    // Converted alone, a CR or LF has no partner and so becomes a token, not a line break.
    cursor.insertText(symbol_text::ToDisplay(QString(QChar(glyphet::SymbolTokenTable[index].code))));
    PlaceCaret(start);
    activateWindow();
    setFocus();
}

void CSymbolEdit::AdjustCaret()
{
    // Only a caret or selection start inside a token moves.
    const int start = textCursor().selectionStart();
    const int adjusted = symbol_text::AdjustedCaret(DisplayText(), start);
    // PlaceCaret drops the selection and scrolls, so calling it without need would undo the user's
    // selection at every timer tick.
    if (adjusted != start)
        PlaceCaret(adjusted);
}

QString CSymbolEdit::DisplayText() const
{
    // The raw text keeps every character (the plain text turns no-break
    // spaces into spaces); its positions are the cursor's.
    return document()->toRawText();
}

void CSymbolEdit::PlaceCaret(int position)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    // textCursor() returns a copy; the edit changes only when it is set back.
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool CSymbolEdit::DeleteToken(bool backspace)
{
    const int start = textCursor().selectionStart();
    const symbol_text::Removal removal = symbol_text::TokenRemoval(DisplayText(), start, backspace);
    if (removal.IsEmpty())
        return false;
    QTextCursor cursor = textCursor();
    cursor.setPosition(removal.from);
    // The first setPosition sets the anchor; KeepAnchor then stretches the selection over the
    // token.
    cursor.setPosition(removal.to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    PlaceCaret(removal.from);
    return true;
}

void CSymbolEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (DeleteToken(event->key() == Qt::Key_Backspace)) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    // Runs before the base class moves the caret, so the step starts from a token's edge. A caret
    // landing inside a token is left to the next timer tick.
    case Qt::Key_Down: AdjustCaret(); break;
    default: break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CSymbolEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so that the caret is where the click put it.
    QPlainTextEdit::mouseReleaseEvent(event);
    AdjustCaret();
}

void CSymbolEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    SetSymbolDialogInputHwnd(this);
    // Focus can come many times; without this each would add a timer whose id is then lost.
    if (m_caretTimer)
        killTimer(m_caretTimer);
    m_caretTimer = startTimer(500);
}

void CSymbolEdit::timerEvent(QTimerEvent* event)
{
    // Other ids belong to the base class, which runs timers of its own.
    if (event->timerId() == m_caretTimer)
        AdjustCaret();
    else
        QPlainTextEdit::timerEvent(event);
}
