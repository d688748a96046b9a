/*
 * Computes ruler ticks and numbers in free functions and paints them in a widget that caches the
 * result. A change of orientation, scale, origin or size empties m_rulerImage; the next paint
 * rebuilds it through RulerImage and DrawTicks, which take the step from RulerStep and the marks
 * from RulerTicks. The mouse marker is laid over a copy at each paint and leaves the cache alone.
 * A plain filled tip panel stands beside the ruler.
 */
#include "design/ruler_view.h"

#include "typeshelf/typeshelf.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellanor {

namespace {

const QColor kRulerColor(200, 200, 200);
const QColor kTickColor(100, 0, 255);
const QColor kNumberColor(32, 32, 32);
const QColor kEdgeColor(250, 250, 250);
constexpr int kEdgeLength = 3000;
// Backward ticks stop once they pass this far beyond the ruler's start.
constexpr int kBackwardLimit = -100;

bool UsableScale(float pixelsPerMm)
{
    return std::isfinite(pixelsPerMm) && pixelsPerMm > 0.0f;
}

// Returns where a tick starts, so a smaller result means a longer tick: with across 20, a full
// tick starts at 0, a half tick at 10 and the rest at 15, leaving 5 pixels.
int Depth(int k, int fullEvery, int halfEvery, int across)
{
    if (k % fullEvery == 0)
        return 0;
    if (k % halfEvery == 0)
        return across / 2;
    return across * 9 / 12;
}

// The least space between a number moved to the left edge and the next
// one: a digit, so that the two read apart.
int EdgeGap(const QFontMetrics& numberMetrics)
{
    return numberMetrics.horizontalAdvance(QLatin1Char('0'));
}

} // namespace

std::optional<int> RulerStep(int textWidth, float pixelsPerMm)
{
    if (!UsableScale(pixelsPerMm))
        return std::nullopt;
    // Takes 1.8 text widths in millimetres and goes up to the next multiple of ten. A text of 40
    // pixels at 4 pixels per millimetre gives 18, then 28 / 10 truncated to 2, so a step of 20,
    // which is 80 pixels.
    const double step = 10.0 * std::trunc((textWidth / static_cast<double>(pixelsPerMm) * 1.8 + 10.0) / 10.0);
    // A scale so small that no number would fit gives no ruler.
    if (!(step >= 10.0) || step > 1.0e8)
        return std::nullopt;
    // The upper bound above keeps this cast, and the doubled step in RulerTicks, within int.
    return static_cast<int>(step);
}

std::vector<RulerTick> RulerTicks(bool vertical, int origin, int length, int across, float pixelsPerMm, int step)
{
    std::vector<RulerTick> ticks;
    if (!UsableScale(pixelsPerMm) || step < 10 || length <= 0)
        return ticks;
    const int tickMm = step / 10;
    const double tickPixels = static_cast<double>(tickMm) * pixelsPerMm;
    // Ticks before the ruler's start or after its end are not walked through.
    const auto skipped = [&](double pixels) {
        // The whole ticks that fit in the distance, in millimetres. With origin -250, 4 pixels per
        // millimetre and step 20, a tick takes 8 pixels, so 31 ticks or 62 mm are passed over and
        // the first one lands at -2.
        return pixels > 0 ? static_cast<long long>(std::floor(pixels / tickPixels)) * tickMm : 0LL;
    };
    if (skipped(-static_cast<double>(origin)) > INT32_MAX / 2
        || skipped(static_cast<double>(origin) - length) > INT32_MAX / 2)
        return ticks;
    // Forward from zero, until one tick past the end.
    for (int k = static_cast<int>(skipped(-static_cast<double>(origin)));; k += tickMm) {
        const double pos = origin + k * static_cast<double>(pixelsPerMm);
        if (pos > INT32_MAX / 2)
            break;
        const int depth = Depth(k, step, step / 2, across);
        ticks.push_back({ static_cast<int>(pos), depth, depth == 0 ? std::optional<int>(k) : std::nullopt });
        // Tested after the push, since on a horizontal ruler the number of a tick past the end is
        // written to its left and can still reach into view.
        if (!(pos < length))
            break;
    }
    // Backward from zero, until one tick before the start.
    const int fullEvery = vertical ? 2 * step : step;
    const int halfEvery = vertical ? step : step / 2;
    // Zero belongs to the forward loop, so this one begins a tick further on. With origin 500,
    // length 300, 4 pixels per millimetre and step 20, 50 mm are skipped and tick 52 lands at 292.
    for (int k = static_cast<int>(std::max(skipped(static_cast<double>(origin) - length), 0LL)) + tickMm;;
         k += tickMm) {
        // Looking at the tick before lets the one that crosses the start through and then ends the
        // loop; with zero at or before the start there are no backward ticks.
        const double previous = origin - (k - tickMm) * static_cast<double>(pixelsPerMm);
        if (!(previous > 0 && previous > kBackwardLimit))
            break;
        const double pos = origin - k * static_cast<double>(pixelsPerMm);
        // Numbers follow step, not fullEvery: on a vertical ruler with step 20, -20 stands at a
        // half tick and -40 at a full one.
        ticks.push_back({ static_cast<int>(pos), Depth(k, fullEvery, halfEvery, across),
            k % step == 0 ? std::optional<int>(-k) : std::nullopt });
    }
    return ticks;
}

