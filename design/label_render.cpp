/*
 * Paints a label view's frame from a snapshot and reuses the kept image where it can. Render
 * compares the snapshot with what m_background and m_layerRevisions remember; if the background
 * matches, ChangedPixels and Scroll work out which pixels are out of date and DrawAgain repaints
 * those under a clip, else DrawWhole starts afresh. Order numbers and the band go onto the
 * returned frame, so the kept image stays free of them. m_base, m_background and m_drawn must
 * describe the same picture, which fixes the order of steps in Render.
 */
#include "design/label_render.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace pellanor {

namespace {

void DrawBackdrop(QPainter& painter, const RenderSnapshot& snapshot)
{
    const QRect fill(QPoint(0, 0), snapshot.clientSize);
    switch (snapshot.backdrop) {
    case ViewBackdrop::PrintTemplate: painter.fillRect(fill, QColor(130, 130, 100)); break;
    case ViewBackdrop::CurrentOfMany:
        painter.fillRect(fill, QColor(200, 100, 50));
        // The inset of 3 must match the one in Scroll, which draws this border again after the
        // kept pixels have moved.
        painter.fillRect(fill.adjusted(3, 3, -3, -3), QColor(100, 100, 100));
        break;
    case ViewBackdrop::Plain: painter.fillRect(fill, QColor(100, 100, 100)); break;
    }
}

void DrawPaper(QPainter& painter, const RenderSnapshot& snapshot)
{
    // Without a pen drawRect fills exactly the rectangle; a pen would add a pixel at the right and
    // bottom.
    painter.setPen(Qt::NoPen);
    for (const PaperArea& area : snapshot.paper) {
        painter.setBrush(area.color);
        // drawRoundedRect wants half the ellipse's width: a radius field of 10 gives corners of 5.
        if (area.radius > 0)
            painter.drawRoundedRect(area.rect, area.radius / 2.0, area.radius / 2.0);
        else
            painter.drawRect(area.rect);
    }
    painter.setBrush(Qt::NoBrush);
    for (elemiq::ComponentHandle layer : snapshot.layers)
        elemiq::QVZ_Draw(layer, &painter, snapshot.pixelsPerMmX, snapshot.pixelsPerMmY);
}

void DrawGrid(QPainter& painter, const RenderSnapshot& snapshot)
{
    const float scale = snapshot.pixelsPerMmX;
    // Written as a negation so that NaN is turned away together with zero and negative scales,
    // before the divisions.
    if (!(scale > 0.0f))
        return;
    // Truncated to whole steps: a label 805 pixels wide at 8 pixels per mm has 100 columns, the
    // last at 792.
    const int columns = static_cast<int>(snapshot.labelRect.width() / scale);
    const int rows = static_cast<int>(snapshot.labelRect.height() / scale);
    painter.setPen(QPen(Qt::black, 0));
    // Each point is computed from its index, so rounding does not add up: at a scale of 2.5 the
    // points lie at 0, 2, 5 and 7.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            painter.drawPoint(static_cast<int>(column * scale), static_cast<int>(row * scale));
    }
}

void DrawOrderNumbers(QPainter& painter, const RenderSnapshot& snapshot)
{
    if (snapshot.orderNumbers.empty())
        return;
    QFont font = painter.font();
    // A pixel size keeps the numbers equally tall at every zoom.
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(kOrderNumberColor);
    const QFontMetrics metrics(font);
    for (const OrderNumber& order : snapshot.orderNumbers) {
        // The number's cell starts at the component's top-left corner.
        painter.drawText(order.position + QPoint(0, metrics.ascent()), QString::number(order.number));
    }
}

} // namespace

