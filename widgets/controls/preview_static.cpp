/*
 * Works out where a label sheet, its cells and its margins fall in a control of a given size, and
 * paints them. computePreviewGeometry does the arithmetic without touching a widget; DrawPreview
 * paints its result into an image buffer, and paintEvent copies that buffer to the screen.
 * CreateBuffer has to run before anything but the plain background appears, and again after a
 * resize, because nothing else here changes the buffer's size. The geometry is computed anew on
 * every paint, so a changed page record needs only a repaint.
 */
#include "widgets/controls/preview_static.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int kSheetInset = 20;
constexpr float kMinimumCellPitch = 2.0f;
const QColor kBackground(128, 128, 123);

bool Finite(float value)
{
    return std::isfinite(value);
}

// A rectangle from its four edges.
QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

int Truncate(float value)
{
    // Values far outside the control are held within int's reach.
    constexpr float kLimit = 1.0e9f;
    // The limit comes before the cast because converting a float outside int's range is undefined.
    // The cast drops the fraction towards zero: 12.9 gives 12.
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

// Fits the inset rectangle to the sheet's proportions, centred.
QRect FitSheet(QRect area, float pageRatio)
{
    // With an area from 20,20 to 180,120 the ratio is 160 / 100 = 1.6. A page ratio of 0.5 is
    // narrower, so d = (160 - 50) / 2 = 55 and the sheet runs from 75 to 125 at full height. The
    // caller makes sure that neither side nor the page ratio is zero.
    int left = area.left(), top = area.top(), right = area.right(), bottom = area.bottom();
    const float width = static_cast<float>(right - left);
    const float height = static_cast<float>(bottom - top);
    const float rectRatio = width / height;
    if (pageRatio < rectRatio) {
        const float d = (width - height * pageRatio) / 2;
        left = Truncate(left + d);
        right = Truncate(right - d);
    } else {
        const float d = (height - width / pageRatio) / 2;
        top = Truncate(top + d);
        bottom = Truncate(bottom - d);
    }
    return Edges(left, top, right, bottom);
}

void AddCells(const pellanor::PageAttribBlock& page, PreviewGeometry& geometry)
{
    const float t = geometry.scale;
    const QRect& sheet = geometry.sheet;
    // Without a usable grid the cell list stays empty, and the sheet is still drawn.
    if (page.Rows <= 0 || page.Cols <= 0 || !Finite(page.PageSizeWidth) || !Finite(page.PageSizeHeight)
        || !Finite(page.ColsSpace) || !Finite(page.RowsSpace) || !Finite(page.LeftDis) || !Finite(page.TopDis))
        return;
    const float pitchX = t * (page.PageSizeWidth + page.ColsSpace);
    const float pitchY = t * (page.PageSizeHeight + page.RowsSpace);
    const float originX = sheet.left() + t * page.LeftDis;
    const float originY = sheet.top() + t * page.TopDis;
    auto cell = [&](long long i, long long j) {
        // Each edge is computed from the origin, so truncation errors do not add up along a row.
        // With scale 2, cell width 30 and gap 5, column 0 runs from 0 to 60 and column 1 from 70
        // to 130, relative to the origin.
        return Edges(Truncate(originX + t * j * (page.PageSizeWidth + page.ColsSpace)),
            Truncate(originY + t * i * (page.PageSizeHeight + page.RowsSpace)),
            Truncate(originX + t * (j + 1) * (page.PageSizeWidth + page.ColsSpace) - t * page.ColsSpace),
            Truncate(originY + t * (i + 1) * (page.PageSizeHeight + page.RowsSpace) - t * page.RowsSpace));
    };
    // This branch also takes zero and negative pitches, so the divisions below always have a
    // divisor of at least 2.
    if (pitchX < kMinimumCellPitch || pitchY < kMinimumCellPitch) {
        // Cells too small to tell apart (or overlapping): the grid as one block.
        const QRect first = cell(0, 0);
        const QRect last = cell(page.Rows - 1, page.Cols - 1);
        // With a negative pitch the last cell lies left of or above the first, hence the minimum
        // and maximum of both.
        const QRect block = Edges(std::min(first.left(), last.left()), std::min(first.top(), last.top()),
            std::max(first.right(), last.right()), std::max(first.bottom(), last.bottom()));
        geometry.cellsAsBlock = true;
        geometry.cells.push_back(block.intersected(sheet.adjusted(0, 0, 1, 1)));
        return;
    }
    // Only the cells that can reach the sheet: the loops end at its far edge.
    const long long rows
        = std::min<long long>(page.Rows, static_cast<long long>((sheet.bottom() - originY) / pitchY) + 2);
    // The 2 makes up for the truncated quotient and leaves one spare. With 150 pixels to the far
    // edge and a pitch of 70 the quotient is 2, so columns 0 to 3 are tried; column 3 starts at
    // 210 and the test below drops it.
    const long long cols
        = std::min<long long>(page.Cols, static_cast<long long>((sheet.right() - originX) / pitchX) + 2);
    for (long long i = 0; i < rows; ++i) {
        for (long long j = 0; j < cols; ++j) {
            const QRect rect = cell(i, j);
            if (rect.intersects(sheet.adjusted(0, 0, 1, 1)))
                geometry.cells.push_back(rect);
        }
    }
}

} // namespace

