#include "platform/elemiq/printer_commands.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellanor::elemiq::printer_command {

namespace {

// Positions and sizes beyond this many dots (metres of label even at 600
// dpi) no label printer takes; they only come from damaged records, which
// the engine already holds within a hundred metres.
constexpr double kMaxDots = 65535;

} // namespace

std::string Number(long value)
{
    return std::to_string(value); // locale-independent
}

bool PrinterNumber(double dots)
{
    return dots >= 0 && dots <= kMaxDots; // also false for NaN
}

std::optional<int> ClockwiseQuarterTurn(int counterClockwiseDegrees)
{
    const int counterClockwise = ((counterClockwiseDegrees % 360) + 360) % 360;
    if (counterClockwise % 90 != 0)
        return std::nullopt;
    return (360 - counterClockwise) % 360;
}

std::optional<std::string> QuotedString(const QString& text)
{
    if (text.contains(QLatin1String("\\[")))
        return std::nullopt;
    std::string quoted = "\"";
    for (const QChar ch : text) {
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

bool IsTemplateVariable(const QString& text)
{
    static const QRegularExpression variable(QStringLiteral("^V(?:[0-9]{1,4}(?::[0-9]{1,4}_[0-9]{1,4})?"
                                                            "|D(?:[+-][0-9]{1,4}/[0-9]{1,4}/[0-9]{1,4})?|T)$"));
    return variable.match(text).hasMatch();
}

DotFrame FrameInDots(const CommandPlacement& placement, double widthMm, double heightMm)
{
    const double dpm = placement.dotsPerMm;
    const double width = std::max(1.0, std::round(widthMm * dpm));
    const double height = std::max(1.0, std::round(heightMm * dpm));
    const double cx = (placement.leftMm + widthMm / 2) * dpm, cy = (placement.topMm + heightMm / 2) * dpm;
    return { std::round(cx - width / 2), std::round(cy - height / 2), width, height };
}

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

} // namespace pellanor::elemiq::printer_command