namespace {

// Backdrop, paper, layers and grid, the painter left at the label's origin.
void DrawBackground(QPainter& painter, const RenderSnapshot& snapshot)
{
    DrawBackdrop(painter, snapshot);
    // The backdrop is in client pixels and everything after it in label pixels, so the shift has
    // to come between them.
    painter.translate(snapshot.labelOffset);
    DrawPaper(painter, snapshot);
    if (snapshot.showGrid)
        DrawGrid(painter, snapshot);
}

// What is drawn over the components: order numbers and the band.
void DrawOverlays(QImage& frame, const RenderSnapshot& snapshot)
{
    // Opening a painter on the frame would copy the image it shares with the kept one; with
    // nothing to overlay that copy is spared.
    if (snapshot.orderNumbers.empty() && !snapshot.band)
        return;
    QPainter painter(&frame);
    painter.translate(snapshot.labelOffset);
    DrawOrderNumbers(painter, snapshot);
    if (snapshot.band) {
        painter.setPen(QPen(kBandColor, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // A band dragged up or to the left has negative sides until it is normalized.
        painter.drawRect(snapshot.band->normalized());
    }
}

// Moves an image's pixels by `by`; those that come in from beyond its edges
// are left for the caller to draw.
void MovePixels(QImage& image, QPoint by)
{
    // The part of the image that still has a source after the move: 100 pixels wide and moved by
    // 10, columns 10 to 99 are filled from 0 to 89.
    const QRect moved = image.rect() & image.rect().translated(by);
    if (moved.isEmpty() || by.isNull())
        return;
    const int bytesPerPixel = image.depth() / 8;
    const qsizetype bytesPerLine = image.bytesPerLine();
    const auto rowBytes = static_cast<std::size_t>(moved.width() * bytesPerPixel);
    // A frame that still shows the image keeps its pixels: the moved ones go
    // to memory of our own.
    QImage target = image.isDetached() ? QImage() : QImage(image.size(), image.format());
    uchar* const to = target.isNull() ? image.bits() : target.bits();
    const uchar* const from = target.isNull() ? to : image.constBits();
    // Lines are moved in an order that never reads one already overwritten.
    for (int i = 0; i < moved.height(); ++i) {
        // Moving down by 5, row 20 reads row 15, so the rows are filled from the bottom up; moving
        // up they are filled from the top.
        const int y = by.y() > 0 ? moved.bottom() - i : moved.top() + i;
        // In a purely sideways move source and target overlap within one line, which memmove
        // allows and memcpy does not.
        std::memmove(to + y * bytesPerLine + moved.left() * bytesPerPixel,
            from + (y - by.y()) * bytesPerLine + (moved.left() - by.x()) * bytesPerPixel, rowBytes);
    }
    if (!target.isNull())
        image = std::move(target);
}

bool SamePaper(const std::vector<PaperArea>& a, const std::vector<PaperArea>& b)
{
    // The form with both ends also compares the lengths, so lists of different size are unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PaperArea& x, const PaperArea& y) {
        return x.rect == y.rect && x.color == y.color && x.radius == y.radius;
    });
}

// A handle stays the same when its component's content changes, so comparing handles alone would
// miss that; the change counts, in the same order, show it.
std::vector<std::uint64_t> Revisions(const std::vector<elemiq::ComponentHandle>& handles)
{
    std::vector<std::uint64_t> revisions;
    revisions.reserve(handles.size());
    for (elemiq::ComponentHandle handle : handles)
        revisions.push_back(elemiq::QVZ_GetRevision(handle));
    return revisions;
}

} // namespace

// A fresh renderer has no kept image, so this draws the whole frame each time.
QImage RenderLabelFrame(const RenderSnapshot& snapshot)
{
    return LabelFrameRenderer().Render(snapshot);
}

