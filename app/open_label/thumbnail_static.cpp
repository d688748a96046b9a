/*
 * Shows label previews as a scrolling grid that can be hovered, selected and double-clicked.
 * LoadItems decodes the pictures and resets selection and scrolling; the free functions compute
 * the grid, the scroll range and the picture's place from plain numbers. Painting also records
 * where each visible item was drawn, and the mouse handlers test against those rectangles, so hits
 * follow the last paint. The scroll bar's value is the one vertical offset, and a change of it
 * repaints.
 */
#include "app/open_label/thumbnail_static.h"

#include "app/open_label/caption_font.h"
#include "app/open_label/template_library.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

const QColor kSelectedFill(150, 200, 100);
const QColor kNormalFill(100, 100, 100);
constexpr int kCaptionFontPixels = 16;

// Raised or sunken: light on the top and left, dark on the bottom and right,
// or the other way round.
void DrawEdge(QPainter& painter, const QRect& r, bool sunken)
{
    const QColor light(255, 255, 255);
    const QColor dark(64, 64, 64);
    const QColor& topLeft = sunken ? dark : light;
    const QColor& bottomRight = sunken ? light : dark;
    painter.setPen(topLeft);
    painter.drawLine(r.left(), r.top(), r.right(), r.top());
    painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
    // Drawn second, so the corners shared by both colours take the bottom and right one.
    painter.setPen(bottomRight);
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

} // namespace

ThumbnailGrid ThumbnailGridFor(int areaWidth)
{
    ThumbnailGrid grid;
    // A row has one gap more than it has columns, since there is a gap at both ends. A very narrow
    // area gives width 0, not a negative one.
    grid.itemWidth = std::max(0, (areaWidth - (kThumbnailColumns + 1) * kThumbnailGap) / kThumbnailColumns);
    grid.itemHeight = grid.itemWidth + kThumbnailCaptionHeight;
    return grid;
}

QPoint ThumbnailPosition(int index, const ThumbnailGrid& grid, int offset)
{
    const int column = index % kThumbnailColumns;
    const int row = index / kThumbnailColumns;
    // Columns start after a gap, but the first row starts at the top edge when offset is 0.
    return QPoint(
        kThumbnailGap + column * (grid.itemWidth + kThumbnailGap), -offset + row * (grid.itemHeight + kThumbnailGap));
}

int ThumbnailScrollMaximum(int count, const ThumbnailGrid& grid, int areaHeight)
{
    const qint64 total = qint64(count / kThumbnailColumns + 1) * (grid.itemHeight + kThumbnailGap);
    // Content shorter than the area gives 0, which leaves nothing to scroll.
    return int(std::clamp<qint64>(total - areaHeight, 0, INT_MAX));
}

int ThumbnailScrollTarget(
    QAbstractSlider::SliderAction action, int position, int requested, int maximum, int itemHeight)
{
    // A step down that reaches the maximum stops one short of it. With maximum 300 and item height
    // 180, a single step from 250 aims at 310 and gives 299; from 100 it gives 160. With maximum 0
    // the result is 0.
    const auto down = [maximum](int target) { return target >= maximum ? std::max(0, maximum - 1) : target; };
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return std::max(0, position - itemHeight / 3);
    case QAbstractSlider::SliderSingleStepAdd: return down(position + itemHeight / 3);
    case QAbstractSlider::SliderPageStepSub: return std::max(0, position - itemHeight);
    case QAbstractSlider::SliderPageStepAdd: return down(position + itemHeight);
    // Dragging and jumps to either end keep the position Qt has already worked out.
    default: return requested;
    }
}

// A landscape picture takes the item's width less 20, a portrait or square one its height less 52;
// the other side follows the picture's shape. In an item 200 wide, a 400 x 100 picture becomes 180
// x 45, 10 pixels from the left edge. It is centred down in the space above the caption.
QRect ThumbnailPictureRect(const QRect& item, QSize picture)
{
    const int W = item.width();
    const int H = item.height();
    const qint64 iw = picture.width();
    const qint64 ih = picture.height();
    if (iw <= 0 || ih <= 0)
        return {};
    int dw;
    int dh;
    if (ih < iw) {
        dw = W - 20;
        dh = int(dw * ih / iw);
    } else {
        dh = H - 52;
        dw = int(dh * iw / ih);
    }
    return QRect(item.x() + (W - dw) / 2, item.y() + (H - kThumbnailCaptionHeight - dh) / 2, dw, dh);
}

