/*
 * Paints a one-line caption whose colours depend on two flags, m_hover and m_pressed. The mouse
 * handlers change the flags and ask for a repaint, and paintEvent turns them into a colour index
 * through CurrentState. The font is kept twice, as m_logFont and as the m_font built from it, so
 * both have to change together, as they do in SetLogFont. The colour setters only store; the new
 * colours show at the next repaint.
 */
#include "widgets/controls/static_ex.h"

#include "common/text/wide_field.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Bit n of which selects colours[n]: 5 (binary 101) sets entries 0 and 2 and leaves 1 alone. Zero
// changes nothing, and bits above the third are ignored.
void SetByBits(QColor (&colours)[3], QColor colour, int which)
{
    for (int state = 0; state < 3; ++state) {
        if (which & (1 << state))
            colours[state] = colour;
    }
}

// The description of a font as the control keeps it: height in pixels.
pellanor::LOGFONTW DescribeFont(const QFont& font)
{
    pellanor::LOGFONTW description {};
    // A font sized in points reports -1 here, so the metrics height stands in and lfHeight stays
    // positive.
    description.lfHeight = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    description.lfWeight = font.bold() ? 700 : 400;
    description.lfItalic = font.italic() ? 1 : 0;
    description.lfUnderline = font.underline() ? 1 : 0;
    pellanor::WriteWideField(description.lfFaceName, font.family());
    return description;
}