QImage LabelFrameRenderer::Render(const RenderSnapshot& snapshot)
{
    m_componentsDrawn = 0;
    if (snapshot.clientSize.isEmpty()) {
        // Without a kept image SameBackground fails, so the first frame after an empty client area
        // is drawn whole.
        m_base = QImage();
        return {};
    }
    // Read before any drawing: a layer that changes while it is drawn then differs from the
    // remembered count, and the next frame is drawn whole.
    const std::vector<std::uint64_t> layerRevisions = Revisions(snapshot.layers);
    std::optional<QRect> changed;
    std::vector<Drawn> now;
    QRegion scrolledIn;
    if (SameBackground(snapshot, layerRevisions)) {
        // Asked before scrolling, because a changed order leads to DrawWhole and moving the pixels
        // would be wasted.
        changed = ChangedPixels(snapshot, now);
        if (changed && snapshot.labelOffset != m_background.labelOffset)
            scrolledIn = Scroll(snapshot);
    }
    // Only now may the old snapshot go: SameBackground and Scroll both needed its offset.
    // Components are tracked in m_drawn instead, and the overlays are not in the kept image.
    m_background = snapshot;
    m_background.components.clear();
    m_background.orderNumbers.clear();
    m_background.band.reset();
    m_layerRevisions = layerRevisions;
    bool kept = true;
    if (!changed) {
        DrawWhole(snapshot);
    } else {
        // DrawAgain walks m_drawn, so the new list must be in place first.
        m_drawn = std::move(now);
        // The changed rectangle is in label pixels and the scrolled strips in client pixels: with
        // the label at (100, 50), a change at (10, 20) is drawn again at (110, 70).
        const QRegion again = (scrolledIn | changed->translated(snapshot.labelOffset)) & m_base.rect();
        if (!again.isEmpty())
            kept = DrawAgain(snapshot, again);
    }
    // The frame shares the kept image until either is drawn on again.
    QImage frame = m_base;
    DrawOverlays(frame, snapshot);
    // A component that changed while it was drawn may show partly as it was:
    // the next frame is drawn whole (its change asks for one).
    if (!kept)
        m_base = QImage();
    return frame;
}

bool LabelFrameRenderer::SameBackground(
    const RenderSnapshot& snapshot, const std::vector<std::uint64_t>& layerRevisions) const
{
    const RenderSnapshot& kept = m_background;
    const QPoint scrolled = snapshot.labelOffset - kept.labelOffset;
    // A scroll by the full client width or height leaves no pixel to reuse: at a width of 800, a
    // move of 799 still keeps one column, 800 none.
    return !m_base.isNull() && snapshot.clientSize == kept.clientSize
        && std::abs(scrolled.x()) < snapshot.clientSize.width() && std::abs(scrolled.y()) < snapshot.clientSize.height()
        && snapshot.backdrop == kept.backdrop && SamePaper(snapshot.paper, kept.paper)
        && snapshot.labelRect == kept.labelRect && snapshot.pixelsPerMmX == kept.pixelsPerMmX
        && snapshot.pixelsPerMmY == kept.pixelsPerMmY && snapshot.showGrid == kept.showGrid
        && snapshot.layers == kept.layers && layerRevisions == m_layerRevisions;
}

// Matches components with m_drawn by handle and unites the old and new extents of those that
// changed, came or went. An empty rectangle means nothing changed, unlike no result. After an
// early return `now` is incomplete and Render does not use it.
std::optional<QRect> LabelFrameRenderer::ChangedPixels(const RenderSnapshot& snapshot, std::vector<Drawn>& now) const
{
    std::unordered_map<elemiq::ComponentHandle, std::size_t> before;
    before.reserve(m_drawn.size());
    for (std::size_t i = 0; i < m_drawn.size(); ++i)
        before.emplace(m_drawn[i].handle, i);
    std::vector<bool> stays(m_drawn.size(), false);
    QRect changed;
    std::optional<std::size_t> lastKept;
    now.reserve(snapshot.components.size());
    for (elemiq::ComponentHandle handle : snapshot.components) {
        // With A, B, C drawn before and A, C, B now, C has index 2 and B then 1, which is smaller,
        // so all is drawn again. A new component between A and B does no harm. A handle listed
        // twice is caught by stays.
        const auto found = before.find(handle);
        if (found != before.end()) {
            const std::size_t index = found->second;
            // Components kept keep their order, else those that overlap
            // would cover one another the other way round.
            if (stays[index] || (lastKept && index < *lastKept))
                return std::nullopt;
            stays[index] = true;
            lastKept = index;
            const Drawn& drawn = m_drawn[index];
            if (elemiq::QVZ_GetRevision(handle) == drawn.extent.revision) {
                now.push_back(drawn);
                continue;
            }
            // Where the component was must be cleared as well as where it is now, so both extents
            // are added.
            changed |= drawn.extent.pixels;
        }
        const elemiq::DrawExtent extent
            = elemiq::QVZ_GetDrawExtent(handle, snapshot.pixelsPerMmX, snapshot.pixelsPerMmY);
        changed |= extent.pixels;
        now.push_back({ handle, extent });
    }
    // What was not matched has left the label, and its old pixels must be covered.
    for (std::size_t i = 0; i < m_drawn.size(); ++i)
        if (!stays[i])
            changed |= m_drawn[i].extent.pixels;
    return changed;
}

