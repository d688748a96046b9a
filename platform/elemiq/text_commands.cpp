/*
 * Turns a text record into one TEXT command line, or into a result code when there is none. Mode,
 * content, then angle and font are checked in that order, so a print job answers
 * INSTRUCT_NOT_SUPPORTED whatever its content. The command is cleared first and written after the
 * last check, so a refusal leaves it empty.
 */
#include "platform/elemiq/text_commands.h"

#include "common/text/wide_field.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace pellanor::elemiq {

using namespace printer_command;

namespace {

// The printer enlarges a font by whole factors up to this.
constexpr int kMaxMultiplication = 10;

constexpr const char* kScalableFont = "\"0\"";

struct PrinterFont {
    std::string name; // quoted
    long multiplication = 1;
};

std::optional<PrinterFont> FontFor(const TextAttribBlock& record)
{
    const QString bitmapName = ReadWideField(record.BitmapFontName);
    // A record marked as bitmap but without a font name falls through to the scalable font.
    if (record.IsBitmapFont != 0 && !bitmapName.isEmpty()) {
        const std::optional<std::string> name = QuotedString(bitmapName);
        if (!name || record.BitmapScale > kMaxMultiplication)
            return std::nullopt;
        return PrinterFont { *name, std::max<long>(1, record.BitmapScale) };
    }
    // NaN would pass through the clamp and reach the cast to long.
    if (!std::isfinite(record.FontSize))
        return std::nullopt;
    // Clamping first keeps the cast in range; 10.5 points become 11, and 0.2 becomes 1.
    const double points = std::round(std::clamp<double>(record.FontSize, 1.0, 1e6));
    return PrinterFont { kScalableFont, static_cast<long>(points) };
}

} // namespace

PrintInstructResult TextPrinterCommand(const TextAttribBlock& record, PrintInstructMode mode, const QString& content,
    const CommandPlacement& placement, std::string& command)
{
    command.clear();
    if (mode != PRINT_TEMPLATE || placement.dotsPerMm <= 0)
        return INSTRUCT_NOT_SUPPORTED;
    // The content later goes into the command as it stands, so only a variable may pass here.
    if (!IsTemplateVariable(content))
        return INSTRUCT_REFUSED;
    const std::optional<int> rotation = ClockwiseQuarterTurn(placement.rotationDegrees);
    const std::optional<PrinterFont> font = FontFor(record);
    if (!rotation || !font)
        return INSTRUCT_NOT_SUPPORTED;
    const auto [x, y] = TurnedOrigin(FrameInDots(placement, record.Common.Width, record.Common.Height), *rotation);
    // Off the label or out of all measure: nothing the printer could place.
    if (!PrinterNumber(x) || !PrinterNumber(y) || !PrinterNumber(font->multiplication))
        return INSTRUCT_NOT_SUPPORTED;
    const std::string size = Number(font->multiplication);
    command = "TEXT " + Number(std::lround(x)) + "," + Number(std::lround(y)) + "," + font->name + ","
        + Number(*rotation) + "," + size + "," + size + "," + content.toStdString() + "\r\n";
    return INSTRUCT_OK;
}

} // namespace pellanor::elemiq
