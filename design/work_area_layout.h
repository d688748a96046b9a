#pragma once
// Where a work area puts its label panes, rulers and bottom strip in its
// client area: the panes side by side right of the vertical ruler and below
// the horizontal one, above a 25 pixel strip with the buttons and the
// printer lines.
#include <QRect>
#include <QSize>

#include <vector>

namespace pellanor {

inline constexpr int kRulerSize = 20;
inline constexpr int kBottomStripHeight = 25;
// The space between the strip's buttons and the printer state.
inline constexpr int kStripGap = 8;
// Around the label inside its pane.
inline constexpr int kLabelMargin = 20;

struct WorkAreaGeometry {
    std::vector<QRect> frames; // one per pane, left to right; the 2 pixels a division leaves stay uncovered
    QSize viewSize; // each label view fills its frame
    QSize labelArea; // the area each label is fitted into
    QRect horzRuler;
    QRect vertRuler;
    QRect strip; // background of the bottom strip
    QRect designButton; // shows the label panes
    QRect tipButton;
    QRect printerModels;
    QRect printerState;
};

// The geometry of paneCount panes in a client area of the given size.
// Sizes that would come out negative in a very small client are 0.
WorkAreaGeometry ComputeWorkAreaGeometry(QSize client, int paneCount);

} // namespace pellanor
