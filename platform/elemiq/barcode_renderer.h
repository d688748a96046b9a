#pragma once
// Layout and drawing of a barcode: the encoded symbol with modules of whole
// dots, and its human-readable line in the record's font, below or above
// the symbol, aligned and offset as the record says.
#include "common/records/attrib_records.h"
#include "platform/elemiq/barcode_encoder.h"

#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace pellanor::elemiq {

// Module width used when the record's BarWidth is not a usable size.
inline constexpr float kDefaultModuleMm = 0.25f;

// The record's module width in millimetres, made sane.
double ModuleMillimetres(const CodebarAttribBlock& record);

// Where things go, in pixels (or dots) from the frame's top-left corner.
struct BarcodeLayout {
    double module = 1; // width of one module
    double rowUnit = 1; // height of one module row (2D symbols)
    QRectF symbol; // the bars or modules
    QRectF text; // the human-readable line, empty when not shown
    double fontPixels = 0; // em size of the line's font
};

// Lays the symbol out for a frame of frameHeight pixels at sx x sy pixels per
// millimetre. With wholeModules, a module is a whole number of pixels (at
// least one); otherwise it is the exact module width at this scale.
BarcodeLayout LayOutBarcode(const CodebarAttribBlock& record, const EncodedSymbol& symbol, double frameHeight,
    double sx, double sy, bool wholeModules);

// The frame a symbol needs at the record's module width, in millimetres: as
// wide as the symbol; a linear symbol keeps the given height, a 2D symbol is
// as high as its modules and its line.
QSizeF BarcodeFrameMm(const CodebarAttribBlock& record, const EncodedSymbol& symbol, double currentHeightMm);

// Fills the dark modules where the layout puts them (coordinates in pixels).
void DrawModules(QPainter& painter, const EncodedSymbol& symbol, const BarcodeLayout& layout);

// Draws the symbol into the frame. The painter's coordinates are millimetres
// with the frame's top-left corner at (0, 0); sx and sy are the target's
// pixels per millimetre. Without a symbol (content refused or never encoded)
// the frame is drawn crossed out, in red on the screen and in black on the
// printer, so that a refused content never passes for a printed barcode.
void RenderBarcode(QPainter& painter, const CodebarAttribBlock& record, const EncodedSymbol* symbol, QSizeF frameMm,
    double sx, double sy, bool printer);

} // namespace pellanor::elemiq
