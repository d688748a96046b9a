#pragma once
// Text measured at the engine's reference size, so that its layout never
// depends on a screen or printer resolution.
#include "common/records/attrib_records.h"
#include "platform/elemiq/component.h"

#include <QFont>
#include <QSizeF>

namespace pellanor::elemiq {

// Millimetres of one em of a font of that many points.
double EmMillimetres(double points);

// A font of the face at the reference size (kTextReferencePixels per em),
// measured from its outlines without hinting, so that no resolution changes
// a layout; the default face when face is empty.
QFont ReferenceFont(const QString& face);
// The same, bold and italic as a Windows font record says.
QFont ReferenceFont(const QString& face, const LOGFONTW& style);

// The font of a text at the reference size.
QFont ReferenceFont(const TextAttribBlock& record);

TextLayout LayOutText(const QFont& referenceFont, const QString& content);

// Size in millimetres of a laid-out text at a font size in points.
QSizeF TextFrameSize(const TextLayout& layout, double points);

} // namespace pellanor::elemiq
