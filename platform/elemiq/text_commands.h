#pragma once
// The printer command of a text that is a variable of a print template: the
// printer writes the value it is given for the variable, in one of its own
// fonts, where the label has the text. In a print job texts are drawn into
// the label image instead, so there is no job command for a text.
//
// Command form (x, y in dots; rotation clockwise 0/90/180/270):
//   TEXT x,y,"font",rotation,x-multiplication,y-multiplication,<variable>
// (x, y) is the text's own top-left corner, which turns with it; the
// variable (V1, V2:0_4, VD, VD+1/0/0, VT) is written without quotes for the
// printer to fill.
//
// Font choice:
// - A text set in one of the printer's resident bitmap fonts names that font
//   (its BitmapFontName, quoted as a content is) and enlarges it by its
//   BitmapScale along both axes; a scale below 1 (older records) is 1, one
//   above 10, more than the printer enlarges, has no command.
// - Any other text uses the printer's scalable font, "0", whose
//   multiplications are its size in points. The size is the text's font size
//   rounded to a whole point (at least 1): the printer takes whole points, so
//   the printed em is within half a point of the one on the screen. Bold,
//   italic, underline, mirror and inverse are not carried; the printer's font
//   has none of them.
#include "common/records/attrib_records.h"
#include "platform/elemiq/printer_commands.h"

#include <QString>

#include <string>

namespace pellanor::elemiq {

// Fills command and answers INSTRUCT_OK, or says why there is none: not
// supported in a print job, at an angle other than a quarter turn, off the
// label or with a font the printer cannot name; refused when the content is
// not a template variable.
PrintInstructResult TextPrinterCommand(const TextAttribBlock& record, PrintInstructMode mode, const QString& content,
    const CommandPlacement& placement, std::string& command);

} // namespace pellanor::elemiq
