#pragma once
// CEditEx: a one-line edit that lets through only the characters its input
// mode allows. Filtering works on typed characters (the key event's text):
// in the filtered modes the clipboard and undo shortcuts, which reach the
// edit as control characters, do nothing, while the context menu's paste is
// not filtered. Keys without a character (arrows, Home, Delete) pass.
#include <QLineEdit>

enum EditInputMode {
    EDIT_SIGNED_DECIMAL = 1,
    EDIT_UNSIGNED_DECIMAL = 2,
    EDIT_SIGNED_INTEGER = 3,
    EDIT_UNSIGNED_INTEGER = 4,
    EDIT_ANY = 5, // no filtering; also any other value
};

// Whether a character typed into text with the selection [selStart, selEnd)
// reaches the edit in mode. Backspace is the character 8.
bool EditAcceptsCharacter(int mode, const QString& text, int selStart, int selEnd, QChar character);

class CEditEx : public QLineEdit {
    Q_OBJECT
public:
    explicit CEditEx(QWidget* parent = nullptr);

    void SetInputMode(int mode) { m_inputMode = mode; }
    int InputMode() const { return m_inputMode; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_inputMode = EDIT_ANY;
};
