#pragma once
// What the engine's printer commands (barcodes, texts) share: the results of
// QVZ_GeneratePrintInstruct, where a component is placed, and how numbers,
// strings and template variables are written in the printer's text command
// language. Numbers are written in the C locale; every command is one line
// ended by CR LF.
#include <QString>

#include <optional>
#include <string>
#include <utility>

namespace pellanor::elemiq {

enum PrintInstructMode { PRINT_JOB = 0, PRINT_TEMPLATE = 1 };

// Results of QVZ_GeneratePrintInstruct.
enum PrintInstructResult {
    INSTRUCT_OK = 0,
    INSTRUCT_NOT_SUPPORTED = 1, // the printer cannot draw it: put it into the label image
    INSTRUCT_REFUSED = 2, // the content is not valid for the component
};

struct CommandPlacement {
    double leftMm = 0; // the frame's top-left corner before turning
    double topMm = 0;
    int rotationDegrees = 0; // counter-clockwise, as the record's angle
    int dotsPerMm = 8;
};

namespace printer_command {

std::string Number(long value);

// A position or size the printer language can hold: a whole number of dots
// from the label's origin, not negative.
bool PrinterNumber(double dots);

// The printer's rotation (clockwise 0, 90, 180 or 270) of a turn given
// counter-clockwise; nothing when it is not a quarter turn, which the printer
// cannot draw.
std::optional<int> ClockwiseQuarterTurn(int counterClockwiseDegrees);

// The text as a quoted string of the command language, or nothing when it
// holds characters the command line cannot carry (line ends, control and
// non-ASCII characters). A double quote is written as \["]; the printer reads
// "\[" as the start of an escape and has no way to write it plainly, so a
// text holding it has no written form either.
std::optional<std::string> QuotedString(const QString& text);

// A template variable the printer fills: V<order>, V<order>:<start>_<length>,
// VD, VD+y/m/d, VD-y/m/d or VT. Written without quotes.
bool IsTemplateVariable(const QString& text);

// The frame in whole dots, placed as the label image places it: its size
// rounded, its centre kept.
struct DotFrame {
    double left, top, width, height;
};
DotFrame FrameInDots(const CommandPlacement& placement, double widthMm, double heightMm);

// The frame's top-left corner, in whole dots, once the frame is turned
// clockwise by degrees about its centre: where the printer starts a symbol or
// a text that it turns.
std::pair<double, double> TurnedOrigin(const DotFrame& frame, int clockwiseDegrees);

} // namespace printer_command
} // namespace pellanor::elemiq
