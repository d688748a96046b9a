#pragma once
// Text measured at the engine's reference size, so that its layout never
// depends on a screen or printer resolution.
#include "common/records/attrib_records.h"
#include "platform/elemiq/component.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QFontMetricsF>
#include <QPainter>
#include <QSizeF>

#include <cstdint>
#include <optional>

namespace pellanor::elemiq {

// Millimetres of one em of a font of that many points.
double EmMillimetres(double points);

// A font of the face at the reference size (kTextReferencePixels per em),
// measured from its outlines without hinting, so that no resolution changes
// a layout; the default face when face is empty.
QFont ReferenceFont(const QString& face);
// The same, bold and italic as a Windows font record says.
QFont ReferenceFont(const QString& face, const LOGFONTW& style);

// The font of a text at the reference size.
QFont ReferenceFont(const TextAttribBlock& record);

TextLayout LayOutText(const QFontMetricsF& referenceMetrics, const QString& content);

// The reference font and its metrics of a text, made again only when the
// font record changes (finding a font and its metrics costs more than
// measuring a line), the font's figures a layout takes, read again when
// the fonts on offer change, and the text's last layout, made again only
// when the font, the content or the fonts on offer change (a text is laid
// out again after every change of its record, mostly of other fields). A
// layout this thread made lately for the same font and content is taken as
// it is.
class ReferenceFontCache {
public:
    struct Figures {
        double lineSpacing;
        double ascent;
        double averageCharWidth;
    };

    const QFontMetricsF& Metrics(const TextAttribBlock& record);
    // LayOutText with the text's reference font.
    TextLayout LayOut(const TextAttribBlock& record, const QString& content);
    // The same, from the last layout or one made lately when it would give
    // the same.
    const TextLayout& LaidOut(const TextAttribBlock& record, const QString& content);

    // What a layout was made from.
    struct LayoutKey {
        LOGFONTW font {};
        std::int32_t bitmapFont = 0;
        QString content;
        unsigned fontChanges = 0;
        bool Matches(const TextAttribBlock& record, const QString& text, unsigned changes) const;
    };

private:
    std::optional<QFontMetricsF> m_metrics;
    LOGFONTW m_font {};
    std::int32_t m_bitmapFont = 0;
    std::optional<Figures> m_figures;
    unsigned m_figuresAt = 0; // FontChanges() when the figures were read
    std::optional<TextLayout> m_layout;
    LayoutKey m_layoutKey;
};

// Size in millimetres of a laid-out text at a font size in points.
QSizeF TextFrameSize(const TextLayout& layout, double points);

// How many times the fonts on offer changed (fonts registered while the
// program runs): what a thread keeps of shaped text is good while it stands,
// since a face asked for may then be another one.
unsigned FontChanges();

// Whether glyph runs laid out from the left draw what QPainter::drawText
// draws: no tabs, line breaks or other controls that drawText and a text
// layout treat apart, and a left-to-right painter.
bool DrawsAsGlyphRuns(const QPainter& painter, const QString& text);

// One line laid out from the left without wrapping: its glyph runs, placed
// from the line's top, its ascent and its advance. The advance is what
// QFontMetricsF::horizontalAdvance gives for the font and text when
// AdvanceAsMeasured(text) holds, so a line both measured and drawn is shaped
// once.
struct LeftToRightLine {
    QList<QGlyphRun> runs;
    qreal ascent = 0;
    qreal advance = 0;
};
LeftToRightLine ShapeLeftToRight(const QFont& font, const QString& text);

// Whether a line laid out from the left advances as far as
// QFontMetricsF::horizontalAdvance measures it: no tabs or other controls,
// which each place by rules of their own, and nothing written from the right.
bool AdvanceAsMeasured(const QString& text);

// Draws one line of text with its baseline starting at `baseline`, setting the
// pixels QPainter::drawText sets. Shaping a line costs more than drawing it:
// the glyphs of the lines this thread drew lately are kept (by font and text)
// and drawn again without shaping, at any scale, until the fonts on offer
// change. Underlined, struck-out and right-to-left lines, and those glyph
// runs do not draw alike, are drawn by QPainter::drawText itself.
void DrawTextLine(QPainter& painter, const QFont& font, const QString& line, QPointF baseline);

} // namespace pellanor::elemiq