CThumbnailStatic::CThumbnailStatic(QWidget* parent) : QWidget(parent), m_scroll(new QScrollBar(Qt::Vertical, this))
{
    m_scroll->setObjectName(QStringLiteral("idc_1000"));
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // show.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Qt emits this after setting the slider position but before changing the value. value() is
    // therefore still the old position, and the position set here is the one that takes effect.
    connect(m_scroll, &QScrollBar::actionTriggered, this, [this](int action) {
        m_scroll->setSliderPosition(ThumbnailScrollTarget(QAbstractSlider::SliderAction(action), m_scroll->value(),
            m_scroll->sliderPosition(), m_scroll->maximum(), Grid().itemHeight));
    });
    connect(m_scroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

QRect CThumbnailStatic::Area() const
{
    return QRect(0, 0, std::max(0, width() - kThumbnailScrollBarWidth), height());
}

ThumbnailGrid CThumbnailStatic::Grid() const
{
    return ThumbnailGridFor(Area().width());
}

void CThumbnailStatic::LoadItems(const std::vector<TemplateEntry>& entries)
{
    m_items.clear();
    m_items.reserve(entries.size());
    for (const TemplateEntry& entry : entries) {
        Item item;
        item.id = entry.id;
        // Bytes that cannot be decoded give a null image; the item stays in the grid with its box
        // and caption.
        item.image = QImage::fromData(entry.picture);
        item.name = entry.name;
        item.sizeText = entry.sizeText;
        m_items.push_back(std::move(item));
    }
    // Ids start again with each list, so an old selection could point at a different file.
    m_selectedId = -1;
    UpdateLayout();
    m_scroll->setValue(0);
    // Needed even after setValue, which signals nothing when the bar already stood at 0.
    update();
}

void CThumbnailStatic::UpdateLayout()
{
    m_scroll->setGeometry(width() - kThumbnailScrollBarWidth, 0, kThumbnailScrollBarWidth, height());
    const ThumbnailGrid grid = Grid();
    // Depends on the current width, because the grid's item size does. Setting the range also
    // pulls the value back inside it when the content shrinks.
    m_scroll->setRange(0, ThumbnailScrollMaximum(int(m_items.size()), grid, Area().height()));
    m_scroll->setSingleStep(std::max(1, grid.itemHeight / 3));
    m_scroll->setPageStep(std::max(1, grid.itemHeight));
}

void CThumbnailStatic::resizeEvent(QResizeEvent*)
{
    UpdateLayout();
}

void CThumbnailStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = Area();
    painter.fillRect(area, Qt::white);
    const ThumbnailGrid grid = Grid();
    const int offset = m_scroll->value();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const QPoint at = ThumbnailPosition(int(i), grid, offset);
        if (at.y() > -grid.itemHeight && at.y() < area.bottom())
            DrawItem(painter, m_items[i], at, grid);
        else
            m_items[i].hit = QRect();
    }
}

void CThumbnailStatic::DrawItem(QPainter& painter, Item& item, QPoint at, const ThumbnailGrid& grid)
{
    // The selected item is drawn one pixel up and to the left, and its hit rectangle moves with
    // it.
    if (item.selected)
        at -= QPoint(1, 1);
    const QRect box(at, QSize(grid.itemWidth, grid.itemHeight));
    painter.fillRect(box, item.selected ? kSelectedFill : kNormalFill);

    const QRect picture = ThumbnailPictureRect(box, item.image.size());
    // Empty for a null image and for an item too small for the insets.
    if (!picture.isEmpty()) {
        // The scaled copy is kept between paints and remade only when the size changes.
        // IgnoreAspectRatio gives exactly the size asked for, so this test holds on the next
        // paint.
        if (item.scaled.size() != picture.size())
            item.scaled = item.image.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(picture.topLeft(), item.scaled);
    }

    painter.setFont(CaptionFont(kCaptionFontPixels));
    painter.setPen(Qt::white);
    const int lineHeight = kCaptionFontPixels;
    // The two lines end above the item's edge, which takes its last row.
    const int captionBottom = box.bottom() - 1;
    const QRect sizeLine(box.left(), captionBottom + 1 - kThumbnailCaptionHeight, box.width(), lineHeight);
    const QRect nameLine(box.left(), captionBottom + 1 - lineHeight, box.width(), lineHeight);
    painter.drawText(sizeLine, Qt::AlignHCenter | Qt::AlignTop, item.sizeText);
    painter.drawText(nameLine, Qt::AlignHCenter | Qt::AlignTop,
        painter.fontMetrics().elidedText(item.name, Qt::ElideMiddle, box.width()));

    // Drawn after the picture and captions so that they cannot cover the edge.
    DrawEdge(painter, box, item.hovered);
    item.hit = box;
}

// The pointer leads into m_items and is valid only until the list is next loaded.
CThumbnailStatic::Item* CThumbnailStatic::ItemAt(QPoint point)
{
    for (Item& item : m_items)
        if (!item.hit.isEmpty() && item.hit.contains(point))
            return &item;
    return nullptr;
}

void CThumbnailStatic::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Item* hit = ItemAt(event->position().toPoint());
    // A click beside every thumbnail selects none, so Open then does nothing.
    m_selectedId = hit ? hit->id : -1;
    // Compared by address; with no hit the pointer is null and every item is deselected.
    for (Item& item : m_items)
        item.selected = &item == hit;
    update();
}

void CThumbnailStatic::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const Item* hit = ItemAt(event->position().toPoint()))
        emit itemDoubleClicked(hit->id);
}

void CThumbnailStatic::mouseMoveEvent(QMouseEvent* event)
{
    const Item* hit = ItemAt(event->position().toPoint());
    bool changed = false;
    for (Item& item : m_items) {
        const bool hovered = &item == hit;
        changed |= item.hovered != hovered;
        item.hovered = hovered;
    }
    // Moves within the same item cause no repaint.
    if (changed)
        update();
}

void CThumbnailStatic::wheelEvent(QWheelEvent* event)
{
    // Passes the wheel on to the bar, so it scrolls with the pointer over the thumbnails too.
    QApplication::sendEvent(m_scroll, event);
}
