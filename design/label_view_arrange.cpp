// The label view's arranging commands: aligning, centring and spacing the
// selection, and its place in the drawing order. None records undo; each
// keeps the managers' records current and marks the label modified.
#include "design/label_view.h"

#include <algorithm>
#include <climits>

namespace pellanor {

// Alignment, centring, spacing.

void CLabelView::AlignSelection(int edge)
{
    // With fewer than two selected there is nothing to align to, so the label is not marked
    // modified and only a frame is asked for.
    const ComponentManagerList selection = Model().Selection();
    if (selection.size() >= 2) {
        const CLabelModel::ChangeBatch batch(Model());
        // The first selected component is the reference and never moves; the others are shifted to
        // it one by one.
        const QRectF reference = elemiq::QVZ_GetCrisisRectMm(selection.front()->Component());
        for (std::size_t i = 1; i < selection.size(); ++i) {
            CComponentManager* m = selection[i];
            const QRectF r = elemiq::QVZ_GetCrisisRectMm(m->Component());
            // Edges 0 and 1 (left, right) give only dx, edges 2 and 3 (top, bottom) only dy. With
            // edge 1, a reference right side at 30 mm and a component's at 22 mm, dx is 8 and dy
            // stays 0.
            const float dx = static_cast<float>(edge == 0 ? reference.left() - r.left()
                    : edge == 1                           ? reference.right() - r.right()
                                                          : 0.0);
            const float dy = static_cast<float>(edge == 2 ? reference.top() - r.top()
                    : edge == 3                           ? reference.bottom() - r.bottom()
                                                          : 0.0);
            elemiq::QVZ_Moving(m->Component(), dx, dy);
            m->MoveFinish();
            Model().ComponentEdited(m);
        }
        Model().SetModified(1);
    }
    RequestRender();
}

// Centres each selected component on the page by itself, not the selection as a group, so several
// components end up on the same centre line. Axis 1 works across the width, any other value across
// the height.
void CLabelView::CenterSelection(int axis)
{
    const ComponentManagerList selection = Model().Selection();
    if (!selection.empty()) {
        const CLabelModel::ChangeBatch batch(Model());
        const double width = Model().PageAttrib().LabelSizeWidth;
        const double height = Model().PageAttrib().LabelSizeHeight;
        for (CComponentManager* m : selection) {
            const QRectF r = elemiq::QVZ_GetCrisisRectMm(m->Component());
            // The shift is the target edge less the present one: on a label 100 mm wide, a
            // component 20 mm wide with its left side at 10 moves by (100 - 20) / 2 - 10 = 30 mm.
            if (axis == 1)
                elemiq::QVZ_Moving(m->Component(), static_cast<float>((width - r.width()) / 2 - r.left()), 0.0f);
            else
                elemiq::QVZ_Moving(m->Component(), 0.0f, static_cast<float>((height - r.height()) / 2 - r.top()));
            m->MoveFinish();
            Model().ComponentEdited(m);
        }
        Model().SetModified(1);
    }
    RequestRender();
}

// Keeps the outermost two components in place and spreads the others between them with equal gaps.
// Below three there is nothing between the ends to move.
void CLabelView::SpaceSelectionEvenly(int axis)
{
    const ComponentManagerList selection = Model().Selection();
    if (selection.size() < 3) {
        RequestRender();
        return;
    }
    // Along y for axis 0, along x for axis 1.
    const auto low = [axis](const QRectF& r) { return axis == 0 ? r.top() : r.left(); };
    const auto high = [axis](const QRectF& r) { return axis == 0 ? r.bottom() : r.right(); };
    // Measured once before anything moves; rects[i] belongs to selection[i], and the indexes below
    // are used for both lists.
    std::vector<QRectF> rects;
    for (CComponentManager* m : selection)
        rects.push_back(elemiq::QVZ_GetCrisisRectMm(m->Component()));
    // The ends are the one that starts lowest and the one that reaches highest. The strict
    // comparisons keep the earlier selected one on a tie.
    std::size_t first = 0, last = 0;
    for (std::size_t i = 1; i < rects.size(); ++i) {
        if (low(rects[i]) < low(rects[first]))
            first = i;
        if (high(rects[i]) > high(rects[last]))
            last = i;
    }
    // The inner ones by their low edge; one at the same edge as another
    // goes before it.
    std::vector<std::size_t> inner;
    double innerSize = 0.0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (i == first || i == last)
            continue;
        const auto at
            = std::find_if(inner.begin(), inner.end(), [&](std::size_t j) { return low(rects[j]) >= low(rects[i]); });
        inner.insert(at, i);
        innerSize += high(rects[i]) - low(rects[i]);
    }
    // The free room is shared among one gap fewer than there are components. Spans 0-10, 12-18 and
    // 40-50 give (40 - 10 - 6) / 2 = 12, so the middle one moves by 10 to 22-28. The gap is
    // negative when the inner ones do not fit, and they then overlap evenly.
    const double gap = (low(rects[last]) - high(rects[first]) - innerSize) / static_cast<double>(selection.size() - 1);
    const CLabelModel::ChangeBatch batch(Model());
    double position = high(rects[first]);
    for (std::size_t i : inner) {
        position += gap;
        const float shift = static_cast<float>(position - low(rects[i]));
        elemiq::QVZ_Moving(selection[i]->Component(), axis == 0 ? 0.0f : shift, axis == 0 ? shift : 0.0f);
        selection[i]->MoveFinish();
        Model().ComponentEdited(selection[i]);
        // Steps over the component just placed, using its size from before the move, so the next
        // gap starts at its high edge.
        position += high(rects[i]) - low(rects[i]);
    }
    Model().SetModified(1);
    RequestRender();
}

void CLabelView::AlignLeft()
{
    AlignSelection(0);
}

void CLabelView::AlignRight()
{
    AlignSelection(1);
}

void CLabelView::AlignTop()
{
    AlignSelection(2);
}

void CLabelView::AlignBottom()
{
    AlignSelection(3);
}

void CLabelView::CenterVertically()
{
    CenterSelection(0);
}

void CLabelView::CenterHorizontally()
{
    CenterSelection(1);
}

void CLabelView::SpaceVertically()
{
    SpaceSelectionEvenly(0);
}

void CLabelView::SpaceHorizontally()
{
    SpaceSelectionEvenly(1);
}

// Drawing order.

void CLabelView::BringToFront()
{
    // Loops over a list taken before the first move, since the loop itself changes the drawing
    // order.
    const ComponentManagerList selection = Model().Selection();
    const CLabelModel::ChangeBatch batch(Model());
    for (CComponentManager* m : selection)
        Model().MoveComponent(m, INT_MAX);
    if (!selection.empty())
        Model().SetModified(1);
    RequestRender();
}

void CLabelView::SendToBack()
{
    const ComponentManagerList selection = Model().Selection();
    const CLabelModel::ChangeBatch batch(Model());
    for (CComponentManager* m : selection)
        Model().MoveComponent(m, 0);
    if (!selection.empty())
        Model().SetModified(1);
    RequestRender();
}

// Everything is selected before the mode goes on; a variable-order mode already running is passed
// through unchanged.
void CLabelView::BeginComponentOrder()
{
    SelectAll();
    SetOrderModes(true, m_variableOrder);
}

void CLabelView::BeginPrintVariableOrder()
{
    // Numbering starts over at 0 before the mode is switched on, so no count from an earlier round
    // carries into it.
    m_nextVariableNumber = 0;
    SetOrderModes(m_componentOrder, true);
}

} // namespace pellanor
