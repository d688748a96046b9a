/*
 * Decides for each key press whether a line edit may take what was typed, according to its input
 * mode. keyPressEvent turns the event into characters plus the present caret or selection, asks
 * EditAcceptsCharacter about them, and passes the event on to QLineEdit only when none is refused.
 * The deciding functions keep no state and see the text as it stands before the key takes effect.
 */
#include "widgets/controls/edit_ex.h"

#include <QKeyEvent>

namespace {

// The edit reads at most this many characters of its text for the checks.
constexpr int kCheckedLength = 99;

bool IsFilteredMode(int mode)
{
    // A range test, so the four filtered modes have to keep consecutive values in EditInputMode.
    return mode >= EDIT_SIGNED_DECIMAL && mode <= EDIT_UNSIGNED_INTEGER;
}

// Keys that make no typed character: the dialog and the edit handle them
// before any filter (Delete, Return, Tab and Escape among them).
bool TypesNoCharacter(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape: return true;
    default: return event->text().isEmpty() || event->text() == QString(QChar(127));
    }
}

bool AcceptsDecimal(int mode, const QString& text, int selStart, int selEnd, QChar character)
{
    // isDigit also holds for digits of other scripts; the test below 128 leaves only 0 to 9 and
    // backspace.
    if (character == QChar(8) || character.isDigit())
        return character.unicode() < 128;
    // The caret must stand at 0 with nothing selected: with "12" fully selected the range is 0 to
    // 2 and a minus is refused.
    if (character == QLatin1Char('-'))
        return mode == EDIT_SIGNED_DECIMAL && !text.contains(QLatin1Char('-')) && selStart == 0 && selEnd == 0;
    if (character == QLatin1Char('.'))
        return !text.contains(QLatin1Char('.'));
    return false;
}

bool AcceptsInteger(int mode, const QString& text, int selStart, int selEnd, QChar character)
{
    if (character == QLatin1Char('-')) {
        if (mode != EDIT_SIGNED_INTEGER || selStart > 0)
            return false;
        // A minus may replace the present one: in "-5" with the range 0 to 1 the old minus at 0 is
        // about to be overwritten.
        const int minus = text.indexOf(QLatin1Char('-'));
        return minus < 0 || (minus >= selStart && minus < selEnd);
    }
    return character == QChar(8) || (character.isDigit() && character.unicode() < 128);
}

} // namespace

bool EditAcceptsCharacter(int mode, const QString& text, int selStart, int selEnd, QChar character)
{
    const QString checked = text.left(kCheckedLength);
    switch (mode) {
    case EDIT_SIGNED_DECIMAL:
    case EDIT_UNSIGNED_DECIMAL: return AcceptsDecimal(mode, checked, selStart, selEnd, character);
    case EDIT_SIGNED_INTEGER:
    case EDIT_UNSIGNED_INTEGER: return AcceptsInteger(mode, checked, selStart, selEnd, character);
    default: return true;
    }
}

CEditEx::CEditEx(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
}

void CEditEx::keyPressEvent(QKeyEvent* event)
{
    // Backspace arrives without text on some platforms; it is always allowed.
    const bool backspace = event->key() == Qt::Key_Backspace;
    if (IsFilteredMode(m_inputMode) && (backspace || !TypesNoCharacter(event))) {
        const QString typed = backspace ? QString(QChar(8)) : event->text();
        int start = cursorPosition();
        int end = start;
        if (hasSelectedText()) {
            start = selectionStart();
            end = selectionEnd();
        }
        for (QChar character : typed) {
            // One refused character drops the whole event, since nothing is inserted before the
            // base class runs.
            if (!EditAcceptsCharacter(m_inputMode, text(), start, end, character)) {
                event->accept(); // dropped without a sound
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}
