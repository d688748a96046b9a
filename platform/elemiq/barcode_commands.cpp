#include "platform/elemiq/barcode_commands.h"

#include "platform/elemiq/barcode_renderer.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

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

// The content as the command carries it: quoted in a print job, the bare
// template variable in a print template. INSTRUCT_OK with data filled, or
// why there is no written form.
PrintInstructResult CommandData(const Symbology& symbology, const EncodedSymbol& symbol, PrintInstructMode mode,
    const QString& content, std::string& data)
{
    if (mode == PRINT_TEMPLATE) {
        if (!IsTemplateVariable(content))
            return INSTRUCT_REFUSED;
        data = content.toStdString();
        return INSTRUCT_OK;
    }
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
    return INSTRUCT_OK;
}

// The symbol measured in whole dots at its place on the turned label.
struct SymbolDots {
    BarcodeLayout layout;
    int rotation = 0; // clockwise quarter turn, in degrees
    std::string at; // "x,y,"
    long module = 0;
    long width = 0;
    long height = 0; // a linear symbol's bars
};

// Nothing when the symbol is off the label or out of all measure (the image
// then clips it as the screen does).
std::optional<SymbolDots> MeasureSymbol(
    const CodebarAttribBlock& record, const EncodedSymbol& symbol, const CommandPlacement& placement, int rotation)
{
    const int dpm = placement.dotsPerMm;
    const double frameHeightDots = std::round(record.Common.Height * dpm);
    SymbolDots dots;
    dots.layout = LayOutBarcode(record, symbol, frameHeightDots, dpm, dpm, true);
    dots.rotation = rotation;
    const auto [turnedX, turnedY]
        = TurnedOrigin(FrameInDots(placement, record.Common.Width, record.Common.Height), rotation);
    const BarcodeLayout& layout = dots.layout;
    for (const double value : { turnedX, turnedY, layout.symbol.width(), layout.symbol.height(), layout.module })
        if (!PrinterNumber(value))
            return std::nullopt;
    dots.module = std::lround(layout.module);
    dots.width = std::lround(layout.symbol.width());
    dots.height = std::lround(layout.symbol.height());
    dots.at = Number(std::lround(turnedX)) + "," + Number(std::lround(turnedY)) + ",";
    return dots;
}

PrintInstructResult LinearCommand(const CodebarAttribBlock& record, const Symbology& symbology,
    const EncodedSymbol& symbol, const SymbolDots& dots, const std::string& data, std::string& command)
{
    // The printer writes the readable line below the bars only.
    if (!dots.layout.text.isEmpty() && record.Placement != 0)
        return INSTRUCT_NOT_SUPPORTED;
    const std::string type = IsEan8(symbology, symbol) ? std::string("EAN8") : symbology.printerType;
    command = "BARCODE " + dots.at + "\"" + type + "\"," + Number(dots.height) + "," + Number(ReadableCode(record))
        + "," + Number(dots.rotation) + "," + Number(dots.module) + "," + Number(dots.module * symbology.wideRatio)
        + "," + data + "\r\n";
    return INSTRUCT_OK;
}

PrintInstructResult QrCommand(
    const CodebarAttribBlock& record, const SymbolDots& dots, const std::string& data, std::string& command)
{
    if (dots.module > kMaxQrCellDots)
        return INSTRUCT_NOT_SUPPORTED;
    command = "QRCODE " + dots.at + QrErrorLevel(record.Zint.option_1) + "," + Number(dots.module) + ",A,"
        + Number(dots.rotation) + "," + data + "\r\n";
    return INSTRUCT_OK;
}

PrintInstructResult DataMatrixCommand(const SymbolDots& dots, const std::string& data, std::string& command)
{
    command = "DMATRIX " + dots.at + Number(dots.width) + "," + Number(dots.height) + ",x" + Number(dots.module) + ",r"
        + Number(dots.rotation) + "," + data + "\r\n";
    return INSTRUCT_OK;
}

PrintInstructResult Pdf417Command(const CodebarAttribBlock& record, const EncodedSymbol& symbol, const SymbolDots& dots,
    const std::string& data, std::string& command)
{
    if (dots.module < kMinPdf417ModuleDots || dots.module > kMaxPdf417ModuleDots)
        return INSTRUCT_NOT_SUPPORTED;
    std::string options;
    if (record.Zint.option_1 >= 1 && record.Zint.option_1 <= 8)
        options += "E" + Number(record.Zint.option_1) + ",";
    const long rowHeight = std::lround(dots.layout.rowUnit) * (symbol.rows() > 0 ? symbol.rowModules[0] : 3);
    command = "PDF417 " + dots.at + Number(dots.width) + "," + Number(dots.height) + "," + Number(dots.rotation) + ","
        + options + "W" + Number(dots.module) + ",H" + Number(rowHeight) + "," + data + "\r\n";
    return INSTRUCT_OK;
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
    std::string data;
    if (const PrintInstructResult written = CommandData(symbology, symbol, mode, content, data); written != INSTRUCT_OK)
        return written;
    const std::optional<SymbolDots> dots = MeasureSymbol(record, symbol, placement, *turn);
    if (!dots)
        return INSTRUCT_NOT_SUPPORTED;
    // Only the linear command has a readable line; a 2D symbol that shows
    // one goes into the image, which draws it.
    if (!dots->layout.text.isEmpty() && symbology.printer != PrinterSymbol::Barcode)
        return INSTRUCT_NOT_SUPPORTED;

    std::string built;
    PrintInstructResult result = INSTRUCT_NOT_SUPPORTED;
    switch (symbology.printer) {
    case PrinterSymbol::Barcode: result = LinearCommand(record, symbology, symbol, *dots, data, built); break;
    case PrinterSymbol::QrCode: result = QrCommand(record, *dots, data, built); break;
    case PrinterSymbol::DataMatrix: result = DataMatrixCommand(*dots, data, built); break;
    case PrinterSymbol::Pdf417: result = Pdf417Command(record, symbol, *dots, data, built); break;
    case PrinterSymbol::None: break;
    }
    if (result == INSTRUCT_OK)
        command = std::move(built);
    return result;
}

} // namespace pellanor::elemiq
