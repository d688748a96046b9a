/*
 * Maps the symbology number stored in a record to a row of a constant table, which pairs it with
 * the libzint id, the display name, the shape and the printer's own word for it. Both functions
 * hand out views into that one static array, so nothing is allocated, callers must not free
 * anything, and the pointers stay valid for the life of the program. Display order is simply row
 * order.
 */
#include "platform/elemiq/barcode_symbology.h"

#include <zint.h>

#include <algorithm>
#include <array>

namespace pellanor::elemiq {

namespace {

using enum SymbolShape;
using enum PrinterSymbol;

// Each stored number is the libzint 2.11 id of the same identifier; the
// static_asserts below keep it so if the library's numbering ever moves.
constexpr std::array kSymbologies {
    Symbology { 8, BARCODE_CODE39, "BARCODE_CODE39", "Code 39-Full ASCII", Linear, false, Barcode, "39S", 2 },
    Symbology { 25, BARCODE_CODE93, "BARCODE_CODE93", "Code 93", Linear, false, Barcode, "93", 1 },
    Symbology { 20, BARCODE_CODE128, "BARCODE_CODE128", "Code 128", Linear, false, Barcode, "128", 1 },
    Symbology { 16, BARCODE_GS1_128, "BARCODE_EAN128", "GS1 128", Linear, true, Barcode, "EAN128", 1 },
    Symbology { 98, BARCODE_HIBC_128, "BARCODE_HIBC_128", "HIBC 128", Linear, false, None, nullptr, 1 },
    Symbology { 71, BARCODE_DATAMATRIX, "BARCODE_DATAMATRIX", "Data Matrix", Matrix, false, DataMatrix, nullptr, 1 },
    Symbology { 13, BARCODE_EANX, "BARCODE_EANX", "EAN/JAN-8/13", Linear, false, Barcode, "EAN13", 1 },
    Symbology { 84, BARCODE_MICROPDF417, "BARCODE_MICROPDF417", "MicroPDF417", Stacked, false, None, nullptr, 1 },
    Symbology { 97, BARCODE_MICROQR, "BARCODE_MICROQR", "Micro QR code", Matrix, false, None, nullptr, 1 },
    Symbology { 55, BARCODE_PDF417, "BARCODE_PDF417", "PDF417", Stacked, false, Pdf417, nullptr, 1 },
    Symbology { 58, BARCODE_QRCODE, "BARCODE_QRCODE", "QR code", Matrix, false, QrCode, nullptr, 1 },
    Symbology { 34, BARCODE_UPCA, "BARCODE_UPCA", "UPC-A", Linear, false, Barcode, "UPCA", 1 },
    Symbology { 37, BARCODE_UPCE, "BARCODE_UPCE", "UPC-E", Linear, false, Barcode, "UPCE", 1 },
};

// Compares the library's macros with literals and does not read the table, so a row added above
// needs its own term here.
static_assert(BARCODE_CODE39 == 8 && BARCODE_CODE93 == 25 && BARCODE_CODE128 == 20 && BARCODE_EAN128 == 16
    && BARCODE_HIBC_128 == 98 && BARCODE_DATAMATRIX == 71 && BARCODE_EANX == 13 && BARCODE_MICROPDF417 == 84
    && BARCODE_MICROQR == 97 && BARCODE_PDF417 == 55 && BARCODE_QRCODE == 58 && BARCODE_UPCA == 34
    && BARCODE_UPCE == 37);

} // namespace

std::span<const Symbology> OfferedSymbologies()
{
    return kSymbologies;
}

const Symbology* FindSymbology(std::int32_t number)
{
    // Linear scan in which the first match wins, so stored numbers must be unique: 20 stops at the
    // third row, Code 128, while 99 runs to the end and gives null.
    const auto it = std::find_if(
        kSymbologies.begin(), kSymbologies.end(), [number](const Symbology& s) { return s.number == number; });
    return it == kSymbologies.end() ? nullptr : &*it;
}

} // namespace pellanor::elemiq
