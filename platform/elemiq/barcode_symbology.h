#pragma once
// The symbologies a barcode component can carry. A record stores the
// symbology by its Zint number; the engine encodes only the numbers of this
// table (libzint 2.11 predates fixes for crashes in symbologies and options
// the label designer never offers, so nothing else is handed to it).
#include <cstdint>
#include <span>

namespace pellanor::elemiq {

enum class SymbolShape {
    Linear, // one row of bars, drawn as high as the frame allows
    Stacked, // rows of bars, each a few modules high (PDF417 family)
    Matrix, // square modules
};

// How the printer draws the symbology by itself, if it can.
enum class PrinterSymbol { None, Barcode, QrCode, DataMatrix, Pdf417 };

struct Symbology {
    std::int32_t number; // as stored in the record (Zint numbering)
    int zintId; // libzint 2.11 symbology id
    const char* identifier; // the Zint identifier of the number
    const char* name; // list text of the barcode dialog
    SymbolShape shape;
    bool gs1; // content is GS1 data, "[01]..." or "(01)..."
    PrinterSymbol printer;
    const char* printerType; // the BARCODE type word (linear symbologies)
    int wideRatio; // wide bar in narrow bars (2-width symbologies)
};

// The thirteen symbologies the barcode dialog offers, in its order.
std::span<const Symbology> OfferedSymbologies();

// The symbology of a stored number, or null when it is not offered.
const Symbology* FindSymbology(std::int32_t number);

} // namespace pellanor::elemiq
