#pragma once
// CSymbolEdit: the edit of fixed texts that may hold ASCII control characters.
// Each control character shows as a token: 'ò', its ASCII name, 'ó'. A token
// is one unit for Backspace and Delete, and the caret never rests inside one.
// CR LF is a real line break and comes back as CR LF; a lone CR or LF shows as
// its token, so every content comes back exactly as it went in.
#include <QPlainTextEdit>
#include <QString>

namespace symbol_text {

inline constexpr QChar kOpen = QChar(0x00F2);
inline constexpr QChar kClose = QChar(0x00F3);

// The content in display form (line breaks as '\n').
QString ToDisplay(const QString& content);
// The display text back as content; unknown or unclosed tokens stay as typed.
QString FromDisplay(const QString& display);

// What Backspace or Delete does to a token at the caret start: the range to
// remove, or an empty range when the key deletes as usual.
struct Removal {
    int from = 0;
    int to = 0;
    bool IsEmpty() const { return from == to; }
};
Removal TokenRemoval(const QString& text, int start, bool backspace);
// Where the caret at start goes so that it is not inside a token.
int AdjustedCaret(const QString& text, int start);

} // namespace symbol_text

class CSymbolEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CSymbolEdit(QWidget* parent = nullptr);

    void SetSymbolText(const QString& content);
    QString GetSymbolText() const;
    // The content cut to capacity - 1 characters and terminated.
    void GetSymbolText(char16_t* out, int capacity) const;
    void AdjustCaret();

public slots:
    // Inserts the token of table entry index over the selection; the caret
    // stands before it. An index outside 0-31 does nothing.
    void insertSymbol(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool DeleteToken(bool backspace);
    void PlaceCaret(int position);
    QString DisplayText() const;

    int m_caretTimer = 0;
};
