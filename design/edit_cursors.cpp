/*
 * Picks mouse cursors for the label view from constant tables, without keeping any state. For a
 * handle, the component kind and handle number select a row of four arrows and the turning angle
 * selects the entry in it, so the arrow turns with the component. For a tool mode, a linear search
 * finds the picture to load from the resources.
 */
#include "design/edit_cursors.h"

#include "design/label_view.h"
#include "platform/elemiq/elemiq.h"

#include <QHash>
#include <QPixmap>

namespace pellanor {

namespace {

bool BoxLike(int kind)
{
    return kind == KIND_TEXT || kind == KIND_CODEBAR || kind == KIND_PICTURE || kind == KIND_BOX
        || kind == KIND_ELLIPSE;
}

// The arrows per band A to D.
using BandArrows = Qt::CursorShape[4];
// Each of the four rows runs through the arrow directions in the same cyclic order as the angle
// grows; they differ only in where they start. The index is the result of HandleAngleBand.
constexpr BandArrows kVerticalFirst
    = { Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::SizeBDiagCursor };
constexpr BandArrows kHorizontalFirst
    = { Qt::SizeHorCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor };
constexpr BandArrows kRisingFirst = { Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor };
constexpr BandArrows kFallingFirst = { Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor };

const BandArrows* ArrowsOf(int kind, int handle)
{
    if (BoxLike(kind)) {
        switch (handle) {
        case 1:
        case 5: return &kVerticalFirst;
        case 3:
        case 7: return &kHorizontalFirst;
        case 6: return &kRisingFirst;
        case 4: return &kFallingFirst;
        default: return nullptr;
        }
    }
    if (kind == KIND_LINE) {
        if (handle == 1 || handle == 3)
            return &kHorizontalFirst;
        if (handle == 0 || handle == 2)
            return &kVerticalFirst;
    }
    return nullptr;
}

// The resource names of our cursors and their hot spots.
struct CursorPicture {
    int toolMode;
    const char* resource;
    QPoint hotSpot;
};
constexpr CursorPicture kCursorPictures[] = {
    { kToolText, ":/cursors/346.png", { 7, 7 } },
    { kToolLine, ":/cursors/347.png", { 7, 7 } },
    { kToolBox, ":/cursors/348.png", { 7, 7 } },
    { kToolEllipse, ":/cursors/349.png", { 7, 7 } },
    { kToolBarcode, ":/cursors/350.png", { 7, 7 } },
    { kToolPicture, ":/cursors/352.png", { 7, 7 } },
    { kToolRfid, ":/cursors/467.png", { 7, 7 } },
    { kToolOverRotation, ":/cursors/465.png", { 15, 15 } },
    { kToolZoomRect, ":/cursors/417.png", { 12, 12 } },
};

} // namespace

int HandleAngleBand(int angleDegrees)
{
    int a = angleDegrees % 360;
    // The remainder keeps the sign of the angle, so -45 has to become 315, which falls through to
    // band 3.
    if (a < 0)
        a += 360;
    if (a < 30 || a > 330 || (a >= 150 && a <= 209))
        return 0;
    if ((a >= 30 && a <= 59) || (a >= 210 && a <= 239))
        return 1;
    if ((a >= 60 && a <= 119) || (a >= 240 && a <= 299))
        return 2;
    return 3;
}

// A text at 45 degrees is in band 1, so its handle 3 gets kHorizontalFirst[1], the
// SizeBDiagCursor.
std::optional<Qt::CursorShape> HandleCursorShape(int kind, int handle, int angleDegrees)
{
    const BandArrows* arrows = ArrowsOf(kind, handle);
    if (!arrows)
        return std::nullopt;
    return (*arrows)[HandleAngleBand(angleDegrees)];
}

QCursor ToolModeCursor(int toolMode)
{
    // Pressing and turning have no table entries of their own; without this mapping they would end
    // at the plain arrow below.
    if (toolMode == kToolRotationPressed || toolMode == kToolRotating)
        toolMode = kToolOverRotation;
    for (const CursorPicture& picture : kCursorPictures) {
        if (picture.toolMode != toolMode)
            continue;
        const QPixmap pixmap(QString::fromLatin1(picture.resource));
        if (pixmap.isNull())
            return QCursor(Qt::CrossCursor);
        return QCursor(pixmap, picture.hotSpot.x(), picture.hotSpot.y());
    }
    return QCursor(Qt::ArrowCursor);
}

} // namespace pellanor
