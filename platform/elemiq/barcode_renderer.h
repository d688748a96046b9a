#pragma once
// Drawing of a barcode's symbol inside its frame. The painter's coordinates
// are millimetres with the frame's top-left corner at (0, 0).
#include "common/records/attrib_records.h"

#include <QPainter>
#include <QSizeF>
#include <QString>

namespace pellanor::elemiq {

// Draws the symbol of the record's symbology for the content, filling the
// frame. Until symbols are encoded, a placeholder of the frame's size: bars
// drawn from the content's bytes, a module of BarWidth wide.
void RenderBarcode(QPainter& painter, const CodebarAttribBlock& record, const QString& content, QSizeF frameMm);

} // namespace pellanor::elemiq