QFont MakeFont(const pellanor::LOGFONTW& description)
{
    QFont font(pellanor::ReadWideField(description.lfFaceName));
    // A negative height means the character height, as a positive one here.
    const int height = std::abs(description.lfHeight);
    if (height > 0)
        font.setPixelSize(height);
    // Weights collapse to two: 650 gives Bold, 500 gives Normal. The 700 and 400 written by
    // DescribeFont come back unchanged.
    font.setWeight(description.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(description.lfItalic != 0);
    font.setUnderline(description.lfUnderline != 0);
    return font;
}

// The control as assistive tools see it: static text whose name and value
// are the caption it paints.
class StaticExAccessible : public QAccessibleWidget {
public:
    explicit StaticExAccessible(CStaticEx* control) : QAccessibleWidget(control, QAccessible::StaticText) { }

    QString text(QAccessible::Text kind) const override
    {
        // An accessible name set on the widget wins over the caption for Name, but not for Value.
        const bool named = !widget()->accessibleName().isEmpty();
        if ((kind == QAccessible::Name && !named) || kind == QAccessible::Value)
            return static_cast<CStaticEx*>(widget())->Caption();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* StaticExInterface(const QString& className, QObject* object)
{
    // Qt asks an installed factory about widgets of other classes too; null lets it go on looking.
    if (className != QLatin1String(CStaticEx::staticMetaObject.className()))
        return nullptr;
    auto* control = qobject_cast<CStaticEx*>(object);
    return control ? new StaticExAccessible(control) : nullptr;
}

} // namespace

CStaticEx::CStaticEx(QWidget* parent) : QWidget(parent)
{
    // The static initialiser runs once, so the factory is installed with the first control and not
    // again for later ones.
    static const bool accessible = (QAccessible::installFactory(&StaticExInterface), true);
    (void)accessible;
    const QColor window = palette().color(QPalette::Base);
    for (int state = 0; state < 3; ++state) {
        m_textColors[state] = Qt::black;
        m_textBackgroundColors[state] = Qt::white;
        m_fillColors[state] = window;
    }
    // The control's own font starts as the application's dialog font.
    m_font = QApplication::font();
    m_logFont = DescribeFont(m_font);
    // Rebuilding the font from its description makes m_font and m_logFont agree from the start.
    m_font = MakeFont(m_logFont);
    // Without tracking, move events would come only while a button is held.
    setMouseTracking(true);
}

void CStaticEx::SetCaption(const QString& text)
{
    if (text == m_caption)
        return;
    // Stored before the event goes out, so a tool that reads the name in response gets the new
    // text.
    m_caption = text;
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void CStaticEx::SetTextColors(QColor colour, int which)
{
    SetByBits(m_textColors, colour, which);
}

void CStaticEx::SetTextBackgroundColors(QColor colour, int which)
{
    SetByBits(m_textBackgroundColors, colour, which);
}

void CStaticEx::SetFillColors(QColor colour, int which)
{
    SetByBits(m_fillColors, colour, which);
}

bool CStaticEx::SetLogFont(const pellanor::LOGFONTW* font, bool redraw)
{
    if (!font) {
        // Only the flag drops. m_logFont keeps its last value, so a later SetFont still builds on
        // it.
        m_hasFont = false;
        return false;
    }
    m_logFont = *font;
    m_font = MakeFont(m_logFont);
    m_hasFont = true;
    if (redraw)
        Redraw();
    return true;
}

bool CStaticEx::SetFont(const char16_t* faceName, int height, bool redraw)
{
    // Starting from a copy keeps weight, italic and underline, and the old face when faceName is
    // null.
    pellanor::LOGFONTW description = m_logFont;
    if (faceName) {
        const QString face = QString::fromUtf16(faceName).left(31);
        pellanor::WriteWideField(description.lfFaceName, face);
    }
    description.lfHeight = height;
    return SetLogFont(&description, redraw);
}

void CStaticEx::SetTransparentText(bool on)
{
    m_transparentText = on;
    Redraw();
}

void CStaticEx::SetParentBackground(bool on)
{
    m_parentBackground = on;
    // Qt must not erase the background here, or the parent's pixels would be lost before
    // paintEvent skips its own fill.
    setAttribute(Qt::WA_NoSystemBackground, on);
    setAutoFillBackground(false);
    Redraw();
}

void CStaticEx::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

int CStaticEx::GetTextWidth() const
{
    // This also guards the division below by the caption's length.
    if (m_caption.isEmpty())
        return 0;
    const int width = QFontMetrics(QApplication::font()).horizontalAdvance(m_caption);
    // Five characters measuring 40 pixels give 40 + 40 / 5 = 48.
    return width + width / static_cast<int>(m_caption.size());
}

CStaticEx::State CStaticEx::CurrentState() const
{
    // Tested first, because a press sets m_hover as well.
    if (m_pressed)
        return Pressed;
    return m_hover ? Hover : Normal;
}

void CStaticEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const State state = CurrentState();
    if (!m_parentBackground)
        painter.fillRect(rect(), m_fillColors[state]);
    if (m_caption.isEmpty())
        return;
    if (m_hasFont)
        painter.setFont(m_font);
    // The caption's line sits in the middle of the control's height.
    QRect line = rect();
    // In a control 30 high with lfHeight 12 the top moves down by (30 - 12) / 2 = 9. The sign of
    // lfHeight must go first, since a negative height is valid.
    line.setTop(line.top() + (line.height() - std::abs(m_logFont.lfHeight)) / 2);
    // Vertical alignment bits are dropped, because the line's top already fixes the position.
    const int flags = static_cast<int>(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine;
    if (!m_transparentText) {
        // Measured after setFont, so the box fits the text as it will be drawn.
        QRect textBox = painter.boundingRect(line, flags, m_caption);
        painter.fillRect(textBox, m_textBackgroundColors[state]);
    }
    painter.setPen(m_textColors[state]);
    painter.drawText(line, flags, m_caption);
}

void CStaticEx::enterEvent(QEnterEvent*)
{
    if (!m_hover) {
        m_hover = true;
        Redraw();
    }
}

void CStaticEx::leaveEvent(QEvent*)
{
    ClearHoverAndPressed();
}

// Dragging out and back in restores the hover look only; the pressed look needs a new press.
void CStaticEx::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held the pointer stays grabbed and no leave comes.
    if (!rect().contains(event->position().toPoint()))
        ClearHoverAndPressed();
    else if (!m_hover) {
        m_hover = true;
        Redraw();
    }
}

void CStaticEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_hover = true;
    m_pressed = true;
    Redraw();
    // Sent on the press, not the release, and after the flags are set, so a directly connected
    // slot sees the Pressed state.
    emit clicked();
}

void CStaticEx::ClearHoverAndPressed()
{
    // A drag outside the control calls this for each move; the test keeps that from repainting
    // every time.
    if (m_hover || m_pressed) {
        m_hover = false;
        m_pressed = false;
        Redraw();
    }
}

void CStaticEx::Redraw()
{
    update();
}
