#include "design/work_area_layout.h"

#include <algorithm>

namespace pellanor {

namespace {

constexpr int kPrinterLineWidth = 200;

} // namespace

WorkAreaGeometry ComputeWorkAreaGeometry(QSize client, int paneCount)
{
    WorkAreaGeometry geometry;
    const int width = client.width();
    const int height = client.height();
    const int panesWidth = std::max(0, width - kRulerSize);
    const int panesHeight = std::max(0, height - kRulerSize - kBottomStripHeight);
    if (paneCount > 0) {
        const int paneWidth = panesWidth / paneCount;
        for (int i = 0; i < paneCount; ++i)
            geometry.frames.emplace_back(kRulerSize + i * paneWidth, kRulerSize, paneWidth, panesHeight);
        geometry.viewSize = QSize(paneWidth, panesHeight);
        geometry.labelArea = QSize(paneWidth - kLabelMargin, panesHeight - kLabelMargin);
    }
    geometry.horzRuler = QRect(kRulerSize, 0, width, kRulerSize);
    // The vertical ruler ends with the panes it measures, above the strip.
    geometry.vertRuler = QRect(0, kRulerSize, kRulerSize, panesHeight);
    const int stripTop = height - kBottomStripHeight;
    geometry.strip = QRect(0, stripTop, width, kBottomStripHeight);
    geometry.designButton = QRect(kRulerSize, stripTop, 100, kBottomStripHeight);
    geometry.tipButton = QRect(kRulerSize + 100, stripTop, 100, kBottomStripHeight);
    // The printer lines follow the buttons: the models line keeps to the
    // right edge as long as there is room, and the state line between them
    // narrows before anything overlaps.
    const int linesLeft = geometry.tipButton.right() + 1;
    const int modelsLeft = std::max(linesLeft, width - kPrinterLineWidth);
    geometry.printerModels = QRect(modelsLeft, height - 24, kPrinterLineWidth, 24);
    geometry.printerState = QRect(linesLeft, height - 24, std::min(kPrinterLineWidth, modelsLeft - linesLeft), 24);
    return geometry;
}

} // namespace pellanor
