#pragma once
// The label view's cursors: the handle cursors as the system's size arrows,
// chosen by the component kind, the handle and the angle; the tools, the
// rotation handle and the zoom rectangle with cursors of our own.
#include <QCursor>

#include <optional>

namespace pellanor {

// The angle band a handle's arrow is chosen by: 0 (A) below 30, above 330 or
// 150 to 209; 1 (B) 30 to 59 or 210 to 239; 2 (C) 60 to 119 or 240 to 299;
// 3 (D) 120 to 149 or 300 to 330. The angle is taken modulo 360 first.
int HandleAngleBand(int angleDegrees);

// The size arrow of a handle of a component of kind at an angle in degrees;
// none for a handle or kind without one (the cursor stays as it is).
std::optional<Qt::CursorShape> HandleCursorShape(int kind, int handle, int angleDegrees);

// The cursor of a tool mode that is not a handle mode: the arrow in select
// mode, a cross-hair with the tool's sign for the tools, a turning arrow over
// the rotation handle, a magnifier for the zoom rectangle.
QCursor ToolModeCursor(int toolMode);

} // namespace pellanor
