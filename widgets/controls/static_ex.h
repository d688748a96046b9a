#pragma once
// CStaticEx: a caption painted in its own font and colours, with a hover and
// a pressed look. Colours come in triples (normal, hover, pressed); the state
// is pressed when clicked while hovered, else hover while the pointer is over
// it, else normal. Leaving the control clears both, even with a button held.
#include "common/records/attrib_records.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class CStaticEx : public QWidget {
    Q_OBJECT
public:
    enum State { Normal = 0, Hover = 1, Pressed = 2 };
    // Bits of SetTextColors' which.
    enum ColorBits { NormalBit = 1, HoverBit = 2, PressedBit = 4 };

    explicit CStaticEx(QWidget* parent = nullptr);

    // No repaint of its own; assistive tools are told of the new text.
    void SetCaption(const QString& text);
    QString Caption() const { return m_caption; }
    void SetTextColors(QColor colour, int which);
    void SetTextBackgroundColors(QColor colour, int which);
    void SetFillColors(QColor colour, int which);
    // Takes the font described by font; false (and no font of its own) for null.
    bool SetLogFont(const pellanor::LOGFONTW* font, bool redraw);
    // Replaces the face name (at most 31 characters; null keeps it) and the
    // height in pixels of the control's current font.
    bool SetFont(const char16_t* faceName, int height, bool redraw);
    const pellanor::LOGFONTW& GetLogFont() const { return m_logFont; }
    QFont GetFont() const { return m_font; }
    void SetTransparentText(bool on);
    // Lets whatever the parent paints under the control show through.
    void SetParentBackground(bool on);
    void SetAlignment(Qt::Alignment alignment);
    // Width of the caption in the application's font plus one average
    // character of slack; 0 for an empty caption.
    int GetTextWidth() const;

    State CurrentState() const;
    QColor TextColor(State state) const { return m_textColors[state]; }
    QColor FillColor(State state) const { return m_fillColors[state]; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ClearHoverAndPressed();
    void Redraw();

    QString m_caption;
    QColor m_textColors[3];
    QColor m_textBackgroundColors[3];
    QColor m_fillColors[3];
    pellanor::LOGFONTW m_logFont {};
    QFont m_font;
    bool m_hasFont = true;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_transparentText = false;
    bool m_parentBackground = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};