PreviewGeometry computePreviewGeometry(const pellanor::PageAttribBlock& page, QSize size)
{
    PreviewGeometry geometry;
    const float sheetWidth = page.LabelSizeWidth;
    const float sheetHeight = page.LabelSizeHeight;
    const QRect area = Edges(kSheetInset, kSheetInset, size.width() - kSheetInset, size.height() - kSheetInset);
    // FitSheet divides by the area's height and by the page ratio, so a control too small for the
    // insets stops here as well.
    if (!Finite(sheetWidth) || !Finite(sheetHeight) || sheetWidth <= 0 || sheetHeight <= 0
        || area.right() <= area.left() || area.bottom() <= area.top())
        return geometry;
    geometry.hasSheet = true;
    geometry.sheet = FitSheet(area, sheetWidth / sheetHeight);
    // Taken from the sheet's truncated width, so the cells fit the sheet as drawn. AddCells reads
    // both sheet and scale and must come after them.
    geometry.scale = static_cast<float>(geometry.sheet.right() - geometry.sheet.left()) / sheetWidth;
    AddCells(page, geometry);
    const float t = geometry.scale;
    const QRect& sheet = geometry.sheet;
    // When a margin is not finite, printable stays a null rectangle and DrawPreview leaves it out.
    if (Finite(page.LeftDis) && Finite(page.TopDis) && Finite(page.RightDis) && Finite(page.BottomDis)) {
        geometry.printable = Edges(Truncate(sheet.left() + t * page.LeftDis), Truncate(sheet.top() + t * page.TopDis),
            Truncate(sheet.right() - t * page.RightDis), Truncate(sheet.bottom() - t * page.BottomDis));
    }
    return geometry;
}

CPreviewStatic::CPreviewStatic(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the control before a paint, so paintEvent has to cover the area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPreviewStatic::CreateBuffer()
{
    // A new image holds undefined pixels; DrawPreview fills it before drawing. A control of size
    // zero gives a null image.
    m_buffer = QImage(size(), QImage::Format_RGB32);
}

namespace {

void DrawOutline(QPainter& painter, const QRect& r)
{
    // The first corner is repeated to close the line. A polyline passes through right() and
    // bottom() themselves, where drawRect would put those edges one pixel further out.
    const QPoint corners[] = { { r.left(), r.top() }, { r.right(), r.top() }, { r.right(), r.bottom() },
        { r.left(), r.bottom() }, { r.left(), r.top() } };
    painter.drawPolyline(corners, 5);
}

} // namespace

const QImage& CPreviewStatic::DrawPreview()
{
    if (m_buffer.isNull())
        return m_buffer;
    m_buffer.fill(kBackground);
    if (!m_page)
        return m_buffer;
    const PreviewGeometry geometry = computePreviewGeometry(*m_page, m_buffer.size());
    if (!geometry.hasSheet)
        return m_buffer;
    QPainter painter(&m_buffer);
    painter.fillRect(geometry.sheet.adjusted(0, 0, 1, 1), Qt::white);
    painter.setPen(QPen(Qt::black, 0));
    DrawOutline(painter, geometry.sheet);
    painter.setPen(QPen(QColor(0, 0, 255), 0));
    for (const QRect& cell : geometry.cells) {
        if (geometry.cellsAsBlock)
            painter.fillRect(cell, QColor(0, 0, 255));
        else {
            painter.fillRect(cell.adjusted(0, 0, 1, 1), Qt::white);
            DrawOutline(painter, cell);
        }
    }
    // Drawn last, so that the white fill of the cells does not cover the dotted line.
    if (!geometry.printable.isNull()) {
        painter.setPen(QPen(QColor(255, 0, 0), 0, Qt::DotLine));
        DrawOutline(painter, geometry.printable);
    }
    return m_buffer;
}

void CPreviewStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_buffer.isNull()) {
        painter.fillRect(rect(), kBackground);
        return;
    }
    painter.drawImage(0, 0, DrawPreview());
}
