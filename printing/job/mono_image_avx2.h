#pragma once
// The first pass of the image reduction eight pixels at a time with AVX2,
// chosen at run time: the build runs on every x86-64 and elsewhere, and
// Available() says whether this processor (and this build) can take it.
// PELLANOR_NO_AVX2 leaves it out of an x86-64 build, as other processors have
// it left out.
#include "printing/job/mono_image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(PELLANOR_NO_AVX2)
#define PELLANOR_AVX2_READER 1
#endif

namespace pellanor::avx2 {

// The white and the black pixels of a line, its pending entries, and how
// many grey bins and neutral levels it wrote for the histogram.
struct LineTally {
    std::uint32_t white = 0;
    std::uint32_t black = 0;
    std::size_t pending = 0;
    std::size_t bins = 0;
    std::size_t levels = 0;
};

#if defined(PELLANOR_AVX2_READER)

bool Available();

// One line of `width` pixels: its black pixels set in dotsLine (all zero
// before, room for a whole number of 32-dot words), the thirty-two pixels
// at a time that hold other greys written from `pending` on (room for one
// entry per four bytes of dotsLine; their byte counted from lineStart), and
// the bins of those greys written one a byte to greyBins, or their levels
// to greyLevels where all thirty-two are neutral (each with room for the
// line's pixels and 8 more bytes).
LineTally ReadDotsLine(const QRgb* pixels, int width, std::uint32_t lineStart, std::uint8_t* dotsLine,
    PendingThirtyTwo* pending, std::uint8_t* greyBins, std::uint8_t* greyLevels);

// The dots of the pending pixels: those of bins up to lastBlackGrey, or of
// levels up to lastBlackLevel.
void SettleThirtyTwo(const std::vector<PendingThirtyTwo>& pending, std::uint8_t lastBlackGrey,
    std::uint8_t lastBlackLevel, std::uint8_t* dots);

// As GreyBinsOfLine.
void GreyBinsOfLine(const QRgb* pixels, int count, std::uint8_t* bins, GreyHistogram& histogram);

#endif

} // namespace pellanor::avx2
