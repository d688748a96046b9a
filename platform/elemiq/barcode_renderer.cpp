#include "platform/elemiq/barcode_renderer.h"

#include "common/text/wide_field.h"
#include "platform/elemiq/elemiq.h"
#include "platform/elemiq/glyph_pixels.h"
#include "platform/elemiq/text_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>

#include <QPaintEngine>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pellanor::elemiq {

namespace {

constexpr double kMaxModuleMm = 10.0;
constexpr double kMinModuleMm = 0.05;
constexpr double kDefaultLinePoints = 8.0;
constexpr double kMaxLinePoints = 200.0;
// The line's offsets from the symbol, beyond any label; larger ones come from
// damaged records.
constexpr double kMaxLineOffsetMm = 1000.0;

enum Placement { PLACE_BELOW = 0, PLACE_ABOVE = 1 };
enum LineAlign { ALIGN_CENTER = 0, ALIGN_LEFT = 1, ALIGN_RIGHT = 2 };

double FiniteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// The record's Ver or Hor offset of the line, made sane.
double LineOffsetMm(float offset)
{
    return std::clamp(FiniteOr(offset, 0), -kMaxLineOffsetMm, kMaxLineOffsetMm);
}

// The line's font at the reference size; its size in points.
QFont LineFont(const CodebarAttribBlock& record)
{
    return ReferenceFont(ReadWideField(record.LogFont.lfFaceName), record.LogFont);
}

double LinePoints(const CodebarAttribBlock& record)
{
    double points = record.LogFont.lfHeight > 0 ? record.LogFont.lfHeight : record.FontSize;
    if (points <= 0)
        points = kDefaultLinePoints;
    return std::min(points, kMaxLinePoints);
}

bool ShowsLine(const CodebarAttribBlock& record, const EncodedSymbol& symbol)
{
    return record.Zint.show_hrt != 0 && !symbol.readable.isEmpty();
}

// The line's measures in the units of its font at the reference size.
struct LineMeasure {
    double advance = 0;
    double height = 0;
    double ascent = 0;
};

// A line as this thread measured it, and once drawn, its shaped glyphs.
struct KeptLine {
    QByteArray name; // the record's font and the text
    LineMeasure measure;
    bool shaped = false;
    QList<QGlyphRun> runs; // as laid out from the left, on the baseline at runsAscent
    double runsAscent = 0;
    // Whether the runs draw what drawText draws, by the painter's layout
    // direction; -1 until asked.
    std::array<signed char, 3> drawsAsRuns { -1, -1, -1 };
};

// Keeps a line's shaped glyphs.
void KeepShaped(KeptLine& line, LeftToRightLine&& shaped)
{
    line.runs = std::move(shaped.runs);
    line.runsAscent = shaped.ascent;
    line.shaped = true;
}

// Measuring and drawing a line shapes its text, and labels show the same
// lines record after record: so the lines this thread drew are kept, by the
// record's font (all the line's font is made from) and the text, until the
// fonts on offer change. Glyph runs hold the fonts of the thread that shaped
// them, so the keeping is per thread. A line new to a painter that draws it
// as glyph runs is shaped once, for its glyphs and its width together; a line
// only measured is not shaped for drawing. The reference is good until the
// next call.
KeptLine& KeptLineOf(const CodebarAttribBlock& record, const QString& text, const QPainter* drawing = nullptr)
{
    constexpr qsizetype kMaxKept = 512;
    thread_local QHash<QByteArray, KeptLine> kept;
    thread_local unsigned keptAt = 0;
    if (const unsigned changes = FontChanges(); changes != keptAt) {
        kept.clear();
        keptAt = changes;
    }
    QByteArray key(reinterpret_cast<const char*>(&record.LogFont), sizeof record.LogFont);
    key.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if (const auto found = kept.find(key); found != kept.end())
        return *found;
    const QFont font = LineFont(record);
    const QFontMetricsF metrics(font);
    if (kept.size() >= kMaxKept)
        kept.clear();
    KeptLine& line = kept[key];
    line.name = key;
    line.measure = { 0, metrics.height(), metrics.ascent() };
    if (drawing && AdvanceAsMeasured(text) && DrawsAsGlyphRuns(*drawing, text)) {
        LeftToRightLine shaped = ShapeLeftToRight(font, text);
        line.measure.advance = shaped.advance;
        line.drawsAsRuns[static_cast<std::size_t>(drawing->layoutDirection()) % 3] = 1;
        KeepShaped(line, std::move(shaped));
    } else {
        line.measure.advance = metrics.horizontalAdvance(text);
    }
    return line;
}

LineMeasure MeasureLine(const CodebarAttribBlock& record, const QString& text)
{
    return KeptLineOf(record, text).measure;
}

// The readable line in black, its baseline the line's ascent below the
// painter's origin, in the units of the line's font at the reference size.
void DrawLine(QPainter& painter, const CodebarAttribBlock& record, const QString& text, KeptLine& line)
{
    painter.setPen(Qt::black);
    signed char& asRuns = line.drawsAsRuns[static_cast<std::size_t>(painter.layoutDirection()) % 3];
    if (asRuns < 0)
        asRuns = DrawsAsGlyphRuns(painter, text) ? 1 : 0;
    if (!asRuns) {
        painter.setFont(LineFont(record));
        painter.drawText(QPointF(0, line.measure.ascent), text);
        return;
    }
    if (!line.shaped)
        KeepShaped(line, ShapeLeftToRight(LineFont(record), text));
    DrawKeptGlyphs(painter, line.name, line.runs, QPointF(0, line.measure.ascent - line.runsAscent));
}

// Size of the line in millimetres.
QSizeF LineSizeMm(const CodebarAttribBlock& record, const LineMeasure& measure)
{
    const double mmPerUnit = EmMillimetres(LinePoints(record)) / kTextReferencePixels;
    return QSizeF(measure.advance * mmPerUnit, measure.height * mmPerUnit);
}

// Calls visit(first, end) for each run of dark modules in a row, `end` one
// past the run's last module.
template <class Visit>
void ForEachDarkRun(const EncodedSymbol& symbol, int row, Visit visit)
{
    for (int column = 0; column < symbol.columns;) {
        if (!symbol.dark(row, column)) {
            ++column;
            continue;
        }
        int end = column;
        while (end < symbol.columns && symbol.dark(row, end))
            ++end;
        visit(column, end);
        column = end;
    }
}

// The dark runs of each row as rectangles of whole pixels, a run joined to
// the same run right above it.
std::vector<QRect> ModuleRects(const EncodedSymbol& symbol, const BarcodeLayout& layout)
{
    struct Run {
        int first, end; // columns
        std::size_t rect;
    };
    const bool linear = symbol.symbology->shape == SymbolShape::Linear;
    const int module = static_cast<int>(layout.module);
    std::vector<QRect> rects;
    std::vector<Run> above, here;
    int y = static_cast<int>(layout.symbol.top());
    for (int row = 0; row < symbol.rows(); ++row) {
        const int height = static_cast<int>(
            linear ? layout.symbol.height() / symbol.rows() : symbol.rowModules[row] * layout.rowUnit);
        here.clear();
        std::size_t match = 0;
        ForEachDarkRun(symbol, row, [&](int column, int end) {
            while (match < above.size() && above[match].first < column)
                ++match;
            if (match < above.size() && above[match].first == column && above[match].end == end) {
                rects[above[match].rect].setBottom(y + height - 1);
                here.push_back({ column, end, above[match].rect });
            } else {
                here.push_back({ column, end, rects.size() });
                rects.emplace_back(
                    static_cast<int>(layout.symbol.left()) + column * module, y, (end - column) * module, height);
            }
        });
        std::swap(above, here);
        y += height;
    }
    return rects;
}

bool IsWhole(double value)
{
    return value == std::floor(value) && std::abs(value) < 1e9;
}

// Whether the modules land on whole pixels of an image without smoothing,
// where filling their runs as whole-pixel rectangles at once covers the very
// pixels that filling them one by one does.
bool FillsWholePixels(const QPainter& painter, const EncodedSymbol& symbol, const BarcodeLayout& layout)
{
    const QTransform device = painter.deviceTransform();
    const bool linear = symbol.symbology->shape == SymbolShape::Linear;
    return painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster
        && !painter.testRenderHint(QPainter::Antialiasing) && device.type() <= QTransform::TxTranslate
        && IsWhole(device.dx()) && IsWhole(device.dy()) && IsWhole(layout.module) && IsWhole(layout.rowUnit)
        && IsWhole(layout.symbol.left()) && IsWhole(layout.symbol.top())
        && (!linear || IsWhole(layout.symbol.height() / symbol.rows()));
}

constexpr QRgb kOpaqueBlack = 0xFF000000;

// Sets the pixels of `count` dark modules of `width` pixels each, from
// `pixels` on, to opaque black and leaves those of light modules. Without a
// branch on each module: the dark and light modules of a 2D symbol follow no
// pattern a processor could foresee.
template <int kWidth>
void FillWholeModules(QRgb* pixels, const std::uint8_t* dark, int count, int width = kWidth)
{
    for (int column = 0; column < count; ++column, pixels += width) {
        const QRgb keep = QRgb { dark[column] != 0 } - 1; // all ones on a light module, none on a dark one
        const QRgb ink = kOpaqueBlack & ~keep;
        for (int x = 0; x < (kWidth > 0 ? kWidth : width); ++x)
            pixels[x] = (pixels[x] & keep) | ink;
    }
}

// Sets the pixels [from, to) of an image line that lie on dark modules of a
// row to opaque black and leaves the others; module 0 starts at pixel x0.
void FillModuleLine(QRgb* line, const std::uint8_t* dark, int x0, int module, int from, int to)
{
    // Modules cut by the ends of the range on their own, the others at once,
    // with the usual widths known to the compiler.
    int column = (from - x0) / module;
    int x = from;
    if (const int start = x0 + column * module; start < from) {
        const int end = std::min(to, start + module);
        if (dark[column] != 0)
            std::fill(line + x, line + end, kOpaqueBlack);
        x = end;
        ++column;
    }
    if (const int whole = (to - x) / module; whole > 0) {
        QRgb* const pixels = line + x;
        switch (module) {
        case 1: FillWholeModules<1>(pixels, dark + column, whole); break;
        case 2: FillWholeModules<2>(pixels, dark + column, whole); break;
        case 3: FillWholeModules<3>(pixels, dark + column, whole); break;
        case 4: FillWholeModules<4>(pixels, dark + column, whole); break;
        default: FillWholeModules<0>(pixels, dark + column, whole, module); break;
        }
        x += whole * module;
        column += whole;
    }
    if (x < to && dark[column] != 0)
        std::fill(line + x, line + to, kOpaqueBlack);
}

// Sets the pixels of the dark modules (where the layout puts them, moved by
// the painter's translation) to opaque black right in the image the painter
// draws on, where that gives what filling their runs through the painter
// gives: a 32-bit image of its own, nothing clipped, blended or made
// transparent. False when it does not.
bool FillInImage(QPainter& painter, const EncodedSymbol& symbol, const BarcodeLayout& layout)
{
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || painter.hasClipping() || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
            && format != QImage::Format_ARGB32_Premultiplied)
        || !image->isDetached())
        return false;
    const QTransform transform = painter.deviceTransform();
    const QPoint offset(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
    const QRect bounds = image->rect();
    uchar* const bits = image->bits(); // once: each scanLine() call checks for sharing anew
    const qsizetype bytesPerLine = image->bytesPerLine();
    const bool linear = symbol.symbology->shape == SymbolShape::Linear;
    const int module = static_cast<int>(layout.module);
    const int left = static_cast<int>(layout.symbol.left());
    // The symbol's pixels across, within the image.
    const int from = std::max(left + offset.x(), 0);
    const int to = std::min(left + symbol.columns * module + offset.x(), bounds.width());
    if (from >= to)
        return true;
    const auto lineAt = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * bytesPerLine); };
    const std::size_t bytes = static_cast<std::size_t>(to - from) * sizeof(QRgb);
    thread_local std::vector<QRgb> before; // kept from drawing to drawing for its room
    int y = static_cast<int>(layout.symbol.top());
    for (int row = 0; row < symbol.rows(); ++row) {
        const int height = static_cast<int>(
            linear ? layout.symbol.height() / symbol.rows() : symbol.rowModules[row] * layout.rowUnit);
        // The row's lines within the image.
        const int top = std::max(y + offset.y(), 0);
        const int bottom = std::min(y + offset.y() + height, bounds.height()) - 1;
        y += height;
        if (top > bottom)
            continue;
        // The row's first line is filled module by module; a line below that
        // held the same pixels as the first one before takes the first line's
        // pixels in one copy, as it would end up the same; any other is filled
        // on its own.
        const std::uint8_t* dark = symbol.modules.data() + static_cast<std::size_t>(row) * symbol.columns;
        QRgb* const first = lineAt(top);
        before.assign(first + from, first + to);
        FillModuleLine(first, dark, left + offset.x(), module, from, to);
        for (int line = top + 1; line <= bottom; ++line) {
            QRgb* const pixels = lineAt(line);
            if (std::memcmp(pixels + from, before.data(), bytes) == 0)
                std::memcpy(pixels + from, first + from, bytes);
            else
                FillModuleLine(pixels, dark, left + offset.x(), module, from, to);
        }
    }
    return true;
}

