#include "platform/elemiq/barcode_commands.h"

#include "platform/elemiq/barcode_renderer.h"

#include <QRegularExpression>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace pellanor::elemiq {

namespace {

// Positions and sizes beyond this many dots (metres of label even at 600
// dpi) no label printer takes; they only come from damaged records, which
// the engine already holds within a hundred metres.
constexpr double kMaxDots = 65535;

// A position or size the printer language can hold: a whole number of dots
// from the label's origin, not negative.
bool PrinterNumber(double dots)
{
    return dots >= 0 && dots <= kMaxDots; // also false for NaN
}

// The module sizes the printer draws: QR cells up to 10 dots, PDF417
// modules of 2 to 9 dots (rows three modules high then stay within the 4
// to 99 dots it takes).
constexpr long kMaxQrCellDots = 10;
constexpr long kMinPdf417ModuleDots = 2;
constexpr long kMaxPdf417ModuleDots = 9;

std::string Number(long value)
{
    return std::to_string(value); // locale-independent
}

// The content as a quoted string of the command language, or nothing when it
// holds characters the command line cannot carry (line ends, control and
// non-ASCII characters go into the label image instead). The printer reads
// "\[" in a string as the start of an escape and has no way to write it
// plainly, so such a content goes into the image too.
std::optional<std::string> QuotedContent(const QString& content)
{
    if (content.contains(QLatin1String("\\[")))
        return std::nullopt;
    std::string quoted = "\"";
    for (const QChar ch : content) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || u > 0x7E)
            return std::nullopt;
        if (u == '"')
            quoted += "\\[\"]";
        else
            quoted += static_cast<char>(u);
    }
    quoted += '"';
    return quoted;
}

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

bool IsTemplateVariable(const QString& text)
{
    static const QRegularExpression variable(QStringLiteral("^V(?:[0-9]{1,4}(?::[0-9]{1,4}_[0-9]{1,4})?"
                                                            "|D(?:[+-][0-9]{1,4}/[0-9]{1,4}/[0-9]{1,4})?|T)$"));
    return variable.match(text).hasMatch();
}

// The frame in whole dots, placed as the label image places it: its size
// rounded, its centre kept.
struct DotFrame {
    double left, top, width, height;
};

DotFrame FrameInDots(const BarcodePlacement& placement, double widthMm, double heightMm)
{
    const double dpm = placement.dotsPerMm;
    const double width = std::max(1.0, std::round(widthMm * dpm));
    const double height = std::max(1.0, std::round(heightMm * dpm));
    const double cx = (placement.leftMm + widthMm / 2) * dpm, cy = (placement.topMm + heightMm / 2) * dpm;
    return { std::round(cx - width / 2), std::round(cy - height / 2), width, height };
}

// The symbol's own top-left corner, in dots: the frame's top-left corner
// once the frame is turned clockwise by degrees about its centre. The symbol
// starts there also when whole-dot modules make it smaller than the frame.
std::pair<double, double> TurnedOrigin(const DotFrame& frame, int clockwiseDegrees)
{
    const double angle = clockwiseDegrees * std::numbers::pi / 180.0;
    const double cx = frame.left + frame.width / 2.0, cy = frame.top + frame.height / 2.0;
    const double dx = -frame.width / 2.0, dy = -frame.height / 2.0;
    // y grows downwards, so this matrix turns clockwise as seen.
    const double x = cx + dx * std::cos(angle) - dy * std::sin(angle);
    const double y = cy + dx * std::sin(angle) + dy * std::cos(angle);
    return { std::round(x), std::round(y) };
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
    PrintInstructMode mode, const QString& content, const BarcodePlacement& placement, std::string& command)
{
    command.clear();
    const Symbology& symbology = *symbol.symbology;
    if (symbology.printer == PrinterSymbol::None || placement.dotsPerMm <= 0)
        return INSTRUCT_NOT_SUPPORTED;
    // The printer turns symbols by quarter turns only.
    const int counterClockwise = ((placement.rotationDegrees % 360) + 360) % 360;
    if (counterClockwise % 90 != 0)
        return INSTRUCT_NOT_SUPPORTED;
    const int rotation = (360 - counterClockwise) % 360;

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
        const auto quoted = QuotedContent(text);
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