std::vector<RulerNumber> HorizontalRulerNumbers(
    const std::vector<RulerTick>& ticks, const std::function<int(int value)>& widthOf, int gap)
{
    // RulerTicks lists the ticks away from zero in both directions, so the numbers need sorting
    // before neighbours can be compared.
    std::vector<RulerNumber> numbers;
    for (const RulerTick& tick : ticks) {
        if (!tick.number)
            continue;
        const int width = widthOf(*tick.number);
        numbers.push_back({ *tick.number, tick.position - width, width });
    }
    // In the order of their ticks along the ruler.
    std::sort(numbers.begin(), numbers.end(),
        [](const RulerNumber& a, const RulerNumber& b) { return a.left + a.width < b.left + b.width; });
    std::vector<RulerNumber> placed;
    for (size_t i = 0; i < numbers.size(); ++i) {
        RulerNumber number = numbers[i];
        if (number.left < 0) {
            number.left = 0;
            // A number 24 wide with gap 8 is dropped unless the next starts at 32 or later. The
            // next one's left is still unmoved here, so when both cross the edge the first goes.
            if (i + 1 < numbers.size() && number.width + gap > numbers[i + 1].left)
                continue;
        }
        placed.push_back(number);
    }
    return placed;
}

CRulerView::CRulerView(QWidget* parent) : QWidget(parent)
{
    // Qt then does not clear the background, so paintEvent has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_faceName = QString::fromUtf16(Font_GetMichromaFont());
}

CRulerView* CRulerView::CreateObject(QWidget* parent)
{
    return new CRulerView(parent);
}

QSize CRulerView::sizeHint() const
{
    return m_vertical ? QSize(20, 200) : QSize(200, 20);
}

void CRulerView::SetOrientation(int vertical)
{
    m_vertical = vertical;
    Invalidate();
}

void CRulerView::SetScale(float pixelsPerMmX, float pixelsPerMmY)
{
    m_scaleX = pixelsPerMmX;
    m_scaleY = pixelsPerMmY;
    Invalidate();
}

void CRulerView::SetOrigin(int x, int y)
{
    // Only the coordinate along the ruler moves its ticks; a shift across it alone keeps the
    // cached image.
    if (m_vertical ? y == m_originY : x == m_originX)
        return;
    m_originX = x;
    m_originY = y;
    Invalidate();
}

void CRulerView::SetMarker(int x, int y)
{
    m_mouseX = x;
    m_mouseY = y;
    // No Invalidate here: the ticks are unchanged, so a mouse move costs a copy and one line.
    update();
}

void CRulerView::Invalidate()
{
    m_rulerImage = QImage();
    update();
}

std::optional<int> CRulerView::Step() const
{
    // The step is measured in the widget's own font, the numbers are drawn
    // in the ruler face.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(QString::number(99999));
    // The vertical ruler takes its step from the horizontal scale too, while Ticks spaces its
    // ticks by m_scaleY.
    return RulerStep(textWidth, m_scaleX);
}