void DrawCrossedFrame(QPainter& painter, QSizeF size, bool printer)
{
    const QRectF frame(QPointF(0, 0), size);
    painter.setPen(QPen(printer ? Qt::black : Qt::red, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    painter.drawLine(frame.topLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomLeft());
}

} // namespace

double ModuleMillimetres(const CodebarAttribBlock& record)
{
    const double module = FiniteOr(record.BarWidth, kDefaultModuleMm);
    return module < kMinModuleMm ? kDefaultModuleMm : std::min(module, kMaxModuleMm);
}

namespace {

BarcodeLayout LayOut(const CodebarAttribBlock& record, const EncodedSymbol& symbol, double frameHeight, double sx,
    double sy, bool wholeModules, const LineMeasure* lineMeasure)
{
    BarcodeLayout layout;
    const double moduleMm = ModuleMillimetres(record);
    layout.module = moduleMm * sx;
    layout.rowUnit = moduleMm * sy;
    // The screen keeps the exact module width, so that the symbol is as wide
    // as its frame at every zoom: the modules' edges fall on the nearest
    // pixels, some modules a pixel wider than others. Rounding every module
    // to whole pixels would make the symbol wider or narrower than its frame
    // by up to half a pixel a module.
    if (wholeModules) {
        layout.module = std::max(1.0, std::round(layout.module));
        layout.rowUnit = std::max(1.0, std::round(layout.rowUnit));
    }
    const double symbolWidth = symbol.columns * layout.module;

    double lineHeight = 0, gap = 0;
    QSizeF line;
    if (lineMeasure) {
        const QSizeF lineMm = LineSizeMm(record, *lineMeasure);
        line = QSizeF(lineMm.width() * sx, lineMm.height() * sy);
        lineHeight = line.height();
        gap = LineOffsetMm(record.Ver) * sy;
        layout.fontPixels = EmMillimetres(LinePoints(record)) * sy;
    }
    const bool linear = symbol.symbology->shape == SymbolShape::Linear;
    // A line that overlaps the bars (a negative gap) never makes them taller
    // than the frame.
    const double symbolHeight = linear
        ? std::max(1.0, std::min(std::round(frameHeight), std::round(frameHeight - lineHeight - gap)))
        : symbol.heightModules() * layout.rowUnit;
    const bool above = record.Placement == PLACE_ABOVE;
    const double symbolTop = above && lineHeight > 0 ? std::round(lineHeight + gap) : 0;
    layout.symbol = QRectF(0, std::max(0.0, symbolTop), symbolWidth, symbolHeight);
    if (lineHeight > 0) {
        double x = (symbolWidth - line.width()) / 2;
        if (record.Align == ALIGN_LEFT)
            x = 0;
        else if (record.Align == ALIGN_RIGHT)
            x = symbolWidth - line.width();
        x += LineOffsetMm(record.Hor) * sx;
        const double y = above ? layout.symbol.top() - gap - lineHeight : layout.symbol.bottom() + gap;
        layout.text = QRectF(x, y, line.width(), lineHeight);
    }
    return layout;
}

} // namespace

BarcodeLayout LayOutBarcode(const CodebarAttribBlock& record, const EncodedSymbol& symbol, double frameHeight,
    double sx, double sy, bool wholeModules)
{
    if (!ShowsLine(record, symbol))
        return LayOut(record, symbol, frameHeight, sx, sy, wholeModules, nullptr);
    const LineMeasure line = MeasureLine(record, symbol.readable);
    return LayOut(record, symbol, frameHeight, sx, sy, wholeModules, &line);
}

QSizeF BarcodeFrameMm(const CodebarAttribBlock& record, const EncodedSymbol& symbol, double currentHeightMm)
{
    const double moduleMm = ModuleMillimetres(record);
    const double width = symbol.columns * moduleMm;
    if (symbol.symbology->shape == SymbolShape::Linear)
        return QSizeF(width, currentHeightMm);
    double height = symbol.heightModules() * moduleMm;
    if (ShowsLine(record, symbol))
        height += LineSizeMm(record, MeasureLine(record, symbol.readable)).height()
            + std::max(0.0, LineOffsetMm(record.Ver));
    return QSizeF(width, height);
}

void DrawModules(QPainter& painter, const EncodedSymbol& symbol, const BarcodeLayout& layout)
{
    const QColor ink(Qt::black);
    if (FillsWholePixels(painter, symbol, layout)) {
        if (FillInImage(painter, symbol, layout))
            return;
        const std::vector<QRect> rects = ModuleRects(symbol, layout);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRects(rects.data(), static_cast<int>(rects.size()));
        painter.restore();
        return;
    }
    const bool linear = symbol.symbology->shape == SymbolShape::Linear;
    double y = layout.symbol.top();
    for (int row = 0; row < symbol.rows(); ++row) {
        const double height = linear ? layout.symbol.height() / symbol.rows() : symbol.rowModules[row] * layout.rowUnit;
        ForEachDarkRun(symbol, row, [&](int column, int end) {
            painter.fillRect(
                QRectF(layout.symbol.left() + column * layout.module, y, (end - column) * layout.module, height), ink);
        });
        y += height;
    }
}

void RenderBarcode(QPainter& painter, const CodebarAttribBlock& record, const EncodedSymbol* symbol, QSizeF frameMm,
    double sx, double sy, bool printer)
{
    if (!symbol) {
        DrawCrossedFrame(painter, frameMm, printer);
        return;
    }
    painter.save();
    painter.scale(1 / sx, 1 / sy); // pixels along the frame from here on
    // Put the frame's corner on a whole pixel, also when a quarter turn
    // leaves it on a half one, so that every module covers whole pixels.
    const QTransform world = painter.worldTransform();
    const QPointF corner = world.map(QPointF(0, 0));
    painter.setWorldTransform(
        world * QTransform::fromTranslate(std::round(corner.x()) - corner.x(), std::round(corner.y()) - corner.y()));
    KeptLine* line = ShowsLine(record, *symbol) ? &KeptLineOf(record, symbol->readable, &painter) : nullptr;
    const BarcodeLayout layout
        = LayOut(record, *symbol, std::round(frameMm.height() * sy), sx, sy, printer, line ? &line->measure : nullptr);
    DrawModules(painter, *symbol, layout);
    if (line && !layout.text.isEmpty()) {
        const double unit = layout.fontPixels / kTextReferencePixels;
        painter.translate(layout.text.left(), layout.text.top());
        painter.scale(unit, unit);
        DrawLine(painter, record, symbol->readable, *line);
    }
    painter.restore();
}

} // namespace pellanor::elemiq
