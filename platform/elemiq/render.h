#pragma once
// Drawing of one component from a copy of its state.
#include "platform/elemiq/component.h"

#include <QPainter>

#include <optional>

namespace pellanor::elemiq {

enum class Target { Screen, Printer };

// Draws the component as shown at sx x sy pixels (or dots) per millimetre.
void RenderComponent(QPainter& painter, const Component& component, double sx, double sy, Target target);

// The selection decoration: the rotated frame and the handles.
void RenderSelection(QPainter& painter, const Component& component, double sx, double sy);

// A rectangle holding every pixel RenderComponent and RenderSelection set on
// the screen at sx x sy pixels per millimetre, the label's top-left at 0, 0.
QRect ScreenPixels(const Component& component, double sx, double sy);

// Handles a component offers, and where a handle sits (millimetres).
std::optional<HandleSide> HandleSideOf(const Component& component, int handleNumber);
QPointF HandlePointMm(const Component& component, HandleSide side);
inline constexpr int kHandleNumbers[] = { 1, 2, 3, 4, 5, 6, 7 };

} // namespace pellanor::elemiq
