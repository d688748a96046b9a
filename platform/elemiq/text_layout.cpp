#include "platform/elemiq/text_layout.h"

#include "common/text/wide_field.h"
#include "platform/elemiq/elemiq.h"

#include <QGuiApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace pellanor::elemiq {

double EmMillimetres(double points)
{
    return points * 25.4 / 72.0;
}

QFont ReferenceFont(const QString& face)
{
    QFont font(face.isEmpty() ? QString::fromUtf16(kDefaultFontFace) : face);
    font.setPixelSize(kTextReferencePixels);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

QFont ReferenceFont(const QString& face, const LOGFONTW& style)
{
    QFont font = ReferenceFont(face);
    font.setWeight(style.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(style.lfItalic != 0);
    return font;
}

QFont ReferenceFont(const TextAttribBlock& record)
{
    // Printer-resident bitmap fonts have no outline here: they are shown in a
    // fixed-pitch face of their height.
    const QString face
        = record.IsBitmapFont ? QStringLiteral("DejaVu Sans Mono") : ReadWideField(record.LogFont.lfFaceName);
    QFont font = ReferenceFont(face, record.LogFont);
    font.setUnderline(record.LogFont.lfUnderline != 0);
    font.setStrikeOut(record.LogFont.lfStrikeOut != 0);
    return font;
}

namespace {

// The lines of a content, split at CR LF, LF or CR; empty lines count.
QStringList Lines(const QString& content)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar c = content[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(content.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < content.size() && content[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    lines.append(content.mid(start));
    return lines;
}

// Tabs, line breaks and other controls, which drawText and a text layout
// each place by rules of their own.
bool IsControl(QChar c)
{
    return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
        || c.category() == QChar::Other_Control;
}

} // namespace

namespace {

// What a layout takes from the font besides the widths of its lines.
ReferenceFontCache::Figures FiguresOf(const QFontMetricsF& metrics)
{
    return { metrics.lineSpacing(), metrics.ascent(), metrics.averageCharWidth() };
}

TextLayout LayOutLines(const QFontMetricsF& metrics, const ReferenceFontCache::Figures& figures, const QString& content)
{
    TextLayout layout;
    layout.lines = Lines(content);
    layout.lineSpacing = figures.lineSpacing;
    layout.ascent = figures.ascent;
    layout.averageCharWidth = figures.averageCharWidth;
    // An empty text keeps a frame of half an em, so it can still be picked.
    layout.width = kTextReferencePixels / 2.0;
    for (const QString& line : layout.lines) {
        const double width = metrics.horizontalAdvance(line);
        layout.lineWidths.append(width);
        layout.width = std::max(layout.width, width);
    }
    return layout;
}

} // namespace

TextLayout LayOutText(const QFontMetricsF& metrics, const QString& content)
{
    return LayOutLines(metrics, FiguresOf(metrics), content);
}

const QFontMetricsF& ReferenceFontCache::Metrics(const TextAttribBlock& record)
{
    if (!m_metrics || record.IsBitmapFont != m_bitmapFont
        || std::memcmp(&record.LogFont, &m_font, sizeof(LOGFONTW)) != 0) {
        m_metrics.emplace(ReferenceFont(record));
        m_font = record.LogFont;
        m_bitmapFont = record.IsBitmapFont;
        m_figures.reset();
    }
    return *m_metrics;
}

TextLayout ReferenceFontCache::LayOut(const TextAttribBlock& record, const QString& content)
{
    const QFontMetricsF& metrics = Metrics(record);
    // A font registered since may stand in for the face now.
    if (const unsigned changes = FontChanges(); !m_figures || changes != m_figuresAt) {
        m_figures = FiguresOf(metrics);
        m_figuresAt = changes;
    }
    return LayOutLines(metrics, *m_figures, content);
}

bool ReferenceFontCache::LayoutKey::Matches(const TextAttribBlock& record, const QString& text, unsigned changes) const
{
    return bitmapFont == record.IsBitmapFont && fontChanges == changes && content == text
        && std::memcmp(&font, &record.LogFont, sizeof(LOGFONTW)) == 0;
}

namespace {

// The layouts this thread made last, by font and content: the texts of a
// label share a few fonts, and every new text starts with the same content.
// Held as copies of their own, so no text crosses from one thread to another.
struct RecentLayouts {
    static constexpr std::size_t kCount = 16;
    std::array<std::optional<std::pair<ReferenceFontCache::LayoutKey, TextLayout>>, kCount> entries;
    std::size_t next = 0; // the entry replaced next
};

thread_local RecentLayouts recentLayouts;

TextLayout DeepCopy(const TextLayout& layout)
{
    TextLayout copy = layout;
    copy.lines.clear();
    for (const QString& line : layout.lines)
        copy.lines.append(DetachedCopy(line));
    copy.lineWidths = QList<double>(layout.lineWidths.cbegin(), layout.lineWidths.cend());
    return copy;
}

} // namespace

const TextLayout& ReferenceFontCache::LaidOut(const TextAttribBlock& record, const QString& content)
{
    const unsigned fontChanges = FontChanges();
    if (m_layout && m_layoutKey.Matches(record, content, fontChanges))
        return *m_layout;
    m_layoutKey = LayoutKey { record.LogFont, record.IsBitmapFont, DetachedCopy(content), fontChanges };
    for (const auto& entry : recentLayouts.entries) {
        if (entry && entry->first.Matches(record, content, fontChanges)) {
            m_layout = DeepCopy(entry->second);
            return *m_layout;
        }
    }
    m_layout = LayOut(record, content);
    auto& entry = recentLayouts.entries[recentLayouts.next];
    recentLayouts.next = (recentLayouts.next + 1) % RecentLayouts::kCount;
    entry.emplace(m_layoutKey, DeepCopy(*m_layout));
    return *m_layout;
}

QSizeF TextFrameSize(const TextLayout& layout, double points)
{
    const double mmPerUnit = EmMillimetres(points) / kTextReferencePixels;
    const double lines = static_cast<double>(std::max<qsizetype>(1, layout.lines.size()));
    return QSizeF(layout.width * mmPerUnit, lines * layout.lineSpacing * mmPerUnit);
}

namespace {

std::atomic<unsigned> fontChanges { 0 };

} // namespace

unsigned FontChanges()
{
    static const bool watching = [] {
        if (!qGuiApp)
            return false;
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [] { ++fontChanges; });
        return true;
    }();
    (void)watching;
    return fontChanges.load();
}

bool DrawsAsGlyphRuns(const QPainter& painter, const QString& text)
{
    const Qt::LayoutDirection direction = painter.layoutDirection();
    if (direction != Qt::LeftToRight && (direction != Qt::LayoutDirectionAuto || text.isRightToLeft()))
        return false;
    return std::none_of(text.cbegin(), text.cend(), IsControl);
}

LeftToRightLine ShapeLeftToRight(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return {};
    return { layout.glyphRuns(), line.ascent(), line.horizontalAdvance() };
}

namespace {

// A line shaped once: its glyph runs with the baseline at y = 0, or nothing
// when QPainter::drawText must draw it.
using ShapedLine = std::optional<QList<QGlyphRun>>;

bool RunsRightToLeft(const QString& line)
{
    for (const QChar ch : line) {
        switch (ch.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI: return true;
        default: break;
        }
    }
    return false;
}

ShapedLine ShapeLine(const QFont& font, const QString& line)
{
    if (font.underline() || font.strikeOut() || font.overline() || RunsRightToLeft(line))
        return std::nullopt;
    LeftToRightLine shaped = ShapeLeftToRight(font, line);
    QList<QGlyphRun> runs = std::move(shaped.runs);
    const QPointF toBaseline(0, -shaped.ascent);
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions)
            position += toBaseline;
        run.setPositions(positions);
    }
    return runs;
}

// The lines this thread shaped. They hold fonts, which must go before the
// application's font database does: other threads' go when the thread ends,
// the main thread's when the application object is destroyed.
QHash<QString, ShapedLine>& KeptLines()
{
    thread_local QHash<QString, ShapedLine> kept;
    return kept;
}

void ForgetKeptLines()
{
    KeptLines().clear();
}

} // namespace

bool AdvanceAsMeasured(const QString& text)
{
    return !RunsRightToLeft(text) && std::none_of(text.cbegin(), text.cend(), IsControl);
}

void DrawTextLine(QPainter& painter, const QFont& font, const QString& line, QPointF baseline)
{
    constexpr qsizetype kMaxKept = 1024;
    static std::once_flag forgetAtExit;
    std::call_once(forgetAtExit, [] { qAddPostRoutine(ForgetKeptLines); });
    if (line.isEmpty())
        return;
    QHash<QString, ShapedLine>& kept = KeptLines();
    thread_local unsigned keptAt = 0;
    if (const unsigned changes = FontChanges(); changes != keptAt) {
        kept.clear();
        keptAt = changes;
    }
    if (!DrawsAsGlyphRuns(painter, line)) {
        painter.drawText(baseline, line);
        return;
    }
    const QString key = font.key() + QChar(0) + line;
    auto found = kept.constFind(key);
    if (found == kept.cend()) {
        if (kept.size() >= kMaxKept)
            kept.clear();
        found = kept.insert(key, ShapeLine(font, line));
    }
    if (!*found) {
        painter.drawText(baseline, line);
        return;
    }
    for (const QGlyphRun& run : **found)
        painter.drawGlyphRun(baseline, run);
}

} // namespace pellanor::elemiq