QFont CRulerView::NumberFont() const
{
    QFont numberFont(m_faceName.isEmpty() ? font().family() : m_faceName);
    numberFont.setPixelSize(14);
    numberFont.setWeight(QFont::Normal);
    return numberFont;
}

std::vector<RulerTick> CRulerView::Ticks(QSize size) const
{
    const std::optional<int> step = Step();
    if (!step)
        return {};
    const bool vertical = m_vertical != 0;
    const int length = vertical ? size.height() : size.width();
    const int across = vertical ? size.width() : size.height();
    return RulerTicks(
        vertical, vertical ? m_originY : m_originX, length, across, vertical ? m_scaleY : m_scaleX, *step);
}

std::vector<RulerNumber> CRulerView::Numbers() const
{
    if (m_vertical)
        return {};
    const QFontMetrics numberMetrics(NumberFont());
    return HorizontalRulerNumbers(
        Ticks(size()), [&](int value) { return numberMetrics.horizontalAdvance(QString::number(value)); },
        EdgeGap(numberMetrics));
}

void CRulerView::DrawTicks(QImage& image) const
{
    const bool vertical = m_vertical != 0;
    const int across = vertical ? image.width() : image.height();
    const std::vector<RulerTick> ticks = Ticks(image.size());
    QPainter painter(&image);
    const QFont numberFont = NumberFont();
    const QFontMetrics numberMetrics(numberFont);
    painter.setFont(numberFont);
    for (const RulerTick& tick : ticks) {
        painter.setPen(kTickColor);
        if (vertical)
            painter.drawLine(tick.depth, tick.position, across, tick.position);
        else
            painter.drawLine(tick.position, tick.depth, tick.position, across);
        if (!vertical || !tick.number)
            continue;
        // Running upwards, ending at the tick.
        const QString text = QString::number(*tick.number);
        painter.setPen(kNumberColor);
        painter.save();
        // For a tick at 100 and a text 30 wide the origin moves to y 130; after the turn x runs up
        // the ruler, so the text covers 130 to 100.
        painter.translate(0, tick.position + numberMetrics.horizontalAdvance(text));
        painter.rotate(-90);
        painter.drawText(0, numberMetrics.ascent(), text);
        painter.restore();
    }
    if (!vertical) {
        painter.setPen(kNumberColor);
        const auto widthOf = [&](int value) { return numberMetrics.horizontalAdvance(QString::number(value)); };
        for (const RulerNumber& number : HorizontalRulerNumbers(ticks, widthOf, EdgeGap(numberMetrics)))
            painter.drawText(number.left, numberMetrics.ascent(), QString::number(number.value));
    }
    painter.setPen(kEdgeColor);
    if (vertical)
        painter.drawLine(image.width() - 1, 0, image.width() - 1, kEdgeLength);
    else
        painter.drawLine(0, image.height() - 1, kEdgeLength, image.height() - 1);
}

QImage CRulerView::RulerImage()
{
    // An empty widget keeps a null image, which RenderImage hands on without painting.
    if (m_rulerImage.isNull() && !size().isEmpty()) {
        m_rulerImage = QImage(size(), QImage::Format_RGB32);
        m_rulerImage.fill(kRulerColor);
        DrawTicks(m_rulerImage);
    }
    return m_rulerImage;
}

QImage CRulerView::RenderImage()
{
    QImage image = RulerImage().copy();
    if (image.isNull())
        return image;
    QPainter painter(&image);
    // The marker inverts what lies under it.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    // The mode reads only the pixels beneath, so the pen colour has no effect: ruler grey 200
    // turns into 55.
    painter.setPen(QPen(Qt::black, 1));
    if (m_vertical)
        painter.drawLine(0, m_mouseY, image.width() - 1, m_mouseY);
    else
        painter.drawLine(m_mouseX, 0, m_mouseX, image.height() - 1);
    return image;
}

void CRulerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, RenderImage());
}

void CRulerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Invalidate();
}

void CRulerView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    SetMarker(point.x(), point.y());
    QWidget::mouseMoveEvent(event);
}

CTipsView::CTipsView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A child hidden explicitly stays hidden when its parent is shown.
    hide();
}

CTipsView* CTipsView::CreateObject(QWidget* parent)
{
    return new CTipsView(parent);
}

void CTipsView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(100, 100, 100));
}

} // namespace pellanor
