#pragma once
// One frame of a label view, drawn from a snapshot the user-interface thread
// takes: the drawing never reads the label model or the view, so it can run
// on the paint worker while the label changes. The engine guards its own
// components; a component released after the snapshot draws nothing.
#include "design/label_layout.h"
#include "platform/elemiq/elemiq.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellanor {

// The background around the label.
enum class ViewBackdrop {
    Plain, // RGB(100, 100, 100)
    CurrentOfMany, // a 3 pixel RGB(200, 100, 50) frame marks the current label of several
    PrintTemplate, // RGB(130, 130, 100)
};

struct OrderNumber {
    QPoint position; // label pixels
    int number;
};

struct RenderSnapshot {
    QSize clientSize;
    QPoint labelOffset; // the label's top-left in client pixels: origin minus scroll
    ViewBackdrop backdrop = ViewBackdrop::Plain;
    std::vector<PaperArea> paper;
    QRect labelRect;
    float pixelsPerMmX = 0.0f;
    float pixelsPerMmY = 0.0f;
    bool showGrid = false;
    std::vector<elemiq::ComponentHandle> layers; // drawn first, in order
    std::vector<elemiq::ComponentHandle> components; // drawing order
    std::vector<OrderNumber> orderNumbers;
    std::optional<QRect> band; // dotted outline (rubber band, zoom rectangle)
};

inline const QColor kOrderNumberColor(255, 0, 0);
inline const QColor kBandColor(20, 20, 20);

// Draws the frame of a snapshot (any thread).
QImage RenderLabelFrame(const RenderSnapshot& snapshot);

// Draws the frames of one view and keeps what lies under the order numbers
// and the band. When only components changed since the last frame (moved,
// edited, added, removed, selected), only where they were and are now is
// drawn again, which gives there the very pixels a whole drawing gives. A
// scroll moves the kept pixels and draws only the strips that come into
// view; components outside the client area are not drawn at all. One thread
// at a time.
class LabelFrameRenderer {
public:
    QImage Render(const RenderSnapshot& snapshot);
    // How many components the last frame drew.
    int ComponentsDrawn() const { return m_componentsDrawn; }

private:
    // A component as the kept image shows it: its change count then, and
    // where it set pixels (label pixels).
    struct Drawn {
        elemiq::ComponentHandle handle = 0;
        elemiq::DrawExtent extent;
    };

    // The kept image shows this snapshot's background, perhaps scrolled.
    bool SameBackground(const RenderSnapshot& snapshot, const std::vector<std::uint64_t>& layerRevisions) const;
    // Label pixels to draw again, with the components as they are now; nothing
    // when the order of those kept changed (then all is drawn again).
    std::optional<QRect> ChangedPixels(const RenderSnapshot& snapshot, std::vector<Drawn>& now) const;
    // Moves the kept pixels with the label; the client pixels to draw again.
    QRegion Scroll(const RenderSnapshot& snapshot);
    void DrawWhole(const RenderSnapshot& snapshot);
    // Draws the client pixels again; false when a component changed while it
    // was drawn.
    bool DrawAgain(const RenderSnapshot& snapshot, const QRegion& clientPixels);
    // Draws a component that reaches into the client pixels (label pixels at
    // the painter); false when it changed since its extent was taken.
    bool DrawIfShown(QPainter& painter, const RenderSnapshot& snapshot, const QRegion& clientPixels, Drawn& drawn);

    QImage m_base; // backdrop, paper, layers, grid and components
    RenderSnapshot m_background; // what the kept image was drawn with, components apart
    std::vector<std::uint64_t> m_layerRevisions;
    std::vector<Drawn> m_drawn;
    int m_componentsDrawn = 0;
};

} // namespace pellanor
