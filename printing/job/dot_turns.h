#pragma once
// The settled dots of an image as drawn (GreyDots::dots) into the rows the
// printer takes in each orientation, every byte exclusive-or'ed with flip.
// rows comes sized for the oriented image.
#include "printing/job/mono_image.h"

#include <cstdint>

namespace pellanor {

void CopyAsDrawn(const GreyDots& dots, std::uint8_t flip, MonoRows& rows);
void TurnHalf(const GreyDots& dots, std::uint8_t flip, MonoRows& rows);
// Each row a column of the drawing, read bottom to top (clockwise) or top
// to bottom.
// Thirty-two lines at a time with AVX2 where the processor has it, sixteen
// with SSE2 (every x86-64 has it), else as TurnQuarterPlain. The dots are read in blocks of
// sixteen bytes, up to fifteen past the end of the last line.
void TurnQuarter(const GreyDots& dots, bool clockwise, std::uint8_t flip, MonoRows& rows);
// The same rows eight lines by eight dots at a time, with plain words.
void TurnQuarterPlain(const GreyDots& dots, bool clockwise, std::uint8_t flip, MonoRows& rows);

} // namespace pellanor
