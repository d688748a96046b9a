/*
 * Turns a client size and a pane count into the rectangles of one work area. It is plain
 * arithmetic without shared state; LayoutPanes in CWorkAreaView calls it and moves the widgets.
 */
#include "design/work_area_layout.h"

#include <algorithm>

namespace pellanor {

WorkAreaGeometry ComputeWorkAreaGeometry(QSize client, int paneCount)
{
    WorkAreaGeometry geometry;
    const int width = client.width();
    const int height = client.height();
    const int panesWidth = std::max(0, width - kRulerSize);
    const int panesHeight = std::max(0, height - kRulerSize - kBottomStripHeight);
    if (paneCount > 0) {
        // The whole-number division makes all panes equally wide. A client of 1000 x 700 with two
        // panes leaves 980 x 655 for them, so the frames are 490 wide and start at x 20 and 510.
        const int paneWidth = panesWidth / paneCount;
        for (int i = 0; i < paneCount; ++i)
            geometry.frames.emplace_back(kRulerSize + i * paneWidth, kRulerSize, paneWidth, panesHeight);
        geometry.viewSize = QSize(paneWidth, panesHeight);
        geometry.labelArea = QSize(paneWidth - kLabelMargin, panesHeight - kLabelMargin);
    }
    geometry.horzRuler = QRect(kRulerSize, 0, width, kRulerSize);
    geometry.vertRuler = QRect(0, kRulerSize, kRulerSize, height);
    const int stripTop = height - kBottomStripHeight;
    geometry.strip = QRect(0, stripTop, width, kBottomStripHeight);
    geometry.designButton = QRect(kRulerSize, stripTop, 100, kBottomStripHeight);
    // Spans x 120 to 219. QRect::right() gives that last pixel, 219, hence the + 1 below.
    geometry.tipButton = QRect(kRulerSize + 100, stripTop, 100, kBottomStripHeight);
    geometry.printerModels = QRect(width - 200, height - 24, 200, 24);
    // The printer state follows the two buttons, clear of the second.
    geometry.printerState = QRect(geometry.tipButton.right() + 1 + kStripGap, height - 24, 200, 24);
    return geometry;
}

} // namespace pellanor
