#include "platform/elemiq/barcode_commands.h"

#include "platform/elemiq/barcode_renderer.h"

#include <zint.h>

#include <algorithm>
#include <cmath>

namespace pellanor::elemiq {

using namespace printer_command;

namespace {

// The module sizes the printer draws: QR cells up to 10 dots, PDF417
// modules of 2 to 9 dots (rows three modules high then stay within the 4
// to 99 dots it takes).
constexpr long kMaxQrCellDots = 10;
constexpr long kMinPdf417ModuleDots = 2;
constexpr long kMaxPdf417ModuleDots = 9;

// An EAN symbol of 67 modules (seven or eight digits) rather than 95.
bool IsEan8(const Symbology& symbology, const EncodedSymbol& symbol)
{
    return symbology.zintId == BARCODE_EANX && symbol.columns < 95;
}

// The length of an EAN or UPC content that ends with its check digit; 0 for
// the other symbologies.
qsizetype RetailLengthWithCheckDigit(const Symbology& symbology, const EncodedSymbol& symbol)
{
    switch (symbology.zintId) {
    case BARCODE_EANX: return IsEan8(symbology, symbol) ? 8 : 13;
    case BARCODE_UPCA: return 12;
    case BARCODE_UPCE: return 8;
    default: return 0;
    }
}

int ReadableCode(const CodebarAttribBlock& record)
{
    if (record.Zint.show_hrt == 0)
        return 0;
    switch (record.Align) {
    case 1: return 1; // left
    case 2: return 3; // right
    default: return 2; // centred
    }
}

// The error level the encoder gives the symbol: the record's, else L.
char QrErrorLevel(int option1)
{
    switch (option1) {
    case 2: return 'M';
    case 3: return 'Q';
    case 4: return 'H';
    default: return 'L';
    }
}

} // namespace

PrintInstructResult BarcodePrinterCommand(const CodebarAttribBlock& record, const EncodedSymbol& symbol,
    PrintInstructMode mode, const QString& content, const CommandPlacement& placement, std::string& command)
{
    command.clear();
    const Symbology& symbology = *symbol.symbology;
    if (symbology.printer == PrinterSymbol::None || placement.dotsPerMm <= 0)
        return INSTRUCT_NOT_SUPPORTED;
    const std::optional<int> turn = ClockwiseQuarterTurn(placement.rotationDegrees);
    if (!turn)
        return INSTRUCT_NOT_SUPPORTED;
    const int rotation = *turn;

    std::string data;
    if (mode == PRINT_TEMPLATE) {
        if (!IsTemplateVariable(content))
            return INSTRUCT_REFUSED;
        data = content.toStdString();
    } else {
        QString text = content;
        if (symbology.gs1) // application identifiers in the printer's form, "(01)..."
            text.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
        // The printer adds an EAN or UPC check digit itself; the encoder has
        // checked the one given.
        if (const qsizetype full = RetailLengthWithCheckDigit(symbology, symbol); full > 0 && text.size() == full)
            text.chop(1);
        const auto quoted = QuotedString(text);
        if (!quoted)
            return INSTRUCT_NOT_SUPPORTED;
        data = *quoted;
    }

    const int dpm = placement.dotsPerMm;
    const double frameHeightDots = std::round(record.Common.Height * dpm);
    const BarcodeLayout layout = LayOutBarcode(record, symbol, frameHeightDots, dpm, dpm, true);
    const auto [turnedX, turnedY]
        = TurnedOrigin(FrameInDots(placement, record.Common.Width, record.Common.Height), rotation);
    // Off the label or out of all measure: the image clips it as the screen does.
    for (const double dots : { turnedX, turnedY, layout.symbol.width(), layout.symbol.height(), layout.module })
        if (!PrinterNumber(dots))
            return INSTRUCT_NOT_SUPPORTED;
    const long module = std::lround(layout.module);
    const long width = std::lround(layout.symbol.width());
    const long height = std::lround(layout.symbol.height()); // a linear symbol's bars
    const std::string at = Number(std::lround(turnedX)) + "," + Number(std::lround(turnedY)) + ",";
    // Only the linear command has a readable line; a 2D symbol that shows
    // one goes into the image, which draws it.
    if (!layout.text.isEmpty() && symbology.printer != PrinterSymbol::Barcode)
        return INSTRUCT_NOT_SUPPORTED;

    switch (symbology.printer) {
    case PrinterSymbol::Barcode: {
        // The printer writes the readable line below the bars only.
        if (!layout.text.isEmpty() && record.Placement != 0)
            return INSTRUCT_NOT_SUPPORTED;
        std::string type = symbology.printerType;
        if (IsEan8(symbology, symbol))
            type = "EAN8";
        command = "BARCODE " + at + "\"" + type + "\"," + Number(height) + ","
            + Number(ReadableCode(record)) + "," + Number(rotation) + "," + Number(module) + ","
            + Number(module * symbology.wideRatio) + "," + data + "\r\n";
        break;
    }
    case PrinterSymbol::QrCode:
        if (module > kMaxQrCellDots)
            return INSTRUCT_NOT_SUPPORTED;
        command = "QRCODE " + at + QrErrorLevel(record.Zint.option_1) + "," + Number(module) + ",A," + Number(rotation)
            + "," + data + "\r\n";
        break;
    case PrinterSymbol::DataMatrix:
        command = "DMATRIX " + at + Number(width) + "," + Number(height) + ",x" + Number(module) + ",r"
            + Number(rotation) + "," + data + "\r\n";
        break;
    case PrinterSymbol::Pdf417: {
        if (module < kMinPdf417ModuleDots || module > kMaxPdf417ModuleDots)
            return INSTRUCT_NOT_SUPPORTED;
        std::string options;
        if (record.Zint.option_1 >= 1 && record.Zint.option_1 <= 8)
            options += "E" + Number(record.Zint.option_1) + ",";
        const long rowHeight = std::lround(layout.rowUnit) * (symbol.rows() > 0 ? symbol.rowModules[0] : 3);
        command = "PDF417 " + at + Number(width) + "," + Number(height) + "," + Number(rotation) + "," + options + "W"
            + Number(module) + ",H" + Number(rowHeight) + "," + data + "\r\n";
        break;
    }
    case PrinterSymbol::None: return INSTRUCT_NOT_SUPPORTED;
    }
    return INSTRUCT_OK;
}

} // namespace pellanor::elemiq