QRegion LabelFrameRenderer::Scroll(const RenderSnapshot& snapshot)
{
    // m_background must still hold the previous frame's offset here.
    const QPoint by = snapshot.labelOffset - m_background.labelOffset;
    const QRect client = m_base.rect();
    const QRect moved = client & client.translated(by);
    MovePixels(m_base, by);
    // In an 800 by 600 client moved up by 40, rows 0 to 559 are kept and rows 560 to 599 are drawn
    // again.
    QRegion again = QRegion(client) - moved;
    // The frame that marks the current label stays at the client's edges.
    if (snapshot.backdrop == ViewBackdrop::CurrentOfMany) {
        // The border moved along with the pixels, so both its displaced copy and its proper place
        // need drawing.
        const QRegion frame = QRegion(client) - client.adjusted(3, 3, -3, -3);
        again |= frame | frame.translated(by);
    }
    return again & client;
}

void LabelFrameRenderer::DrawWhole(const RenderSnapshot& snapshot)
{
    // Every pixel is drawn anew: the kept image's memory serves unless a
    // frame still shows it.
    if (m_base.size() != snapshot.clientSize || !m_base.isDetached())
        m_base = QImage(snapshot.clientSize, QImage::Format_RGB32);
    QPainter painter(&m_base);
    DrawBackground(painter, snapshot);
    const QRegion client(m_base.rect());
    m_drawn.clear();
    m_drawn.reserve(snapshot.components.size());
    for (elemiq::ComponentHandle component : snapshot.components) {
        Drawn drawn { component, elemiq::QVZ_GetDrawExtent(component, snapshot.pixelsPerMmX, snapshot.pixelsPerMmY) };
        // Drawing replaces the extent with the one the engine reports, so the entry is stored
        // afterwards; a component outside the client keeps its measured extent.
        DrawIfShown(painter, snapshot, client, drawn);
        m_drawn.push_back(drawn);
    }
}

bool LabelFrameRenderer::DrawAgain(const RenderSnapshot& snapshot, const QRegion& clientPixels)
{
    QPainter painter(&m_base);
    // Set before DrawBackground shifts the painter, since the region is in client pixels.
    painter.setClipRegion(clientPixels);
    DrawBackground(painter, snapshot);
    bool kept = true;
    for (const Drawn& drawn : m_drawn) {
        // A copy, so m_drawn keeps the extents from which the region was worked out.
        Drawn now = drawn;
        // The call stands before the && so that the remaining components are still drawn after one
        // has changed.
        kept = DrawIfShown(painter, snapshot, clientPixels, now) && kept;
    }
    return kept;
}

bool LabelFrameRenderer::DrawIfShown(
    QPainter& painter, const RenderSnapshot& snapshot, const QRegion& clientPixels, Drawn& drawn)
{
    // A component out of reach counts as unchanged, since none of its pixels are needed.
    if (!clientPixels.intersects(drawn.extent.pixels.translated(snapshot.labelOffset)))
        return true;
    const std::uint64_t expected = drawn.extent.revision;
    drawn.extent = elemiq::QVZ_DrawTracked(drawn.handle, &painter, snapshot.pixelsPerMmX, snapshot.pixelsPerMmY);
    ++m_componentsDrawn;
    return drawn.extent.revision == expected;
}

} // namespace pellanor
